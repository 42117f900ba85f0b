// What the records' files go through on a real disk: a save that fails on a
// full file system, a recording that fills it, and a recorded file that is
// deleted, replaced, moved or rewritten while rows go on coming. The full
// disk is a small tmpfs of the test's own (skipped where it cannot be
// mounted); every file is read back with the tests' own CSV parser.
#include "records/csv_writer.h"
#include "records/raw_file.h"
#include "records/whole_file.h"

#include "support/csv_reader.h"
#include "support/small_tmpfs.h"
#include "support/wine.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace zpv::rec;
using zpvtest::readCsvFile;
using zpvtest::readFile;
using zpvtest::Table;

namespace {

ReadingsRecord recordOf(int rows)
{
    ReadingsRecord record;
    for (int i = 0; i < rows; ++i) {
        const RegisterArray r{std::uint16_t(2060 + 100 * (i % 10)), 6300, 1, 3000, 2000, 50, 0, 8000, 4000, 100, 0, 1, 9600};
        record.add(TimeUs(1'798'714'164'000'000) + TimeUs(i) * 50'000, 0x1FFF, r);
    }
    return record;
}

const QFileDevice::Permissions kModeBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
    | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
    | QFileDevice::WriteOther | QFileDevice::ExeOther;

std::string documentOf(int rows) { return readingsCsvDocument(recordOf(rows).table()); }

bool writeText(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

class TestFileSafety : public QObject {
    Q_OBJECT
private slots:
    // A save either puts the whole new file under the name or leaves what
    // was there as it was; nothing else stays behind.
    void saveIsWholeOrNothing_data()
    {
        QTest::addColumn<bool>("older");   // a good file of that name is there first
        QTest::addColumn<int>("rows");     // rows in the new file
        QTest::addColumn<qint64>("room");  // bytes left on the disk; -1: plenty
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("streamed"); // written a piece at a time, as the window saves
        QTest::newRow("no room: the older file stays") << true << 38 << qint64(0) << false << false;
        QTest::newRow("room for a part: the older file stays") << true << 400 << qint64(8192) << false << false;
        QTest::newRow("no room, new name: no empty file") << false << 38 << qint64(0) << false << false;
        QTest::newRow("room for a part, new name: no piece") << false << 400 << qint64(8192) << false << false;
        QTest::newRow("room enough: replaced, permissions kept") << true << 100 << qint64(-1) << true << false;
        QTest::newRow("room enough, new name") << false << 100 << qint64(-1) << true << false;
        QTest::newRow("streamed, room for a part: the older file stays") << true << 400 << qint64(8192) << false << true;
        QTest::newRow("streamed, no room, new name: no empty file") << false << 38 << qint64(0) << false << true;
        QTest::newRow("streamed, room enough: replaced, permissions kept") << true << 100 << qint64(-1) << true << true;
    }

    void saveIsWholeOrNothing()
    {
        QFETCH(bool, older);
        QFETCH(int, rows);
        QFETCH(qint64, room);
        QFETCH(bool, saved);
        QFETCH(bool, streamed);
        SmallTmpfs disk("64k");
        if (!disk.mounted())
            QSKIP(qPrintable(disk.reason()));
        const QString path = disk.filePath(QStringLiteral("data.csv"));
        std::string before;
        if (older) {
            before = documentOf(38);
            std::string why;
            QVERIFY2(writeWholeFile(path.toStdString(), before, &why), why.c_str());
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                    | QFileDevice::ReadGroup));
        }
        if (room >= 0)
            QVERIFY(disk.fill(room));

        const std::string content = documentOf(rows);
        std::string why;
        const bool ok = streamed ? writeWholeFile(path.toStdString(),
                                                  readingsCsvPieces(std::make_shared<const ReadingsTable>(recordOf(rows).table())), &why)
                                 : writeWholeFile(path.toStdString(), content, &why);
        QCOMPARE(ok, saved);
        if (!ok)
            QVERIFY2(!why.empty(), "a failed save gives its reason");
        QCOMPARE(QFile::exists(path), older || saved);
        if (older || saved) {
            const std::string now = readFile(path);
            QCOMPARE(now.size(), (saved ? content : before).size());
            QVERIFY(now == (saved ? content : before));
            QCOMPARE(readCsvFile(path).size(), std::size_t((saved ? rows : 38) + 1));
        }
        if (older && saved)
            QCOMPARE(QFile::permissions(path) & kModeBits, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        // No temporary file is left beside it.
        QCOMPARE(disk.names(), (older || saved) ? QStringList{QStringLiteral("data.csv")} : QStringList{});
    }

    // Whatever name the folder takes can be saved, also near the length
    // limit and in any script: the hidden name beside it is cut to fit, never
    // inside a character, and nothing is left behind.
    void saveTakesEveryNameTheFolderTakes_data()
    {
        QTest::addColumn<QByteArray>("name"); // UTF-8: the bytes a Linux file system sees
        QTest::addColumn<bool>("older");
        const QByteArray han = QByteArrayLiteral("\xE6\xB8\xA9"); // 温, three bytes
        QTest::newRow("250 bytes") << QByteArray(246, 'a') + ".csv" << false;
        QTest::newRow("250 bytes over an older file") << QByteArray(246, 'b') + ".csv" << true;
        QTest::newRow("255 bytes, the limit") << QByteArray(251, 'c') + ".csv" << true;
        QTest::newRow("237 bytes") << QByteArray(233, 'd') + ".csv" << false;
        QTest::newRow("short, not ASCII") << QByteArrayLiteral("\xE6\x95\xB0\xE6\x8D\xAE \xE6\xB8\xA9\xE5\xBA\xA6.csv") << true;
        QTest::newRow("252 bytes of three-byte characters") << han.repeated(84) << true;
        QTest::newRow("253 bytes, the cut inside a character") << QByteArray("x") + han.repeated(84) << false;
    }

    void saveTakesEveryNameTheFolderTakes()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, older);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const std::filesystem::path folder(QFile::encodeName(dir.path()).toStdString());
        // The name's characters, not the system's narrow code page (Windows).
        const std::filesystem::path path = folder / std::filesystem::u8path(name.toStdString());
        // Wine keeps names on the Linux file system beneath, 255 bytes at most,
        // where Windows counts 255 UTF-16 units: a long name in Chinese fits
        // Windows but not Wine.
        if (underWine() && QString::fromUtf8(name).size() != name.size() && name.size() + 18 > 255)
            QSKIP("Wine's names are 255 bytes of the Linux file system beneath (Windows: 255 UTF-16 units)");
        std::string why;
        if (older)
            QVERIFY2(writeWholeFile(path, documentOf(3), &why), why.c_str());
        const std::string content = documentOf(20);
        QVERIFY2(writeWholeFile(path, content, &why), why.c_str());
        std::vector<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(folder))
            names.push_back(e.path().filename().u8string());
        QCOMPARE(names.size(), std::size_t(1));
        QVERIFY(names[0] == name.toStdString());
        std::ifstream in(path, std::ios::binary);
        const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        QVERIFY(now == content);
    }

    // The hidden name beside a target: within the folder's 255 bytes, cut
    // only at a character's edge, so that it reads as the target's name.
    void hiddenNameReadsAsTheTarget_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("kept"); // bytes of the name the hidden one keeps
        const QByteArray han = QByteArrayLiteral("\xE6\xB8\xA9"); // 温, three bytes
        const QByteArray suffix = ".0123456789ab.tmp";
        const int room = 255 - 1 - suffix.size();
        QTest::newRow("short") << QByteArrayLiteral("\xE6\x95\xB0\xE6\x8D\xAE.csv") << 10;
        QTest::newRow("just fits") << QByteArray(room, 'a') << room;
        QTest::newRow("255 bytes") << QByteArray(255, 'b') << room;
        QTest::newRow("cut at a character's edge") << QByteArray(room - 2, 'c') + han + han << room - 2;
        QTest::newRow("cut inside a character") << QByteArray(room - 1, 'd') + han << room - 1;
        QTest::newRow("cut inside, three-byte characters") << QByteArray("x") + han.repeated(84) << 1 + 3 * 78;
    }

    void hiddenNameReadsAsTheTarget()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, kept);
