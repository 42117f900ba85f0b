// Quick find and full scan against a line of controllers played here: which
// controllers each finds, how many tries it takes, the collision of several
// answering the address read, retries on silence, time left and cancel.
#include "find/search.h"

#include "codec/crc16.h"

#include <QtTest>

using namespace zpv::find;

namespace {

// One controller on the played line: "7@9600", "!" for one that answers
// every read with exception 2, "~" for one that misses the first request,
// "%" for one whose first reply is garbled.
struct Played {
    int station = 1;
    int rate = 9600;
    bool exception = false;
    bool missesFirst = false;
    bool garblesFirst = false;
    // Raw register values in hundredths: 2534 reads as 25.34 and 6000 as 60.00.
    int temperature = 2534;
    int humidity = 6000;
    // Counts requests just for controllers marked "~" or "%", and is what limits their fault to
    // the first request.
    int heard = 0;
};

// Takes the frame by value and returns it with the CRC appended, low byte first as Modbus RTU
// sends it.
std::vector<std::uint8_t> withCrc(std::vector<std::uint8_t> b)
{
    const std::uint16_t crc = zpv::crc16Modbus(b.data(), b.size());
    b.push_back(std::uint8_t(crc & 0xFF));
    b.push_back(std::uint8_t(crc >> 8));
    return b;
}

// Stands in for the serial line: a test hands it the try from Search::current() and passes the
// bytes it returns to Search::answer(). It keeps state between calls, since a "~" or "%"
// controller misbehaves once, so a fresh line is needed to see that fault again.
class PlayedLine {
public:
    // With junkAtWrongRate set, a controller addressed at the wrong rate yields stray bytes in
    // place of silence. An empty list gives a line with nobody on it.
    explicit PlayedLine(const QString &list, bool junkAtWrongRate = false) : m_junk(junkAtWrongRate)
    {
        for (const QString &item : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            Played p;
            QString station = item.section(QLatin1Char('@'), 0, 0);
            p.exception = station.contains(QLatin1Char('!'));
            p.missesFirst = station.contains(QLatin1Char('~'));
            p.garblesFirst = station.contains(QLatin1Char('%'));
            // The marks must go before toInt(), which would turn "5!" into 0.
            station.remove(QLatin1Char('!')).remove(QLatin1Char('~')).remove(QLatin1Char('%'));
            p.station = station.toInt();
            p.rate = item.section(QLatin1Char('@'), 1).toInt();
            m_controllers.push_back(p);
        }
    }
    // Handed out by reference so that a test can change the readings before the search runs.
    std::vector<Played> &controllers() { return m_controllers; }

