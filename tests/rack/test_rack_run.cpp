// Rounds over a rack played here, with a clock of its own: each station's
// state and counts from the read where it failed, retries, the wait a dead
// station costs, limits fixed and relative to the rack's median, and when
// the next round is due.
#include "rack/rack_run.h"

#include "codec/crc16.h"

#include <QtTest>

using namespace zpv::rack;

namespace {

std::vector<std::uint8_t> withCrc(std::vector<std::uint8_t> b)
{
    const std::uint16_t crc = zpv::crc16Modbus(b.data(), b.size());
    b.push_back(std::uint8_t(crc & 0xFF));
    b.push_back(std::uint8_t(crc >> 8));
    return b;
}

// One controller: "7" answers every read; "7+10" reads 0.10 ℃ warmer at
// each read; "7x3" answers three reads, then nothing; "7c" breaks every
// CRC; "7e" answers exception 2; "7m" misses the first try of every read;
// "7w" answers as station 8; "7t2" answers 2 short of its thirteen registers.
struct Played {
    int station = 1;
    int driftPerRead = 0;
    int answers = -1; // reads answered before dying; -1: never dies
    char fault = 0;
    int reads = 0;
    int tries = 0;
};

class PlayedRack {
public:
    explicit PlayedRack(const QString &list)
    {
        for (const QString &item : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            Played p;
            QString s = item;
            int i = 0;
            while (i < s.size() && s[i].isDigit())
                ++i;
            p.station = s.left(i).toInt();
            const QString rest = s.mid(i);
            if (rest.startsWith(QLatin1Char('+')))
                p.driftPerRead = rest.mid(1).toInt();
            else if (rest.startsWith(QLatin1Char('x')))
                p.answers = rest.mid(1).toInt();
            else if (!rest.isEmpty())
                p.fault = rest[0].toLatin1();
            m_played.push_back(p);
        }
    }
    std::vector<Played> &played() { return m_played; }

    std::vector<std::uint8_t> answer(const Request &r, bool firstTry)
    {
        for (Played &p : m_played) {
            if (p.station != r.frame[0])
                continue;
            ++p.tries;
            if (p.fault == 'm' && firstTry)
                return {};
            if (p.answers >= 0 && p.reads >= p.answers)
                return {};
            const int temperature = 2500 + p.station + p.driftPerRead * p.reads++;
            const auto s = std::uint8_t(p.fault == 'w' ? p.station + 1 : p.station);
            if (p.fault == 'e')
                return withCrc({s, 0x83, 2});
            const int count = p.fault == 't' ? 11 : 13;
            std::vector<std::uint8_t> b{s, 3, std::uint8_t(2 * count)};
            for (int k = 0; k < count; ++k) {
                const int v = k == 0 ? temperature : k == 1 ? 6000 : k == 12 ? 9600 : k;
                b.push_back(std::uint8_t(v >> 8));
                b.push_back(std::uint8_t(v & 0xFF));
            }
            b = withCrc(b);
            if (p.fault == 'c')
                b.back() ^= 0x5A;
            return b;
        }
        return {};
    }

private:
    std::vector<Played> m_played;
};

// Runs `rounds` rounds, back to back or at the plan's period, on a played
// clock: a reply takes 40 ms, a silent try its whole wait. Returns the
// reads finished, in order.
std::vector<ReadDone> runRounds(RackRun &run, PlayedRack &rack, int rounds, TimeMs &now)
{
    std::vector<ReadDone> done;
    for (int r = 0; r < rounds; ++r) {
        now += run.roundDueInMs(now);
        run.startRound(now);
        bool firstTry = true;
        while (run.inRound()) {
            const Request req = run.current();
            now += req.sendAfterMs;
            const auto bytes = rack.answer(req, firstTry);
            const double ms = bytes.empty() ? req.waitMs : 40;
            now += TimeMs(ms);
            const auto d = run.answer(bytes.data(), bytes.size(), ms, now);
            firstTry = d.has_value();
            if (d)
                done.push_back(*d);
        }
    }
    return done;
}

Plan planFor(const std::vector<int> &stations, int retries = 1)
{
    Plan p;
    p.stations = stations;
    p.rate = 9600;
    p.periodMs = 1000;
    p.retries = retries;
    return p;
}

std::vector<int> stationsOf(PlayedRack &rack)
{
    std::vector<int> s;
    for (const Played &p : rack.played())
        s.push_back(p.station);
    return s;
}

} // namespace

