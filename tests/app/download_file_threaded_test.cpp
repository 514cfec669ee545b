/*
 * Runs downloadFile against a local HTTP server and checks what it reports, what it leaves on disk
 * and which requests the server saw. A test serves a file of known bytes, then transfers it into
 * data/, where the bytes gather in a partial copy that takes the target's name once the size and
 * hash are accepted. A failed transfer either keeps that copy for a later Range request or removes
 * it, and much of the code pins down which. downloadFile has one instance at a time, so a test
 * must release it before the next attempt can have its own address and settings.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include "content_fixture.h"
#include "support/child.h"

namespace {

using testsupport::HttpServer;

// A copy of what the object reported, needed because the object is released before the test looks
// at the results. The -1 defaults mark values that were not filled in.
struct Outcome {
    bool result = false;
    int status = -1;
    bool deleted = false;
    long timeout = -1;
    float firstPercent = -1;
    double size = 0;
    int failure = -1;
};

class DownloadFile : public apptest::ContentFixture {
protected:
    // One attempt as the updater makes it: a new object, the transfer, the release.
    Outcome attempt(const std::string &name, bool afresh, double size, const std::string &sha = std::string(),
                    const std::string &url = std::string()) {
        Outcome o;
        // GetInst hands back a living instance unchanged, so this address takes effect only if the
        // previous user has called Release. A separate url lets the remote file differ from the
        // name it is saved under.
        downloadFile *d = downloadFile::GetInst(url.empty() ? fileUrl(name) + "?ver=1" : url, local("data/"));
        d->setExpectedSha256(sha);
        // The stop check doubles as a probe: it answers false, so the transfer goes on, and it
        // records the first progress figure, which shows whether bytes already on disk were
        // counted.
        d->setStopCheck([&o, d] {
            if (o.firstPercent < 0)
                o.firstPercent = d->percent();
            return false;
        });
        // The size goes in and out: -1 means unknown, and the length query then writes the real
        // figure here.
        o.size = size;
        o.result = d->DownLoadFile(local("data/"), name, afresh, &o.size);
        // Everything has to be read before Release, since d must not be used after it.
        o.status = d->status();
        o.deleted = d->fileDeleted();
        o.failure = d->failure();
        o.timeout = d->timeoutSeconds();
        downloadFile::Release();
        return o;
    }
    // Hashes the file in the server's folder, so serve() has to come first.
    std::string sha(const std::string &name) { return downloadFile::FileSha256(m_served + name); }
    std::string part(const std::string &name) { return local("data/" + name + downloadFile::kPartSuffix); }
};

TEST_F(DownloadFile, FreshTransferWithItsHashAndTimeOut) {
    std::string bytes = serve("a.pak", 1048576, 1);
    Outcome o = attempt("a.pak", true, 1048576, sha("a.pak"));
    EXPECT_TRUE(o.result);
    EXPECT_EQ(o.status, downloadFile::STATUS_COMPLETE);
    EXPECT_EQ(o.timeout, 10);
    EXPECT_EQ(testsupport::ReadText(local("data/a.pak")), bytes);
    EXPECT_EQ(downloadFile::instance(), nullptr);
    // one instance at a time: a second GetInst returns the first unchanged
    downloadFile *d = downloadFile::GetInst(fileUrl("a.pak"), local("data/"));
    // The second address and folder are ignored, which the url check below confirms.
    EXPECT_EQ(downloadFile::GetInst(fileUrl("other.pak"), local("other/")), d);
    EXPECT_EQ(d->url(), fileUrl("a.pak"));
    downloadFile::Release();

    // The expected values fit a whole division by 102400: 1048576 gives 10.24, so 10; 10000000
    // gives 97.66, so 97; 50000 gives 0. An unknown size also gives 0.
    struct Case {
        double size;
        long seconds;
    } cases[] = {{50000, 0}, {1048576, 10}, {10000000, 97}, {-1, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(downloadFile::TotalTimeoutSeconds(c.size), c.seconds) << c.size;
}

TEST_F(DownloadFile, ResumesFromTheLocalLength) {
    std::string bytes = serve("big.pak", 10000000, 2);
    // With 4,000,000 of 10,000,000 bytes on disk, progress starts at 40 percent and the request
    // asks for offset 4000000, the first byte not yet held.
    ASSERT_TRUE(testsupport::WriteFile(part("big.pak"), bytes.substr(0, 4000000)));
    Outcome o = attempt("big.pak", false, 10000000, sha("big.pak"));
    EXPECT_EQ(o.status, downloadFile::STATUS_COMPLETE);
    EXPECT_EQ(o.timeout, 97); // from the whole size
    EXPECT_NEAR(o.firstPercent, 40.0f, 0.01f);
    auto rq = fileRequests("big.pak");
    ASSERT_EQ(rq.size(), 1u);
    EXPECT_EQ(rq[0].headers["range"], "bytes=4000000-");
    EXPECT_EQ(testsupport::ReadText(local("data/big.pak")), bytes);
    EXPECT_FALSE(testsupport::FileExists(part("big.pak")));

    // a partial copy as long as expected, not afresh: placed without a request, still checked
    ASSERT_TRUE(testsupport::WriteFile(part("big.pak"), bytes));
    ASSERT_TRUE(testsupport::WriteFile(local("data/big.pak"), "old"));
    Outcome again = attempt("big.pak", false, 10000000, sha("big.pak"));
    EXPECT_EQ(again.status, downloadFile::STATUS_COMPLETE);
    EXPECT_EQ(testsupport::ReadText(local("data/big.pak")), bytes);
    EXPECT_EQ(fileRequests("big.pak").size(), 1u);
    // The attempt before used up the partial copy and replaced the target, so both are written
    // again. The old target must then survive the hash mismatch while the full-length partial copy
    // is removed.
    ASSERT_TRUE(testsupport::WriteFile(part("big.pak"), bytes));
    ASSERT_TRUE(testsupport::WriteFile(local("data/big.pak"), "old"));
    Outcome wrong = attempt("big.pak", false, 10000000, std::string(64, '0'));
    EXPECT_EQ(wrong.status, downloadFile::STATUS_FAILED);
    EXPECT_EQ(wrong.failure, downloadFile::FAILURE_HASH);
    EXPECT_TRUE(wrong.deleted);
    EXPECT_FALSE(testsupport::FileExists(part("big.pak")));
    EXPECT_EQ(testsupport::ReadText(local("data/big.pak")), "old");
    EXPECT_EQ(fileRequests("big.pak").size(), 1u);

    // afresh truncates: no Range
    attempt("big.pak", true, 10000000);
    rq = fileRequests("big.pak");
    ASSERT_EQ(rq.size(), 2u);
    // Uses count because operator[] would insert an empty header rather than show that it is
    // absent.
    EXPECT_EQ(rq[1].headers.count("range"), 0u);
}

// Each fault for one attempt, then a clean next attempt; the package in use stays whole until
// a checked copy replaces it.
TEST_F(DownloadFile, FaultsAndTheNextAttempt) {
    const size_t kSize = 4000000;
    std::string bytes = serve("f.pak", kSize, 3);
    const std::string hash = sha("f.pak");
    struct Case {
        const char *name;
        HttpServer::Faults faults;
        size_t before;       // bytes on disk before the faulty attempt (resumed when > 0)
        int status;
        int failure;
        bool deleted;
        long long nextRange; // the next attempt's Range start, -1 for none
    };
    // Builds a fault that applies once, so the faulty attempt meets it and the one after gets a
    // normal answer.
    auto faults = [](auto set) {
        HttpServer::Faults f;
        set(f);
        f.times = 1;
        return f;
    };
    // A lost connection keeps what arrived: 3,000,000 bytes, or the 1000 already there when the
    // server stalls. A full body sent in reply to a resume at 5000 cannot be joined to those
    // bytes, so the copy is dropped. A flipped byte leaves the length right, and the hash alone
    // reveals it. A chunked answer completes because the caller knows the size.
    Case cases[] = {
        {"close after 3,000,000", faults([](HttpServer::Faults &f) { f.closeAfterBytes = 3000000; }), 0,
         downloadFile::STATUS_FAILED, downloadFile::FAILURE_NETWORK, false, 3000000},
        {"stall after the headers", faults([](HttpServer::Faults &f) { f.stallAfterHeaders = true; }), 1000,
         downloadFile::STATUS_FAILED, downloadFile::FAILURE_NETWORK, false, 1000},
        {"200 ignoring Range", faults([](HttpServer::Faults &f) { f.ignoreRange = true; }), 5000,
         downloadFile::STATUS_FAILED, downloadFile::FAILURE_SIZE, true, -1},
        {"one byte flipped", faults([](HttpServer::Faults &f) { f.flipByteAt = 77; }), 0, downloadFile::STATUS_FAILED,
         downloadFile::FAILURE_HASH, true, -1},
        {"chunked without a length", faults([](HttpServer::Faults &f) { f.chunked = true; }), 0,
         downloadFile::STATUS_COMPLETE, downloadFile::FAILURE_NONE, false, -1},
    };
    const std::string old = "the package in use";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(part("f.pak").c_str());
        // Both files are reset for each case, so nothing left by the case before can decide the
        // result.
        ASSERT_TRUE(testsupport::WriteFile(local("data/f.pak"), old));
        if (c.before > 0) {
            ASSERT_TRUE(testsupport::WriteFile(part("f.pak"), bytes.substr(0, c.before)));
        }
        m_server.setFaults("/cdn/zr1/f.pak", c.faults);
        Outcome o = attempt("f.pak", c.before == 0, kSize, hash);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.failure, c.failure);
        EXPECT_EQ(o.deleted, c.deleted);
        // A completed case has no follow-up attempt, so its nextRange is not read.
        if (o.status == downloadFile::STATUS_COMPLETE) {
            EXPECT_EQ(testsupport::ReadText(local("data/f.pak")), bytes);
            continue;
        }
        EXPECT_EQ(testsupport::FileExists(part("f.pak")), !c.deleted);
        EXPECT_EQ(testsupport::ReadText(local("data/f.pak")), old);
        // Counted before the follow-up, so the check for n + 1 proves it made exactly one request
        // and that rq.back() is that request.
        size_t n = fileRequests("f.pak").size();
        bool exists = testsupport::FileExists(part("f.pak"));
        // Resumes exactly when the failure left a partial copy, otherwise starts afresh.
        Outcome next = attempt("f.pak", !exists, kSize, hash);
        EXPECT_EQ(next.status, downloadFile::STATUS_COMPLETE);
        auto rq = fileRequests("f.pak");
        ASSERT_EQ(rq.size(), n + 1);
        if (c.nextRange < 0)
            EXPECT_EQ(rq.back().headers.count("range"), 0u);
        else
            EXPECT_EQ(rq.back().headers["range"], "bytes=" + std::to_string(c.nextRange) + "-");
        EXPECT_EQ(testsupport::ReadText(local("data/f.pak")), bytes);
    }
}

TEST_F(DownloadFile, RefusalsRedirectsAndSizes) {
    std::string bytes = serve("r.pak", 300000, 4);
    // 416 to a resume: the file on disk is as long as the served one, the catalog says more
    ASSERT_TRUE(testsupport::WriteFile(part("r.pak"), bytes));
    // The served file's last offset is 299999, so a resume from 300000 asks for bytes past its
    // end. The copy could never reach 300001 and is removed instead of being retried forever.
    Outcome o = attempt("r.pak", false, 300001);
    EXPECT_EQ(o.status, downloadFile::STATUS_FAILED);
    EXPECT_EQ(o.failure, downloadFile::FAILURE_SIZE);
    EXPECT_TRUE(o.deleted);
    EXPECT_FALSE(testsupport::FileExists(part("r.pak")));

    // a body longer or shorter than the known size is cleared, never kept for a resume
    for (double size : {1000.0, 300001.0}) {
        SCOPED_TRACE(size);
        o = attempt("r.pak", true, size);
        EXPECT_EQ(o.status, downloadFile::STATUS_FAILED);
        EXPECT_EQ(o.failure, downloadFile::FAILURE_SIZE);
        EXPECT_TRUE(o.deleted);
        EXPECT_FALSE(testsupport::FileExists(part("r.pak")));
        EXPECT_FALSE(testsupport::FileExists(local("data/r.pak")));
    }
    // a refusal likewise
    o = attempt("r.pak", true, 300000, "", fileUrl("missing.pak"));
    EXPECT_EQ(o.failure, downloadFile::FAILURE_REFUSED);
    EXPECT_FALSE(testsupport::FileExists(part("r.pak")));

    // Two redirects to the same file: the one to a plain http address must fail, the one to
    // fileUrl must be followed. The body is saved as y.pak, the name asked for, not the name in
    // the redirect.
    HttpServer::Answer toHttp;
    toHttp.status = 302;
    toHttp.extraHeaders.push_back("Location: http://127.0.0.1:" + std::to_string(m_server.port()) + "/cdn/zr1/r.pak");
    m_server.setAnswer("/cdn/zr1/down.pak", toHttp);
    HttpServer::Answer toHttps = toHttp;
    // Entry 0 is the Location copied from toHttp, so it is overwritten; adding a second one would
    // leave both in the answer.
    toHttps.extraHeaders[0] = "Location: " + fileUrl("r.pak");
    m_server.setAnswer("/cdn/zr1/up.pak", toHttps);
    o = attempt("x.pak", true, 300000, "", fileUrl("down.pak"));
    EXPECT_EQ(o.status, downloadFile::STATUS_FAILED);
    o = attempt("y.pak", true, 300000, "", fileUrl("up.pak"));
    EXPECT_EQ(o.status, downloadFile::STATUS_COMPLETE);
    EXPECT_EQ(testsupport::ReadText(local("data/y.pak")), bytes);

    // unknown size: the length query
    o = attempt("z.pak", true, -1, "", fileUrl("r.pak"));
    EXPECT_EQ(o.status, downloadFile::STATUS_COMPLETE);
    EXPECT_EQ(o.size, 300000);
    // The fault's times field keeps its default here, and both attempts below depend on the fault
    // still being in force.
    HttpServer::Faults noLength;
    noLength.noLength = true;
    m_server.setFaults("/cdn/zr1/r.pak", noLength);
    o = attempt("z2.pak", true, -1, "", fileUrl("r.pak"));
    EXPECT_EQ(o.status, downloadFile::STATUS_FAILED);
    EXPECT_EQ(o.size, -1);
    // no length is no verdict on a partial copy: kept for the next attempt
    ASSERT_TRUE(testsupport::WriteFile(part("z3.pak"), bytes.substr(0, 1000)));
    o = attempt("z3.pak", false, -1, "", fileUrl("r.pak"));
    EXPECT_EQ(o.failure, downloadFile::FAILURE_NO_LENGTH);
    EXPECT_FALSE(o.deleted);
    EXPECT_TRUE(testsupport::FileExists(part("z3.pak")));
}

TEST_F(DownloadFile, NeverFollowsALinkAtTheDestination) {
    serve("a.pak", 1000, 5);
    std::string outside = m_dir.path() + "/outside.txt";
    ASSERT_TRUE(testsupport::WriteFile(outside, "keep"));
    // symlink does not create folders, and no transfer has run yet to make this one.
    eng::FileUtils::instance().createDirectory(local("data/"));
    ASSERT_EQ(::symlink(outside.c_str(), part("a.pak").c_str()), 0);
    // Covers both ways of opening the partial copy, starting over and continuing; each must refuse
    // the link and leave the outside file untouched.
    for (bool afresh : {true, false}) {
        Outcome o = attempt("a.pak", afresh, 1000);
        EXPECT_EQ(o.status, downloadFile::STATUS_OPEN_FAILED);
    }
    EXPECT_EQ(testsupport::ReadText(outside), "keep");
    // a link at the target is replaced as a name, never written through
    ::unlink(part("a.pak").c_str());
    ASSERT_EQ(::symlink(outside.c_str(), local("data/a.pak").c_str()), 0);
    EXPECT_EQ(attempt("a.pak", true, 1000).status, downloadFile::STATUS_COMPLETE);
    EXPECT_EQ(testsupport::ReadText(outside), "keep");
}

TEST_F(DownloadFile, FullStorageIsAWriteFailure) {
    serve("s.pak", 2000000, 6);
    // The file size limit and the signal setting apply to the whole process, and a lowered hard
    // limit cannot normally be raised again, so the attempt runs in a child.
    auto r = testsupport::RunInChild(
        [&](int fd) {
            // By default SIGXFSZ kills the process. Once it is ignored, a write past the limit
            // fails with an error that downloadFile can report.
            std::signal(SIGXFSZ, SIG_IGN);
            // 100,000 bytes against a 2,000,000 byte file, so the limit is hit partway through the
            // body.
            rlimit lim{100000, 100000};
            ::setrlimit(RLIMIT_FSIZE, &lim);
            Outcome o = attempt("s.pak", true, 2000000);
            // Sends the status as one digit, which works for values 0 to 9. The parent compares it
            // with the literal 6, so renumbering the statuses means changing that check too.
            char c = static_cast<char>('0' + o.status);
            ssize_t w = ::write(fd, &c, 1);
            (void)w;
        },
        20000);
    ASSERT_TRUE(r.bExited);
    EXPECT_EQ(r.output, "6");
}

TEST_F(DownloadFile, AStopRequestAbortsTheTransfer) {
    serve("t.pak", 5000000, 7);
    HttpServer::Faults slow;
    slow.throttleBytesPerSec = 100000;
    m_server.setFaults("/cdn/zr1/t.pak", slow);
    std::atomic<bool> stop{false};
    std::atomic<std::chrono::steady_clock::time_point> stoppedAt{std::chrono::steady_clock::time_point::max()};
    // Does not use attempt(), whose stop check always answers false and which releases the object
    // before keptNewBytes can be read.
    downloadFile *d = downloadFile::GetInst(fileUrl("t.pak"), local("data/"));
    d->setStopCheck([&stop] { return stop.load(); });
    // The stop comes once the partial copy holds bytes, however slow the machine is.
    const std::string partPath = part("t.pak");
    // DownLoadFile blocks the calling thread, so the stop has to come from another one. The 20
    // second limit ends the wait even if no bytes arrive, and join cannot then hang.
    std::thread stopper([&] {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (testsupport::ReadText(partPath).empty() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The time is stored before the flag is raised, so the measured span covers the whole
        // reaction to the stop.
        stoppedAt = std::chrono::steady_clock::now();
        stop = true;
    });
    double size = 5000000;
    EXPECT_FALSE(d->DownLoadFile(local("data/"), "t.pak", true, &size));
    // Joining first guarantees that stoppedAt holds the real time and not its initial maximum.
    stopper.join();
    // 5 MB at 100 kB/s would take 50 s: the transfer ended soon after the stop
    EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt.load(), std::chrono::seconds(3));
    EXPECT_EQ(d->status(), downloadFile::STATUS_FAILED);
    EXPECT_TRUE(testsupport::FileExists(part("t.pak"))); // kept for the resume
    EXPECT_TRUE(d->keptNewBytes());
    downloadFile::Release();
}

} // namespace
