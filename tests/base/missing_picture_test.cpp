// A picture or sprite that is not there costs one lookup and one log line while the content
// stays as it is; once the pak list is opened again (as after the updater) one that came
// meanwhile is found.

#include <gtest/gtest.h>

#include <string>

#include "base/image_store.h"
#include "platform/engine/texture.h"
#include "platform/engine/texture_cache.h"
#include "support/engine_harness.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/picture_writers.h"
#include "support/sprite_pak.h"

namespace {

using testsupport::SprWriter;

SprWriter OnePixelSprite() {
    SprWriter w;
    w.width = 1;
    w.height = 1;
    w.palette = {{1, 2, 3}};
    w.AddFrame(1, 1, 0, 0, {{0, 255}});
    return w;
}

std::vector<unsigned char> OnePixelPng() {
    testsupport::Picture pic;
    pic.width = pic.height = 1;
    pic.rgba = {10, 20, 30, 255};
    return testsupport::EncodePng(pic);
}

SPRHEAD *RequestSprite(KImageStore2 &s, const char *pName) {
    uint32_t id = 0;
    int16_t hint = 0;
    void *data = nullptr, *objData = nullptr;
    int frameWise = 0, len = 0;
    return s.GetImage(pName, id, hint, 0, ISI_T_SPR, data, objData, frameWise, len);
}

TEST(MissingPictures, LookedUpOnceUntilThePakListChanges) {
    testsupport::EngineHarness engine;
    ASSERT_TRUE(engine.ok());
    testsupport::SpritePak pak;
    pak.AddWhole("spr\\here.spr", OnePixelSprite());
    ASSERT_TRUE(pak.Open());
    KImageStore2 store;
    ASSERT_TRUE(store.Init());
    testsupport::LogCapture log;
    eng::TextureCache &cache = eng::TextureCache::instance();

    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cache.addImage("ui/late.png"), nullptr);
        EXPECT_EQ(RequestSprite(store, "spr\\late.spr"), nullptr);
    }
    EXPECT_EQ(log.count("cannot read picture ui/late.png"), 1u);
    EXPECT_EQ(log.count("Image missing: spr\\late.spr"), 1u);

    // The files arrive; until the content is announced the remembered misses stand.
    ASSERT_TRUE(testsupport::WriteFile(pak.dir().file("ui/late.png"), OnePixelPng()));
    pak.AddWhole("spr\\late.spr", OnePixelSprite());
    EXPECT_EQ(cache.addImage("ui/late.png"), nullptr);
    EXPECT_EQ(log.count("cannot read picture ui/late.png"), 1u);

    ASSERT_TRUE(pak.Open());
    eng::Texture *t = cache.addImage("ui/late.png");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->pixelsWide(), 1);
    EXPECT_NE(RequestSprite(store, "spr\\late.spr"), nullptr);
    EXPECT_NE(RequestSprite(store, "spr\\here.spr"), nullptr);
    EXPECT_EQ(log.count("cannot read picture ui/late.png"), 1u);
    EXPECT_EQ(log.count("Image missing: spr\\late.spr"), 1u);
    cache.removeTextureForKey("ui/late.png");
}

} // namespace
