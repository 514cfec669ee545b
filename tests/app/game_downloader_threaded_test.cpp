/*
 * Runs the updater scene and its worker against a test HTTP server and checks what reaches the
 * disk, the version store, the screen and the server's request log. A test sets the server's
 * answers, open() starts a new scene, and runUntil() steps frames on the test's own thread until a
 * condition holds, while the worker moves on by itself. CountedWaits sits between the two and
 * shortens the worker's pauses. Success shows as ready, raised when the start scene is opened.
 * close() lets the updater go and has to come before the shared engine state is torn down.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <chrono>
#include <csignal>
#include <sys/resource.h>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "app/game_app.h"
#include "app/game_downloader.h"
#include "app/server_list_box.h"
#include "base/file_path.h"
#include "base/pak_list.h"
#include "base/secret_settings.h"
#include "core/world/sound.h"
#include "platform/engine/audio_engine.h"
#include "platform/engine/audio_silent.h"
#include "content_fixture.h"
#include "platform/engine/director.h"
#include "platform/engine/http_client.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/loading_bar.h"
#include "platform/engine/message_box.h"
#include "platform/engine/menu.h"
#include "platform/engine/text.h"
#include "platform/engine/time_of_day.h"
#include "support/engine_harness.h"
#include "support/picture_writers.h"
#include "support/log_capture.h"
#include "support/scene_opens.h"
#include "ui/base/layout.h"
#include "ui/base/popup_layer.h"
#include "ui/base/scene_table.h"

namespace {

using testsupport::HttpServer;

// The plain list that the tests build on: one region with no servers. [Region_0] has to be there,
// as ServerListReplies shows a list without it being refused.
const char kList[] = "[Info]\n[List]\nRegionCount=1\n[Region_0]\nCount=0\n";
// Both files share one base name: .txt is the sealed server list, .ini the plain-text catalog.
// sealed() derives its key from that same name.
const std::string kListPath = std::string("/cdn/") + catalog::kCatalogName + ".txt";
const std::string kCatalogPath = std::string("/cdn/") + catalog::kCatalogName + ".ini";

// The worker's waits count on a clock of the test's own, and pass at once.
class CountedWaits : public iUpdaterWaits {
public:
    // Atomic because the worker raises it in wait() while the test reads it from its own thread.
    std::atomic<int> retries{0};

    // The callback is left unused: with sleeps of 1 or 200 ms there is little to cut short.
    void wait(int ms, const std::function<bool()> &) override {
        if (ms == GameDownloader::RETRY_DELAY_MS)
            ++retries;
        // the finishing wait stays long enough for frames to see it
        std::this_thread::sleep_for(std::chrono::milliseconds(ms == GameDownloader::FINISHING_MS ? 200 : 1));
    }
};

// One updater lives at a time, as open() closes the last one first. m_g stays valid after the
// hand-over, so tests can still read its popup, bar and download list once ready has risen.
class Updater : public apptest::ContentFixture {
protected:
    testsupport::EngineHarness h{256, 144, 1280, 720};
    CountedWaits m_waits; // outlives every updater of the test
    int ready = 0;         // start scenes the hand-over opened
    GameDownloader *m_g = nullptr; // held, as the scene road replaces its scene

    void SetUp() override {
        ASSERT_TRUE(h.ok());
        apptest::ContentFixture::SetUp();
        m_server.requireSignature(true);
        // The table is emptied first, as clearing it later would drop the two factories below. The
        // start scene is an empty one that counts its openings, which makes the hand-over visible
        // without the real start screen.
        testsupport::ClearSceneTable();
        g_RegisterSceneFactory(SceneNames::kUpdater, [this] { return GameDownloader::scene(&m_waits); });
        g_RegisterSceneFactory(SceneNames::kStart, [this] {
            ++ready;
            return eng::Scene::create();
        });
        // A list that is accepted is the default, so only tests of the list itself need to replace
        // it.
        setList(sealed(kList));
        // the screen's pictures and the popup's buttons
        auto png = testsupport::EncodePng(testsupport::MakeTestPicture(40, 20));
        for (const char *name : {"ui/btn_sel_1_long.png", "ui/btn_sel_2_long.png", "ui/download/progress-bar.png",
                                 "ui/common/popup-layer-bg-no-title.png"})
            ASSERT_TRUE(testsupport::WriteFile(m_assets + name, png));
    }
    // The order matters: the director drops its scene first, and the release of m_g then destroys
    // the updater. A second call finds m_g null and releases nothing. Resetting ready lets the
    // next open() count its own hand-over.
    void close() {
        eng::Director::instance().reset();
        if (m_g)
            m_g->release(); // the updater and its worker go
        m_g = nullptr;
        ready = 0;
    }
    // close() goes first, so no worker is still running when the HTTP client, the pak list and the
    // globals are taken away. The base fixture was set up first and is undone last.
    void TearDown() override {
        close();
        eng::HttpClient::instance().shutdown();
        // what the hand-over opened and set
        g_pcPakList.Close();
        g_pSound = nullptr;
        eng::AudioEngine::setInstance(nullptr);
        eng::clearMessageBoxes();
        m_SDcardDirPath.clear();
        m_PreDownloadDirPath.clear();
        testsupport::ClearSceneTable();
        g_ResetSecretSettings();
        KuiLayout::Reload();
        apptest::ContentFixture::TearDown();
    }

    // Builds a reply the updater can unseal: a 16-byte header and then the payload, so 262,144
    // bytes of text become 262,160.
    static std::string sealed(const std::string &plain, uint32_t nonce = 11) {
        return serverlist::Seal(serverlist::DeriveKey(catalog::kCatalogName), nonce, plain.data(), plain.size());
    }
    void setList(const std::string &body, int status = 200) {
        HttpServer::Answer a;
        a.status = status;
        a.body = body;
        m_server.setAnswer(kListPath, a);
    }
    void setCatalog(const std::string &body, int status = 200) {
        HttpServer::Answer a;
        a.status = status;
        a.body = body;
        m_server.setAnswer(kCatalogPath, a);
    }
    // Makes one catalog row, for example "one.pak,data/,300000,4" for size 300000 and version 4.
    // The sha256 field is added only when a hash is given; without it the row offers a size but no
    // hash to check against.
    std::string line(const std::string &name, size_t size, int version, const std::string &sha = std::string()) {
        return name + ",data/," + std::to_string(size) + "," + std::to_string(version) +
               (sha.empty() ? "" : ",sha256=" + sha) + "\n";
    }
    // Hashes the copy the server hands out, so serve() has to run for this name first, and again
    // before this call when the content changes.
    std::string servedSha(const std::string &name) { return downloadFile::FileSha256(m_served + name); }

    GameDownloader *updater() { return m_g; }
    // A new start of the updater scene (the previous one closed first).
    GameDownloader *open() {
        // The old updater goes before the new scene opens, so two workers do not overlap, and
        // ready counts from zero for this start.
        close();
        EXPECT_TRUE(g_OpenScene(SceneNames::kUpdater));
        h.step();
        eng::Scene *s = eng::Director::instance().runningScene();
        // The factory returns only the scene, so the updater is looked up among its children. If
        // none matches, m_g ends as null and the caller's ASSERT_TRUE(open()) stops the test.
        for (eng::Node *n : s ? s->children() : std::vector<eng::Node *>())
            if ((m_g = dynamic_cast<GameDownloader *>(n)) != nullptr)
                break;
        if (m_g)
            m_g->retain();
        return m_g;
    }
    // Frames until done() or 20 s of wall time; the bar's highest value is kept.
    bool runUntil(const std::function<bool(GameDownloader *)> &done, float *maxBar = nullptr) {
        // The wall clock bounds the loop, as the worker advances in real time and not by frames.
        // done() is asked before each step, so a condition that already holds costs no further
        // frame. The bar is sampled before done(), so the last look counts towards the maximum
        // too.
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            GameDownloader *g = updater();
            if (!g)
                return false;
            if (maxBar && g->progressBar())
                *maxBar = std::max(*maxBar, g->progressBar()->percent());
            if (done(g))
                return true;
            h.step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    PopupLayer *popup(GameDownloader *g) {
        for (eng::Node *n : g->children())
            if (auto *p = dynamic_cast<PopupLayer *>(n))
                return p;
        return nullptr;
    }
    // Taps the button of this tag on whichever popup shows it.
    bool press(GameDownloader *g, int tag) {
        for (eng::Node *n : g->children()) {
            auto *p = dynamic_cast<PopupLayer *>(n);
            if (!p || !p->getMenuButton())
                continue;
            for (eng::Node *item : p->getMenuButton()->children())
                if (item->tag() == tag) {
                    // The popup is held across its own callback, so it outlives the call even if
                    // the callback takes it off the screen. Returning straight afterwards keeps
                    // the loops from going on over lists that the callback may have changed.
                    p->retain();
                    p->buttonCallback(item);
                    p->release();
                    return true;
                }
        }
        return false;
    }
    // Matches by prefix because the signed requests carry a query string after the path. Passing
    // the folder "/cdn/zr1/" therefore counts the packages under it together.
    size_t requestsOf(const std::string &path) {
        size_t n = 0;
        for (const auto &r : m_server.requests())
            if (r.path.compare(0, path.size(), path) == 0 && r.method == "GET")
                ++n;
        return n;
    }
};

// A first start fetches three files, a second one none. The third row uses the form with a full
// address, where the file name follows the folder and the version is the sixth field, so 6 ends up
// in the store.
TEST_F(Updater, FreshDeviceThenEverythingUpToDate) {
    serve("one.pak", 300000, 1);
    serve("two.pak", 1200000, 2);
    serve("three.bin", 50000, 3);
    setCatalog("[List]\n" + line("one.pak", 300000, 4, servedSha("one.pak")) +
               line("two.pak", 1200000, 5, servedSha("two.pak")) + m_server.url("/cdn/zr1/three.bin") +
               ",data/,three.bin,50000,0,6,sha256=" + servedSha("three.bin") + "\n");
    float maxBar = 0;
    ASSERT_TRUE(open());
    // the updater's own files, seen while it finishes, before the application's start-up adds its folders
    std::vector<std::string> written;
    ASSERT_TRUE(runUntil(
        [&](GameDownloader *g) {
            // The empty check makes this a single snapshot: later frames in the same state add no
            // entries.
            if (written.empty() && g->state() == GameDownloader::STATE_FINISHING)
                for (const auto &e : std::filesystem::directory_iterator(m_writable))
                    written.push_back(e.path().filename().string());
            return ready > 0;
        },
        &maxBar));
    h.step(3);
    EXPECT_EQ(ready, 1);
    // the worker's loop returns by itself once done, so the join comes back (a loop that went on
    // would hold the test until its time-out)
    ASSERT_TRUE(updater());
    updater()->Wait();
    EXPECT_FALSE(updater()->HasThread());
    // nothing lands outside the data folder but the server list and the versions
    ASSERT_FALSE(written.empty());
    for (const std::string &n : written)
        EXPECT_TRUE(n == "data" || n == "Settings" || n == "kvstore.txt") << n;
    EXPECT_EQ(testsupport::OpenedSceneNames().back(), SceneNames::kStart);
    // The bar is capped at 99, so it does not show 100 even when the update is complete.
    EXPECT_LE(maxBar, 99.0f);
    eng::KeyValueStore &kv = eng::KeyValueStore::instance();
    EXPECT_EQ(kv.getString("one.pak"), "4");
    EXPECT_EQ(kv.getString("two.pak"), "5");
    EXPECT_EQ(kv.getString("three.bin"), "6");
    // The #partial key belongs to an unfinished download and has to be empty once the file is in
    // place.
    EXPECT_EQ(kv.getString("two.pak#partial"), "");
    for (const char *name : {"one.pak", "two.pak", "three.bin"})
        EXPECT_EQ(testsupport::ReadText(local(std::string("data/") + name)), testsupport::ReadText(m_served + name));
    EXPECT_EQ(testsupport::ReadText(local("Settings/ServerList.ini")), kList);
    // The numbering runs from 0 in catalog order and covers the .pak files alone; three.bin is
    // fetched and recorded but not listed.
    EXPECT_EQ(testsupport::ReadText(local(catalog::kPackageListFile)),
              "; virivarizava.viz\r\n[Package]\r\nPath=//\r\n0=one.pak\r\n1=two.pak\r\n");
    size_t gets = requestsOf("/cdn/zr1/");

    // a second start: nothing to fetch
    close();
    // With the store's instance dropped, the second start depends on the versions that were saved
    // and not on values still in memory.
    eng::KeyValueStore::resetInstance();
    GameDownloader *g = open();
    ASSERT_TRUE(g);
    std::vector<int> states;
    ASSERT_TRUE(runUntil([&](GameDownloader *u) {
        int s = u->state();
        if (states.empty() || states.back() != s)
            states.push_back(s);
        return ready > 0;
    }));
    EXPECT_EQ(requestsOf("/cdn/zr1/"), gets);
    EXPECT_EQ(updater()->progressBar()->percent(), 99.0f);
    // With nothing to fetch, the updater still passes through the finishing state, but no sampled
    // frame shows a transfer.
    EXPECT_NE(std::find(states.begin(), states.end(), GameDownloader::STATE_FINISHING), states.end());
    EXPECT_EQ(std::find(states.begin(), states.end(), GameDownloader::STATE_TRANSFER), states.end());
}

TEST_F(Updater, CompletionHandsOverToTheApplication) {
    // The SD card path and the writable folder are made the same, so the start-up that follows the
    // update works where the updater wrote. The package list is read back at the end because that
    // start-up must not lose it.
    m_SDcardDirPath = m_writable;
    eng::AudioEngine::setInstance(std::make_unique<eng::SilentAudioEngine>());
    serve("a.pak", 1000, 8);
    setCatalog(line("a.pak", 1000, 1));
    ASSERT_TRUE(open());
    ASSERT_TRUE(runUntil([&](GameDownloader *) { return ready > 0; }));
    h.step(2);
    m_SDcardDirPath.clear();
    EXPECT_EQ(testsupport::OpenedSceneNames().back(), SceneNames::kStart);
    // the start-up keeps the list the updater wrote
    EXPECT_EQ(testsupport::ReadText(local(catalog::kPackageListFile)),
              "; virivarizava.viz\r\n[Package]\r\nPath=//\r\n0=a.pak\r\n");
    g_pSound = nullptr;
    eng::AudioEngine::setInstance(nullptr);
}

TEST_F(Updater, ServerListReplies) {
    std::string big(serverlist::kMaxPayload, 'x');
    // sizeof counts the terminating zero, hence the 1 taken off. The filler is cut so that list
    // and filler together make exactly kMaxPayload bytes, which is still accepted.
    std::string maxList = std::string(kList) + big.substr(0, big.size() - (sizeof(kList) - 1));
    std::string wrongCheck = sealed(kList);
    // One flipped bit in byte 12, inside the header, leaves the payload as it was and is enough
    // for a refusal.
    wrongCheck[12] = static_cast<char>(wrongCheck[12] ^ 1);
    // Only the header is kept, so there is no payload left to unseal.
    std::string zeroL = sealed(kList).substr(0, 16);
    struct Case {
        const char *name;
        std::string body;
        bool accepted;
    } cases[] = {
        {"sealed", sealed(kList), true},
        {"16 bytes", zeroL, false},
        {"L = 262,144", sealed(maxList), true},
        {"262,161 bytes", sealed(maxList) + "x", false},
        {"no [Region_0]", sealed("[Info]\n[List]\n"), false},
        {"plain text", kList, false},
        {"wrong check", wrongCheck, false},
    };
    // The catalog is requested only after the list has been accepted, so that request is the sign
    // of success. Its 500 does not matter, as nothing beyond the request is looked at.
    setCatalog("", 500);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setList(c.body);
        size_t before = requestsOf(kCatalogPath);
        ASSERT_TRUE(open());
        // Waits for either outcome, so a wrong one shows as a failed comparison below and not as a
        // 20 s wait.
        ASSERT_TRUE(runUntil([&](GameDownloader *g) {
            return g->state() == GameDownloader::STATE_LIST_RETRY_WAIT || requestsOf(kCatalogPath) > before;
        }));
        EXPECT_EQ(requestsOf(kCatalogPath) > before, c.accepted);
        EXPECT_EQ(popup(updater()) != nullptr, !c.accepted);
    }
}

TEST_F(Updater, ASignatureOfOtherSaltsIsRefusedAndRetried) {
    KSecretSettings other = g_DefaultSecretSettings();
    other.szSignSaltA = std::string(26, 'q');
    g_SetSecretSettings(other);
    // the server checks with the built-in salts
    m_server.requireSignature(false);
    // The 403 is a set answer, with the server's own signature check turned off, so it does not
    // depend on the query. The refusal brings up the popup after a single request, and the retry
    // button leads to the second.
    HttpServer::Answer refused;
    refused.status = 403;
    m_server.setAnswer(kListPath, refused);
    GameDownloader *g = open();
    ASSERT_TRUE(g);
    ASSERT_TRUE(runUntil([](GameDownloader *u) { return u->state() == GameDownloader::STATE_LIST_RETRY_WAIT; }));
    ASSERT_TRUE(popup(g));
    EXPECT_EQ(requestsOf(kListPath), 1u);
    EXPECT_TRUE(press(g, GameDownloader::POPUP_BUTTON_RETRY));
    ASSERT_TRUE(runUntil([this](GameDownloader *) { return requestsOf(kListPath) == 2; }));
}

TEST_F(Updater, SignedRequestsCarryTheirHeaders) {
    setCatalog("", 500);
    m_server.requireSignature(true);
    ASSERT_TRUE(open());
    // Once the catalog has been asked for, both kinds of request are on record, as the list comes
    // before it.
    ASSERT_TRUE(runUntil([this](GameDownloader *) { return requestsOf(kCatalogPath) == 1; }));
    for (const auto &r : m_server.requests()) {
        if (r.path.compare(0, 5, "/cdn/") != 0)
            continue;
        EXPECT_EQ(r.headers.at("cache-control"), "no-cache");
        EXPECT_EQ(r.headers.at("x-autho").size(), 32u);
        // Without a question mark, find() gives npos and adding 1 wraps to 0, so the whole path is
        // searched. The leading & in the patterns means that these parameters do not come first in
        // the query.
        std::string q = r.path.substr(r.path.find('?') + 1);
        if (r.path.compare(0, kListPath.size(), kListPath) == 0)
            EXPECT_NE(q.find("&app_ver=1&device=android"), std::string::npos) << q;
        else
            EXPECT_NE(q.find("&device=android"), std::string::npos) << q;
    }
}

TEST_F(Updater, DeveloperModeFetchesTheForcedPackageEveryStart) {
    // kList ends inside [Region_0], so the added key lands in that section.
    setList(sealed(std::string(kList) + "isDev=1\n"));
    serve("data_01.pak", 1000, 9);
    setCatalog(line("data_01.pak", 1000, 1));
    // The version stays 1 on both starts, and the first test shows that unchanged files are
    // normally left alone. In developer mode data_01.pak is fetched again, so the request count
    // equals the run number.
    for (int run = 1; run <= 2; ++run) {
        GameDownloader *g = open();
        ASSERT_TRUE(g);
        ASSERT_TRUE(runUntil([&](GameDownloader *) { return ready > 0; }));
        EXPECT_TRUE(updater()->developerMode());
        EXPECT_EQ(requestsOf("/cdn/zr1/data_01.pak"), static_cast<size_t>(run));
    }
}

TEST_F(Updater, CatalogFailures) {
    // a 500: the error popup, and the update completes with the old list untouched
    ASSERT_TRUE(testsupport::WriteFile(local(catalog::kPackageListFile), "old"));
    setCatalog("", 500);
    ASSERT_TRUE(open());
    ASSERT_TRUE(runUntil([&](GameDownloader *) { return ready > 0; }));
    EXPECT_TRUE(popup(updater()));
    EXPECT_EQ(testsupport::ReadText(local(catalog::kPackageListFile)), "old");

    // only skipped lines: a failure too
    testsupport::LogCapture log;
    // Neither row gives a usable package: one is a key with a value, the other a name that climbs
    // out of its folder. The update still hands over, and the log line tells what happened.
    setCatalog("[List]\nlatest_version=3\n../a.pak,data/,1,1\n");
    ASSERT_TRUE(open());
    ASSERT_TRUE(runUntil([&](GameDownloader *) { return ready > 0; }));
    EXPECT_EQ(log.count("Load Data catalog contains no package files"), 1u);

    // a 404: the bundled catalog, its byte-order mark removed
    serve("b.pak", 2000, 4);
    // If the byte-order mark were kept, it would become part of the first file name and the
    // comparison with "b.pak" below would fail.
    ASSERT_TRUE(testsupport::WriteFile(m_assets + catalog::kBundledCatalog, "\xEF\xBB\xBF" + line("b.pak", 2000, 2)));
    setCatalog("", 404);
    ASSERT_TRUE(open());
    ASSERT_TRUE(runUntil([&](GameDownloader *) { return ready > 0; }));
    ASSERT_EQ(updater()->downloadList().size(), 1u);
    EXPECT_EQ(updater()->downloadList()[0].fileName, "b.pak");
    EXPECT_EQ(eng::KeyValueStore::instance().getString("b.pak"), "2");
}

TEST_F(Updater, RetriesWaitAndResume) {
    std::string bytes = serve("r.pak", 2000000, 5);
    // The first three answers break off after 100,000 bytes and the fourth runs through. The
    // requests therefore start at 0, 100,000, 200,000 and 300,000, with three retry waits between
    // them. Three cuts do not stop the update, while three wrong sizes do in
    // AWrongCatalogSizeEndsInThePopup.
    HttpServer::Faults cut;
    cut.closeAfterBytes = 100000;
    cut.times = 3;
    m_server.setFaults("/cdn/zr1/r.pak", cut);
    setCatalog(line("r.pak", 2000000, 7, servedSha("r.pak")));
    ASSERT_TRUE(open());
    std::vector<int> states;
    ASSERT_TRUE(runUntil([&](GameDownloader *g) {
        // States are sampled once a frame and repeats are dropped, so a state shorter than a frame
        // can be missed. The loop below compares neighbours in this record.
        int s = g->state();
        if (states.empty() || states.back() != s)
            states.push_back(s);
        return ready > 0;
    }));
    // only the main thread leaves a transfer: never a late failure over a new request
    for (size_t i = 1; i < states.size(); ++i)
        EXPECT_FALSE(states[i - 1] == GameDownloader::STATE_TRANSFER_REQUESTED &&
                     states[i] == GameDownloader::STATE_FILE_FAILED);
    EXPECT_EQ(requestsOf("/cdn/zr1/r.pak"), 4u);
    EXPECT_EQ(m_waits.retries.load(), 3);
    EXPECT_EQ(testsupport::ReadText(local("data/r.pak")), bytes);
    // every retry resumed where the cut left the file
    auto rq = fileRequests("r.pak");
    ASSERT_EQ(rq.size(), 4u);
    // count() tells a missing header from an empty one, which operator[] would not.
    EXPECT_EQ(rq[0].headers.count("range"), 0u);
    EXPECT_EQ(rq[1].headers["range"], "bytes=100000-");
    EXPECT_EQ(rq[3].headers["range"], "bytes=300000-");
}

TEST_F(Updater, ResumeNeedsAMatchingVersionKey) {
    std::string bytes = serve("big.pak", 1000000, 6);
    // The catalog's version is 8. Bytes on disk are continued when either stored key says 8, the
    // plain one or the one ending in #partial. The last row has both keys right but 1,000,001
    // bytes on disk for a file of 1,000,000, so the length alone forces a download from the start.
    struct Case {
        const char *name;
        const char *version;
        const char *partial;
        size_t onDisk;
        bool resumed;
    } cases[] = {
        {"#partial matches", "", "8", 400000, true},
        {"version matches", "8", "", 400000, true},
        {"neither matches", "7", "7", 400000, false},
        {"longer than the catalog size", "8", "8", 1000001, false},
    };
    setCatalog(line("big.pak", 1000000, 8, servedSha("big.pak")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        close();
        // The bytes on disk are a true prefix of the served file, so a resumed download joins up
        // and matches its hash.
        std::string disk = c.onDisk <= bytes.size() ? bytes.substr(0, c.onDisk) : bytes + "x";
        ::unlink(local("data/big.pak").c_str()); // the previous case's copy in place
        ASSERT_TRUE(testsupport::WriteFile(local("data/big.pak") + downloadFile::kPartSuffix, disk));
        eng::KeyValueStore &kv = eng::KeyValueStore::instance();
        kv.setString("big.pak", c.version);
        kv.setString("big.pak#partial", c.partial);
        kv.flush();
        size_t before = fileRequests("big.pak").size();
        ASSERT_TRUE(open());
        ASSERT_TRUE(runUntil([&](GameDownloader *) { return ready > 0; }));
        auto rq = fileRequests("big.pak");
        ASSERT_EQ(rq.size(), before + 1);
        EXPECT_EQ(rq.back().headers.count("range") ? rq.back().headers["range"] : "", c.resumed ? "bytes=400000-" : "");
        EXPECT_EQ(testsupport::ReadText(local("data/big.pak")), bytes);
    }
}

TEST_F(Updater, DestroyingItStopsATransferInFlight) {
    serve("slow.pak", 5000000, 7);
    HttpServer::Faults slow;
    // At 200,000 bytes a second the 5,000,000 bytes would take 25 s, so a close within 2 s shows
    // that the transfer was broken off and not waited out.
    slow.throttleBytesPerSec = 200000;
    m_server.setFaults("/cdn/zr1/slow.pak", slow);
    setCatalog(line("slow.pak", 5000000, 1));
    ASSERT_TRUE(open());
    ASSERT_TRUE(runUntil([](GameDownloader *g) {
        // The bar's lowest value is 2, so more than 2 means that bytes have arrived.
        return g->state() == GameDownloader::STATE_TRANSFER && g->progressBar()->percent() > 2;
    }));
    auto t0 = std::chrono::steady_clock::now();
    close();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
    EXPECT_EQ(downloadFile::instance(), nullptr);
    EXPECT_EQ(ready, 0);
}

// An update cut short (the updater gone mid-transfer) leaves the package in use and the list that
// names it as they were; the next start resumes beside them.
TEST_F(Updater, ACutUpdateLeavesTheOldPackageAndList) {
    std::string v1 = serve("a.pak", 300000, 10);
    setCatalog(line("a.pak", 300000, 1, servedSha("a.pak")));
    ASSERT_TRUE(open());
    ASSERT_TRUE(runUntil([&](GameDownloader *) { return ready > 0; }));
    const std::string list = testsupport::ReadText(local(catalog::kPackageListFile));
    ASSERT_EQ(list, "; virivarizava.viz\r\n[Package]\r\nPath=//\r\n0=a.pak\r\n");

    // The served copy is replaced before servedSha() runs below, so the catalog carries the new
    // hash. b.pak stands behind a.pak in the catalog, and the cut comes while the slow file is
    // still under way.
    std::string v2 = serve("a.pak", 5000000, 11);
    serve("b.pak", 1000, 12);
    HttpServer::Faults slow;
    slow.throttleBytesPerSec = 200000;
    m_server.setFaults("/cdn/zr1/a.pak", slow);
    setCatalog(line("a.pak", 5000000, 2, servedSha("a.pak")) + line("b.pak", 1000, 1, servedSha("b.pak")));
    ASSERT_TRUE(open());
    ASSERT_TRUE(runUntil([](GameDownloader *g) {
        return g->state() == GameDownloader::STATE_TRANSFER && g->progressBar()->percent() > 2;
    }));
    close();
    // The new bytes went to the file with kPartSuffix, so the finished copy, its version key and
    // the list still agree on version 1.
    EXPECT_EQ(testsupport::ReadText(local("data/a.pak")), v1);
    EXPECT_EQ(testsupport::ReadText(local(catalog::kPackageListFile)), list);
    EXPECT_EQ(eng::KeyValueStore::instance().getString("a.pak"), "1");
    // Read only after close(), when no worker is left to lengthen the file. The next start's Range
    // has to begin at exactly this size.
    const int64_t partial = eng::FileUtils::instance().fileSize(local("data/a.pak") + downloadFile::kPartSuffix);
    EXPECT_GT(partial, 0);

    // Default faults lift the throttle; at the slow rate the remainder could outlast the 20 s that
    // runUntil() allows.
    m_server.setFaults("/cdn/zr1/a.pak", HttpServer::Faults());
    ASSERT_TRUE(open());
    ASSERT_TRUE(runUntil([&](GameDownloader *) { return ready > 0; }));
    EXPECT_EQ(fileRequests("a.pak").back().headers["range"], "bytes=" + std::to_string(partial) + "-");
    EXPECT_EQ(testsupport::ReadText(local("data/a.pak")), v2);
    EXPECT_EQ(testsupport::ReadText(local(catalog::kPackageListFile)),
              "; virivarizava.viz\r\n[Package]\r\nPath=//\r\n0=a.pak\r\n1=b.pak\r\n");
}

// A catalog size the server never matches ends, after three attempts, in the error popup that
// names the file; its retry button tries again.
TEST_F(Updater, AWrongCatalogSizeEndsInThePopup) {
    std::string bytes = serve("w.pak", 300000, 13);
    // One byte below and one above the 300,000 served, as the mismatch must be noticed on both
    // sides. The row has no hash, so the size alone decides.
    for (size_t size : {299999u, 300001u}) {
        SCOPED_TRACE(size);
        setCatalog(line("w.pak", size, 3));
        size_t before = fileRequests("w.pak").size();
        GameDownloader *g = open();
        ASSERT_TRUE(g);
        ASSERT_TRUE(
            runUntil([this](GameDownloader *u) { return u->state() == GameDownloader::STATE_STOPPED && popup(u); }));
        EXPECT_EQ(fileRequests("w.pak").size() - before, 3u);
        ASSERT_TRUE(popup(g)->getLabelTitle());
        EXPECT_EQ(popup(g)->getLabelTitle()->string(), "w.pak");
        EXPECT_EQ(ready, 0);
        // A file of the wrong size must not get its final name.
        EXPECT_FALSE(testsupport::FileExists(local("data/w.pak")));
        // The retry goes on in the same updater, without a new start, and makes the fourth request
        // of this round.
        EXPECT_TRUE(press(g, GameDownloader::POPUP_BUTTON_RETRY));
        ASSERT_TRUE(runUntil([&](GameDownloader *) { return fileRequests("w.pak").size() - before == 4; }));
    }
}

TEST_F(Updater, FullStorageStopsWithItsPopup) {
    serve("s.pak", 2000000, 9);
    setCatalog(line("s.pak", 2000000, 1));
    // every file of this process stops growing at 200,000 bytes while the update runs
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. When it is
    // ignored, the write fails with an error that the updater can act on. Only the soft limit is
    // lowered, so it can be raised again afterwards.
    auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{200000, old.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
    GameDownloader *g = open();
    // The result goes into a bool because an ASSERT here could return early and leave the process
    // with the small limit and the ignored signal. Both are put back before the result is checked.
    bool stopped = g && runUntil([this](GameDownloader *u) {
        return u->state() == GameDownloader::STATE_STOPPED && popup(u);
    });
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);
    ASSERT_TRUE(stopped);
    EXPECT_EQ(downloadFile::instance(), nullptr);
    EXPECT_EQ(ready, 0);
    EXPECT_TRUE(press(g, GameDownloader::POPUP_BUTTON_QUIT));
    EXPECT_TRUE(eng::Director::instance().isEnded());
}

TEST_F(Updater, TextsBarAndTips) {
    // A dot separates groups of three digits and the sign does not count as a digit: 100 has no
    // dot and -1000 gives "-1.000". INT32_MIN has no positive counterpart in 32 bits, so it covers
    // the value that plain negation would overflow on.
    struct Case {
        int value;
        const char *text;
    } cases[] = {{1234567, "1.234.567"}, {-12345, "-12.345"}, {999, "999"}, {1000, "1.000"},
                 {100, "100"},           {-1000, "-1.000"},   {INT32_MIN, "-2.147.483.648"}};
    for (const Case &c : cases) {
        char out[32];
        EXPECT_EQ(GameDownloader::str_format_int_grouped(out, c.value), static_cast<int>(std::strlen(c.text)));
        EXPECT_STREQ(out, c.text);
    }
    // Sizes are shown in units of 1,048,576 bytes, so 10,485,760 gives 10.
    EXPECT_EQ(GameDownloader::ProgressText(1048576, 10485760, 0, 3), " 1/10 MB (0/3)");
    EXPECT_STREQ(GameDownloader::TipText(15), "Khoáng thạch có ở ngoài thôn thành, hãy để ý những vật phát sáng");

    // no content host: the list fails at once, the screen stays
    host::setSetting(catalog::kSettingContentHost, "");
    // Static, so the lambda can read it without a capture. The tip follows the time in seconds:
    // 15,000 ms gives tip 15.
    static int64_t s_ms = 15000;
    eng::setTimeOfDaySource([] { return s_ms; });
    GameDownloader *g = open();
    ASSERT_TRUE(g);
    ASSERT_TRUE(runUntil([](GameDownloader *u) { return u->frameCounter() >= 1; }));
    EXPECT_EQ(g->tipLabel()->string(), GameDownloader::TipText(15));
    // The bar takes whole numbers from 2 to 99: 1 is raised to 2, 100 is lowered to 99, and 42.7
    // loses its fraction.
    g->updateProgresBar(1);
    EXPECT_EQ(g->progressBar()->percent(), 2.0f);
    g->updateProgresBar(100);
    EXPECT_EQ(g->progressBar()->percent(), 99.0f);
    g->updateProgresBar(42.7f);
    EXPECT_EQ(g->progressBar()->percent(), 42.0f);
    // the tip changes only on frames 0, 1000, 2000, ...
    s_ms = 16000;
    // Stops with the counter at TIP_FRAMES but that frame not yet run, so the old tip still shows
    // although the time has moved on. One more step runs it and picks tip 16.
    h.step(GameDownloader::TIP_FRAMES - g->frameCounter());
    EXPECT_EQ(g->frameCounter(), GameDownloader::TIP_FRAMES);
    EXPECT_EQ(g->tipLabel()->string(), GameDownloader::TipText(15));
    h.step(1);
    EXPECT_EQ(g->tipLabel()->string(), GameDownloader::TipText(16));
    eng::setTimeOfDaySource(nullptr);
    // storage popup: "Xác nhận" ends the application
    g->showPopup(true);
    EXPECT_TRUE(press(g, GameDownloader::POPUP_BUTTON_QUIT));
    EXPECT_TRUE(eng::Director::instance().isEnded());
}

} // namespace
