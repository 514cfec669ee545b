// The payload walk and dispatch over a stream of valid server messages, against a plain copy of
// the same bytes. The busiest screen the client models is about 1.6 MB/s and 18,400 messages/s.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "bench/counting_new.h" // the walk and the dispatch must make no allocation
#include "net/item_guard.h"
#include "net/payload_walk.h"
#include "net/protocol_process.h"
#include "support/net_messages.h"

namespace {

// At the 1.6 MB/s named above, these 10,485,760 bytes are about 6.5 seconds of the busiest
// traffic.
constexpr size_t kStreamBytes = 10 * 1024 * 1024;
constexpr size_t kMaxFrame = 65533;

// What the facade's message callback does: one dispatch per message.
class DispatchSink : public iNetMsgSink {
public:
    // The length goes unused, because ProcessNetMsg takes just the pointer.
    bool OnNetMsg(const unsigned char *pMsg, size_t) override {
        g_ProtocolProcess.ProcessNetMsg(pMsg);
        return true;
    }
};

// g_InitProtocol has to run first, because the generator is given g_nProtocolSize. The seed is
// fixed and the stream is built once, so the walks and the copy work on identical bytes.
const testsupport::MessageStream &Stream() {
    static const testsupport::MessageStream s = [] {
        g_InitProtocol();
        return testsupport::MakeMessageStream(g_nProtocolSize, kStreamBytes, 0x5EED1234u, kMaxFrame, 3, 300);
    }();
    return s;
}

void BM_WalkDispatch_ours(benchmark::State &state) {
    const testsupport::MessageStream &s = Stream();
    // Gives proof that messages reached the dispatch. It is a local, so it must be unset before
    // the function returns.
    KDispatchRecorder recorder;
    g_ProtocolProcess.SetDispatchRecorder(&recorder);
    DispatchSink sink;
    size_t messages = 0;
    // Read after the setup, so that the difference covers the loop and not the building of the
    // stream.
    const long allocsBefore = g_Allocations.load();
    for (auto _ : state) {
        for (const testsupport::Bytes &f : s.frames)
            messages += g_WalkNetPayload(f.data(), f.size(), sink, nullptr).nMessages;
        benchmark::ClobberMemory();
    }
    const long allocs = g_Allocations.load() - allocsBefore;
    g_ProtocolProcess.SetDispatchRecorder(nullptr);
    // A walk that stops early in a frame gives too few messages: the total must be the stream's
    // count times the iterations. A recorder total of 0 means that nothing was dispatched.
    if (messages != s.nMessages * static_cast<size_t>(state.iterations()) || recorder.m_nTotal == 0)
        state.SkipWithError("the stream was not walked whole");
    state.SetBytesProcessed(static_cast<int64_t>(s.nBytes) * state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(s.nMessages) * state.iterations());
    // The divisor falls back to 1, so an empty walk does not divide by zero.
    state.counters["allocs_per_msg"] = static_cast<double>(allocs) / static_cast<double>(messages ? messages : 1);
}
BENCHMARK(BM_WalkDispatch_ours)->Unit(benchmark::kMillisecond);

// The walk alone, without the handlers' own work: the sink only counts per id.
class CountingSink : public iNetMsgSink {
public:
    bool OnNetMsg(const unsigned char *pMsg, size_t) override {
        // The first byte of a message is its id. As an unsigned char it lies between 0 and 255, so
        // it cannot leave the 256 counters.
        ++m_nCount[pMsg[0]];
        return true;
    }
    uint64_t m_nCount[256] = {};
};

// Set against BM_WalkDispatch_ours, the difference is the price of dispatching and handling.
void BM_WalkOnly_ours(benchmark::State &state) {
    const testsupport::MessageStream &s = Stream();
    CountingSink sink;
    size_t messages = 0;
    const long allocsBefore = g_Allocations.load();
    for (auto _ : state) {
        for (const testsupport::Bytes &f : s.frames)
            messages += g_WalkNetPayload(f.data(), f.size(), sink, nullptr).nMessages;
        benchmark::ClobberMemory();
    }
    const long allocs = g_Allocations.load() - allocsBefore;
    if (messages != s.nMessages * static_cast<size_t>(state.iterations()))
        state.SkipWithError("the stream was not walked whole");
    state.SetBytesProcessed(static_cast<int64_t>(s.nBytes) * state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(s.nMessages) * state.iterations());
    state.counters["allocs_per_msg"] = static_cast<double>(allocs) / static_cast<double>(messages ? messages : 1);
}
BENCHMARK(BM_WalkOnly_ours)->Unit(benchmark::kMillisecond);

void BM_WalkDispatch_ref(benchmark::State &state) {
    const testsupport::MessageStream &s = Stream();
    // Allocated outside the loop. The copy below is unchecked, so the sizes of the frames must not
    // add up to more than nBytes.
    std::vector<unsigned char> out(s.nBytes);
    for (auto _ : state) {
        size_t at = 0;
        for (const testsupport::Bytes &f : s.frames) {
            std::memcpy(out.data() + at, f.data(), f.size());
            at += f.size();
        }
        // Together with the clobber this makes the copied bytes count as used, or the compiler
        // could drop the memcpy calls.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // The same byte and message totals as the walks report, so the rates can be compared directly.
    state.SetBytesProcessed(static_cast<int64_t>(s.nBytes) * state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(s.nMessages) * state.iterations());
}
BENCHMARK(BM_WalkDispatch_ref)->Unit(benchmark::kMillisecond);
// The same copy is the walk's reference too.
BENCHMARK(BM_WalkDispatch_ref)->Name("BM_WalkOnly_ref")->Unit(benchmark::kMillisecond);

} // namespace
