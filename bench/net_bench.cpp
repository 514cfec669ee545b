// Framing and scrambling cost on a verified connection, against a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/counting_new.h" // the library must make no allocation per frame once warm
#include "net/game_client.h"
#include "platform/host/log.h"
#include "support/loopback_server.h"

namespace {

namespace step = testsupport::step;
using testsupport::Bytes;
using testsupport::LoopbackServer;

// scheme 0: game connection (evolving key); 1: account connection (table keystream).
struct Verified {
    // Declared before client, so it is destroyed after it and the connection's far end outlasts
    // the client.
    std::unique_ptr<LoopbackServer> server;
    std::unique_ptr<CGameClient> client;
    size_t staging;

    // Connects a client to a local server whose script sends the hello and then pauses for a long
    // time, which leaves the connection open while the benchmark runs. Staging is twice as large
    // for scheme 0 as for scheme 1, and Drain sizes its data from it.
    explicit Verified(int scheme) {
        host::setLogSink([](host::LogLevel, const std::string &, const std::string &) {});
        const bool game = scheme == 0;
        staging = game ? 2097152 : 1048576;
        server.reset(new LoopbackServer(game ? LoopbackServer::Role::Game : LoopbackServer::Role::Account,
                                        {step::Hello44(0x11223344u, 0xCAFEF00Du), step::Pause(600000)}, 1, 600000));
        client.reset(new CGameClient(2, 2, staging, game ? 1048576 : 524288, game ? 1 : 0));
        // No benchmark state is at hand here to report an error through, so a failed connection
        // ends the process.
        if (!client->ConnectTo("127.0.0.1", server->port()))
            std::abort();
        // From here on a send reports its full length as written without touching the socket, so
        // Encode measures the client's own work and not the kernel's.
        client->SetSendFunction([](int, const void *, size_t n, int) { return static_cast<ssize_t>(n); });
    }
};

// Expects before to be read after the warm-up, since a single allocation since then fails the
// benchmark. With no frames the counter is 0 instead of a division by zero.
void CheckAllocations(benchmark::State &state, long before, long frames) {
    long n = g_Allocations.load() - before;
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(n) / static_cast<double>(frames) : 0;
    if (n != 0)
        state.SkipWithError("allocations in steady traffic");
}

void Encode(benchmark::State &state, int scheme, size_t size) {
    Verified v(scheme);
    // Only the table scheme at 65533 is shortened, to 65532; other sizes pass unchanged. The byte
    // rate below uses this payload, not size.
    const size_t payload = scheme == 1 && size == 65533 ? 65532 : size; // room for the identify byte
    Bytes data(payload, 0x5A);
    for (int i = 0; i < 16; ++i) // warm-up: the pool and the queue reach their steady state
        v.client->SendPackToServerWithOutcome(data.data(), data.size());
    long before = g_Allocations.load(), frames = 0;
    for (auto _ : state) {
        if (v.client->SendPackToServerWithOutcome(data.data(), data.size()) != 1)
            state.SkipWithError("send failed");
        ++frames;
    }
    CheckAllocations(state, before, frames);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * payload));
}

// Encodes a batch of server frames once, then feeds the same bytes to the client in each iteration
// and takes the packets out again.
void Drain(benchmark::State &state, int scheme, size_t size) {
    Verified v(scheme);
    const size_t payload = size;
    // As many whole frames as fit in half the staging size, at payload + 2 bytes each. For scheme
    // 0 and 64 bytes that is 1048576 / 66 = 15887; for scheme 1 and 65533 bytes it is 524288 /
    // 65535 = 8.
    const size_t frames = (v.staging / 2) / (payload + 2);
    testsupport::ServerKeys keys(scheme == 0 ? testsupport::ServerKeys::Role::Game
                                             : testsupport::ServerKeys::Role::Account);
    // These two values must match the hello that Verified's server sends, or the frames would be
    // encoded with keys other than the client's.
    keys.applyHello44(0x11223344u, 0xCAFEF00Du);
    Bytes blob;
    for (size_t i = 0; i < frames; ++i) {
        Bytes f = keys.encodeToClient(Bytes(payload, static_cast<uint8_t>(i)));
        blob.insert(blob.end(), f.begin(), f.end());
    }
    // One buffer of exactly the blob's size is enough, as each round reuses it.
    CIOBuffer::Allocator pool(blob.size(), 1);
    CIOBuffer *read = pool.Allocate();
    read->AddData(blob.data(), blob.size());
    auto round = [&] {
        // The bytes stay in the storage when a buffer is emptied: counting them in again
        // stands for the socket's read without a copy that the socket thread would not make.
        read->Empty();
        read->Use(blob.size());
        v.client->ReadCompleted(read);
        unsigned int n = 0;
        size_t got = 0;
        // Stops when no packet is left or one comes back with length zero, so got counts the
        // non-empty packets.
        while (v.client->GetPackFromServer(n) && n)
            ++got;
        return got;
    };
    // An untimed round lets the client's buffers grow before allocations are counted.
    round();
    long before = g_Allocations.load();
    for (auto _ : state) {
        if (round() != frames)
            state.SkipWithError("frames lost");
    }
    CheckAllocations(state, before, static_cast<long>(state.iterations() * frames));
    // Gives back the buffer taken from pool, which must happen before pool itself goes out of
    // scope.
    read->Release();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frames * payload));
}

// The reference for both directions: count separate copies of size bytes, with both buffers
// allocated before the loop. Encode is compared with a count of 1, Drain with its number of
// frames.
void Copy(benchmark::State &state, size_t size, size_t count) {
    Bytes src(size * count, 0x5A), dst(size * count);
    for (auto _ : state) {
        for (size_t i = 0; i < count; ++i)
            std::memcpy(dst.data() + i * size, src.data() + i * size, size);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size * count));
}

// Registers four benchmarks for each scheme and size, 24 in all, with names such as
// encode_evolving_64_ours. The lambdas capture by value because they run after this function has
// returned.
int Register() {
    const char *schemes[] = {"evolving", "table"};
    for (int scheme = 0; scheme < 2; ++scheme) {
        for (size_t size : {size_t(64), size_t(1024), size_t(65533)}) {
            std::string tag = std::string(schemes[scheme]) + "_" + std::to_string(size);
            benchmark::RegisterBenchmark(("encode_" + tag + "_ours").c_str(),
                                         [=](benchmark::State &s) { Encode(s, scheme, size); });
            benchmark::RegisterBenchmark(("encode_" + tag + "_ref").c_str(),
                                         [=](benchmark::State &s) { Copy(s, size, 1); });
            const size_t staging = scheme == 0 ? 2097152 : 1048576;
            // Repeats the staging sizes of Verified and the frame formula of Drain. Change them
            // together, or the reference copies a different amount.
            const size_t frames = (staging / 2) / (size + 2);
            benchmark::RegisterBenchmark(("drain_" + tag + "_ours").c_str(),
                                         [=](benchmark::State &s) { Drain(s, scheme, size); });
            benchmark::RegisterBenchmark(("drain_" + tag + "_ref").c_str(),
                                         [=](benchmark::State &s) { Copy(s, size, frames); });
        }
    }
    return 0;
}

// The initializer is what makes the registration run at program start; the value itself carries
// nothing.
const int g_Registered = Register();

} // namespace
