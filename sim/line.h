#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zpvsim {

// The controller's end of the serial line: the master of a pseudo-terminal
// pair, or a real serial device. Raw bytes both ways, never blocking.
class Line {
public:
    enum class Wait {
        Readable,
        Timeout,
        PeerClosed,  // no one holds the other end open, or the device hung up
        Interrupted, // a signal arrived
        Failed,      // the device is gone or the descriptor broke
    };
    static constexpr long kClosed = -2; // readSome: the other end is closed or hung up

    // A new pseudo-terminal pair; slavePath gets the end the tool opens.
    // No descriptor of that end is kept here: on Linux a master reports the
    // hang-up only while no one at all holds the other end.
    static std::unique_ptr<Line> openPseudoTerminal(unsigned baud, std::string &slavePath,
                                                    std::string &error);
    // A serial device in raw mode, 8N1, at the given rate.
    static std::unique_ptr<Line> openDevice(const std::string &path, unsigned baud,
                                            std::string &error);

    ~Line();
    Line(const Line &) = delete;
    Line &operator=(const Line &) = delete;

    Wait wait(int timeoutMs);
    // Bytes read (0 when none were waiting), kClosed, or -1 on an error.
    long readSome(std::uint8_t *buffer, std::size_t size);
    // All the bytes, waiting for room in bounded steps; false when the line
    // would not take them.
    bool write(const std::uint8_t *data, std::size_t len);
    // Until every written byte has left (matters before a speed change).
    void drain();
    // Drops bytes written but not yet read, so a peer that reopens the
    // pseudo-terminal does not get a reply meant for its predecessor.
    void dropPendingOutput();

    // A device that hung up stays hung up on this descriptor: opens its path
    // again, with the same settings. False (and the line as it was) while
    // the device is not back.
    bool reopen(std::string &error);
    bool isPseudoTerminal() const { return m_pseudoTerminal; }

    bool setBaud(unsigned baud);
    unsigned baud() const { return m_baud; }
    // The speed the other end of a pseudo-terminal set; 0 when it cannot be
    // told (a real device, or a speed outside the usual ones).
    unsigned peerBaud() const;

private:
    Line(int fd, bool pseudoTerminal, unsigned baud);
    static int openRaw(const std::string &path, unsigned baud, std::string &error);

    int m_fd;
    std::string m_path; // a device's, for reopening it
    bool m_pseudoTerminal;
    unsigned m_baud;
};

} // namespace zpvsim
