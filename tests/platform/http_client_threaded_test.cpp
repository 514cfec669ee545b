/*
 * Sends requests from several threads at once through one shared client and checks where and when
 * the answers run. The workers only send; the main thread joins them and then steps frames until
 * the answers are counted.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/engine/http_client.h"
#include "platform/engine/service_queue.h"
#include "support/frames.h"
#include "support/http_server.h"

namespace {

// The updater's worker sends directly; every answer runs on the main thread inside a frame.
TEST(HttpClientThreaded, RequestsFromWorkersAnswerOnTheMainThreadInAFrame) {
    testsupport::HttpServer server;
    ASSERT_TRUE(server.start());
    testsupport::HttpServer::Answer ok;
    ok.body = "catalog";
    server.setDefaultAnswer(ok);
    eng::HttpClient client;
    const std::thread::id mainThread = std::this_thread::get_id();
    constexpr int kSenders = 4;
    // Plain ints are enough because only the callbacks write them. A callback run on a worker
    // would be a data race as well as a wrong count.
    int answered = 0, onMain = 0, inFrame = 0, succeeded = 0; // main thread only
    std::vector<std::thread> senders;
    for (int i = 0; i < kSenders; ++i) {
        // The index is copied, since the loop changes it while the thread runs. The callback
        // outlives this lambda, so it uses only locals of the test body.
        senders.emplace_back([&, i] {
            eng::HttpRequest rq;
            rq.url = server.url("/cdn/" + std::to_string(i) + ".ini");
            rq.callback = [&](const eng::HttpResponse &r) {
                ++answered;
                onMain += std::this_thread::get_id() == mainThread;
                inFrame += eng::inServiceFrame();
                succeeded += r.succeeded && std::string(r.body.begin(), r.body.end()) == "catalog";
            };
            client.send(std::move(rq));
        });
    }
    for (auto &t : senders)
        t.join();
    ASSERT_TRUE(testsupport::RunFramesUntil([&] { return answered == kSenders; }));
    EXPECT_EQ(onMain, kSenders);
    EXPECT_EQ(inFrame, kSenders);
    EXPECT_EQ(succeeded, kSenders);
    EXPECT_EQ(server.requests().size(), static_cast<size_t>(kSenders));
}

} // namespace