    // The bytes that come back for a try, ORed together when several answer.
    std::vector<std::uint8_t> answer(const Try &t)
    {
        // In a read request byte 0 is the station and byte 5 the low byte of the register count.
        const int station = t.frame[0];
        const int count = t.frame[5];
        // The address read is told apart by its count as well as its station. A 13-register read
        // at 250 is an ordinary read, answered by a controller whose own station is 250.
        const bool addressRead = station == 250 && count == 1;
        std::vector<std::vector<std::uint8_t>> replies;
        bool elsewhere = false;
        for (Played &p : m_controllers) {
            if (!addressRead && p.station != station)
                continue;
            // This check comes before the heard counters, so requests at a wrong rate do not use
            // up a "~" or "%" fault. "5~@19200" still misses its first request at 19200 after
            // having been asked at other rates.
            if (p.rate != t.rate) {
                elsewhere = true;
                continue;
            }
            // The && keeps heard from being counted for controllers without the mark.
            if (p.missesFirst && p.heard++ == 0)
                continue;
            if (p.garblesFirst && p.heard++ == 0) {
                replies.push_back({0xF0, 0x00, 0xFE, 0x11});
                continue;
            }
            // The address reply repeats this byte as its value. That branch is tested before the
            // exception one, so a "!" controller still gives its address and refuses just the
            // ordinary reads.
            const auto s = std::uint8_t(p.station);
            if (addressRead)
                replies.push_back(withCrc({s, 3, 2, 0, s}));
            else if (p.exception)
                replies.push_back(withCrc({s, 0x83, 2}));
            else {
                // Two bytes a register, so 13 registers give a count byte of 26.
                std::vector<std::uint8_t> r{s, 3, std::uint8_t(2 * count)};
                for (int k = 0; k < count; ++k) {
                    // Registers from 2 on carry their own index as value.
                    const int v = k == 0 ? p.temperature : k == 1 ? p.humidity : k;
                    r.push_back(std::uint8_t(v >> 8));
                    r.push_back(std::uint8_t(v & 0xFF));
                }
                replies.push_back(withCrc(r));
            }
        }
        // Stray bytes need an addressed controller at another rate and no reply at this one. An
        // empty vector stands for silence.
        if (replies.empty())
            return m_junk && elsewhere ? std::vector<std::uint8_t>{0xF0, 0x00, 0xFE} : std::vector<std::uint8_t>{};
        std::vector<std::uint8_t> out = replies.front();
        // ORs byte by byte up to the shorter length, so the result keeps the first reply's size.
        // Stations 1, 7 and 42 answering the address read give 1 | 7 | 42 = 47 in header and value
        // alike, a station that is not on the line.
        for (std::size_t i = 1; i < replies.size(); ++i)
            for (std::size_t b = 0; b < out.size() && b < replies[i].size(); ++b)
                out[b] |= replies[i][b];
        return out;
    }

private:
    std::vector<Played> m_controllers;
    bool m_junk;
};

// Runs the search to its end; returns the sum of the waits the silent tries cost.
double runAgainst(Search &s, PlayedLine &line)
{
    double silentMs = 0;
    // The guard ends the loop if a search never finishes, so a fault shows up as a failed done()
    // check in the calling test and not as a hang.
    for (int guard = 0; !s.done() && guard < 10000; ++guard) {
        // The try is kept in a local, as s.answer() moves the search on while its rate and wait
        // are still needed here.
        const Try t = s.current();
        const auto bytes = line.answer(t);
        // Silence costs the full wait. A reply costs the request, the reply and 1 ms between them:
        // seven bytes at 9600 take 8.333 + 7.292 + 1 = 16.625 ms.
        const double ms = bytes.empty() ? t.waitMs : lineTimeMs(8, t.rate) + lineTimeMs(int(bytes.size()), t.rate) + 1;
        if (bytes.empty())
            silentMs += t.waitMs;
        s.answer(bytes.data(), bytes.size(), ms);
    }
    return silentMs;
}

// Writes the finds as station@rate in the order the search lists them, with "!" and the code for
// an exception and "?" for an unconfirmed one, as in "5@9600!2?".
QString foundText(const Search &s)
{
    QStringList out;
    for (const Found &f : s.found())
        out << QStringLiteral("%1@%2%3%4").arg(f.station).arg(f.rate)
                   .arg(f.exceptionCode ? QStringLiteral("!%1").arg(f.exceptionCode) : QString())
                   .arg(f.unconfirmed ? QStringLiteral("?") : QString());
    return out.join(QLatin1Char(','));
}

QString ratesText(const std::vector<int> &rates)
{
    QStringList out;
    for (int r : rates)
        out << QString::number(r);
    return out.join(QLatin1Char(','));
}

// Keeps the order of the text, which becomes the order of the rates given to the scan.
std::vector<int> ratesFrom(const QString &text)
{
    std::vector<int> out;
    for (const QString &r : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.push_back(r.toInt());
    return out;
}

} // namespace

// The tests drive Search by hand: take current(), give what came back to answer(), and repeat
// until done(). No port and no clock are involved, as the elapsed time is passed in as a number.
// The expected try counts therefore pin down exactly when a retry is spent.
class TestSearch : public QObject {
    Q_OBJECT
private slots:
    void quickFind_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("junk");
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("collisions");
        QTest::addColumn<int>("tries");
        // Silent rates take a retry each; a controller takes its address read and
        // the confirming read.
        for (int rate : kRates)
            QTest::addRow("one at %d", rate) << QStringLiteral("1@%1").arg(rate) << 9600 << false
                                             << QStringLiteral("1@%1").arg(rate) << "" << 4 * 2 + 2;
        // Bytes at a wrong rate show that something is there, so each of the four other rates
        // costs one try instead of two: 4 + 2 = 6.
        QTest::newRow("wrong rates deliver bytes: no retry there")
            << "1@4800" << 9600 << true << "1@4800" << "" << 4 + 2;
        // Station 250 is the delicate one: its confirming read goes to the same station as the
        // address read and differs from it in the register count.
        for (int station : {7, 247, 250})
            QTest::addRow("station %d", station) << QStringLiteral("%1@9600").arg(station) << 9600 << false
                                                 << QStringLiteral("%1@9600").arg(station) << "" << 10;
        // A collision is not retried and gets no confirming read, so 9600 costs one try and the
        // four silent rates cost eight.
        QTest::newRow("three at one rate collide")
            << "1@9600,7@9600,42@9600" << 9600 << false << "" << "9600" << 1 + 8;
        // The search goes on after a find. 19200, 4800 and 9600 are silent at two tries each, and
        // each controller adds two: 3 * 2 + 2 + 2 = 10.
        QTest::newRow("two rates, two controllers") << "3@2400,9@38400" << 19200 << false << "3@2400,9@38400"
                                                    << "" << 3 * 2 + 2 + 2;
        QTest::newRow("nothing on the line") << "" << 9600 << false << "" << "" << 10;
        // Four silent rates cost 8 tries; at 19200 come the missed read, its repeat and the
        // confirming read, 11 in all.
        QTest::newRow("misses the first address read") << "5~@19200" << 9600 << false << "5@19200" << "" << 10 + 1;
        // The address read has already given the station, so the controller is listed even though
        // its confirming read was refused. That refusal is not retried.
        QTest::newRow("exception to the confirming read is unconfirmed")
            << "5!@9600" << 9600 << false << "5@9600!2?" << "" << 10;
    }
    void quickFind()
    {
        QFETCH(QString, line);
        QFETCH(int, current);
        QFETCH(bool, junk);
        QFETCH(QString, found);
        QFETCH(QString, collisions);
        QFETCH(int, tries);
        PlayedLine played(line, junk);
        Search s = Search::quickFind(current, {});
        // The current rate must be in place before any answer is given, since it is the one tried
        // first.
        QCOMPARE(s.current().rate, current);
        runAgainst(s, played);
        QVERIFY(s.done());
        QCOMPARE(foundText(s), found);
        QCOMPARE(ratesText(s.collisionRates()), collisions);
        QCOMPARE(s.triesDone(), tries);
    }

