/*
 * Checks which town events a trace lets through, when it writes them and what one line holds. The
 * fixture sends file output to a temporary folder; the tests pass numbered events with a state
 * snapshot and an explicit time, then read the log back from disk. Times are milliseconds from one
 * fixed base, so windows and limits are reached without waiting. As the trace buffers some lines,
 * Flush comes before a count unless the moment of writing is itself under test. The last test goes
 * through a player brain and a fixed clock instead.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "autoplay/player_ai_brain.h"
#include "autoplay/town_trace.h"
#include "base/clock.h"
#include "platform/engine/file_utils.h"
#include "support/files.h"
#include "support/log_capture.h"

namespace {

using towntrace::Snapshot;

class TownTrace : public ::testing::Test {
public:
    // The writable path is global, so the old one is kept for the destructor. The members already
    // exist when this body runs, so dir.path() can be used.
    TownTrace() {
        m_sWritable = eng::FileUtils::instance().writablePath();
        eng::FileUtils::instance().setWritablePath(dir.path());
    }
    // This body runs before the members are destroyed, so the global path stops naming the
    // temporary folder before dir goes away.
    ~TownTrace() override {
        eng::FileUtils::instance().setWritablePath(m_sWritable);
    }
    // Returns the bytes unchanged, because the rotation test compares them exactly. A file that
    // was never written reads as an empty string, which gives Lines an empty list.
    std::string Read(const char *pName) const {
        std::ifstream f(dir.file(pName), std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    // Sees only what has reached the file; lines still waiting in the trace's buffer are not
    // counted.
    std::vector<std::string> Lines() const {
        std::vector<std::string> out;
        std::istringstream in(Read(towntrace::kLogName));
        for (std::string s; std::getline(in, s);)
            out.push_back(s);
        return out;
    }
    // The default step 42 is the idle case; a lower step, as in On(5), means that the town
    // services are running.
    static Snapshot On(int nStep = 42) {
        Snapshot s;
        s.on = 1;
        s.step = nStep;
        return s;
    }

    std::string m_sWritable;
    testsupport::TempDir dir;
    towntrace::Trace trace;
    testsupport::LogCapture log;
    const uint64_t T = 5000000;
};

TEST_F(TownTrace, FilterByEventAndState) {
    // Off, no money request: nothing but events 1 and 5; 13 and 14 never.
    const Snapshot off;
    for (int ev : {2, 3, 4, 6, 7, 13, 14, 0, -1})
        trace.EventAt(off, ev, 1, 2, 3, T);
    trace.Flush();
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(log.count("AutoTown"), 0u);
    trace.EventAt(off, 5, 1, 1, 0, T);
    trace.EventAt(off, 1, 0, 1000, 1, T + 1);
    trace.Flush();
    ASSERT_EQ(Lines().size(), 2u);
    EXPECT_EQ(log.count("I/AutoTown: v=1 "), 2u);
    // Event 1 is the money request: it alone raised the counter, and its time, T + 1, starts the
    // window tested next.
    EXPECT_EQ(trace.Requests(), 1u);
    // A money request makes the others pass for 30,001 ms.
    trace.EventAt(off, 2, 0, 0, 0, T + 30000);
    trace.EventAt(off, 3, 0, 0, 0, T + 30002); // 30,001 ms after the request: too old
    trace.Flush();
    // The two earlier lines plus event 2, which came 29,999 ms after the request at T + 1.
    EXPECT_EQ(Lines().size(), 3u);
    // Town services running (on, step below 42) pass everything; 13 and 14 still not.
    for (int ev : {2, 3, 4, 6, 7, 8, 10, 11, 12, 13, 14})
        trace.EventAt(On(5), ev, ev, 0, 0, T + 40000);
    trace.Flush();
    // Nine of the eleven pass, 3 + 9 = 12. At T + 40000 the request window is over, so the running
    // step alone lets them through.
    EXPECT_EQ(Lines().size(), 12u);
    // On but idle: only the dialog events.
    for (int ev : {2, 3, 4, 6, 7, 8, 10, 11, 12})
        trace.EventAt(On(42), ev, 100 + ev, 0, 0, T + 50000);
    trace.Flush();
    // Five of the nine pass, 12 + 5 = 17.
    EXPECT_EQ(Lines().size(), 17u);
}

TEST_F(TownTrace, WaitEventsAreNotRepeatedWithinTenSeconds) {
    const Snapshot s = On(2);
    trace.EventAt(s, 6, 2, 0, 0, T);
    trace.EventAt(s, 6, 2, 0, 0, T + 9000);
    // No Flush is needed here, since event 6 is written at once. The second call is dropped: same
    // first value, same step, only 9,000 ms later.
    EXPECT_EQ(Lines().size(), 1u);
    trace.EventAt(s, 6, 3, 0, 0, T + 9001);     // another a
    trace.EventAt(On(3), 6, 3, 0, 0, T + 9002); // another step
    // Exactly 10,000 ms after the line written at T + 9002, which is already long enough for a
    // repeat.
    trace.EventAt(On(3), 6, 3, 0, 0, T + 19002);
    EXPECT_EQ(Lines().size(), 4u);
}

TEST_F(TownTrace, DialogEventsAreLimitedPerSecond) {
    // The 70 events span 690 ms, all within one window. Six are dropped, not postponed: the next
    // window adds just its own line.
    for (int i = 0; i < 70; ++i)
        trace.EventAt(On(), 7, i, 0, 0, T + i * 10);
    trace.Flush();
    EXPECT_EQ(Lines().size(), 64u);
    trace.EventAt(On(), 7, 99, 0, 0, T + 1000); // a new window
    trace.Flush();
    EXPECT_EQ(Lines().size(), 65u);
}

TEST_F(TownTrace, LinesWaitInTheBufferUntilDue) {
    trace.EventAt(On(), 5, 1, 1, 0, T);
    EXPECT_EQ(Lines().size(), 1u);
    trace.EventAt(On(), 7, 0, 10, 1, T + 10);
    EXPECT_EQ(Lines().size(), 1u); // waits
    trace.EventAt(On(), 7, 0, 10, 1, T + 999);
    EXPECT_EQ(Lines().size(), 1u);
    // The interval runs from the last write, at T: 1,000 ms have passed since then, but only 990
    // since the first waiting line. The two waiting lines go out with this one, 1 + 3 = 4.
    trace.EventAt(On(), 7, 0, 10, 1, T + 1000);
    EXPECT_EQ(Lines().size(), 4u);
    trace.EventAt(On(), 8, 0, 10, 1, T + 1001);
    EXPECT_EQ(Lines().size(), 4u);
    trace.EventAt(On(5), 4, 67, 0, 0, T + 1002); // show-messages flush at once
    // Event 4 takes the waiting event 8 along, 4 + 2 = 6.
    EXPECT_EQ(Lines().size(), 6u);
    trace.EventAt(On(), 12, 0, 1, 1, T + 1003);
    trace.EventAt(On(5), 6, 5, 0, 0, T + 1004);
    EXPECT_EQ(Lines().size(), 8u);
}

TEST_F(TownTrace, TheLogRotatesAtItsLimit) {
    // A line's length from a first file, then an old log that the next line pushes over.
    trace.EventAt(On(), 5, 1, 1, 0, T);
    // Repeating the call with the same time, state and values gives the same bytes, line break
    // included, so this length holds for the later writes too.
    const std::string line = Read(towntrace::kLogName);
    ASSERT_GT(line.size(), 100u);
    // Together with the next line this makes FILE_LIMIT + 1 bytes, the smallest size that has to
    // rotate.
    const std::string old(towntrace::FILE_LIMIT - line.size() + 1, 'x');
    {
        std::ofstream f(dir.file(towntrace::kLogName), std::ios::binary | std::ios::trunc);
        f << old;
    }
    trace.EventAt(On(), 5, 1, 1, 0, T);
    EXPECT_EQ(Read(towntrace::kPrevName), old);
    EXPECT_EQ(Read(towntrace::kLogName), line);
    // Exactly at the limit it stays one file.
    const std::string fits(towntrace::FILE_LIMIT - 2 * line.size(), 'y');
    {
        std::ofstream f(dir.file(towntrace::kLogName), std::ios::binary | std::ios::trunc);
        f << fits;
    }
    trace.EventAt(On(), 5, 1, 1, 0, T);
    trace.EventAt(On(), 5, 1, 1, 0, T);
    EXPECT_EQ(Read(towntrace::kLogName), fits + line + line);
    EXPECT_EQ(Read(towntrace::kPrevName), old);
    // A missing folder loses the write, not the process.
    eng::FileUtils::instance().setWritablePath(dir.path() + "/absent/");
    trace.EventAt(On(), 5, 1, 1, 0, T);
    eng::FileUtils::instance().setWritablePath(dir.path());
    EXPECT_EQ(Read(towntrace::kLogName), fits + line + line);
}

// Splits at blanks and then at the first '='. A repeated name would overwrite its earlier value,
// so the size of the map is the number of distinct names.
std::map<std::string, std::string> Fields(const std::string &line) {
    std::map<std::string, std::string> out;
    std::istringstream in(line);
    for (std::string kv; in >> kv;) {
        const size_t eq = kv.find('=');
        out[kv.substr(0, eq)] = eq == std::string::npos ? "" : kv.substr(eq + 1);
    }
    return out;
}

TEST_F(TownTrace, OneLineFieldByField) {
    Snapshot s;
    s.on = 1, s.step = 7, s.ticks = 3, s.cash = 4000000, s.box = 300000, s.tradeCash = 0, s.map = 1, s.ready = 1;
    s.fight = 0, s.locked = 0, s.itemLocked = 1, s.trading = 0, s.inventoryReady = 1, s.exchange = 0;
    s.task83 = 9, s.shop = 2, s.uiBox = 1, s.uiShop = 0;
    // The trace remembers the request's values as dir, amount and queued, so the event 12 line
    // shows them beside its own a, b and c.
    trace.EventAt(s, 1, 1, 300000, 1, T);
    trace.EventAt(s, 12, 2, 1, 1, T + 5);
    trace.Flush();
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    // The snapshot leaves sent, expectCash and expectBox unset, hence -1. Comparing the whole text
    // also fixes the order of the fields, which Fields would lose.
    const std::string want = "v=1 t=5000005 ev=12 req=1 a=2 b=1 c=1 dir=1 amount=300000 queued=1 on=1 step=7 sent=-1 "
                             "expectCash=-1 expectBox=-1 ticks=3 cash=4000000 box=300000 tradeCash=0 map=1 ready=1 "
                             "fight=0 locked=0 itemLocked=1 trading=0 inventoryReady=1 exchange=0 task83=9 shop=2 "
                             "uiBox=1 uiShop=0";
    EXPECT_EQ(lines[1], want);
    const auto f = Fields(lines[0]);
    EXPECT_EQ(f.size(), 31u);
    EXPECT_EQ(f.at("ev"), "1");
    EXPECT_EQ(f.at("t"), "5000000");
    EXPECT_EQ(f.at("dir"), "1");
    EXPECT_EQ(f.at("sent"), "-1");
    // No field can carry a lock code.
    for (const auto &kv : f)
        EXPECT_EQ(kv.first.find("pw"), std::string::npos);
}

KClockTime FixedClock() {
    return {7000, 0};
}

TEST_F(TownTrace, WithoutAPlayerTheStateIsUnknown) {
    const KClockSource prev = g_SetClockSource(FixedClock);
    KPlayerAIBrain brain; // never bound to a player
    // Event 5 passes even with the town services off and is written at once, so no Flush is
    // needed.
    brain.AutoTownTraceEvent(5, 3, 1, -1);
    // The clock source is global, so it is put back before a failed check can leave the test.
    g_SetClockSource(prev);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    const auto f = Fields(lines[0]);
    EXPECT_EQ(f.at("t"), "7000000");
    for (const char *k : {"on", "ready", "inventoryReady", "ticks"})
        EXPECT_EQ(f.at(k), "0") << k;
    for (const char *k : {"step", "cash", "box", "tradeCash", "map", "fight", "locked", "itemLocked", "trading",
                          "exchange", "task83", "shop", "uiBox", "uiShop", "sent", "expectCash", "expectBox"})
        EXPECT_EQ(f.at(k), "-1") << k;
}

} // namespace
