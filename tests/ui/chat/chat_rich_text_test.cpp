/*
 * Checks what chat text becomes on screen: drawn glyphs, animated emoji, links that react to a
 * tap, and HUD gauges. Most tests pass a string through Emoji::genRichElement into a rich text
 * node, step the engine and then look at the elements, the child nodes or the pixels read back.
 * Nodes are laid out during a step, so sizes and positions are read after one. The last test
 * builds the main scene, because a link's tap and the gauge refresh work on the game world.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "base/image_store.h"
#include "platform/engine/layer.h"
#include "platform/engine/rich_text.h"
#include "platform/engine/sprite.h"
#include "platform/engine/utf8.h"
#include "render/chat_rich_text.h"
#include "scene/game_world.h"
#include "support/chat_layouts.h"
#include "support/engine_harness.h"
#include "support/layout_kit.h"
#include "support/scene_harness.h"
#include "support/touches.h"
#include "ui/base/emoji_request.h"
#include "ui/base/layout.h"
#include "ui/chat/chat_catalogue.h"
#include "ui/chat/emoji.h"
#include "ui/chat/link_element_node.h"
#include "ui/chat/static_guage.h"

namespace {

constexpr const char *kFont = GameWorld::kFontName;

// The catalogue of the 140 codes and the chat layouts on a 512 x 256 engine.
class ChatRichTextTest : public ::testing::Test {
public:
    testsupport::EngineHarness h{512, 256};
    testsupport::SpritePak pak;
    eng::Scene *scene = nullptr;

    // The catalogue and the layouts are in place before the pak opens. One step is taken here, so
    // rows added by the tests join a scene that is already running.
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        chattest::AddCatalogue(pak, chattest::FixedCatalogue());
        ASSERT_TRUE(testsupport::WriteLayoutFiles(pak.dir().path(), testsupport::ChatLayouts()));
        ASSERT_TRUE(pak.Open());
        Emoji::unloadEmoji();
        Emoji::getEmojList();
        scene = eng::Scene::create();
        h.director().runWithScene(scene);
        h.step();
    }
    // The director is reset first, so the scene goes before the emoji list, layouts and images
    // that its nodes draw from.
    void TearDown() override {
        h.director().reset();
        Emoji::unloadEmoji();
        KuiLayout::Reload();
        _getinidata.ClearFrameInfo();
        m_ImageStore.Init();
    }
    // With the anchor at 0,0 the position is the row's lower left corner, so a test can read
    // pixels starting from the same x and y.
    eng::RichText *Row(const std::string &text, bool markup = true, float x = 10, float y = 100) {
        eng::RichText *rt = eng::RichText::create();
        Emoji::genRichElement(markup, rt, text, nullptr, eng::Color3B(255, 255, 255), kFont, 14);
        rt->setAnchorPoint(eng::Vec2(0, 0));
        rt->setPosition(x, y);
        scene->addChild(rt);
        return rt;
    }
};

TEST_F(ChatRichTextTest, VietnameseMarksAreDrawn) {
    // The TCVN bytes are made at compile time and turned back into UTF-8 at run time, so the text
    // takes the same way as a line held in the game's code page.
    static constexpr auto kTcvn = g_MakeTcvn("Chào bạn :D");
    eng::RichText *rt = Row(tcvn2utf8(kTcvn.c_str(), 1));
    ASSERT_EQ(rt->elementCount(), 2);
    auto *first = dynamic_cast<eng::RichElementText *>(rt->elementAt(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), "Chào bạn ");
    for (uint32_t cp : eng::utf8Decode(first->text()))
        EXPECT_NE(cp, eng::kReplacementChar);
    h.step();
    auto *label = rt->children().empty() ? nullptr : rt->children()[0];
    ASSERT_NE(label, nullptr);
    // The rectangle is that of the first label, which leaves the emoji behind it out of the
    // comparison.
    const int w = static_cast<int>(label->contentSize().width), hh = static_cast<int>(label->contentSize().height);
    ASSERT_GT(w, 10);
    const std::vector<testsupport::Pixel> got = h.readPixels(10, 100, w, hh);
    rt->removeFromParent(true);

    // Draws a plain text element without the chat parser, with the same font, size, colour and
    // place. The row under test has been removed by then, so the two do not overlap in the
    // picture.
    auto reference = [&](const std::string &text) {
        eng::RichText *ref = eng::RichText::create();
        ref->pushBackElement(eng::RichElementText::create(2, eng::Color3B(255, 255, 255), 255, text, kFont, 14));
        ref->setAnchorPoint(eng::Vec2(0, 0));
        ref->setPosition(10, 100);
        scene->addChild(ref);
        h.step();
        std::vector<testsupport::Pixel> px = h.readPixels(10, 100, w, hh);
        ref->removeFromParent(true);
        return px;
    };
    // Both vectors cover the same w by hh rectangle, so the length of the first is valid for the
    // second.
    auto same = [](const std::vector<testsupport::Pixel> &a, const std::vector<testsupport::Pixel> &b) {
        return std::memcmp(a.data(), b.data(), a.size() * sizeof(testsupport::Pixel)) == 0;
    };
    EXPECT_TRUE(same(got, reference("Chào bạn ")));
    // The control: the same words without marks must look different, otherwise two blank areas
    // would pass the check above as well.
    EXPECT_FALSE(same(got, reference("Chao ban ")));
}

TEST_F(ChatRichTextTest, EmojiLoopTheirFramesInAHolderOfTheLargestFrame) {
    eng::RichText *rt = Row("a:Db :D (bl)");
    // "a:Db " stays one text run because ":D" stands between letters there. The free ":D", the
    // space and "(bl)" make the other three elements.
    ASSERT_EQ(rt->elementCount(), 4);
    std::vector<int> tags;
    for (int i = 0; i < rt->elementCount(); ++i)
        tags.push_back(rt->elementAt(i)->tag());
    // Text runs carry the tag 2, while the two emoji carry 0 and 1 in their order.
    EXPECT_EQ(tags, (std::vector<int>{2, 0, 2, 1}));
    auto *emoji = dynamic_cast<eng::RichElementCustomNode *>(rt->elementAt(1));
    ASSERT_NE(emoji, nullptr);
    eng::Node *holder = emoji->customNode();
    // The holder has the size of the largest frame, 12 by 10, and the sprite sits at its centre,
    // 6,5. Frames of other sizes therefore do not move the text beside them.
    EXPECT_EQ(holder->contentSize().width, 12);
    EXPECT_EQ(holder->contentSize().height, 10);
    ASSERT_EQ(holder->children().size(), 1u);
    auto *sprite = dynamic_cast<eng::Sprite *>(holder->children()[0]);
    ASSERT_NE(sprite, nullptr);
    EXPECT_FLOAT_EQ(sprite->position().x, 6);
    EXPECT_FLOAT_EQ(sprite->position().y, 5);
    int w = 0, hgt = 0, n = 0;
    // The frames are fetched through the shared image data, so comparing texture pointers is
    // enough to tell which frame the sprite shows.
    eng::Texture *frames[3];
    for (int f = 0; f < 3; ++f)
        frames[f] = _getinidata.getinidata_one(chattest::kEmojiSpr, f, &w, &hgt, &n, nullptr, 0, 0);
    EXPECT_EQ(sprite->texture(), frames[0]);
    // 19 steps of 1/60 s end just past 0.3 s, and 18 more just past 0.6 s, each time a little
    // after the next frame is due.
    h.step(19, 1.0 / 60); // 0.316 s
    EXPECT_EQ(sprite->texture(), frames[1]);
    h.step(18, 1.0 / 60); // 0.616 s
    EXPECT_EQ(sprite->texture(), frames[2]);
}

TEST_F(ChatRichTextTest, BubblesKeepTagsAsText) {
    g_RegisterChatServices();
    eng::RichText *rt = eng::RichText::create();
    g_ChatRichTextBuilder().Append(rt, "<c=Red>x :D", eng::Color3B(255, 255, 255), kFont, 14);
    // The services are global, so they are taken out before the assertions; an ASSERT that fails
    // returns at once and would leave them installed for later tests.
    g_SetChatRichTextBuilder(nullptr);
    g_SetEmojiCatalogueLoader(nullptr);
    host::handlers().emojiList = nullptr;
    // The tag, "x " and the emoji: a bubble still turns short codes into pictures although it does
    // not obey tags.
    ASSERT_EQ(rt->elementCount(), 3);
    auto *tag = dynamic_cast<eng::RichElementText *>(rt->elementAt(0));
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->text(), "<c=Red>");
    EXPECT_EQ(rt->elementAt(2)->type(), eng::RichElement::Type::Custom);
}

// The main scene: a position link's tap walks, and the HUD gauges read markup.
TEST(ChatRichTextScene, PositionLinksWalkAndGaugesReadMarkup) {
    testsupport::SceneHarness h;
    ASSERT_TRUE(h.ok());
    // Merged before Build, so the chat layouts are there when the scene is made.
    testsupport::MergeLayouts(h.layout, testsupport::ChatLayouts());
    ASSERT_NE(h.Build(), nullptr);
    GameWorld *w = testsupport::SceneHarness::game();
    ASSERT_NE(w, nullptr);
    eng::RichText *rt = eng::RichText::create();
    Emoji::genRichElement(true, rt, "go <pos=11,1600,3200>", nullptr, eng::Color3B(255, 255, 255), kFont, 16);
    ASSERT_EQ(rt->elementCount(), 2);
    auto *link = dynamic_cast<LinkElementNode *>(rt->elementAt(1));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->tag(), LINK_KIND_POSITION);
    rt->setAnchorPoint(eng::Vec2(0, 0));
    rt->setPosition(500, 300);
    // Added with a z order of 100, to lie above the scene's own nodes at the place where the tap
    // lands.
    eng::Director::instance().runningScene()->addChild(rt, 100);
    h.step();
    const eng::Node *n = link->customNode();
    // The link's centre is worked out after the step, once the row has been laid out, and
    // converted to world coordinates for the tap.
    const eng::Vec2 c = n->convertToWorldSpace(eng::Vec2(n->contentSize().width / 2, n->contentSize().height / 2));
    testsupport::Tap(c.x, c.y);
    h.step();
    // The walk target takes the raw 1600,3200 from the link data, not the divided 200,200 of the
    // label.
    EXPECT_EQ(w->m_nCrossMapId, 11);
    EXPECT_EQ(w->m_nCrossMapX, 1600);
    EXPECT_EQ(w->m_nCrossMapY, 3200);
    rt->removeFromParent(true);

    // The HUD refresh runs with the player's character in the world.
    h.world.AddPlayer(testsupport::NpcWorld::CENTRE_X * 512 + 100, testsupport::NpcWorld::CENTRE_Y * 1024 + 200);
    // The clock is updated before the end time is worked out from it, so the gauge has its full
    // 5000 left when the refresh runs.
    IR_UpdateTime();
    auto *g = new KStaticGuage();
    std::strcpy(g->m_szText, "<c=Red>x");
    g->m_bRich = true;
    g->m_nDuration = 5000;
    g->m_uEndTime = IR_GetCurrentTime() + 5000;
    g->m_nRow = KStaticGuage::ROW_WAITING;
    w->m_StaticGuageList.AddTail(g);
    w->ReSortStaticGuageList(g, false);
    h.StepThroughStatusRefresh();
    // The status refresh is what builds the rich text. A single red "x" shows that the colour tag
    // was obeyed and not drawn.
    ASSERT_NE(g->m_pRichText, nullptr);
    ASSERT_EQ(g->m_pRichText->elementCount(), 1);
    auto *x = dynamic_cast<eng::RichElementText *>(g->m_pRichText->elementAt(0));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->text(), "x");
    EXPECT_TRUE(x->color() == eng::Color3B(255, 0, 0));
    // The player's index is global and outlives this scene, so it is cleared for the next test.
    Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
}

} // namespace