Q_DECLARE_METATYPE(State)

class TestRackRun : public QObject {
    Q_OBJECT
private slots:
    // Five rounds over a rack with one faulty controller of each kind: the
    // state each ends in, its good and failed reads, the first failure's
    // read, and the tries it cost.
    void states_data()
    {
        QTest::addColumn<QString>("rack");
        QTest::addColumn<int>("retries");
        QTest::addColumn<int>("faulty"); // the played station judged
        QTest::addColumn<State>("state");
        QTest::addColumn<int>("good");
        QTest::addColumn<int>("firstFailedRead"); // 1-based, 0: never failed
        QTest::addColumn<int>("tries");
        QTest::newRow("all answer") << "1,7,42" << 1 << 7 << State::Normal << 5 << 0 << 5;
        QTest::newRow("dies after 3") << "1,7,42x3" << 1 << 42 << State::NoReply << 3 << 4 << 3 + 2 * 2;
        QTest::newRow("dies, no retries") << "1,7,42x3" << 0 << 42 << State::NoReply << 3 << 4 << 5;
        QTest::newRow("dies, three retries") << "1,7,42x2" << 3 << 42 << State::NoReply << 2 << 3 << 2 + 3 * 4;
        QTest::newRow("broken CRC") << "1,7c,42" << 1 << 7 << State::CrcError << 0 << 1 << 10;
        QTest::newRow("exception") << "1,7e,42" << 1 << 7 << State::BadReply << 0 << 1 << 10;
        QTest::newRow("another station") << "1,7w,42" << 1 << 7 << State::BadReply << 0 << 1 << 10;
        QTest::newRow("short reply") << "1,7t,42" << 1 << 7 << State::BadReply << 0 << 1 << 10;
        QTest::newRow("first try missed, retry answers") << "1,7m,42" << 1 << 7 << State::Normal << 5 << 0 << 10;
        QTest::newRow("first try missed, no retries") << "1,7m,42" << 0 << 7 << State::NoReply << 0 << 1 << 5;
    }
    void states()
    {
        QFETCH(QString, rack);
        QFETCH(int, retries);
        QFETCH(int, faulty);
        QFETCH(State, state);
        QFETCH(int, good);
        QFETCH(int, firstFailedRead);
        QFETCH(int, tries);
        PlayedRack played(rack);
        RackRun run(planFor(stationsOf(played), retries));
        TimeMs now = 1'000'000;
        const auto done = runRounds(run, played, 5, now);
        QCOMPARE(int(done.size()), 15);
        QCOMPARE(run.roundsDone(), 5);
        for (const Station &st : run.stations()) {
            const bool judged = st.station == faulty;
            QCOMPARE(st.reads, 5);
            QCOMPARE(st.state, judged ? state : State::Normal);
            QCOMPARE(st.good, judged ? good : 5);
            QCOMPARE(st.failedReads(), judged ? 5 - good : 0);
            QCOMPARE(st.passed(), !judged || firstFailedRead == 0);
            if (!judged)
                continue;
            // The first failure's time is that of the read where it failed.
            std::vector<TimeMs> readsOfIt;
            for (const ReadDone &d : done)
                if (run.stations()[d.index].station == faulty)
                    readsOfIt.push_back(d.at);
            QCOMPARE(st.firstFault(), firstFailedRead ? readsOfIt[std::size_t(firstFailedRead - 1)] : 0);
            QCOMPARE(st.lastFault(), firstFailedRead ? readsOfIt.back() : 0);
        }
        for (const Played &p : played.played())
            QCOMPARE(p.tries, p.station == faulty ? tries : 5);
    }

