#pragma once
#include "codec/request_frame.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class CommControl;

// Carries one try at a time out on a lent line: the request is sent once the
// line has been quiet long enough, and what comes back is watched as it
// comes but taken only once it is a whole read or exception reply or the
// try's wait is over, so that a reply in pieces stays one block for the
// records, as the main window takes it. All from the event loop.
class TryExchange : public QObject {
    Q_OBJECT
public:
    explicit TryExchange(CommControl &line, QObject *parent = nullptr);

    // Takes the line for a run: every byte raises a receive event, the input
    // is read whole. Until close(), a lost device is reported.
    void open();
    // Ends the try in hand, if any: nothing more is sent, taken or reported.
    void close();
    bool isOpen() const { return m_open; }

    // Sends `frame` after `quietMs` of silence (at once for 0 or less) and
    // waits up to `waitMs` from sending for its reply.
    void sendAfter(const zpv::Frame &frame, int quietMs, int waitMs);

signals:
    // The try's reply: the whole frame, or what came by the end of its wait
    // (perhaps nothing), and when its last byte came after sending (the wait
    // when nothing came).
    void replied(const QByteArray &reply, double replyMs);
    // The device went, or a request could not be sent; the exchange is
    // closed.
    void lineLost();

private:
    void send();
    void onArrived(const QByteArray &chunk);
    void onComm();
    void take();
    void lose();

    CommControl &m_line;
    QTimer m_gap;
    QTimer m_wait;
    QElapsedTimer m_sinceSend;
    zpv::Frame m_frame{};
    int m_waitMs = 0;
    // What arrived for the try in hand, to tell when its reply is whole.
    QByteArray m_got;
    double m_lastByteMs = 0;
    bool m_open = false;
};
