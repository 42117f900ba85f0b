// The records window's saves against what an operator may name: a bare name
// whose file is there already, and pipes that nobody reads, that stop
// reading, or whose reader goes away. The file dialog is Qt's own, played as
// an operator plays it; the pipes are real FIFOs.
#include "support/fake_feed.h"
#include "support/message_catcher.h"
#include "support/waits.h"
#include "background_save.h"
#include "frm_records.h"
#include "records_recorder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Window {
    Window()
    {
        // A log of some hundred kilobytes, more than a pipe holds.
        const QByteArray request = QByteArray::fromHex("01030000000D840F");
        for (int i = 0; i < 3000; ++i)
            emit feed.sent(request);
        emit feed.rowsShown(RowsShown{1, {2534, 6000, 1}, 1, 1, 9600}); // a read of row 0: 25.34
    }
    FakeFeed feed;
    RecordsRecorder recorder{feed};
    frmRecords window{recorder};
};

// A box's text as it stands on the screen: HTML is rendered, a plain text
// stands as it is.
QString shownText(const QMessageBox &box)
{
    const auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!label)
        return box.text();
    const Qt::TextFormat format = label->textFormat();
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(label->text())))
        return label->text();
    QTextDocument d;
    d.setHtml(label->text());
    return d.toPlainText();
}

// Plays the operator at the next file dialog: types `name`, presses 保存, and
// answers each box that follows with `answer` (their texts kept in *asked).
// Plays while the timer handed back lives.
std::unique_ptr<QTimer> playDialog(const QString &name, QMessageBox::StandardButton answer, QStringList *asked)
{
    auto timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, [name, answer, asked] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            // Typed into the name box (which takes no name from selectFile
            // while it has the focus); the dialog may put its first name back
            // once its folder is read, so 保存 is pressed only when the name
            // still stands a tick later.
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            const QFileInfo typed(name);
            if (!edit) {
                dialog->reject();
            } else if (edit->text() == typed.fileName() && dialog->directory() == typed.absoluteDir()) {
                QMetaObject::invokeMethod(dialog, "accept");
            } else {
                dialog->setDirectory(typed.absolutePath());
                edit->setText(typed.fileName());
            }
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            *asked << shownText(*box);
            if (QAbstractButton *b = box->button(answer))
                b->click();
            else
                box->close();
        }
    });
    timer->start(10);
    return timer;
}

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A FIFO opened for reading without waiting; -1 when that failed.
int readEnd(const QString &fifo) { return ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK); }

} // namespace