    // A station that fails once and recovers shows 正常 again, but its counts
    // and its verdict keep the failure.
    void recoveryStaysCounted()
    {
        PlayedRack played("1,7x2,42");
        RackRun run(planFor(stationsOf(played)));
        TimeMs now = 0;
        runRounds(run, played, 3, now);
        QCOMPARE(run.stations()[1].state, State::NoReply);
        played.played()[1].answers = -1; // it answers again
        runRounds(run, played, 2, now);
        const Station &st = run.stations()[1];
        QCOMPARE(st.state, State::Normal);
        QCOMPARE(st.byState[int(State::NoReply)].count, 1);
        QCOMPARE(st.good, 4);
        QVERIFY(!st.passed());
    }

    // Failures of two kinds: the first failure is the earlier of them, the
    // last the later, whichever kind came first.
    void faultsOfTwoKinds()
    {
        // 3 answers once, is silent in round 2, answers 25.63 ℃ from round 3.
        PlayedRack played("1,2,3+60");
        played.played()[2].answers = 1;
        Plan p = planFor(stationsOf(played));
        p.limits[0] = {Limit::Fixed, 20.0, 25.5};
        RackRun run(p);
        TimeMs now = 0;
        runRounds(run, played, 2, now);
        const Station &st = run.stations()[2];
        QCOMPARE(st.state, State::NoReply);
        const TimeMs silent = st.byState[int(State::NoReply)].first;
        played.played()[2].answers = -1;
        runRounds(run, played, 1, now);
        QCOMPARE(st.state, State::OutOfLimit);
        const TimeMs out = st.byState[int(State::OutOfLimit)].first;
        QVERIFY(silent > 0 && out > silent);
        QCOMPARE(st.firstFault(), silent);
        QCOMPARE(st.lastFault(), out);
    }

    // A dead station costs its wait once per try and nothing more; the
    // others' replies are not shifted (each still judged good).
    void deadStationCost_data()
    {
        QTest::addColumn<int>("retries");
        QTest::addColumn<int>("timeoutMs");
        QTest::newRow("default wait, 1 retry") << 1 << 0;
        QTest::newRow("100 ms, 2 retries") << 2 << 100;
        QTest::newRow("50 ms, none") << 0 << 50;
    }
    void deadStationCost()
    {
        QFETCH(int, retries);
        QFETCH(int, timeoutMs);
        const auto roundMs = [&](const QString &rack) {
            PlayedRack played(rack);
            Plan p = planFor(stationsOf(played), retries);
            p.timeoutMs = timeoutMs;
            p.periodMs = 10;
            RackRun run(p);
            TimeMs now = 0;
            runRounds(run, played, 2, now);
            for (const Station &st : run.stations())
                if (st.station != 9)
                    [&] { QCOMPARE(st.good, 2); }();
            return run.lastRoundMs();
        };
        const TimeMs alive = roundMs("1,2,3");
        const TimeMs oneDead = roundMs("1,2,9x0,3");
        const int wait = int(std::ceil(10 * 8 * 1000.0 / 9600)) + (timeoutMs ? timeoutMs : RackRun::defaultTimeoutMs(9600));
        QCOMPARE(oneDead - alive, TimeMs(wait * (1 + retries)));
    }

