// The busiest screen: all 1,023 NPC slots in the 3 x 3 window, refreshed by a stream of minimal
// NPC syncs through the payload walk into the real handlers, against the walk alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/counting_new.h" // no allocation per message once warm
#include "core/world/core_option.h"
#include "core/world/game_world.h"
#include "core/world/stand_in.h"
#include "net/payload_walk.h"
#include "net/protocol_process.h"
#include "net/protocol_size.h"
#include "platform/host/log.h"
#include "support/npc_world.h"
#include "support/world_msg_writer.h"

namespace {

using testsupport::Bytes;

// Hands each message of the walk to the global protocol handlers, so the timed path includes their
// work on the NPCs.
class HandlerSink : public iNetMsgSink {
public:
    bool OnNetMsg(const unsigned char *pMsg, size_t) override {
        g_ProtocolProcess.ProcessNetMsg(pMsg);
        return true;
    }
};

// Does almost nothing per message, which leaves the cost of the walk itself. Summing the first
// byte and the length gives each call a result that is read after the loop.
class EmptySink : public iNetMsgSink {
public:
    bool OnNetMsg(const unsigned char *pMsg, size_t n) override {
        m_nSum += pMsg[0] + n;
        return true;
    }
    size_t m_nSum = 0;
};

// The filled world and the packed sync stream, prepared once and replayed in every iteration.
struct Screen {
    std::unique_ptr<testsupport::NpcWorld> world;
    std::vector<Bytes> frames;
    size_t nMessages = 0;

    // Spreads the NPCs over x 2048 to 3583 and y 6144 to 9215. The factors share no divisor with
    // the ranges, so no two NPCs get the same x or the same y; NPC 100 stands at (2676, 8372).
    static int X(int i) { return 2048 + (i * 37) % 1536; }
    static int Y(int i) { return 6144 + (i * 53) % 3072; }

    Screen() {
        host::setLogSink([](host::LogLevel, const std::string &, const std::string &) {});
        world.reset(new testsupport::NpcWorld);
        g_InitProtocol();
        SetCoreOption(CORE_OPTION_ALL_DAMAGE, 1);
        world->SetFrame(1000);
        std::vector<Bytes> add;
        // Starts at 1, so the ids run from 10001 upwards and slot 0 gets none.
        for (int i = 1; i < MAX_NPC; ++i) {
            testsupport::SyncNpcFields f;
            f.id = 10000 + i;
            f.x = X(i);
            f.y = Y(i);
            f.name = "npc";
            // The first NPC differs in kind and template because it becomes the player's own
            // character below.
            f.kind = i == 1 ? 1 : 0;
            f.templ = i == 1 ? -1 : 0;
            add.push_back(testsupport::SyncNpcMsg(f));
        }
        // The adds take the same route as the timed messages, through the walk into the handlers.
        HandlerSink sink;
        for (const Bytes &f : testsupport::PackFrames(add))
            g_WalkNetPayload(f.data(), f.size(), sink, nullptr);
        // Works only after the adds were handled, since the search needs NPC 10001 to exist.
        Player[CLIENT_PLAYER_INDEX].m_nIndex = NpcSet.SearchID(10001);
        std::vector<Bytes> stream;
        for (int i = 1; i < MAX_NPC; ++i) {
            testsupport::SyncNpcMinFields m;
            m.id = 10000 + i;
            // Repeats the position from the add, so replaying the stream does not move the NPCs'
            // synced places.
            m.x = X(i);
            m.y = Y(i);
            // Every tenth NPC also gets an action with a target 16 units further in x, so the
            // stream is not made of one kind of sync alone.
            if (i % 10 == 0) {
                m.doing = 2;
                m.a1 = X(i) + 16;
                m.a2 = Y(i);
            }
            stream.push_back(testsupport::SyncNpcMinMsg(m));
        }
        nMessages = stream.size();
        // The recorders of the test world keep texts; production has neither.
        g_SetStandInObserver(nullptr);
        g_pGameWorld = nullptr;
        frames = testsupport::PackFrames(stream);
    }
};

// Shared by both benchmarks and never deleted, so the world is built once and not torn down at
// program exit.
Screen &TheScreen() {
    static Screen *s = new Screen;
    return *s;
}

void BM_SyncNpcMinStream_ours(benchmark::State &state) {
    Screen &s = TheScreen();
    HandlerSink sink;
    for (const Bytes &f : s.frames) // warm
        g_WalkNetPayload(f.data(), f.size(), sink, nullptr);
    // Taken after the warm pass, so allocations made on first use are not counted.
    const long before = g_Allocations.load();
    for (auto _ : state)
        for (const Bytes &f : s.frames)
            g_WalkNetPayload(f.data(), f.size(), sink, nullptr);
    // Read before the counters are filled, because inserting them may allocate too.
    const long n = g_Allocations.load() - before;
    const double msgs = static_cast<double>(state.iterations()) * static_cast<double>(s.nMessages);
    // kIsRate divides the total by the elapsed time, which gives messages per second.
    state.counters["msgs_per_s"] = benchmark::Counter(msgs, benchmark::Counter::kIsRate);
    state.counters["allocs_per_msg"] = msgs > 0 ? static_cast<double>(n) / msgs : 0;
    // A single allocation in the whole timed loop is enough to fail the benchmark.
    if (n != 0)
        state.SkipWithError("allocations per message");
}
BENCHMARK(BM_SyncNpcMinStream_ours);

void BM_SyncNpcMinStream_ref(benchmark::State &state) {
    Screen &s = TheScreen();
    EmptySink sink;
    for (auto _ : state)
        for (const Bytes &f : s.frames)
            g_WalkNetPayload(f.data(), f.size(), sink, nullptr);
    benchmark::DoNotOptimize(sink.m_nSum);
    state.counters["msgs_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(s.nMessages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SyncNpcMinStream_ref);

} // namespace
