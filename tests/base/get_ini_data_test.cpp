/*
 * Checks how sprites and pictures packed into an archive become textures or raw pixel buffers, and
 * tests the pixel helpers on their own. The fixture packs small hand-built sprites, and the tests
 * ask the global _getinidata for frames; it draws on the global m_ImageStore and hands decoded
 * bytes to a recording texture cache, whose call list the tests compare byte by byte. Because both
 * globals outlive a test, they are emptied before and after each fixture test. The last test
 * repeats the path on the engine's own cache.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "base/get_ini_data.h"
#include "base/image_store.h"
#include "base/sprintf.h"
#include "platform/engine/ref.h"
#include "platform/engine/texture.h"
#include "platform/engine/texture_cache.h"
#include "support/engine_harness.h"
#include "support/picture_writers.h"
#include "support/recording_texture_cache.h"
#include "support/sprite_pak.h"

namespace {

using testsupport::RecordingTextureCache;
using testsupport::SprWriter;
using Bytes = std::vector<unsigned char>;
using Kind = RecordingTextureCache::Kind;

// Puts the 8-byte frame header in front of the runs: width, height and two offsets, each 16 bits
// with the low byte first. A width of 1025 becomes the bytes 1, 4. The runs are not checked
// against the size, which lets tests build damaged frames.
std::vector<uint8_t> RawFrame(uint16_t w, uint16_t h, std::vector<uint8_t> runs) {
    runs.insert(runs.begin(), {uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0, 0, 0, 0});
    return runs;
}

// The 2 x 2 frame: red opaque, transparent, then two half-alpha pixels.
SprWriter Fixture(uint8_t light = 0) {
    SprWriter w;
    w.width = 4;
    w.height = 3;
    w.centerX = 1;
    w.centerY = 2;
    w.interval = 80;
    w.light = light;
    w.palette = {{255, 0, 0}, {100, 50, 20}};
    // A run is a pixel count, an alpha, then one palette index per pixel, but a run with alpha 0
    // carries no indices. So 1,255,0 is one opaque red pixel, 1,0 one transparent pixel, and
    // 2,128,1,0 two half-alpha pixels in colours 1 and 0.
    w.AddRawFrame(RawFrame(2, 2, {1, 255, 0, 1, 0, 2, 128, 1, 0}));
    return w;
}

// Each pixel is palette entry 0 at alpha 255, so any zero in the decoded bytes must come from
// clipping or smoothing, not from the sprite.
SprWriter Opaque(uint16_t w, uint16_t h) {
    SprWriter s;
    s.width = w;
    s.height = h;
    s.palette = {{200, 200, 200}};
    s.AddFrame(w, h, 0, 0, std::vector<testsupport::SprPixel>(size_t(w) * h, {0, 255}));
    return s;
}

// The three frames differ in size from each other and from the 10 x 8 sprite, so a test can tell
// which size a call reported.
SprWriter ThreeFrames(uint8_t light) {
    SprWriter s;
    s.width = 10;
    s.height = 8;
    s.light = light;
    s.palette = {{10, 20, 30}};
    s.AddFrame(1, 1, 0, 0, {{0, 255}});
    s.AddFrame(2, 1, 0, 0, {{0, 255}, {0, 0}});
    s.AddFrame(3, 2, 0, 0, std::vector<testsupport::SprPixel>(6, {0, 200}));
    return s;
}

// Key without a variant, the form under which getinidata_new and getinidata_jpg store their
// textures.
std::string Key(const char *path, int frame) {
    char k[64];
    t_snprintf(k, sizeof k, "%u-%d", g_FileName2Id(path), frame);
    return k;
}
// Key with the variant appended, the form getinidata_one uses for textures it makes itself.
// Variant 0 is spelled out too, so it differs from the short key.
std::string Key(const char *path, int frame, int variant) {
    char k[64];
    t_snprintf(k, sizeof k, "%u-%d-%d", g_FileName2Id(path), frame, variant);
    return k;
}

// Holds the recording cache, the pak and the expected picture bytes for one test. Members are
// destroyed only after TearDown, so the store can still reach the recording cache while it is
// being emptied.
class SpriteTextures : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_Cache.ok());
        m_Pak.AddWhole("spr\\p.spr", Fixture());
        m_Pak.AddWhole("spr\\light.spr", Fixture(1));
        m_Pak.AddFrameWise("spr\\wise.spr", Fixture());
        m_Pak.AddWhole("spr\\big.spr", Opaque(32, 32));
        m_Pak.AddWhole("spr\\one.spr", Opaque(1, 1));
        m_Pak.AddWhole("spr\\three.spr", ThreeFrames(1));
        m_Pak.AddFrameWise("spr\\three_wise.spr", ThreeFrames(0));
        SprWriter huge;
        huge.palette = {{1, 1, 1}};
        // Frame 0 has 1025 * 1024 = 1,049,600 pixels, 1,024 more than the 1024 * 1024 the buffer
        // holds. Frame 1 has no width, and frame 2 fits exactly but draws only its first pixel.
        huge.AddRawFrame(RawFrame(1025, 1024, {255, 255, 0}));
        huge.AddRawFrame(RawFrame(0, 4, {1, 255, 0}));
        huge.AddRawFrame(RawFrame(1024, 1024, {1, 255, 0}));
        m_Pak.AddWhole("spr\\huge.spr", huge);
        SprWriter shortRuns = Fixture();
        // Dropping the good frame keeps the fixture's two-colour palette, so that index 5 below is
        // out of range while index 1 is valid.
        shortRuns.frames.clear();
        shortRuns.AddRawFrame(RawFrame(2, 2, {1, 255, 1}));               // one pixel, then nothing
        shortRuns.AddRawFrame(RawFrame(2, 1, {2, 255, 5, 1}));            // index 5 of 2 colours
        shortRuns.AddRawFrame(RawFrame(2, 1, {0, 255, 1, 255, 1, 9, 9})); // a 0 count, a cut run
        m_Pak.AddWhole("spr\\short.spr", shortRuns);
        m_Picture = testsupport::EncodePng(testsupport::MakeTestPicture(3, 2));
        m_Pak.AddFile("ui\\logo.png", m_Picture);
        ASSERT_TRUE(m_Pak.Open());
        // Sprites and frame info from an earlier test would let requests succeed without decoding.
        // The call list is cleared last because Init itself asks the cache to remove unused
        // textures, which would be recorded.
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
        m_Cache.clearCalls();
    }
    void TearDown() override {
        m_ImageStore.Init();
        _getinidata.ClearFrameInfo();
    }
    // Returns the AddRGBA calls since the last clearCalls as a separate list, so a test must fetch
    // it again after further requests.
    std::vector<RecordingTextureCache::Call> Adds() { return m_Cache.callsOf(Kind::AddRGBA); }

    RecordingTextureCache m_Cache;
    testsupport::SpritePak m_Pak;
    Bytes m_Picture;
};

TEST_F(SpriteTextures, OneFrameAsStoredHueTurnedAndLight) {
    int w = 0, h = 0, frames = 0;
    SPRFRAMSINFO info{};
    eng::Texture *t = _getinidata.getinidata_one("spr\\p.spr", 0, &w, &h, &frames, &info, 0, 0);
    ASSERT_NE(t, nullptr);
    auto adds = Adds();
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].key, Key("spr\\p.spr", 0, 0));
    // Bytes are in R, G, B, A order: opaque red, the transparent pixel as four zeros, then
    // 100,50,20 and red, both with the run's alpha 128 (0x80).
    EXPECT_EQ(adds[0].bytes, (Bytes{0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0x64, 0x32, 0x14, 0x80, 0xFF, 0, 0, 0x80}));
    EXPECT_EQ(adds[0].width, 2);
    EXPECT_EQ(adds[0].height, 2);
    EXPECT_FALSE(adds[0].keepPixels);
    // The pixels are not kept by the cache (keepPixels is false); a hook is registered instead,
    // through which RestoreAfterContextLoss gets them back.
    EXPECT_EQ(m_Cache.callsOf(Kind::Hook).size(), 1u);
    EXPECT_TRUE(m_Cache.callsOf(Kind::Blend).empty());
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(frames, 1);
    // Compared as 20 raw bytes, so the order and width of the struct's leading fields matter. The
    // fixture's 4 x 3 size, centre 1, 2, the 2 x 2 frame and the interval of 80 can be picked out.
    const uint16_t want[10] = {1, 4, 3, 1, 2, 2, 2, 0, 0, 80};
    EXPECT_EQ(std::memcmp(&info, want, sizeof want), 0);

    // Found again through the frame-info map and the cache.
    w = h = 0;
    EXPECT_EQ(_getinidata.getinidata_one("spr\\p.spr", 0, &w, &h, nullptr, nullptr, 0, 0), t);
    EXPECT_EQ(Adds().size(), 1u);
    EXPECT_EQ(w, 2);

    // Variant 30: red turns to orange, alphas and the transparent pixel stay.
    eng::Texture *t30 = _getinidata.getinidata_one("spr\\p.spr", 0, nullptr, nullptr, nullptr, nullptr, 0, 30);
    ASSERT_NE(t30, nullptr);
    EXPECT_NE(t30, t);
    adds = Adds();
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(adds[1].key, Key("spr\\p.spr", 0, 30));
    const Bytes &p = adds[1].bytes;
    // Red has hue 0; turned by 30 degrees it lies halfway to yellow, so green is 127.5, cut to
    // 127.
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 4), (Bytes{255, 127, 0, 255}));
    EXPECT_EQ(Bytes(p.begin() + 4, p.begin() + 8), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(p[11], 0x80);
    EXPECT_EQ(Bytes(p.begin() + 12, p.end()), (Bytes{255, 127, 0, 0x80}));

    // Light sprite: alpha from the colour, additive blend.
    m_Cache.clearCalls();
    eng::Texture *tl = _getinidata.getinidata_one("spr\\light.spr", 0, nullptr, nullptr, nullptr, nullptr, 0, 0);
    ASSERT_NE(tl, nullptr);
    adds = Adds();
    ASSERT_EQ(adds.size(), 1u);
    // The run's alpha 128 is replaced by the largest colour channel: 100,50,20 gets alpha 100 and
    // red gets 255. The transparent pixel stays all zero.
    EXPECT_EQ(adds[0].bytes, (Bytes{255, 0, 0, 255, 0, 0, 0, 0, 100, 50, 20, 100, 255, 0, 0, 255}));
    auto blends = m_Cache.callsOf(Kind::Blend);
    ASSERT_EQ(blends.size(), 1u);
    EXPECT_EQ(blends[0].texture, tl);
    EXPECT_TRUE(tl->hasBlendFunc());
    EXPECT_EQ(tl->blendFunc(), (eng::BlendFunc{0x0302, 1}));
    // ... and at another variant: colours kept, alpha 255 wherever drawn.
    ASSERT_NE(_getinidata.getinidata_one("spr\\light.spr", 0, nullptr, nullptr, nullptr, nullptr, 0, 30), nullptr);
    adds = Adds();
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(adds[1].bytes, (Bytes{255, 0, 0, 255, 0, 0, 0, 0, 100, 50, 20, 255, 255, 0, 0, 255}));

    // Frame-wise storage decodes the same.
    ASSERT_NE(_getinidata.getinidata_one("spr\\wise.spr", 0, nullptr, nullptr, nullptr, nullptr, 0, 0), nullptr);
    EXPECT_EQ(Adds().back().bytes, (Bytes{0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0x64, 0x32, 0x14, 0x80, 0xFF, 0, 0, 0x80}));
}

TEST_F(SpriteTextures, RefusedPathsAndFrames) {
    // The outputs start at -1, a value no successful call would give, so the checks at the end
    // prove that a refused request leaves them untouched.
    int w = -1, h = -1, frames = -1;
    // Covers an upper-case extension, a trailing space, a missing extension, an empty name and
    // null. The extension test is case-sensitive, since spr\p.SPR is refused although spr\p.spr is
    // in the pak.
    for (const char *path : {"x.SPR", "spr\\p.SPR", "spr\\p.spr ", "spr", "", static_cast<const char *>(nullptr)})
        EXPECT_EQ(_getinidata.getinidata_one(path, 0, &w, &h, &frames, nullptr, 0, 0), nullptr);
    EXPECT_EQ(_getinidata.getinidata_one("spr\\p.spr", 1, &w, &h, &frames, nullptr, 0, 0), nullptr);
    EXPECT_EQ(_getinidata.getinidata_one("spr\\none.spr", 0, &w, &h, &frames, nullptr, 0, 0), nullptr);
    EXPECT_EQ(_getinidata.getinidata_new("x.SPR", 0, &w, &h, &frames), nullptr);
    EXPECT_EQ(_getinidata.getImageData("spr\\p.sp", 0, &w, &h, &frames), nullptr);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(frames, -1);
    // A refusal leaves no trace: no recorded cache call, and no sprite in the store, even for the
    // valid file asked for a frame it lacks.
    EXPECT_TRUE(m_Cache.calls().empty());
    EXPECT_EQ(m_ImageStore.GetCount(), 0);
}

TEST_F(SpriteTextures, OversizedAndEmptyFramesGiveNone) {
    int w = -1, h = -1;
    // Frame 0 is too large and frame 1 is empty. Both are tried plain, with variant 999, which
    // clips and smooths, and as raw pixels, because each route must refuse them before writing to
    // a buffer.
    for (int frame : {0, 1}) {
        EXPECT_EQ(_getinidata.getinidata_one("spr\\huge.spr", frame, &w, &h, nullptr, nullptr, 0, 0), nullptr);
        EXPECT_EQ(_getinidata.getinidata_one("spr\\huge.spr", frame, &w, &h, nullptr, nullptr, 0, 999), nullptr);
        EXPECT_EQ(_getinidata.getImageData("spr\\huge.spr", frame, &w, &h, nullptr), nullptr);
    }
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    EXPECT_TRUE(Adds().empty());
    // The largest frame the buffer holds is made; the rest of it transparent.
    ASSERT_NE(_getinidata.getinidata_one("spr\\huge.spr", 2, &w, &h, nullptr, nullptr, 0, 0), nullptr);
    EXPECT_EQ(w, 1024);
    auto adds = Adds();
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].bytes.size(), size_t(1024) * 1024 * 4);
    EXPECT_EQ(adds[0].bytes[3], 255);
    EXPECT_EQ(adds[0].bytes[7], 0);
    // getinidata_new skips what it cannot make.
    m_Cache.clearCalls();
    // The result belongs to the requested frame 0, which cannot be made, so it is null even though
    // frame 2 is added. Frame 2 already exists under its key with variant 0, yet it is added again
    // under the short key.
    eng::Texture *t = _getinidata.getinidata_new("spr\\huge.spr", 0, &w, &h, nullptr);
    EXPECT_EQ(t, nullptr);
    adds = Adds();
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].key, Key("spr\\huge.spr", 2));
}

TEST_F(SpriteTextures, DamagedRunsLeaveTransparentPixels) {
    // A big opaque frame first, so that the shared buffer holds leftovers.
    ASSERT_NE(_getinidata.getinidata_one("spr\\big.spr", 0, nullptr, nullptr, nullptr, nullptr, 0, 0), nullptr);
    ASSERT_NE(_getinidata.getinidata_one("spr\\short.spr", 0, nullptr, nullptr, nullptr, nullptr, 0, 0), nullptr);
    // One run covers the first pixel and the data then ends. Without clearing, the other three
    // would show the 200,200,200,255 left by the big frame.
    EXPECT_EQ(Adds().back().bytes, (Bytes{100, 50, 20, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_NE(_getinidata.getinidata_one("spr\\short.spr", 1, nullptr, nullptr, nullptr, nullptr, 0, 0), nullptr);
    // Index 5 lies outside the two-colour palette, so its pixel stays transparent, but it still
    // takes its place and index 1 lands in the second pixel.
    EXPECT_EQ(Adds().back().bytes, (Bytes{0, 0, 0, 0, 100, 50, 20, 255}));
    ASSERT_NE(_getinidata.getinidata_one("spr\\short.spr", 2, nullptr, nullptr, nullptr, nullptr, 0, 0), nullptr);
    // The run with count 0 uses up its two bytes and draws nothing. The next run draws one pixel,
    // and the final 9,9 promises nine pixels without any index, so the second pixel stays
    // transparent.
    EXPECT_EQ(Adds().back().bytes, (Bytes{100, 50, 20, 255, 0, 0, 0, 0}));
    int w = 0, h = 0;
    unsigned char *px = _getinidata.getImageData("spr\\short.spr", 1, &w, &h, nullptr);
    ASSERT_NE(px, nullptr);
    // The host's copy is in B, G, R, A order, so 100,50,20 reads 20,50,100. The caller owns the
    // buffer and must free it with delete[].
    EXPECT_EQ(Bytes(px, px + 8), (Bytes{0, 0, 0, 0, 20, 50, 100, 255}));
    delete[] px;
}

TEST_F(SpriteTextures, EllipseClipAndSmoothing) {
    ASSERT_NE(_getinidata.getinidata_one("spr\\big.spr", 0, nullptr, nullptr, nullptr, nullptr, 0, 999), nullptr);
    auto adds = Adds();
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].key, Key("spr\\big.spr", 0, 999));
    const Bytes &p = adds[0].bytes;
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 4), (Bytes{0, 0, 0, 0}));
    // Byte offset of pixel (16, 16): (16 * 32 + 16) * 4 = 2112. The limits 254 and 198 leave room
    // for a little loss when the smoothing sums are cut to whole numbers.
    size_t centre = (size_t(16) * 32 + 16) * 4;
    EXPECT_GE(p[centre + 3], 254);
    EXPECT_GE(p[centre], 198);
    // Soft edge: along the middle row, alpha climbs from the rim.
    size_t row = size_t(16) * 32 * 4;
    // The rim pixel mixes clipped and opaque neighbours, so its alpha lies strictly between the
    // two; the fourth pixel of the row, at byte 3 * 4 + 3, is further inside and must be higher.
    EXPECT_GT(p[row + 3], 0);
    EXPECT_LT(p[row + 3], 254);
    EXPECT_LT(p[row + 3], p[row + 3 * 4 + 3]);
    // A 1 x 1 frame: no ellipse to clip to, no division by zero.
    ASSERT_NE(_getinidata.getinidata_one("spr\\one.spr", 0, nullptr, nullptr, nullptr, nullptr, 0, 999), nullptr);
    EXPECT_EQ(Adds().back().bytes.size(), 4u);
}

// Runs the same checks on a light sprite stored whole and a plain one stored frame by frame, since
// getinidata_new must give the same keys and sizes for both kinds of storage.
TEST_F(SpriteTextures, AllFramesAtOnce) {
    for (const char *path : {"spr\\three.spr", "spr\\three_wise.spr"}) {
        m_Cache.clearCalls();
        int w = 0, h = 0, frames = 0;
        eng::Texture *t = _getinidata.getinidata_new(path, 0, &w, &h, &frames);
        ASSERT_NE(t, nullptr) << path;
        auto adds = Adds();
        ASSERT_EQ(adds.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(adds[i].key, Key(path, i));
            // The reverse of getinidata_one: here the cache keeps the pixels and no hook is
            // registered, so a restore does not depend on decoding the sprite again.
            EXPECT_TRUE(adds[i].keepPixels);
        }
        EXPECT_EQ(adds[0].texture, t);
        EXPECT_TRUE(m_Cache.callsOf(Kind::Blend).empty()); // even for the light sprite
        EXPECT_TRUE(m_Cache.callsOf(Kind::Hook).empty());
        // A call that makes the textures reports 3 x 2, the size of the last and largest frame.
        // The repeated call further down reports the sprite's own 10 x 8, so callers see different
        // sizes for the same texture.
        EXPECT_EQ(w, 3);
        EXPECT_EQ(h, 2);
        EXPECT_EQ(frames, 3);
        // The light sprite's alpha comes from the colour (max of 10, 20, 30), the other's from the runs.
        EXPECT_EQ(Bytes(adds[2].bytes.begin(), adds[2].bytes.begin() + 4),
                  (Bytes{10, 20, 30, uint8_t(std::strstr(path, "wise") ? 200 : 30)}));
        // Again: nothing new, the sprite's size.
        EXPECT_EQ(_getinidata.getinidata_new(path, 0, &w, &h, &frames), t);
        EXPECT_EQ(Adds().size(), 3u);
        EXPECT_EQ(w, 10);
        EXPECT_EQ(h, 8);
        // Variant 0 of one frame finds it under the short key.
        EXPECT_EQ(_getinidata.getinidata_one(path, 1, &w, &h, nullptr, nullptr, 0, 0),
                  m_Cache.Find(Key(path, 1).c_str()));
        // The count stays at 3 because the frame was found, not made a second time under the long
        // key; the size is still that of frame 1, 2 x 1.
        EXPECT_EQ(Adds().size(), 3u);
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 1);
    }
    // Frames count from 0, so index 3 of three frames and index 1 of a single one are just past
    // the end.
    EXPECT_EQ(_getinidata.getImageData("spr\\three.spr", 3, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(_getinidata.getImageData("spr\\p.spr", 1, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(SpriteTextures, RawPixelsForTheHost) {
    int w = 0, h = 0, frames = 0;
    for (const char *path : {"spr\\p.spr", "spr\\wise.spr", "x\\spr\\p.spr.bak"}) {
        unsigned char *px = _getinidata.getImageData(path, 0, &w, &h, &frames);
        if (std::strstr(path, ".bak")) {
            EXPECT_EQ(px, nullptr); // contains ".spr" but is not in the paks
            continue;
        }
        ASSERT_NE(px, nullptr) << path;
        // The same four pixels as in the texture tests, but with blue first: red becomes 0,0,255
        // and 100,50,20 becomes 0x14,0x32,0x64. Alpha keeps its place.
        EXPECT_EQ(Bytes(px, px + 16), (Bytes{0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0x14, 0x32, 0x64, 0x80, 0, 0, 0xFF, 0x80}));
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 2);
        EXPECT_EQ(frames, 1);
        delete[] px;
    }
    // The free function takes null for each output, and its buffer is released the same way as the
    // method's.
    unsigned char *px = KGetIniData_getImageData("spr\\p.spr", 0, nullptr, nullptr, nullptr);
    ASSERT_NE(px, nullptr);
    delete[] px;
    EXPECT_TRUE(Adds().empty());
}

TEST_F(SpriteTextures, PicturesGoToTheDecoder) {
    // The mixed-case name must find the lower-case pak entry and give the same key, or one picture
    // would be cached twice.
    eng::Texture *t = _getinidata.getinidata_jpg("UI\\Logo.PNG");
    ASSERT_NE(t, nullptr);
    auto enc = m_Cache.callsOf(Kind::AddEncoded);
    ASSERT_EQ(enc.size(), 1u);
    EXPECT_EQ(enc[0].key, Key("ui\\logo.png", 0));
    // The file's bytes reach the cache still encoded; the width of 3 checked next is known only
    // once they have been decoded there.
    EXPECT_EQ(enc[0].bytes, m_Picture);
    EXPECT_EQ(t->pixelsWide(), 3);
    EXPECT_EQ(_getinidata.getinidata_jpg("ui\\logo.png"), t);
    EXPECT_EQ(m_Cache.callsOf(Kind::AddEncoded).size(), 1u);
    EXPECT_EQ(_getinidata.getinidata_jpg("ui\\none.png"), nullptr);
    EXPECT_EQ(_getinidata.getinidata_jpg(nullptr), nullptr);
    EXPECT_EQ(m_Cache.callsOf(Kind::AddEncoded).size(), 1u);
}

TEST_F(SpriteTextures, RestoreAfterContextLoss) {
    struct Req {
        const char *path;
        unsigned variant;
    } reqs[] = {
        {"spr\\p.spr", 0}, {"spr\\p.spr", 30}, {"spr\\light.spr", 0}, {"spr\\big.spr", 999}, {"spr\\wise.spr", 0}};
    for (const Req &r : reqs)
        ASSERT_NE(_getinidata.getinidata_one(r.path, 0, nullptr, nullptr, nullptr, nullptr, 0, r.variant), nullptr);
    auto adds = Adds();
    ASSERT_EQ(adds.size(), 5u);
    // The sprites may have left the store meanwhile; the textures stay while drawn.
    for (auto &a : adds)
        a.texture->retain();
    // Emptying the store also asks the cache to drop unused textures, so the retains above must
    // come first or the saved pointers would dangle. The hooks then have to load each sprite from
    // the pak again.
    m_ImageStore.Init();
    m_Cache.clearCalls();
    EXPECT_EQ(m_Cache.replayContextLoss(), 5);
    for (auto &a : adds)
        a.texture->release();
    auto reinits = m_Cache.callsOf(Kind::Reinit);
    ASSERT_EQ(reinits.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(reinits[i].texture, adds[i].texture) << i;
        // Restored bytes must equal the first upload for each variant, including the hue turn, the
        // light alpha and the clipped ellipse, so a hook has to remember its variant as well as
        // its frame.
        EXPECT_EQ(reinits[i].bytes, adds[i].bytes) << i;
        EXPECT_EQ(reinits[i].width, adds[i].width) << i;
    }
    EXPECT_TRUE(Adds().empty());
}

// The map never grows past 32,768 keys. Storing a new key when it is full drops all the others
// first, so callers must expect a record they stored earlier to be gone.
TEST(SpriteFrameInfo, FullMapEmptiesOnTheNextNewKey) {
    KGetIniData d;
    KSprFrameInfo rec{};
    const int limit = 32768; // the 32,768th distinct key is still kept
    for (int i = 0; i < limit; ++i) {
        rec.nFrames = i;
        d.StoreFrameInfo(std::to_string(i), rec);
    }
    EXPECT_EQ(d.FrameInfoCount(), size_t(limit));
    rec.nFrames = -7;
    d.StoreFrameInfo("5", rec); // an existing key is replaced, nothing emptied
    EXPECT_EQ(d.FrameInfoCount(), size_t(limit));
    KSprFrameInfo got{};
    ASSERT_TRUE(d.FindFrameInfo("5", got));
    EXPECT_EQ(got.nFrames, -7);
    // This key is new and the map is full: everything goes, then the record is stored, which
    // leaves a count of 1.
    d.StoreFrameInfo("new", rec);
    EXPECT_EQ(d.FrameInfoCount(), 1u);
    EXPECT_TRUE(d.FindFrameInfo("new", got));
    EXPECT_FALSE(d.FindFrameInfo("0", got));
}

TEST(SpritePixels, HsvConversions) {
    // Hue is cut toward zero before a negative value wraps. For 255,0,10 it is 60 * -10 / 255 =
    // -2.35, cut to -2, plus 360 = 358; for 255,0,1 it is -0.24, cut to 0. For 100,50,20: 60 * 30
    // / 80 = 22.5 gives 22, and saturation is 80 * 255 / 100 = 204.
    struct Case {
        uint8_t r, g, b;
        uint16_t h;
        uint8_t s, v;
    } cases[] = {{0, 0, 0, 0, 0, 0},          {128, 128, 128, 0, 0, 128}, {255, 0, 0, 0, 255, 255},
                 {0, 255, 0, 120, 255, 255},  {0, 0, 255, 240, 255, 255}, {255, 0, 255, 300, 255, 255},
                 {255, 0, 10, 358, 255, 255}, {255, 0, 1, 0, 255, 255},   {100, 50, 20, 22, 204, 100}};
    for (const Case &c : cases) {
        uint16_t h;
        uint8_t s, v;
        rgb2hsv(c.r, c.g, c.b, h, s, v);
        EXPECT_EQ(h, c.h) << int(c.r) << "," << int(c.g) << "," << int(c.b);
        EXPECT_EQ(s, c.s);
        EXPECT_EQ(v, c.v);
    }
    uint8_t r, g, b;
    hsv2rgb(30, 255, 255, r, g, b);
    EXPECT_EQ((Bytes{r, g, b}), (Bytes{255, 127, 0}));
    hsv2rgb(360 + 120, 255, 255, r, g, b); // sector taken mod 6
    EXPECT_EQ((Bytes{r, g, b}), (Bytes{0, 255, 0}));
    // With saturation 0 the hue has no effect and all channels equal the value.
    hsv2rgb(77, 0, 99, r, g, b);
    EXPECT_EQ((Bytes{r, g, b}), (Bytes{99, 99, 99}));
    // Round trips stay within the truncation.
    for (int r0 = 0; r0 < 256; r0 += 15)
        for (int g0 = 0; g0 < 256; g0 += 15)
            for (int b0 = 0; b0 < 256; b0 += 15) {
                // Steps of 15 reach both 0 and 255, giving 18 values per channel and 5,832
                // colours. The limit of 12 below is on the three channel errors added together.
                uint16_t h;
                uint8_t s, v;
                rgb2hsv(uint8_t(r0), uint8_t(g0), uint8_t(b0), h, s, v);
                ASSERT_LT(h, 360);
                hsv2rgb(h, s, v, r, g, b);
                ASSERT_LE(std::abs(int(r) - r0) + std::abs(int(g) - g0) + std::abs(int(b) - b0), 12)
                    << r0 << "," << g0 << "," << b0;
            }
}

TEST(SpritePixels, SmoothingKernelAndStride) {
    // One white pixel in a 5 x 5 block with a padded stride: the kernel itself comes out.
    const int stride = 5 * 4 + 8;
    Bytes px(size_t(stride) * 5, 0);
    for (int c = 0; c < 4; ++c)
        px[2 * stride + 2 * 4 + c] = 255;
    px[stride - 1] = 77; // padding is left alone
    imageSmoothFilter(px.data(), 5, 5, stride);
    // The weights add up to 273. The centre becomes 255 * 41 / 273 = 38.3, cut to 38, and a corner
    // 255 / 273, cut to 0. The divisor is 273 at the block's edges too.
    const int k[5][5] = {{1, 4, 7, 4, 1}, {4, 16, 26, 16, 4}, {7, 26, 41, 26, 7}, {4, 16, 26, 16, 4}, {1, 4, 7, 4, 1}};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(px[y * stride + x * 4], int(255 * k[y][x] / 273.0f)) << x << "," << y;
    EXPECT_EQ(px[stride - 1], 77);
}

TEST(SpritePixels, SmallHelpers) {
    // Rounds up to a power of two, with 1 as the least result: 3 gives 4 and 65 gives 128, while
    // exact powers stay. The last case, 1 << 30, is the largest power of two an int can hold.
    struct Case {
        int n, want;
    } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {64, 64}, {65, 128}, {1 << 30, 1 << 30}};
    for (const Case &c : cases)
        EXPECT_EQ(GetGreaterNear2Fold(c.n), c.want) << c.n;
    EXPECT_EQ(GetLen(1000), 1000 + 100 + 1024);
    EXPECT_EQ(ReadFileData("x", 3), 1);

    // Rows reversed into a padded power-of-two block.
    unsigned char *in = new unsigned char[3 * 2 * 4];
    for (int i = 0; i < 24; ++i)
        in[i] = uint8_t(i + 1);
    int w = 3, h = 2;
    // Width and height are in-out: 3 becomes 4 and 2 stays. The second input row, bytes 13 to 24,
    // comes out first, and each row ends in one zero pixel of padding.
    unsigned char *out = RevertRowRGBA(in, w, h);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(Bytes(out, out + 16), (Bytes{13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 0, 0, 0, 0}));
    EXPECT_EQ(Bytes(out + 16, out + 32), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0, 0, 0, 0}));
    delete[] out;

    // The bare run decoder stops at the pixel count and the data's end.
    const KPAL24 pal[2] = {{1, 2, 3}, {4, 5, 6}};
    const uint8_t runs[] = {1, 0, 2, 9, 1, 7, 3, 200, 0};
    // The 0xEE fill shows that skipped pixels are really written as zeros, not just left alone.
    Bytes pixels(3 * 4, 0xEE);
    // The runs 1,0 and 2,9,1,7 fill the three pixels: transparent, 4,5,6 at alpha 9, then index 7,
    // which is out of range and becomes zeros. Decoding stops there, 6 bytes in, and the last run
    // is never read.
    const uint8_t *end = decodeImageA(runs, sizeof runs, pixels.data(), 3, pal, 2);
    EXPECT_EQ(end, runs + 6);
    EXPECT_EQ(pixels, (Bytes{0, 0, 0, 0, 4, 5, 6, 9, 0, 0, 0, 0}));
}

TEST(SpritePixels, DrawOntoACanvas) {
    const KPAL24 pal[2] = {{255, 0, 0}, {0, 0, 255}};
    // 2 x 2 at offset (1, 0): opaque, transparent / half blue, index out of range.
    std::vector<uint8_t> frame = {2, 0, 2, 0, 1, 0, 0, 0, 1, 255, 0, 1, 0, 1, 128, 1, 1, 128, 7};
    Bytes canvas(3 * 2 * 4, 0);
    for (size_t i = 0; i < canvas.size(); i += 4)
        canvas[i + 1] = 100, canvas[i + 3] = 50; // green, alpha 50
    drawImageToCanvas(frame.data(), frame.size(), pal, 2, canvas.data(), 3, 2, 0, 0);
    // The frame's offset of 1 puts its first column at canvas x = 1. An opaque pixel replaces
    // colour and alpha, the half-blue one blends colour but keeps the canvas alpha of 50, and
    // transparent or out-of-range pixels leave the canvas as it was.
    EXPECT_EQ(canvas, (Bytes{0, 100, 0, 50, 255, 0,  0,   255, 0, 100, 0, 50,    //
                             0, 100, 0, 50, 0,   49, 128, 50,  0, 100, 0, 50})); // 127*100/255, 128*255/255
    // Clipped at the edges: nothing lands outside.
    Bytes small(4, 9);
    // Drawing at x = -1 plus the frame's offset of 1 puts the red pixel at (0, 0); the other three
    // fall outside the 1 x 1 canvas.
    drawImageToCanvas(frame.data(), frame.size(), pal, 2, small.data(), 1, 1, -1, 0);
    EXPECT_EQ(small, (Bytes{255, 0, 0, 255}));
    drawImageToCanvas(frame.data(), frame.size(), pal, 2, small.data(), 1, 1, 5, 5);
    EXPECT_EQ(small, (Bytes{255, 0, 0, 255}));
}

// The engine's own cache behind the makers: textures under their keys, restored
// after a context loss by their hooks.
TEST(SpriteTexturesOnTheEngine, CacheAndRestore) {
    testsupport::EngineHarness harness(16, 16);
    ASSERT_TRUE(harness.ok());
    testsupport::SpritePak pak;
    pak.AddWhole("spr\\light.spr", Fixture(1));
    ASSERT_TRUE(pak.Open());
    m_ImageStore.Init();
    eng::Texture *t = _getinidata.getinidata_one("spr\\light.spr", 0, nullptr, nullptr, nullptr, nullptr, 0, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(eng::TextureCache::instance().textureForKey(Key("spr\\light.spr", 0, 0)), t);
    EXPECT_EQ(t->blendFunc(), (eng::BlendFunc{0x0302, 1}));
    EXPECT_TRUE(t->restore());
    EXPECT_NE(t->name(), 0u);
    // The autorelease pool may still hold a reference to the texture. It must be drained before
    // Init, or the texture would count as used and stay in the cache. From here on t must not be
    // touched.
    eng::drainAutoreleasePool();
    m_ImageStore.Init(); // unused textures go
    EXPECT_EQ(eng::TextureCache::instance().textureForKey(Key("spr\\light.spr", 0, 0)), nullptr);
    _getinidata.ClearFrameInfo();
}

} // namespace