#ifdef _WIN32
        QSKIP("these rows count the bytes of a Linux file system's names; Windows counts UTF-16 units");
#endif
        const std::string suffix = ".0123456789ab.tmp";
        const std::filesystem::path target = std::filesystem::path("/some/folder") / std::filesystem::u8path(name.toStdString());
        const std::filesystem::path hidden = hiddenNameBeside(target, suffix);
        QVERIFY(hidden.parent_path() == target.parent_path());
        const QByteArray got = QByteArray::fromStdString(hidden.filename().u8string());
        QVERIFY2(got.size() <= 255, got.constData());
        QCOMPARE(got, "." + name.left(kept) + QByteArray::fromStdString(suffix));
        QVERIFY(QString::fromUtf8(got).toUtf8() == got); // whole characters only
    }

    // Recording until the disk is full: the file ends with the last whole
    // row, so it reads to its end, and every row counted is in it.
    void fullDiskLeavesWholeRows_data()
    {
        QTest::addColumn<qint64>("room");
        QTest::newRow("one page") << qint64(4096);
        QTest::newRow("three pages") << qint64(3 * 4096);
    }

    void fullDiskLeavesWholeRows()
    {
        QFETCH(qint64, room);
        SmallTmpfs disk("64k");
        if (!disk.mounted())
            QSKIP(qPrintable(disk.reason()));
        QVERIFY(disk.fill(room));
        const QString path = disk.filePath(QStringLiteral("r.csv"));
        const ReadingsRecord record = recordOf(2000);
        CsvStream stream;
        QVERIFY(stream.open(path.toStdString(), readingsCsvHeader()));
        std::size_t i = 0;
        while (i < record.size() && stream.append(readingsCsvLine(record.table(), i, 480)))
            ++i;
        QVERIFY2(i < record.size(), "the disk never filled");
        QCOMPARE(int(stream.error()), int(FileError::Write));
        QVERIFY(!stream.errorText().empty());
        const std::string doc = readFile(path);
        QVERIFY2(doc.size() >= 2 && doc.compare(doc.size() - 2, 2, "\r\n") == 0, doc.substr(doc.size() - 40).c_str());
        const Table t = readCsvFile(path);
        QCOMPARE(t.size(), std::size_t(stream.rowsWritten() + 1));
        for (std::size_t r = 1; r < t.size(); ++r)
            QCOMPARE(t[r].size(), std::size_t(19));
        QCOMPARE(t.back()[6], std::string("63.00")); // the last row has all its fields
        QCOMPARE(t.back()[18], std::string("正常"));
    }

    // A recording that cannot even write its header leaves no empty file.
    void fullDiskRefusesTheStart()
    {
        SmallTmpfs disk("64k");
        if (!disk.mounted())
            QSKIP(qPrintable(disk.reason()));
        QVERIFY(disk.fill(0));
        CsvStream stream;
        QVERIFY(!stream.open(disk.filePath(QStringLiteral("r.csv")).toStdString(), readingsCsvHeader()));
        QCOMPARE(int(stream.error()), int(FileError::Write));
        QVERIFY(!stream.isOpen());
        QCOMPARE(disk.names(), QStringList{});
    }

    // The recorded file changed by someone else between two rows: the
    // stream stops before its next row and says what became of the file.
    // The calls the record files stand on, alike on every system: a new
    // file is never opened over another, an appending one is emptied first
    // and writes at its end wherever that is now, a cut takes the end away,
    // and the open file is known as the file under its name and no other.
    void rawFileCalls()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("raw.csv"));
        QVERIFY(writeText(path, "older content\n"));
        RawFile f;
        errno = 0;
        QVERIFY(!f.open(path.toStdString(), RawFile::Mode::CreateNew));
        QCOMPARE(errno, EEXIST);
        QCOMPARE(readFile(path), std::string("older content\n"));
        QVERIFY(f.open(path.toStdString(), RawFile::Mode::Append));
        QCOMPARE(QFileInfo(path).size(), qint64(0));
        QVERIFY(f.writeAll("0123456789"));
        QVERIFY(f.truncate(4));
        QVERIFY(f.writeAll("ab"));
        QVERIFY(f.sync());
        const RawFile::Identity open = f.identity(), named = RawFile::identityOf(path.toStdString());
        QVERIFY(open.known);
        QVERIFY(named.known);
        QCOMPARE(open.device, named.device);
        QCOMPARE(open.inode, named.inode);
        QCOMPARE(open.size, std::uint64_t(6));
        QCOMPARE(open.links, std::uint64_t(1));
        QVERIFY(open.regular);
        const QString otherPath = dir.filePath(QStringLiteral("other.csv"));
        QVERIFY(writeText(otherPath, "x"));
        const RawFile::Identity other = RawFile::identityOf(otherPath.toStdString());
        QVERIFY(other.known);
        QVERIFY(other.device != open.device || other.inode != open.inode);
        QVERIFY(!RawFile::identityOf(dir.filePath(QStringLiteral("none.csv")).toStdString()).known);
        QVERIFY(f.close());
        QCOMPARE(readFile(path), std::string("0123ab"));
    }

    void recordedFileChangedUnderIt_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("error");
        QTest::newRow("deleted") << QStringLiteral("delete") << int(FileError::Removed);
        QTest::newRow("another file renamed over it") << QStringLiteral("rename over") << int(FileError::Replaced);
        QTest::newRow("deleted and made again") << QStringLiteral("recreate") << int(FileError::Replaced);
        QTest::newRow("moved away") << QStringLiteral("move") << int(FileError::Moved);
        QTest::newRow("moved, a new file in its place") << QStringLiteral("move and recreate") << int(FileError::Moved);
        QTest::newRow("copied over (cp other F)") << QStringLiteral("copy over") << int(FileError::Changed);
        QTest::newRow("cut short") << QStringLiteral("truncate") << int(FileError::Changed);
        QTest::newRow("written to by another program") << QStringLiteral("append") << int(FileError::Changed);
    }

    void recordedFileChangedUnderIt()
    {
        QFETCH(QString, action);
        QFETCH(int, error);
        // Wine deletes a file that is still open only once it is closed, and
        // until then opens the same file again under its name.
        if (underWine() && (action == QLatin1String("delete") || action == QLatin1String("recreate")))
            QSKIP("Wine shows no pending delete of an open file (Windows does)");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r.csv"));
        const QString moved = dir.filePath(QStringLiteral("moved.csv"));
        const QByteArray other("other text, not ours\n");
        const ReadingsRecord record = recordOf(4);
        CsvStream stream;
        QVERIFY(stream.open(path.toStdString(), readingsCsvHeader()));
        QVERIFY(stream.append(readingsCsvLine(record.table(), 0, 0)));
        QVERIFY(stream.append(readingsCsvLine(record.table(), 1, 0)));

        if (action == QLatin1String("delete")) {
            QVERIFY(QFile::remove(path));
        } else if (action == QLatin1String("rename over")) {
            const QString other2 = dir.filePath(QStringLiteral("other.txt"));
            QVERIFY(writeText(other2, other));
            std::error_code ec; // rename(2); on Windows a move that replaces
            std::filesystem::rename(other2.toStdString(), path.toStdString(), ec);
#ifdef _WIN32
            if (ec == std::errc::permission_denied)
                QSKIP("this system replaces no file that is open, even one shared for deleting");
#endif
            QVERIFY2(!ec, ec.message().c_str());
        } else if (action == QLatin1String("recreate")) {
            QVERIFY(QFile::remove(path));
            QVERIFY(writeText(path, other));
        } else if (action.startsWith(QLatin1String("move"))) {
            QVERIFY(QFile::rename(path, moved));
            if (action.endsWith(QLatin1String("recreate")))
                QVERIFY(writeText(path, other));
        } else if (action == QLatin1String("copy over")) {
            QVERIFY(writeText(path, other)); // cp opens the same file and empties it
        } else if (action == QLatin1String("truncate")) {
            QVERIFY(QFile::resize(path, 10));
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::Append));
            QCOMPARE(f.write(other), qint64(other.size()));
        }

        QVERIFY(!stream.append(readingsCsvLine(record.table(), 2, 0)));
        QCOMPARE(int(stream.error()), error);
        QVERIFY(!stream.isOpen());
        QCOMPARE(stream.rowsWritten(), std::uint64_t(2));
        QVERIFY(!stream.append(readingsCsvLine(record.table(), 3, 0))); // stays stopped

        if (error == int(FileError::Moved)) {
            // The rows written are whole in the moved file, and it is named.
            QCOMPARE(readCsvFile(moved).size(), std::size_t(3));
#if defined(__linux__) || defined(_WIN32)
            // Never a wrong name: Wine tells only the name the file was opened under.
            const QString movedTo = QDir::fromNativeSeparators(QFile::decodeName(stream.movedTo().c_str()));
            if (!(underWine() && movedTo.isEmpty()))
                QCOMPARE(movedTo, QFileInfo(moved).canonicalFilePath());
#endif
        }
        // Whatever now has the name was not written into by the stream.
        if (QFile::exists(path) && action != QLatin1String("append") && action != QLatin1String("truncate")) {
            QCOMPARE(QByteArray::fromStdString(readFile(path)), other);
        }
    }
};

QTEST_GUILESS_MAIN(TestFileSafety)
#include "test_file_safety.moc"
