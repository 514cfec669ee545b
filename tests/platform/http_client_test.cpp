/*
 * Runs the HTTP client against small local servers, plain and TLS, and compares what the requester
 * gets with what the servers saw. Requests go out through send, and their callbacks run later,
 * when the test steps service frames; nothing is answered inside send itself. Most tests go
 * through one helper that sends and steps frames until the answer is in. The others handle
 * callbacks themselves to check refusals, the lifetime of captured objects and shutdown. Both
 * sides count: a refused request or redirect must show an error and also leave the target server
 * without a request.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/engine/http_client.h"
#include "platform/engine/service_queue.h"
#include "support/frames.h"
#include "support/http_server.h"

namespace {

using testsupport::HttpServer;

// Filled by the callback. "done" stays false if no answer came, which keeps a timeout apart from
// an answer that reports failure.
struct Outcome {
    bool done = false;
    eng::HttpResponse response;
    bool inFrame = false;
};

// Sends one request and steps frames until its answer ran.
Outcome Fetch(eng::HttpClient &client, eng::HttpRequest rq) {
    // Shared with the callback, so an answer that arrives after the wait has given up still writes
    // to live memory.
    auto out = std::make_shared<Outcome>();
    rq.callback = [out](const eng::HttpResponse &r) {
        out->done = true;
        out->response = r;
        out->inFrame = eng::inServiceFrame();
    };
    client.send(std::move(rq));
    // EXPECT rather than ASSERT, because a fatal check can't be used in a function that returns a
    // value. After a timeout the caller gets the outcome with its defaults.
    EXPECT_TRUE(testsupport::RunFramesUntil([&] { return out->done; }));
    return *out;
}

TEST(HttpClient, AnswersAgainstTheLoopbackServer) {
    HttpServer plain(false), tls(true);
    ASSERT_TRUE(plain.start());
    ASSERT_TRUE(tls.start());
    HttpServer::Answer ok;
    ok.body = "0123456789";
    plain.setAnswer("/ok", ok);
    tls.setAnswer("/ok", ok);
    HttpServer::Answer missing;
    missing.status = 404;
    missing.body = "not here";
    plain.setAnswer("/missing", missing);
    HttpServer::Answer huge;
    // 17 << 20 is 17,825,792 bytes, more than the default body limit. The answer is then a failure
    // that keeps status 200 and a body cut to exactly the limit.
    huge.body.assign(17u << 20, 'x');
    plain.setAnswer("/huge", huge);
    HttpServer::Answer slow;
    slow.body = "late";
    slow.delayMs = 3000;
    plain.setAnswer("/slow", slow);
    HttpServer::Answer cut;
    cut.closeEarly = true;
    plain.setAnswer("/cut", cut);

    struct Case {
        const char *name;
        std::string url;
        std::string caFile;
        long timeoutMs;
        bool succeeded;
        long status;
        std::string body; // "*" : cut at the limit
        const char *error; // nullptr: empty; "" : non-empty; else exactly
    };
    // Nothing listens on this port, so the connection itself fails and the status stays 0.
    const std::string refused = "http://127.0.0.1:" + std::to_string(HttpServer::unusedPort()) + "/ok";
    const Case cases[] = {
        {"200 with 10 bytes", plain.url("/ok"), "", 60000, true, 200, "0123456789", nullptr},
        {"404 with a body", plain.url("/missing"), "", 60000, false, 404, "not here", nullptr},
        {"connection refused", refused, "", 60000, false, 0, "", ""},
        {"17 MiB body", plain.url("/huge"), "", 60000, false, 200, "*", "response too large"},
        {"3 s delay, 1 s timeout", plain.url("/slow"), "", 1000, false, 0, "", ""},
        {"early close", plain.url("/cut"), "", 60000, false, 0, "", ""},
        {"HTTPS, no CA set", tls.url("/ok"), "", 60000, false, 0, "", ""},
        {"HTTPS with the test CA", tls.url("/ok"), tls.caFile(), 60000, true, 200, "0123456789", nullptr},
    };
    // One client serves the whole table, so a timeout, a cut connection or a failed TLS check must
    // not spoil the request after it.
    eng::HttpClient client;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        eng::HttpRequest rq;
        rq.url = c.url;
        rq.caFile = c.caFile;
        rq.timeoutMs = c.timeoutMs;
        rq.tag = c.name;
        Outcome o = Fetch(client, rq);
        ASSERT_TRUE(o.done);
        EXPECT_TRUE(o.inFrame);
        EXPECT_EQ(o.response.succeeded, c.succeeded);
        EXPECT_EQ(o.response.status, c.status);
        EXPECT_EQ(o.response.tag, c.name);
        std::string body(o.response.body.begin(), o.response.body.end());
        if (c.body == "*")
            EXPECT_EQ(body.size(), eng::HttpRequest::kDefaultMaxBody);
        else
            EXPECT_EQ(body, c.body);
        if (!c.error)
            EXPECT_EQ(o.response.error, "");
        else if (!*c.error)
            EXPECT_NE(o.response.error, "");
        else
            EXPECT_EQ(o.response.error, c.error);
    }
}

TEST(HttpClient, SendsBothHeaders) {
    HttpServer server;
    ASSERT_TRUE(server.start());
    eng::HttpClient client;
    eng::HttpRequest rq;
    rq.url = server.url("/cdn/list.txt?a=1");
    rq.headers = {"Cache-Control: no-cache", "x-autho: c2lnbmVk"};
    Outcome o = Fetch(client, rq);
    EXPECT_TRUE(o.response.succeeded);
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/cdn/list.txt?a=1");
    // The server's header map is looked up in lower case, although the request spelled it
    // "Cache-Control".
    EXPECT_EQ(seen[0].headers["cache-control"], "no-cache");
    EXPECT_EQ(seen[0].headers["x-autho"], "c2lnbmVk");
}

// The signature goes only to the origin it was made for: a hop on the same server keeps the
// headers, a hop to another one (another port is another origin) drops them, also for later hops.
TEST(HttpClient, ARedirectToAnotherHostCarriesNoHeaders) {
    HttpServer first, other;
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(other.start());
    // The chain is /cdn/list.txt, /cdn/list2.txt, then /away on the other server, then /back on
    // the first. That makes three requests on the first server and one on the other.
    HttpServer::Answer hop;
    hop.status = 302;
    hop.extraHeaders = {"Location: /cdn/list2.txt"};
    first.setAnswer("/cdn/list.txt", hop);
    hop.extraHeaders = {"Location: " + other.url("/away")};
    first.setAnswer("/cdn/list2.txt", hop);
    hop.extraHeaders = {"Location: " + first.url("/back")};
    other.setAnswer("/away", hop);
    HttpServer::Answer end;
    end.body = "end";
    first.setAnswer("/back", end);
    eng::HttpClient client;
    eng::HttpRequest rq;
    rq.url = first.url("/cdn/list.txt?a=1");
    rq.headers = {"Cache-Control: no-cache", "x-autho: c2lnbmVk"};
    Outcome o = Fetch(client, rq);
    EXPECT_TRUE(o.response.succeeded);
    EXPECT_EQ(std::string(o.response.body.begin(), o.response.body.end()), "end");
    auto seen = first.requests();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].headers["x-autho"], "c2lnbmVk");
    EXPECT_EQ(seen[1].headers["x-autho"], "c2lnbmVk");
    EXPECT_EQ(seen[2].path, "/back");
    // Back on the first server, the header is still absent: once dropped, it is not restored, even
    // for the origin it was meant for.
    EXPECT_EQ(seen[2].headers.count("x-autho"), 0u);
    auto away = other.requests();
    ASSERT_EQ(away.size(), 1u);
    EXPECT_EQ(away[0].headers.count("x-autho"), 0u);
    EXPECT_EQ(away[0].headers.count("cache-control"), 0u);
}

TEST(HttpClient, NeverFollowsFromHttpsToHttp) {
    HttpServer plain(false), tls(true);
    ASSERT_TRUE(plain.start());
    ASSERT_TRUE(tls.start());
    HttpServer::Answer move;
    move.status = 302;
    move.extraHeaders = {"Location: " + plain.url("/ok")};
    tls.setAnswer("/move", move);
    eng::HttpClient client;
    eng::HttpRequest rq;
    rq.url = tls.url("/move");
    // With the CA file given, the TLS request itself can work, so the failure comes from the
    // redirect to plain HTTP.
    rq.caFile = tls.caFile();
    Outcome o = Fetch(client, rq);
    EXPECT_FALSE(o.response.succeeded);
    EXPECT_NE(o.response.error, "");
    EXPECT_TRUE(plain.requests().empty());
}

TEST(HttpClient, FollowsAtMostFiveRedirects) {
    HttpServer server;
    ASSERT_TRUE(server.start());
    // Each /hopN points to the next one. Replacing /hop5 with a normal answer gives the path 0, 1,
    // 2, 3, 4, 5, which is five redirects and still allowed.
    for (int i = 0; i < 7; ++i) {
        HttpServer::Answer hop;
        hop.status = 302;
        hop.extraHeaders = {"Location: /hop" + std::to_string(i + 1)};
        server.setAnswer("/hop" + std::to_string(i), hop);
    }
    HttpServer::Answer end;
    end.body = "end";
    server.setAnswer("/hop5", end); // five redirects from /hop0
    eng::HttpClient client;
    eng::HttpRequest rq;
    rq.url = server.url("/hop0");
    Outcome o = Fetch(client, rq);
    EXPECT_TRUE(o.response.succeeded);
    EXPECT_EQ(std::string(o.response.body.begin(), o.response.body.end()), "end");
    HttpServer::Answer sixth;
    sixth.status = 302;
    sixth.extraHeaders = {"Location: /hop6"};
    server.setAnswer("/hop5", sixth); // now a sixth redirect is needed
    // Fetch takes the request by value, so the same one can be sent again. The client stops at the
    // answer of /hop5, which is why the status reads 302 instead of 0.
    o = Fetch(client, rq);
    EXPECT_FALSE(o.response.succeeded);
    EXPECT_EQ(o.response.status, 302);
    EXPECT_NE(o.response.error, "");
}

TEST(HttpClient, TheClientsCaFileServesRequestsThatNameNone) {
    HttpServer tls(true);
    ASSERT_TRUE(tls.start());
    HttpServer::Answer ok;
    ok.body = "list";
    tls.setDefaultAnswer(ok);
    eng::HttpClient client;
    // The request leaves its own caFile empty. In the table test the same kind of HTTPS request
    // fails when the client has no CA file either.
    client.setCaFile(tls.caFile());
    eng::HttpRequest rq;
    rq.url = tls.url("/cdn/list.txt");
    Outcome o = Fetch(client, rq);
    EXPECT_TRUE(o.response.succeeded);
    EXPECT_EQ(o.response.error, "");
}

TEST(HttpClient, RefusesBadRequestsBeforeSending) {
    HttpServer server;
    ASSERT_TRUE(server.start());
    struct Case {
        const char *name;
        std::string url;
        std::string header;
    };
    // A CR or LF inside a header would end it early and start a second header line. The other two
    // cases have a proper header and fail on the scheme alone.
    const Case cases[] = {
        {"header with LF", server.url("/ok"), "x-autho: a\nX-Evil: 1"},
        {"header with CR", server.url("/ok"), "x-autho: a\rX-Evil: 1"},
        {"ftp address", "ftp://127.0.0.1/x", "Cache-Control: no-cache"},
        {"file address", "file:///etc/passwd", "Cache-Control: no-cache"},
    };
    eng::HttpClient client;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto out = std::make_shared<Outcome>();
        eng::HttpRequest rq;
        rq.url = c.url;
        rq.headers = {c.header};
        rq.callback = [out](const eng::HttpResponse &r) {
            out->done = true;
            out->response = r;
        };
        // The false result does not replace the callback: the requester still gets a failed
        // answer. A caller that also handles the error on false would handle it twice.
        EXPECT_FALSE(client.send(std::move(rq)));
        EXPECT_FALSE(out->done); // answered in a frame, not inside send
        // One pass is enough here, with no waiting loop, because a refused request has its answer
        // queued by the time send returns.
        eng::runDueServiceTasks();
        ASSERT_TRUE(out->done);
        EXPECT_FALSE(out->response.succeeded);
        EXPECT_EQ(out->response.status, 0);
        EXPECT_NE(out->response.error, "");
    }
    EXPECT_TRUE(server.requests().empty());
}

// What a callback captures lives until the callback ran, and is released when it did.
TEST(HttpClient, KeepsTheRequesterAliveUntilItsCallbackRan) {
    HttpServer server;
    ASSERT_TRUE(server.start());
    HttpServer::Answer ok;
    ok.body = "x";
    server.setDefaultAnswer(ok);
    eng::HttpClient client;
    auto requester = std::make_shared<int>(7);
    std::weak_ptr<int> watch = requester;
    bool ran = false;
    eng::HttpRequest rq;
    rq.url = server.url("/ok");
    rq.callback = [requester, &ran](const eng::HttpResponse &) { ran = *requester == 7; };
    client.send(std::move(rq));
    // Drops the test's own reference, so from here the object lives only through the copy captured
    // by the callback.
    requester.reset();
    EXPECT_FALSE(watch.expired());
    ASSERT_TRUE(testsupport::RunFramesUntil([&] { return ran; }));
    // The callback has to be destroyed by the end of the frame that ran it; a client that kept
    // finished requests would hold their owners alive.
    EXPECT_TRUE(watch.expired());
}

TEST(HttpClient, ShutdownAbortsTheTransferAndDropsAnswers) {
    HttpServer server;
    ASSERT_TRUE(server.start());
    HttpServer::Answer slow;
    slow.delayMs = 20000;
    server.setAnswer("/slow", slow);
    HttpServer::Answer ok;
    server.setAnswer("/ok", ok);
    // The client is shut down while one answer is held back for 20 s and a second request has been
    // sent behind it. Neither callback may run afterwards.
    auto client = std::make_unique<eng::HttpClient>();
    int ran = 0;
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    for (const char *path : {"/slow", "/ok"}) {
        eng::HttpRequest rq;
        rq.url = server.url(path);
        rq.callback = [&ran, token](const eng::HttpResponse &) { ++ran; };
        client->send(std::move(rq));
    }
    // Now only the two callbacks hold the token. Its expiry after the shutdown shows that they
    // were destroyed, not just skipped.
    token.reset();
    // Waits until the server has seen a request, so that the shutdown meets a transfer in progress
    // and not an idle client.
    ASSERT_TRUE(testsupport::RunFramesUntil([&] { return !server.requests().empty(); }));
    client->shutdown(); // returns without waiting out the 20 s
    // An answer already queued before the shutdown would run here and raise the count.
    eng::runDueServiceTasks();
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(watch.expired());
    // a client shut down works again on the next send
    eng::HttpRequest rq;
    rq.url = server.url("/ok");
    // Success adds 1 and failure adds 100, so the wait ends either way, and a total of exactly 1
    // means one successful answer.
    rq.callback = [&ran](const eng::HttpResponse &r) { ran += r.succeeded ? 1 : 100; };
    client->send(std::move(rq));
    ASSERT_TRUE(testsupport::RunFramesUntil([&] { return ran != 0; }));
    EXPECT_EQ(ran, 1);
}

} // namespace