class TestSaveTargets : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_config.path());
    }

    // A bare name is saved under the name with the filter's extension: when
    // that file is there, the same question as for a typed full name comes
    // first, and only a yes replaces it; a recording never empties it unasked.
    void bareNameOfAnExistingFileAsks_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("file"); // what the extension makes of "rec"
        QTest::addColumn<bool>("replace");
        for (const auto &[button, file] : {std::pair{"cmdSaveData", "rec.csv"}, {"cmdSaveLog", "rec.csv"},
                                           {"cmdSavePng", "rec.png"}, {"cmdRecordFile", "rec.csv"}}) {
            QTest::addRow("%s, no", button) << button << file << false;
            QTest::addRow("%s, yes", button) << button << file << true;
        }
    }

    void bareNameOfAnExistingFileAsks()
    {
        QFETCH(QString, button);
        QFETCH(QString, file);
        QFETCH(bool, replace);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(file);
        const QByteArray old = "the operator's own file\n";
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
        }
        Window w;
        QStringList asked;
        const auto player = playDialog(dir.filePath(QStringLiteral("rec")), replace ? QMessageBox::Yes : QMessageBox::No, &asked);
        w.window.findChild<QPushButton *>(button)->click();
        // One box only, the question about the file really written.
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked[0].contains(file), qPrintable(asked[0]));
        if (replace) {
            if (button == QLatin1String("cmdRecordFile")) {
                QVERIFY(w.recorder.recording());
                QCOMPARE(w.recorder.recordingPath(), path);
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(w.window.lblSaveState->text().startsWith(QStringLiteral("已保存")), kHangMs);
            }
            QVERIFY(contentOf(path) != old);
            QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("rec"))));
        } else {
            QVERIFY(!w.recorder.recording());
            QVERIFY(!w.window.saver()->busy());
            QCOMPARE(contentOf(path), old);
        }
        QCOMPARE(asked.size(), 1);
    }

    // The question names the file as it is called, tags and all.
    void questionShowsTheNameAsItIs()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("<b>rec.csv"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("old\n") == 4);
        }
        Window w;
        QStringList asked;
        const auto player = playDialog(dir.filePath(QStringLiteral("<b>rec")), QMessageBox::No, &asked);
        w.window.cmdSaveLog->click();
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked[0].contains(QStringLiteral("<b>rec.csv")), qPrintable(asked[0]));
    }

    // A bare name of no file there saves without a question.
    void bareNewNameSavesUnasked()
    {
        QTemporaryDir dir;
        Window w;
        QStringList asked;
        const auto player = playDialog(dir.filePath(QStringLiteral("new")), QMessageBox::No, &asked);
        w.window.cmdSaveData->click();
        QTRY_VERIFY_WITH_TIMEOUT(w.window.lblSaveState->text().startsWith(QStringLiteral("已保存")), kHangMs);
        QCOMPARE(asked, QStringList());
        QVERIFY(contentOf(dir.filePath(QStringLiteral("new.csv"))).contains("25.34"));
    }

    // A pipe nobody reads is refused at once with the system's reason, for a
    // save and for a recording alike; the window never waits on it.
    void pipeWithoutReaderIsRefused()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        Window w;
        MessageCatcher catcher;
        QString reason;
        QVERIFY(!w.window.startRecordingTo(fifo));
        w.window.saveLogTo(fifo);
        QTRY_COMPARE_WITH_TIMEOUT(catcher.messages.size(), 2, 5000);
        // Had it waited, a reader now lets the stuck open go on.
        const int release = readEnd(fifo);
        QTRY_VERIFY_WITH_TIMEOUT(!w.window.saver()->busy(), kHangMs);
        ::close(release);
        // Both boxes are open at once; the catcher meets them in either order.
        QStringList texts = catcher.texts();
        texts.sort();
        QCOMPARE(texts, (QStringList{QStringLiteral("保存失败。"), QStringLiteral("无法开始记录。")}));
        for (const CaughtMessage &m : catcher.messages)
            QVERIFY2(!m.informativeText.isEmpty(), qPrintable(m.text));
        QCOMPARE(w.window.lblSaveState->text(), QStringLiteral("保存失败"));
    }

    // A reader that stops taking: the save waits, can be cancelled, and
    // never keeps the window (or the program) from ending.
    void stalledPipeSaveCanBeCancelled_data()
    {
        QTest::addColumn<bool>("closeWindow"); // else 取消保存
        QTest::newRow("cancelled") << false;
        QTest::newRow("window destroyed") << true;
    }

    void stalledPipeSaveCanBeCancelled()
    {
        QFETCH(bool, closeWindow);
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const int reader = readEnd(fifo);
        QVERIFY(reader >= 0);
        auto w = std::make_unique<Window>();
        MessageCatcher catcher;
        w->window.saveLogTo(fifo);
        QVERIFY(w->window.cmdCancelSave->isVisibleTo(&w->window));
        // It fills the pipe and waits.
        QTest::qWait(300);
        QVERIFY(w->window.saver()->busy());
        QElapsedTimer ending;
        ending.start();
        if (closeWindow) {
            w.reset();
            QVERIFY2(ending.elapsed() < 5000, "the window waited on the stalled save");
        } else {
            w->window.cmdCancelSave->click();
            QTRY_COMPARE_WITH_TIMEOUT(w->window.lblSaveState->text(), QStringLiteral("已取消保存"), 5000);
            QVERIFY(!w->window.saver()->busy());
            QVERIFY(!w->window.cmdCancelSave->isVisibleTo(&w->window));
            QCOMPARE(catcher.messages.size(), 0);
        }
        ::close(reader);
    }

    // The reader goes away in the middle: the save fails with the reason,
    // and the program lives on.
    void pipeReaderGoneFailsTheSave()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        const int reader = readEnd(fifo);
        QVERIFY(reader >= 0);
        Window w;
        MessageCatcher catcher;
        w.window.saveLogTo(fifo);
        char some[4096];
        QTRY_VERIFY_WITH_TIMEOUT(::read(reader, some, sizeof some) > 0, kHangMs);
        ::close(reader);
        QTRY_COMPARE_WITH_TIMEOUT(catcher.messages.size(), 1, kHangMs);
        QCOMPARE(catcher.messages[0].text, QStringLiteral("保存失败。"));
        QCOMPARE(catcher.messages[0].informativeText, QString::fromLocal8Bit(std::strerror(EPIPE)));
        QVERIFY(!w.window.saver()->busy());
    }

private:
    QTemporaryDir m_config;
};

QTEST_MAIN(TestSaveTargets)
#include "test_save_targets.moc"
