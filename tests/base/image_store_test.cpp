/*
 * Tests the sprite store: name hashing, the sorted lookup, loading on request, and the balancing
 * that frees sprites no longer in use. Sprites come from a pak built by each test, while a
 * settable clock and a log capture make the timed steps repeatable. Requests mark what is in use
 * and advance a counter; when the counter runs out, a balance step may clear the marks, wait, or
 * free unmarked images and frames. The balance tests therefore load everything first, then drive
 * the steps through requests and clock changes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/image_store.h"
#include "base/sprintf.h"
#include "support/log_capture.h"
#include "support/recording_texture_cache.h"
#include "support/sprite_pak.h"

namespace {

using testsupport::RecordingTextureCache;
using testsupport::SprWriter;

// Time in milliseconds that the tests move by hand. TestClock splits it into seconds and
// microseconds, so 101999 becomes 101 s and 999000 us.
int64_t g_NowMs = 0;
KClockTime TestClock() {
    return KClockTime{g_NowMs / 1000, (g_NowMs % 1000) * 1000};
}

SprWriter TinySprite(int frames = 1) {
    SprWriter w;
    w.width = 1;
    w.height = 1;
    w.palette = {{1, 2, 3}};
    for (int i = 0; i < frames; ++i)
        w.AddFrame(1, 1, 0, 0, {{0, 255}});
    return w;
}

// Zero-padded, as in spr\b0007.spr. The order of the names says nothing about the order of their
// ids, which is why the balance tests keep a second list sorted by id.
std::string NameOf(int i) {
    char buf[32];
    t_snprintf(buf, sizeof buf, "spr\\b%04d.spr", i);
    return buf;
}

// Starts with id 0 and hint 0 on each call, so the store has to work out the id from the name. The
// outputs are dropped; use it where only success, loading or the use mark matters.
SPRHEAD *Request(KImageStore2 &s, const std::string &name, int frame = 0, int type = ISI_T_SPR) {
    uint32_t id = 0;
    int16_t hint = 0;
    void *data = nullptr, *objData = nullptr;
    int frameWise = 0, len = 0;
    return s.GetImage(name.c_str(), id, hint, frame, type, data, objData, frameWise, len);
}

TEST(ImageStore, NameToId) {
    // Letter case does not change the id, and both an empty name and null give 0.
    struct Case {
        const char *name;
        uint32_t id;
    } cases[] = {{"a", 0xEDCBAFF7u}, {"abc", 0xEDCD40B6u}, {"ABC", 0xEDCD40B6u}, {"", 0u}, {nullptr, 0u}};
    for (const Case &c : cases)
        EXPECT_EQ(KImageStore2::ImageNameToId(c.name), c.id) << (c.name ? c.name : "(null)");
    EXPECT_EQ(KImageStore2::ImageNameToId("\\Spr\\X.SPR"), KImageStore2::ImageNameToId("\\spr\\x.spr"));
}

TEST(ImageStore, FindImageWithHints) {
    std::vector<_KISImageObj> list(20);
    for (int i = 0; i < 20; ++i)
        list[i].uId = uint32_t(10 * (i + 1));
    // A hit returns the position, a miss returns -1 - p, where p is where the id would be
    // inserted. Id 15 belongs at position 1, giving -2; 205 belongs after all twenty, giving -21.
    // The hint only speeds up the search, so 99 and -1 must still find id 70.
    struct Case {
        uint32_t id;
        int hint;
        int want;
    } cases[] = {{70, 6, 6},   {70, 99, 6}, {70, -1, 6},   {200, 0, 19},   {10, 19, 0},
                 {15, 10, -2}, {5, 3, -1},  {205, 3, -21}, {195, 19, -20}, {115, 0, -12}};
    for (const Case &c : cases)
        EXPECT_EQ(KImageStore2::FindImageIn(list.data(), 20, c.id, c.hint), c.want) << c.id << " @" << c.hint;
    // Every id from every hint, and every gap.
    for (int hint = 0; hint < 20; ++hint)
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(KImageStore2::FindImageIn(list.data(), 20, list[i].uId, hint), i);
            EXPECT_EQ(KImageStore2::FindImageIn(list.data(), 20, list[i].uId + 1, hint), -1 - (i + 1));
        }
    // In an empty list the insert position is 0, so the result is -1.
    EXPECT_EQ(KImageStore2::FindImageIn(list.data(), 0, 70, 0), -1);
}

// Replaces the process-wide clock for one test and puts the old one back in TearDown, since tests
// that run later share it.
class ImageStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_NowMs = 100000;
        m_PrevClock = g_SetClockSource(TestClock);
    }
    void TearDown() override { g_SetClockSource(m_PrevClock); }

    KClockSource m_PrevClock = nullptr;
    RecordingTextureCache m_Cache;
    testsupport::SpritePak m_Pak;
    testsupport::LogCapture m_Log;
};

TEST_F(ImageStoreTest, RequestsLoadsAndRefusals) {
    m_Pak.AddWhole("spr\\five.spr", TinySprite(5));
    SprWriter wise = TinySprite(3);
    m_Pak.AddFrameWise("spr\\wise.spr", wise);
    ASSERT_TRUE(m_Pak.Open());
    KImageStore2 s;

    // A frame outside the sprite: none, nothing left behind.
    EXPECT_EQ(Request(s, "spr\\five.spr", 7), nullptr);
    EXPECT_EQ(Request(s, "spr\\five.spr", -1), nullptr);
    EXPECT_EQ(s.GetCount(), 0);

    uint32_t id = 0;
    int16_t hint = 0;
    void *data = nullptr, *objData = nullptr;
    int frameWise = -1, len = 0;
    SPRHEAD *h = s.GetImage("spr\\five.spr", id, hint, 4, ISI_T_SPR, data, objData, frameWise, len);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(id, KImageStore2::ImageNameToId("spr\\five.spr"));
    EXPECT_EQ(hint, 0);
    EXPECT_EQ(frameWise, 0);
    EXPECT_EQ(h->Frames, 5);
    EXPECT_EQ(objData, SprFrameTable(h)); // the frame table inside the header block
    ASSERT_NE(data, nullptr);
    // One frame is its 8-byte header plus a single run of three bytes: count, alpha and palette
    // index.
    EXPECT_EQ(len, 8 + 3);
    const _KISImageObj *rec = s.GetRecord(0);
    ASSERT_NE(rec, nullptr);
    // Five frames at 8 bytes for each table entry, 40 bytes in all.
    EXPECT_EQ(rec->pFrames[0].nTableSize, 5 * 8);
    EXPECT_EQ(rec->bUsed, 1);
    // A frame beyond a present sprite: none, the record stays.
    EXPECT_EQ(s.GetImage("spr\\five.spr", id, hint, 5, ISI_T_SPR, data, objData, frameWise, len), nullptr);
    EXPECT_EQ(s.GetCount(), 1);

    // Frame-wise: frames come on first use and are kept.
    h = Request(s, "spr\\wise.spr", 1);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(s.GetCount(), 2);
    int pos = s.FindImage(KImageStore2::ImageNameToId("spr\\wise.spr"), 0);
    ASSERT_GE(pos, 0);
    // Fetched again because records are kept in id order, so loading a second sprite may have
    // shifted the first one's position.
    rec = s.GetRecord(pos);
    EXPECT_EQ(rec->bFrameWise, 1);
    EXPECT_EQ(rec->pFrames[0].pFrameData, nullptr);
    ASSERT_NE(rec->pFrames[1].pFrameData, nullptr);
    EXPECT_EQ(rec->pFrames[1].nFrameLen, wise.BuildFrame(1).size());
    uint32_t wid = 0;
    // The hint starts out useless on purpose; the call must find the sprite anyway and write back
    // its real position.
    int16_t whint = -5;
    int flen = 0;
    EXPECT_NE(s.GetSprFrameData("spr\\wise.spr", wid, whint, 2, flen), nullptr);
    EXPECT_EQ(whint, pos);
    EXPECT_NE(rec->pFrames[2].pFrameData, nullptr);
    // The id is set back to 0 because it still holds that of wise.spr, and the new name has to be
    // looked up afresh.
    EXPECT_EQ(s.GetSprFrameData("spr\\none.spr", wid = 0, whint, 0, flen), nullptr);

    // A missing file is looked up and logged once; another type is a miss.
    EXPECT_EQ(Request(s, "spr\\none.spr"), nullptr);
    EXPECT_EQ(Request(s, "spr\\none.spr"), nullptr);
    EXPECT_EQ(m_Log.count("Brelkow: Image missing: spr\\none.spr"), 1u);
    // The sprite is in the store as ISI_T_SPR, so asking for it as type 2 fails without loading a
    // second copy or removing the first.
    EXPECT_EQ(Request(s, "spr\\five.spr", 0, 2), nullptr);
    EXPECT_EQ(m_Log.count("BrelKOW: miss Image"), 1u);
    EXPECT_EQ(s.GetCount(), 2);

    KImageParam param{};
    EXPECT_TRUE(s.GetImageParam("spr\\five.spr", ISI_T_SPR, &param));
    EXPECT_EQ(param.nNumFrames, 5);
    EXPECT_FALSE(s.GetImageParam("spr\\five.spr", 2, &param));
    EXPECT_FALSE(s.GetImageParam("spr\\none.spr", ISI_T_SPR, &param));

    // Freeing asks the texture cache to drop unused textures, present or not.
    m_Cache.clearCalls();
    s.FreeImage("spr\\absent.spr");
    EXPECT_EQ(m_Cache.callsOf(RecordingTextureCache::Kind::RemoveUnused).size(), 1u);
    s.FreeImage("spr\\five.spr");
    EXPECT_EQ(s.GetCount(), 1);
    EXPECT_EQ(m_Cache.callsOf(RecordingTextureCache::Kind::RemoveUnused).size(), 2u);
    EXPECT_TRUE(s.Init());
    EXPECT_EQ(s.GetCount(), 0);
    EXPECT_EQ(s.GetCapacity(), 128);
    EXPECT_EQ(m_Cache.callsOf(RecordingTextureCache::Kind::RemoveUnused).size(), 3u);
}

TEST_F(ImageStoreTest, ParamAndFrameParamLoadWhenAbsent) {
    SprWriter w;
    w.width = 9;
    w.height = 7;
    w.centerX = 4;
    w.centerY = 6;
    w.directions = 2;
    w.interval = 120;
    w.palette = {{1, 2, 3}};
    w.AddFrame(2, 1, 3, 5, {{0, 255}, {0, 255}});
    w.AddFrame(1, 1, 0, 0, {{0, 255}});
    m_Pak.AddWhole("spr\\p.spr", w);
    ASSERT_TRUE(m_Pak.Open());
    KImageStore2 s;
    KImageParam p{};
    ASSERT_TRUE(s.GetImageParam("spr\\p.spr", ISI_T_SPR, &p));
    // The parameter query alone brought the sprite in; no earlier GetImage call is needed.
    EXPECT_EQ(s.GetCount(), 1);
    // Read as seven raw 16-bit values, so the order of the fields is checked too: interval 120,
    // size 9 x 7 and centre 4, 6, with frame and direction counts of 2 at the two ends.
    const uint16_t want[7] = {2, 120, 9, 7, 4, 6, 2};
    uint16_t got[7];
    std::memcpy(got, &p, sizeof got);
    EXPECT_EQ(std::vector<uint16_t>(got, got + 7), std::vector<uint16_t>(want, want + 7));
    KRPosition2 off{}, size{};
    ASSERT_TRUE(s.GetImageFrameParam("spr\\p.spr", ISI_T_SPR, 0, &off, &size));
    EXPECT_EQ(off.nX, 3);
    EXPECT_EQ(off.nY, 5);
    EXPECT_EQ(size.nX, 2);
    EXPECT_EQ(size.nY, 1);
}

// Loads the names in id order (cheap inserts) with the balance off, then restores it.
void LoadAll(KImageStore2 &s, std::vector<std::string> names) {
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        return KImageStore2::ImageNameToId(a.c_str()) < KImageStore2::ImageNameToId(b.c_str());
    });
    // Thresholds this high keep a balance step from freeing sprites halfway through loading. The
    // defaults go back in at the end, and the next step then comes a full 385 requests later.
    s.SetBalanceParam(1 << 30, 1u << 30);
    for (const std::string &n : names)
        ASSERT_NE(Request(s, n), nullptr) << n;
    s.SetBalanceParam(KImageStore2::DEFAULT_BALANCE, KImageStore2::DEFAULT_BALANCE);
}

// Requests one name until a balance step has run; the step comes on the 385th
// counted request. Returns the requests made.
int RequestUntilStep(KImageStore2 &s, const std::string &name, int frame = 0) {
    for (int n = 1; n <= 1000; ++n) {
        // Read before the request, because the request that triggers the step also sets the
        // counter back to 0. The step is due when 384 requests have already been counted.
        unsigned before = s.GetBalanceCounter();
        EXPECT_NE(Request(s, name, frame), nullptr);
        if (s.GetBalanceCounter() == 0) {
            EXPECT_EQ(before, 384u);
            return n;
        }
    }
    ADD_FAILURE() << "no balance step";
    return -1;
}

// Adds a pak of n one-frame sprites and their names sorted by id, the order in which a step visits
// and frees them. Build has to run before LoadAll, as it opens the pak.
class ImageStoreBalance : public ImageStoreTest {
protected:
    void Build(int n, bool withFrameWise = false) {
        for (int i = 0; i < n; ++i) {
            m_Names.push_back(NameOf(i));
            m_Pak.AddWhole(m_Names.back(), TinySprite());
        }
        if (withFrameWise)
            m_Pak.AddFrameWise("spr\\wise.spr", TinySprite(4));
        ASSERT_TRUE(m_Pak.Open());
        m_Sorted = m_Names;
        std::sort(m_Sorted.begin(), m_Sorted.end(), [](const std::string &a, const std::string &b) {
            return KImageStore2::ImageNameToId(a.c_str()) < KImageStore2::ImageNameToId(b.c_str());
        });
    }
    // Searches the store directly, because a request would load a missing sprite and mark it as
    // used, changing what the test wants to see.
    bool Present(KImageStore2 &s, const std::string &name) {
        return s.FindImage(KImageStore2::ImageNameToId(name.c_str()), 0) >= 0;
    }
    size_t MemLines() { return m_Log.count("I/QV_MEM: "); }

    std::vector<std::string> m_Names, m_Sorted;
};

TEST_F(ImageStoreBalance, NoStepAt1023Images) {
    Build(1023);
    KImageStore2 s;
    LoadAll(s, m_Names);
    for (int i = 0; i < 3; ++i) {
        // Five seconds is longer than the 2000 ms cooldown, so only the image count, one short of
        // 1024, can be what holds the step back.
        g_NowMs += 5000;
        RequestUntilStep(s, m_Sorted.back());
    }
    EXPECT_EQ(s.GetCount(), 1023);
    EXPECT_EQ(MemLines(), 0u);
}

TEST_F(ImageStoreBalance, EpochThenCooldownThenBatch) {
    Build(1024);
    KImageStore2 s;
    LoadAll(s, m_Names);
    const std::string &last = m_Sorted.back();
    EXPECT_EQ(RequestUntilStep(s, last), 385);
    EXPECT_EQ(m_Log.count("I/QV_MEM: SPR balance epoch count=1024 cooldownMs=2000 elapsedUs=0"), 1u);
    // The first step frees nothing. It clears the use marks and starts the cooldown, so that a
    // later step can tell which sprites were requested since.
    EXPECT_EQ(s.GetRecord(0)->bUsed, 0);

    g_NowMs += 1999;
    EXPECT_EQ(RequestUntilStep(s, last), 385);
    EXPECT_EQ(MemLines(), 1u);
    EXPECT_EQ(s.GetCount(), 1024);

    g_NowMs += 1; // 2000 ms after the epoch step
    // Now the cooldown is over and the batch frees 16 images at 2 units each, 32 in all, leaving
    // 1024 - 16 = 1008. The line says deferred=1 because unused sprites remain for later steps.
    EXPECT_EQ(RequestUntilStep(s, last), 385);
    EXPECT_EQ(m_Log.count("I/QV_MEM: SPR balance batch 1024 -> 1008 images=16 frames=0 units=32 deferred=1 "
                          "epochReset=0 elapsedUs=0"),
              1u)
        << (m_Log.lines().empty() ? "" : m_Log.lines().back());
    ASSERT_EQ(s.GetCount(), 1008);
    // The scan goes from the lowest id upward, so exactly the first 16 go and the gap is closed
    // behind them.
    for (int i = 0; i < 16; ++i)
        EXPECT_FALSE(Present(s, m_Sorted[i])) << i;
    for (int i = 16; i < 1024; ++i)
        ASSERT_TRUE(Present(s, m_Sorted[i])) << i;
    // Still sorted after compaction.
    for (int i = 1; i < s.GetCount(); ++i)
        ASSERT_LT(s.GetRecord(i - 1)->uId, s.GetRecord(i)->uId);
}

TEST_F(ImageStoreBalance, RequestedBetweenStepsSurvives) {
    Build(1024);
    KImageStore2 s;
    LoadAll(s, m_Names);
    const std::string &last = m_Sorted.back();
    RequestUntilStep(s, last); // epoch
    ASSERT_NE(Request(s, m_Sorted[3]), nullptr);
    g_NowMs += 2000;
    RequestUntilStep(s, last);
    EXPECT_EQ(m_Log.count("SPR balance batch 1024 -> 1008 images=16 frames=0 units=32 deferred=1"), 1u);
    EXPECT_TRUE(Present(s, m_Sorted[3]));
    // Sprite 3 was requested after the epoch and is skipped, so the batch of 16 takes positions 0
    // to 2 and 4 to 16, and 17 is the first one left.
    EXPECT_FALSE(Present(s, m_Sorted[16]));
    EXPECT_TRUE(Present(s, m_Sorted[17]));
}

TEST_F(ImageStoreBalance, UnusedFramesGoFirstAndTheImageStays) {
    Build(1023, true);
    KImageStore2 s;
    LoadAll(s, m_Names);
    // A frame-wise sprite loads only the frame asked for, so each of the four needs its own
    // request. Together with the 1,023 whole sprites it reaches the count of 1024 that balancing
    // needs.
    for (int f = 0; f < 4; ++f)
        ASSERT_NE(Request(s, "spr\\wise.spr", f), nullptr) << f;
    ASSERT_EQ(s.GetCount(), 1024);
    RequestUntilStep(s, m_Sorted.back()); // epoch
    ASSERT_EQ(MemLines(), 1u);
    // Every whole sprite in use; of the frame-wise one only frame 2.
    for (const std::string &n : m_Names)
        ASSERT_NE(Request(s, n), nullptr);
    g_NowMs += 2000;
    RequestUntilStep(s, "spr\\wise.spr", 2);
    // A frame costs 1 unit, against 2 for an image: frames 0, 1 and 3 go for 3 units, and the
    // image stays because frame 2 is in use. Nothing is left over, so deferred is 0.
    EXPECT_EQ(m_Log.count("SPR balance batch 1024 -> 1024 images=0 frames=3 units=3 deferred=0 epochReset=1"), 1u)
        << m_Log.lines().back();
    int pos = s.FindImage(KImageStore2::ImageNameToId("spr\\wise.spr"), 0);
    ASSERT_GE(pos, 0);
    const _KISImageObj *rec = s.GetRecord(pos);
    for (int f = 0; f < 4; ++f)
        EXPECT_EQ(rec->pFrames[f].pFrameData != nullptr, f == 2) << f;
    // A freed frame loads again on request.
    EXPECT_NE(Request(s, "spr\\wise.spr", 0), nullptr);
    EXPECT_NE(rec->pFrames[0].pFrameData, nullptr);
}

TEST_F(ImageStoreBalance, TimeBudgetDefersTheRest) {
    Build(1024);
    KImageStore2 s;
    LoadAll(s, m_Names);
    RequestUntilStep(s, m_Sorted.back()); // epoch
    g_NowMs += 2000;
    // From now on every clock read moves 1 ms: after 3 ms with units spent, the step stops.
    static int64_t s_Reads;
    // Being static, the counter needs no capture, so the lambda can serve as a plain clock
    // function like TestClock.
    s_Reads = 0;
    KClockSource prev = g_SetClockSource([] {
        int64_t ms = g_NowMs + s_Reads++;
        return KClockTime{ms / 1000, (ms % 1000) * 1000};
    });
    RequestUntilStep(s, m_Sorted.back());
    g_SetClockSource(prev);
    // Only bounds are checked: at least one image goes, since the step stops for time only after
    // spending units, but fewer than the 16 that a batch with a still clock frees.
    int freed = 1024 - s.GetCount();
    EXPECT_GT(freed, 0);
    EXPECT_LT(freed, 16);
    EXPECT_EQ(m_Log.count("deferred=1 epochReset=0"), 1u);
}

TEST_F(ImageStoreTest, RefusesImagesBeyondSixteenBitPositions) {
    const int n = 32767 + 1; // the store holds at most 32,767 images
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
        char buf[32];
        t_snprintf(buf, sizeof buf, "s\\%05d.spr", i);
        names.push_back(buf);
        m_Pak.AddWhole(buf, TinySprite());
    }
    ASSERT_TRUE(m_Pak.Open());
    KImageStore2 s;
    // Leaves out the last name, so that the store is filled exactly to its limit and one more
    // sprite in the pak can be tried. Positions travel as int16_t hints, whose largest value is
    // 32,767.
    std::vector<std::string> first(names.begin(), names.end() - 1);
    LoadAll(s, first);
    ASSERT_EQ(s.GetCount(), KImageStore2::MAX_IMAGES);
    m_Log.clear();
    // LoadAll put the default thresholds back; they are raised again so that no balance step can
    // make room for the refused sprite.
    s.SetBalanceParam(1 << 30, 1u << 30);
    EXPECT_EQ(Request(s, names.back()), nullptr);
    EXPECT_EQ(s.GetCount(), KImageStore2::MAX_IMAGES);
    // The refusal is logged as a missing image although the pak contains the file, so this log
    // line alone does not prove that a file is absent.
    EXPECT_EQ(m_Log.count("Brelkow: Image missing: " + names.back()), 1u);
    EXPECT_NE(Request(s, names.front()), nullptr); // present ones still served
}

} // namespace
