// The host's emoji picker reads the catalogue from its own thread: it gets a finished copy and
// never loads or touches the engine.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "base/image_store.h"
#include "platform/engine/texture_cache.h"
#include "platform/host/host.h"
#include "platform/host/jni/entry_points.h"
#include "render/chat_rich_text.h"
#include "support/engine_harness.h"
#include "support/fake_jni.h"
#include "ui/base/emoji_request.h"
#include "ui/base/layout.h"
#include "ui/chat/chat_catalogue.h"
#include "ui/chat/emoji.h"

namespace {

TEST(EmojiHostList, TheHostThreadGetsACopyOfTheLoadedCatalogue) {
    testsupport::EngineHarness h{64, 64};
    ASSERT_TRUE(h.ok());
    testsupport::SpritePak pak;
    // The first tip goes in as TCVN and must come out as UTF-8. The second entry names a sprite
    // that the pak does not hold, to show that such an entry stays in the list.
    chattest::AddCatalogue(pak, {{":)", g_MakeTcvn("Cười").str(), chattest::kEmojiSpr},
                                 {":D", "wide", "\\spr\\emoji\\missing.spr"},
                                 {"(bl)", "fruit", chattest::kEmojiSpr}});
    ASSERT_TRUE(pak.Open());
    Emoji::unloadEmoji();
    host::resetHandlers();
    g_RegisterChatServices();
    ASSERT_TRUE(host::handlers().emojiList);

    std::vector<host::EmojiEntry> before;
    // Joining at once means the two threads never work side by side: what is tested is a call from
    // a foreign thread. With nothing loaded yet, the handler answers with an empty list and does
    // not load.
    std::thread([&] { before = host::handlers().emojiList(); }).join();
    EXPECT_TRUE(before.empty());

    g_RequestEmojiCatalogue();
    ASSERT_EQ(Emoji::getEmojList().size(), 3u);
    // Counted after the load on this thread, so any texture made later would come from the host
    // thread's calls.
    const size_t nTextures = eng::TextureCache::instance().count();
    std::vector<host::EmojiEntry> list;
    testsupport::FakeJni fake;
    jobjectArray arr = nullptr;
    std::thread([&] {
        list = host::handlers().emojiList();
        arr = Java_com_vidozuzo_release_vidozuzo_getEmojiList(fake.env(), nullptr);
    }).join();
    EXPECT_EQ(eng::TextureCache::instance().count(), nTextures);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].tip, "Cười");
    EXPECT_EQ(list[0].shortCode, ":)");
    EXPECT_EQ(list[0].codePoint, 0x1F642);
    EXPECT_EQ(list[0].width, chattest::kEmojiFrameSizes[0][0]);
    EXPECT_EQ(list[0].height, chattest::kEmojiFrameSizes[0][1]);
    EXPECT_EQ(list[0].pixels.size(), static_cast<size_t>(list[0].width * list[0].height));
    // Without its sprite an entry keeps its place but has no size and no pixels.
    EXPECT_EQ(list[1].width, 0);
    EXPECT_EQ(list[1].height, 0);
    EXPECT_TRUE(list[1].pixels.empty());
    EXPECT_EQ(list[2].shortCode, "(bl)");
    ASSERT_NE(arr, nullptr);
    // The Java side gets one object for each entry, the one without a picture included.
    EXPECT_EQ(fake.made().size(), 3u);

    // These hooks and caches are global, while the pak and the engine harness end with this test,
    // so they are unhooked and reset before the two go.
    g_SetChatRichTextBuilder(nullptr);
    g_SetEmojiCatalogueLoader(nullptr);
    host::resetHandlers();
    Emoji::unloadEmoji();
    h.director().reset();
    KuiLayout::Reload();
    _getinidata.ClearFrameInfo();
    m_ImageStore.Init();
}

} // namespace