    void quickFindShowsTheReadRows_data()
    {
        QTest::addColumn<int>("temperature");
        QTest::addColumn<int>("humidity");
        QTest::addColumn<QString>("temperatureText");
        QTest::addColumn<QString>("humidityText");
        QTest::newRow("warm") << 2534 << 6000 << "25.34" << "60.00";
        // A reading below zero arrives as 65535 minus its hundredths: 65535 - 500 = 65035 must
        // show as -5.00. Reading it as two's complement would give -5.01.
        QTest::newRow("below zero") << 65535 - 500 << 105 << "-5.00" << "1.05";
    }
    void quickFindShowsTheReadRows()
    {
        QFETCH(int, temperature);
        QFETCH(int, humidity);
        QFETCH(QString, temperatureText);
        QFETCH(QString, humidityText);
        PlayedLine played(QStringLiteral("12@4800"));
        // The readings have to be set before the run, as the confirming read picks them up.
        played.controllers()[0].temperature = temperature;
        played.controllers()[0].humidity = humidity;
        Search s = Search::quickFind(4800, {});
        runAgainst(s, played);
        // QCOMPARE leaves the test on a mismatch, so the access to element 0 below is not reached
        // with an empty list.
        QCOMPARE(s.found().size(), std::size_t(1));
        const Found &f = s.found()[0];
        QCOMPARE(f.station, 12);
        QCOMPARE(QString::fromStdString(f.temperature), temperatureText);
        QCOMPARE(QString::fromStdString(f.humidity), humidityText);
        // The confirming read's reply time: its request, 31 bytes back and 1 ms.
        QVERIFY(qAbs(f.replyMs - (lineTimeMs(8, 4800) + lineTimeMs(31, 4800) + 1)) < 0.01);
    }