    // The default wait is the line time of request and reply plus the
    // turnaround, as the search computes it.
    void defaultWait_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("waitMs");
        QTest::newRow("9600") << 9600 << 9 + 8 + 33 + 25;    // ceil(8.33) + ceil(8.33 + 32.29) + 25
        QTest::newRow("38400") << 38400 << 3 + 11 + 25;      // ceil(2.08) + ceil(2.08 + 8.07) + 25
        QTest::newRow("2400") << 2400 << 34 + 163 + 25;     // ceil(33.3) + ceil(33.3 + 129.2) + 25
    }
    void defaultWait()
    {
        QFETCH(int, rate);
        QFETCH(int, waitMs);
        Plan p = planFor({5});
        p.rate = rate;
        RackRun run(p);
        run.startRound(0);
        QCOMPARE(run.current().waitMs, waitMs);
        QCOMPARE(run.current().station, 5);
        // A read of the thirteen registers from 0.
        const zpv::Frame f = run.current().frame;
        QCOMPARE(int(f[0]), 5);
        QCOMPARE(int(f[1]), 3);
        QCOMPARE(int(f[5]), 13);
    }

    // A round starts at its period, or right after the last station when
    // they take longer; the first request keeps no gap, later ones the
    // frame gap after traffic.
    void roundTiming_data()
    {
        QTest::addColumn<int>("periodMs");
        QTest::addColumn<int>("stations");
        QTest::addColumn<int>("dueInMs");
        // Each read takes 40 ms and a 4 ms gap after the first.
        QTest::newRow("period longer") << 1000 << 3 << 1000 - (40 + 44 + 44);
        QTest::newRow("period shorter") << 100 << 3 << 0;
        QTest::newRow("period equal") << 128 << 3 << 0;
    }
    void roundTiming()
    {
        QFETCH(int, periodMs);
        QFETCH(int, stations);
        QFETCH(int, dueInMs);
        std::vector<int> list;
        QString rack;
        for (int i = 1; i <= stations; ++i) {
            list.push_back(i);
            rack += QString::number(i) + QLatin1Char(',');
        }
        PlayedRack played(rack);
        Plan p = planFor(list);
        p.periodMs = periodMs;
        RackRun run(p);
        QCOMPARE(run.roundDueInMs(0), 0);
        TimeMs now = 5000;
        run.startRound(now);
        QCOMPARE(run.current().sendAfterMs, 0);
        while (run.inRound()) {
            const Request r = run.current();
            now += r.sendAfterMs + 40;
            const auto reply = played.answer(r, true);
            run.answer(reply.data(), reply.size(), 40, now);
        }
        QCOMPARE(run.lastRoundMs(), TimeMs(40 + 44 * (stations - 1)));
        QCOMPARE(run.roundDueInMs(now), dueInMs);
        // A clock set back never makes the wait longer than the period.
        QCOMPARE(run.roundDueInMs(now - 100000), periodMs);
    }

    // Limits: fixed bounds and bounds about the rack's median, on any row;
    // the reading outside is marked 超限 from the round it left them.
    void limits_data()
    {
        QTest::addColumn<QString>("rack");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<int>("marked");       // station marked 超限, 0 none
        QTest::addColumn<int>("fromRound");    // 1-based
        // Temperatures: 25.00 + station/100, +drift × reads.
        QTest::newRow("median finds the drifting one") << "1,2,3+20,4" << 0 << int(Limit::Median) << -0.5 << 0.5 << 3 << 4;
        QTest::newRow("median, cooling one") << "1,2,3+-20,4" << 0 << int(Limit::Median) << -0.5 << 0.5 << 3 << 4;
        QTest::newRow("median of two is never judged") << "1,2+90" << 0 << int(Limit::Median) << -0.5 << 0.5 << 0 << 0;
        QTest::newRow("median of three is") << "1,2+90,3" << 0 << int(Limit::Median) << -0.5 << 0.5 << 2 << 2;
        QTest::newRow("fixed high") << "1,2,3+20,4" << 0 << int(Limit::Fixed) << 20.0 << 25.5 << 3 << 4;
        QTest::newRow("fixed on the edge holds") << "1,2,3" << 0 << int(Limit::Fixed) << 25.01 << 25.03 << 0 << 0;
        QTest::newRow("fixed low on another row") << "1,2,3" << 1 << int(Limit::Fixed) << 60.5 << 70.0 << 1 << 1;
        QTest::newRow("relay row") << "1,2,3" << 2 << int(Limit::Fixed) << 0.0 << 1.0 << 1 << 1;
        QTest::newRow("none") << "1,2,3+90" << 0 << int(Limit::None) << 0.0 << 0.0 << 0 << 0;
    }
    void limits()
    {
        QFETCH(QString, rack);
        QFETCH(int, row);
        QFETCH(int, kind);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(int, marked);
        QFETCH(int, fromRound);
        PlayedRack played(rack);
        Plan p = planFor(stationsOf(played));
        p.limits[std::size_t(row)] = {Limit::Kind(kind), low, high};
        RackRun run(p);
        TimeMs now = 0;
        for (int round = 1; round <= 5; ++round) {
            runRounds(run, played, 1, now);
            for (const Station &st : run.stations()) {
                // "fixed low on another row": every station's 60.00 %RH is outside, all marked.
                const bool all = row == 1 || row == 2;
                const bool out = marked && round >= fromRound && (all || st.station == marked);
                QCOMPARE(st.state, out ? State::OutOfLimit : State::Normal);
                QCOMPARE(st.byState[int(State::OutOfLimit)].count, out ? round - fromRound + 1 : 0);
                // Out of limit is no failed read: the read itself was good.
                QCOMPARE(st.good, round);
                QCOMPARE(st.passed(), !out);
            }
        }
    }

    // The state as a read leaves it, before its round is over: a fixed bound
    // judged at once and counted, one about the median shown against the
    // last round's median and counted only once its own round is judged.
    void stateWithinTheRound_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<int>("countedAtRead");
        QTest::newRow("fixed") << int(Limit::Fixed) << 20.0 << 25.5 << 1;
        QTest::newRow("median") << int(Limit::Median) << -0.5 << 0.5 << 0;
    }
    void stateWithinTheRound()
    {
        QFETCH(int, kind);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(int, countedAtRead);
        // 3 is 25.03, 25.63, 26.23...: out of both bounds from its second read.
        PlayedRack played("1,2,3+60,4");
        Plan p = planFor(stationsOf(played));
        p.limits[0] = {Limit::Kind(kind), low, high};
        RackRun run(p);
        TimeMs now = 0;
        runRounds(run, played, 2, now);
        const Station &st = run.stations()[2];
        QCOMPARE(st.state, State::OutOfLimit);
        QCOMPARE(st.byState[int(State::OutOfLimit)].count, 1);
        // Round 3, up to station 3's read.
        run.startRound(now);
        for (int i = 0; i < 3; ++i) {
            const Request req = run.current();
            const auto bytes = played.answer(req, true);
            const auto d = run.answer(bytes.data(), bytes.size(), 40, now += 40);
            QVERIFY(d);
            QCOMPARE(d->state, State::Normal); // the read itself was good
        }
        QVERIFY(run.inRound());
        QCOMPARE(st.state, State::OutOfLimit);
        QCOMPARE(st.byState[int(State::OutOfLimit)].count, 1 + countedAtRead);
        QCOMPARE(run.stations()[1].state, State::Normal);
        const Request last = run.current();
        const auto bytes = played.answer(last, true);
        run.answer(bytes.data(), bytes.size(), 40, now += 40);
        QVERIFY(!run.inRound());
        QCOMPARE(st.state, State::OutOfLimit);
        QCOMPARE(st.byState[int(State::OutOfLimit)].count, 2);
    }

    // A median bound without a median to judge by, a round with fewer than
    // three good readings, shows nothing out however far the last one was.
    void medianShownOnlyWithAQuorum()
    {
        PlayedRack played("1,2x2,3+90");
        Plan p = planFor(stationsOf(played), 0);
        p.limits[0] = {Limit::Median, -0.5, 0.5};
        RackRun run(p);
        TimeMs now = 0;
        runRounds(run, played, 2, now);
        const Station &st = run.stations()[2];
        QCOMPARE(st.state, State::OutOfLimit);
        // 2 is silent from round 3: two readings, no median bound judged.
        runRounds(run, played, 1, now);
        QCOMPARE(run.stations()[1].state, State::NoReply);
        QCOMPARE(st.state, State::Normal);
        QCOMPARE(st.byState[int(State::OutOfLimit)].count, 1);
        QCOMPARE(run.stations()[0].state, State::Normal);
    }

    // The median over the round's good readings only: a dead station's
    // last good reading is no part of it.
    void medianLeavesOutFailedReads()
    {
        PlayedRack played("1,2,3,4x1");
        RackRun run(planFor(stationsOf(played)));
        TimeMs now = 0;
        runRounds(run, played, 1, now);
        QCOMPARE(*run.lastMedian(0), 25.025);
        runRounds(run, played, 1, now);
        QCOMPARE(*run.lastMedian(0), 25.02);
        QCOMPARE(*run.lastMedian(1), 60.0);
    }

    // Minimum, mean and maximum over the good readings; the trace stays
    // bounded however long the run.
    void figures()
    {
        PlayedRack played("5+10");
        Plan p = planFor({5});
        RackRun run(p);
        TimeMs now = 0;
        runRounds(run, played, 5, now);
        const Station &st = run.stations()[0];
        QCOMPARE(st.temperature.n, 5);
        QCOMPARE(st.temperature.low, 25.05);
        QCOMPARE(st.temperature.high, 25.45);
        QVERIFY(qFuzzyCompare(st.temperature.mean(), 25.25));
        QCOMPARE(st.humidity.low, 60.0);
        QCOMPARE(st.humidity.high, 60.0);
        QCOMPARE(int(st.trace.points.size()), 5);
        QCOMPARE(st.trace.points.back().second, 25.45);
    }

    void traceBounded()
    {
        Trace t;
        for (int i = 0; i < 100000; ++i)
            t.add(i, i);
        QVERIFY(t.points.size() < Trace::kTraceCap);
        QVERIFY(t.points.size() >= Trace::kTraceCap / 2 - 1);
        // Still in time order, reaching from the start to near the end.
        QCOMPARE(t.points.front().first, TimeMs(0));
        QVERIFY(t.points.back().first > 100000 - 2 * t.every);
        for (std::size_t i = 1; i < t.points.size(); ++i)
            QVERIFY(t.points[i].first > t.points[i - 1].first);
    }

    // Bytes that are no reply of the station asked, judged without a rack.
    void judge_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<State>("state");
        QTest::newRow("nothing") << QByteArray() << State::NoReply;
        QTest::newRow("one byte") << QByteArray("\x07", 1) << State::BadReply;
        QTest::newRow("exception with broken CRC") << QByteArray("\x07\x83\x02\x00\x00", 5) << State::CrcError;
        std::vector<std::uint8_t> reply{7, 3, 26, 0x09, 0xE6, 0x17, 0x70};
        reply.resize(3 + 24, 0);
        reply.push_back(0x25); // register 12: 9600
        reply.push_back(0x80);
        QByteArray good;
        for (std::uint8_t b : withCrc(reply))
            good += char(b);
        QTest::newRow("good") << good << State::Normal;
        QTest::newRow("good with a byte more") << good + QByteArray(1, '\0') << State::BadReply;
        QTest::newRow("cut") << good.left(20) << State::BadReply;
    }
    void judge()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(State, state);
        std::array<std::uint16_t, kRows> raw{};
        QCOMPARE(judgeRead(7, reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()), &raw),
                 state);
        if (state == State::Normal) {
            QCOMPARE(int(raw[0]), 2534);
            QCOMPARE(int(raw[1]), 6000);
            QCOMPARE(int(raw[12]), 9600);
        }
    }
};

QTEST_APPLESS_MAIN(TestRackRun)
#include "test_rack_run.moc"