    // A silent station costs 1 + retries tries and one that answers at once costs a single try;
    // the rows work out their totals from that, once for each rate.
    void fullScan_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("rates");
        QTest::addColumn<int>("retries");
        QTest::addColumn<QString>("found");
        QTest::addColumn<int>("tries");
        // 249 stations less the two that answer leave 247 silent ones at two tries each: 494 + 2 =
        // 496.
        QTest::newRow("7 and 247 over the default range")
            << "7@9600,247@9600" << 1 << 249 << "9600" << 1 << "7@9600,247@9600" << 247 * 2 + 2;
        // The same three controllers that collide in a quick find are told apart here, because
        // each answers just its own station.
        QTest::newRow("three at one rate") << "1@9600,7@9600,42@9600" << 1 << 50 << "9600" << 1
                                           << "1@9600,7@9600,42@9600" << 47 * 2 + 3;
        // With a single controller on the line the address read at 250 brings one clean reply, so
        // nothing collides.
        QTest::newRow("station 250") << "250@9600" << 245 << 250 << "9600" << 1 << "250@9600" << 5 * 2 + 1;
        QTest::newRow("each at its own rate")
            << "2@2400,3@38400" << 1 << 4 << "2400,38400" << 1 << "2@2400,3@38400" << 2 * (3 * 2 + 1);
        QTest::newRow("rate left out finds nothing there") << "2@2400,3@38400" << 1 << 4 << "38400" << 1
                                                           << "3@38400" << 3 * 2 + 1;
        // An exception proves a station is there, so it is listed without "?" and without a retry.
        QTest::newRow("exception listed") << "5!@9600" << 1 << 6 << "9600" << 1 << "5@9600!2" << 5 * 2 + 1;
        QTest::newRow("no retries") << "" << 1 << 20 << "9600,19200" << 0 << "" << 40;
        QTest::newRow("two retries") << "" << 1 << 20 << "9600" << 2 << "" << 60;
        QTest::newRow("silent once, found on the retry") << "8~@9600" << 8 << 8 << "9600" << 1 << "8@9600" << 2;
        QTest::newRow("silent once, no retry: missed") << "8~@9600" << 8 << 8 << "9600" << 0 << "" << 1;
        // Unlike the quick find, the full scan spends a retry on garbled bytes too.
        QTest::newRow("garbled once, found on the retry") << "8%@9600" << 8 << 8 << "9600" << 1 << "8@9600" << 2;
        // Finds are kept by station and rate together, so the same station at two rates gives two
        // entries.
        QTest::newRow("one station at two rates")
            << "1@9600,1@19200" << 1 << 2 << "9600,19200" << 1 << "1@9600,1@19200" << 2 * (1 * 2 + 1);
        // Both controllers answer the address read and their stations merge into 1 | 2 = 3. The
        // full scan tries again, collides again and lists nothing.
        QTest::newRow("station 250 with two on the line collides")
            << "1@9600,2@9600" << 250 << 250 << "9600" << 1 << "" << 2;
        // An empty range makes the search done from the start, so current() is not asked for a
        // try.
        QTest::newRow("range given backwards is empty") << "1@9600" << 9 << 1 << "9600" << 1 << "" << 0;
    }
    void fullScan()
    {
        QFETCH(QString, line);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, rates);
        QFETCH(int, retries);
        QFETCH(QString, found);
        QFETCH(int, tries);
        PlayedLine played(line);
        // The options are the time-out and then the retries. A time-out of 0 has it worked out
        // from the line speed.
        Search s = Search::fullScan({from, to, ratesFrom(rates)}, {0, retries});
        runAgainst(s, played);
        QVERIFY(s.done());
        QCOMPARE(foundText(s), found);
        QCOMPARE(s.triesDone(), tries);
        // Register 0, read at every station, is the temperature row; at 250
        // the read is the address read, whose register is the address.
        for (const Found &f : s.found())
            QCOMPARE(QString::fromStdString(f.temperature),
                     f.exceptionCode || f.station == 250 ? QString() : QStringLiteral("25.34"));
    }

    void silentTriesCostLineTimeAndTimeOut_data()
    {
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("perTryMs");
        // The request's 8.3 ms at 9600, whole milliseconds up, then the time-out.
        QTest::newRow("50 ms at 9600") << 50 << 9600 << 9 + 50;
        // The derived time-out is the one for an 8-byte request and a 7-byte reply: 16 + 25 = 41
        // ms at 9600.
        QTest::newRow("from the line at 9600") << 0 << 9600 << 9 + 41;
        QTest::newRow("from the line at 2400") << 0 << 2400 << 34 + 88;
    }
    void silentTriesCostLineTimeAndTimeOut()
    {
        QFETCH(int, timeoutMs);
        QFETCH(int, baud);
        QFETCH(int, perTryMs);
        Search s = Search::fullScan({1, 249, {baud}}, {timeoutMs, 0});
        QCOMPARE(s.current().waitMs, perTryMs);
        // One rate and no retries make 249 tries. Each costs the same whole number of
        // milliseconds, so the total is exact.
        QCOMPARE(s.msLeft(), 249.0 * perTryMs);
        QCOMPARE(s.triesPlanned(), 249);
        // The braces matter: with QString() in their place the line would declare a function.
        PlayedLine nobody(QString{});
        const double spent = runAgainst(s, nobody);
        QCOMPARE(spent, 249.0 * perTryMs);
        // A comparison with 0.0 passes just for an exact zero, so no rounding remainder may be
        // left over.
        QCOMPARE(s.msLeft(), 0.0);
    }

    // The time left counts the retries every silent try still gets: on a
    // silent line it is the time the search then takes.
    void timeLeftCountsRetries_data()
    {
        QTest::addColumn<bool>("quick");
        QTest::addColumn<int>("retries");
        for (int retries : {0, 1, 3}) {
            QTest::addRow("full scan, %d retries", retries) << false << retries;
            QTest::addRow("quick find, %d retries", retries) << true << retries;
        }
    }
    void timeLeftCountsRetries()
    {
        QFETCH(bool, quick);
        QFETCH(int, retries);
        Search s = quick ? Search::quickFind(9600, {50, retries}) : Search::fullScan({1, 20, {9600, 2400}}, {50, retries});
        const double planned = s.msLeft();
        PlayedLine nobody(QString{});
        double spent = 0;
        while (!s.done()) {
            // Checked before every try, so msLeft() has to fall by exactly the wait of each silent
            // try, through retries and changes of rate alike.
            QCOMPARE(s.msLeft(), planned - spent);
            const Try t = s.current();
            const auto bytes = nobody.answer(t);
            s.answer(bytes.data(), bytes.size(), t.waitMs);
            spent += t.waitMs;
        }
        QCOMPARE(spent, planned);
    }

    // Stopped, it tells what was planned when it stopped, not what is left.
    void cancelKeepsThePlan()
    {
        Search s = Search::fullScan({1, 10, {9600}}, {50, 1});
        PlayedLine nobody(QString{});
        for (int i = 0; i < 3; ++i) {
            const auto bytes = nobody.answer(s.current());
            s.answer(bytes.data(), bytes.size(), 0);
        }
        // Three tries are done: two at station 1 and one at station 2. Ahead lie the retry of
        // station 2 and first tries of stations 3 to 10, so 3 + 9 = 12. The plan counts a retry
        // once it is due, while msLeft() counts retries in advance.
        QCOMPARE(s.triesPlanned(), 12); // the second try of station 2 is due
        QVERIFY(!s.cancelled());
        s.cancel();
        QVERIFY(s.cancelled());
        QCOMPARE(s.triesDone(), 3);
        QCOMPARE(s.triesPlanned(), 12);
        // A second cancel must leave the frozen plan as it is.
        s.cancel();
        QCOMPARE(s.triesPlanned(), 12);
    }

    void gapBeforeATryAfterTrafficOrARateChange()
    {
        PlayedLine played(QStringLiteral("1@9600"));
        // Two stations at two rates without retries make four tries, one for each gap in the
        // expected text.
        Search s = Search::fullScan({1, 2, {9600, 19200}}, {0, 0});
        QStringList gaps;
        while (!s.done()) {
            const Try t = s.current();
            gaps << QString::number(t.sendAfterMs);
            const auto bytes = played.answer(t);
            s.answer(bytes.data(), bytes.size(), 1);
        }
        // Station 1 answers at 9600: a gap before station 2; then a new rate.
        QCOMPARE(gaps.join(QLatin1Char(' ')), QStringLiteral("0 4 2 0"));
    }

    void cancelKeepsWhatWasFound()
    {
        PlayedLine played(QStringLiteral("1@9600,3@9600"));
        Search s = Search::fullScan({1, 249, {9600}}, {});
        // The first try finds station 1; the other two go to silent station 2 and its retry.
        // Station 3 is on the line but has not been reached when the search is cancelled.
        for (int i = 0; i < 3; ++i) {
            const auto bytes = played.answer(s.current());
            s.answer(bytes.data(), bytes.size(), 1);
        }
        QCOMPARE(foundText(s), QStringLiteral("1@9600"));
        s.cancel();
        QVERIFY(s.done());
        QCOMPARE(s.msLeft(), 0.0);
        // Tries that were planned but not made are not counted as done.
        QCOMPARE(s.triesDone(), 3);
        QCOMPARE(foundText(s), QStringLiteral("1@9600"));
        s.answer(nullptr, 0, 0); // a late answer after the cancel changes nothing
        QCOMPARE(s.triesDone(), 3);
    }

    void garbledTriesCountedByRate()
    {
        PlayedLine played(QStringLiteral("1@4800"), true);
        Search s = Search::quickFind(9600, {});
        runAgainst(s, played);
        QCOMPARE(int(s.garbledByRate().size()), 4);
        // A rate without garbled tries has no entry at all, so callers must use count() or find()
        // before at().
        QCOMPARE(s.garbledByRate().count(4800), std::size_t(0));
        // One and not two, since the quick find does not retry a rate that delivered bytes.
        QCOMPARE(s.garbledByRate().at(9600), 1);
    }
};

QTEST_APPLESS_MAIN(TestSearch)
#include "test_search.moc"
