/*
 * Checks what a tap on a chat link does, from the link element's own look to the effect of each
 * link kind. ChatLinkScene runs the main scene with item tables and a recording host. Its TapLink
 * puts one link on screen, taps it and removes it, and the test then reads the global state, popup
 * or recorded call left behind. ChatLinkLook uses a bare 256 by 256 engine without the main scene
 * and compares pixels, colours and sizes. Both fixtures replace process-wide objects in SetUp, so
 * TearDown has to put them back before the next test.
 */
#include <gtest/gtest.h>
#include "ui/items/item_window.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/player/item.h"
#include "core/player/item_generator.h"
#include "core/player/item_set.h"
#include "core/world/sub_world.h"
#include "platform/engine/director.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/rich_text.h"
#include "platform/engine/texture.h"
#include "platform/host/host.h"
#include "support/chat_layouts.h"
#include "support/common_dialog_layouts.h"
#include "support/core_fakes.h"
#include "support/core_pools.h"
#include "support/data_root.h"
#include "support/desc_request_recorder.h"
#include "support/engine_harness.h"
#include "support/files.h"
#include "support/item_maker.h"
#include "support/item_table_writer.h"
#include "support/picture_writers.h"
#include "support/recording_host.h"
#include "support/scene_harness.h"
#include "support/touches.h"
#include "ui/base/layout.h"
#include "ui/base/popup_layer.h"
#include "ui/chat/emoji.h"
#include "ui/chat/link_element_node.h"
#include "ui/chat/voice_clip_store.h"

namespace {

using testsupport::SceneHarness;

// Reads the description text of pool item n, the same text an item link carries. The zeroed
// buffer, one byte longer than ITEM_TEXT_MAX, gives an empty string if nothing is written.
std::string PropString(int n) {
    char text[Emoji::ITEM_TEXT_MAX + 1] = {};
    Item[n].GetPropString(text, sizeof(text));
    return text;
}

// The text with field k (1-based) replaced.
std::string WithField(const std::string &text, int k, const std::string &value) {
    // Splits at the commas and joins again with a comma after each field, so the text must end in
    // a comma: whatever follows the last one is dropped. With k = 2 and value "x", "a,b,c,"
    // becomes "a,x,c,".
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        fields.push_back(text.substr(start, comma - start));
    // The index is not checked, so k must lie between 1 and the number of commas in the text.
    fields[static_cast<size_t>(k - 1)] = value;
    std::string out;
    for (const std::string &f : fields)
        out += f + ",";
    return out;
}

// Looks only at the direct children of the running scene and returns the first popup, or null when
// there is no scene or no popup. Tests that open several popups must remove each one first, or
// they get the old one back.
PopupLayer *OpenPopup() {
    eng::Scene *s = eng::Director::instance().runningScene();
    if (!s)
        return nullptr;
    for (eng::Node *c : s->children())
        if (PopupLayer *p = dynamic_cast<PopupLayer *>(c))
            return p;
    return nullptr;
}

// The first child with the tag decides: if it is not a menu item the result is null, as it is for
// a null popup or one without a button menu.
eng::MenuItem *PopupButton(PopupLayer *p, int nTag) {
    if (!p || !p->getMenuButton())
        return nullptr;
    for (eng::Node *c : p->getMenuButton()->children())
        if (c->tag() == nTag)
            return dynamic_cast<eng::MenuItem *>(c);
    return nullptr;
}

// Starts from half the node's own size in its local space, so the result does not depend on the
// anchor point. The world point can go straight to testsupport::Tap.
eng::Vec2 Centre(const eng::Node *n) {
    return n->convertToWorldSpace(eng::Vec2(n->contentSize().width / 2, n->contentSize().height / 2));
}

// The main scene on the fixture item tables, the chat layouts and the recording host.
class ChatLinkScene : public ::testing::Test {
public:
    SceneHarness h;
    // Borrowed pointer: host::setHost takes ownership in SetUp, so it is of use only until
    // TearDown replaces the host.
    testsupport::RecordingHost *host = nullptr;
    GameWorld *w = nullptr;
    // Optional so that the recorder is constructed late in SetUp, once the scene exists. Being
    // declared after h, it is also destroyed before it.
    std::optional<testsupport::DescRequestRecorder> descs;
    int nItem = 0;

    void SetUp() override {
        ASSERT_TRUE(h.ok());
        testsupport::MergeLayouts(h.layout, testsupport::ChatLayouts());
        testsupport::MergeLayouts(h.layout, testsupport::CommonDialogLayouts());
        // The tables have to be on disk before ItemGen.Init below, and everything written into the
        // pack directory comes before h.Build.
        testsupport::ItemTableWriter tables(h.pak.dir().path());
        tables.Records("MeleeWeapon.txt", 3);
        ASSERT_TRUE(tables.Write());
        // The web link's confirmation: its background and button pictures.
        testsupport::Picture pic;
        pic.width = 120;
        pic.height = 40;
        // Four bytes for each of the 120 * 40 pixels, 19200 in all, so colour and alpha are both
        // 200 everywhere.
        pic.rgba.assign(120 * 40 * 4, 200);
        for (const char *name : {"ui/attribute_btn_1.png", "ui/textbg2_1.png", "ui/textbg2_2.png"})
            ASSERT_TRUE(testsupport::WriteFile(h.pak.dir().file(name), testsupport::EncodePng(pic)));
        // The item pool is global; it is initialised here and again in TearDown so that items of
        // one test do not count in the next.
        ItemSet.Init();
        ASSERT_NE(ItemGen.Init(), 0);
        ASSERT_NE(h.Build(), nullptr);
        w = SceneHarness::game();
        ASSERT_NE(w, nullptr);
        descs.emplace();
        auto rec = std::make_unique<testsupport::RecordingHost>();
        // The raw pointer is taken before the move, because rec is empty afterwards.
        host = rec.get();
        host::setHost(std::move(rec));
        KVoiceClipStore::instance() = KVoiceClipStore();
        testsupport::ItemSpec s = testsupport::Equipment(0);
        // The durability 33 and enhancement 7 set below are the numbers the rebuild test expects
        // to read back from the text.
        s.magic = {{0, 85, 12}, {2, 43, 9}, {6, 126, -3}};
        s.nEnhance = 7;
        s.nDur = 33;
        nItem = testsupport::MakePoolItem(s);
        ASSERT_GT(nItem, 0);
        // These four values are non-zero on purpose: the rebuild test expects zeros in the same
        // four members when the text is too short to hold them.
        Item[nItem].m_nTimeStamp = 1234;
        Item[nItem].m_nExtraValue = -5;
        Item[nItem].m_shPreviewNpc = 301;
        Item[nItem].m_nWealth = 99;
    }
    void TearDown() override {
        ItemSet.Init();
        KVoiceClipStore::instance() = KVoiceClipStore();
        host::setHost(nullptr);
    }

    // Pushes a text link into a rich text of the running scene, taps its middle, and takes the
    // rich text away again.
    void TapLink(int nKind, const std::string &data) {
        // A failed ASSERT here only leaves TapLink, not the calling test, which goes on with its
        // own checks.
        eng::RichText *rt = eng::RichText::create();
        LinkElementNode *e =
            LinkElementNode::create(nKind, "link", data, LINK_COLOUR_PLACE, GameWorld::kFontName, 20, 255);
        ASSERT_NE(e, nullptr);
        rt->pushBackElement(e);
        rt->setAnchorPoint(eng::Vec2(0, 0));
        rt->setPosition(600, 300);
        eng::Director::instance().runningScene()->addChild(rt, 100);
        // Layout and a frame come before the centre is measured; until then the link's node has no
        // final place, and the tap could miss it.
        rt->formatText();
        h.step();
        const eng::Vec2 c = Centre(e->customNode());
        testsupport::Tap(c.x, c.y);
        h.step();
        // Taken away so that the next call finds the place at 600, 300 free and its tap meets one
        // link only.
        rt->removeFromParent(true);
    }
};

// Round trip through the text form: an item rebuilt from its description must give the same
// description again. The variants then empty, spoil, shorten or lengthen the text. Each item built
// is removed at once, so the used count shows any slot that leaks.
TEST_F(ChatLinkScene, RebuildsItemsFromTheirDescriptionText) {
    const std::string text = PropString(nItem);
    const int nUsed = ItemSet.GetUsedCount();
    const int n = Emoji::createItemByBuff(text.c_str());
    ASSERT_GT(n, 0);
    // The rebuilt item takes a pool slot of its own; the original stays as it was.
    EXPECT_NE(n, nItem);
    EXPECT_EQ(PropString(n), text);
    EXPECT_EQ(Item[n].GetDurability(), 33);
    EXPECT_EQ(Item[n].m_wEnhanceTimes, 7);
    ItemSet.Remove(n);
    EXPECT_EQ(ItemSet.GetUsedCount(), nUsed);

    // The durability the generation gives, for an empty durability field.
    const int nPlain = ItemSet.Add(0, 0, 0, 1, 0, 0, 0, nullptr, 3, 7);
    ASSERT_GT(nPlain, 0);
    const int nGenDur = Item[nPlain].GetDurability();
    ItemSet.Remove(nPlain);
    // If the generated durability were 33 too, the next check could not tell a value taken from
    // the text from one the generation gave.
    ASSERT_NE(nGenDur, 33);
    // Field 10 holds the durability. Empty means "not given", which is different from a zero.
    const int nNoDur = Emoji::createItemByBuff(WithField(text, 10, "").c_str());
    ASSERT_GT(nNoDur, 0);
    EXPECT_EQ(Item[nNoDur].GetDurability(), nGenDur);
    ItemSet.Remove(nNoDur);

    // Field 14 holds the enhancement. 11 is refused without refusing the item: it is still built,
    // with 0 in place of the 7 in the original text.
    const int nOver = Emoji::createItemByBuff(WithField(text, 14, "11").c_str());
    ASSERT_GT(nOver, 0);
    EXPECT_EQ(Item[nOver].m_wEnhanceTimes, 0); // refused: what the generation gave
    ItemSet.Remove(nOver);

    // Empty and null text give index 0, the value for "no item", and take no slot, as the count
    // below confirms.
    EXPECT_EQ(Emoji::createItemByBuff(""), 0);
    EXPECT_EQ(Emoji::createItemByBuff(nullptr), 0);
    EXPECT_EQ(ItemSet.GetUsedCount(), nUsed);

    // Ten fields only, the tenth being the durability 44. All that would follow is missing and
    // must read as zero, not as leftovers of an earlier item in the slot.
    const int nShort = Emoji::createItemByBuff("0,0,0,0,0,1,0,7,3,44,");
    ASSERT_GT(nShort, 0);
    EXPECT_EQ(Item[nShort].GetDurability(), 44);
    EXPECT_EQ(Item[nShort].m_nTimeStamp, 0);
    EXPECT_EQ(Item[nShort].m_nExtraValue, 0);
    EXPECT_EQ(Item[nShort].m_shPreviewNpc, 0);
    EXPECT_EQ(Item[nShort].m_nWealth, 0);
    for (const KMagicAttrib &a : Item[nShort].m_aryMagicAttrib) {
        EXPECT_EQ(a.nAttribType, 0);
        // The bitwise or of the three values is 0 only if each of them is 0.
        EXPECT_EQ(a.nValue[0] | a.nValue[1] | a.nValue[2], 0);
    }
    ItemSet.Remove(nShort);

    // Past 565 bytes nothing is read: a longer text of the same fields builds the same item.
    std::string padded = text + std::string(600, '9');
    // The 600 added digits carry the text past the limit whatever the length of the original.
    const int nLong = Emoji::createItemByBuff(padded.c_str());
    ASSERT_GT(nLong, 0);
    ItemSet.Remove(nLong);
    EXPECT_EQ(ItemSet.GetUsedCount(), nUsed);
}

// A tap on an item link builds an item from the text, requests its description and frees the item
// again, so the request has to carry what it needs in its record.
TEST_F(ChatLinkScene, ItemLinksOpenTheDescriptionOfATemporaryItem) {
    const std::string text = PropString(nItem);
    // Built and removed beforehand to learn the slot and size to expect. The pool hands out the
    // same slot again, so the tapped link's item should get index nProbe.
    const int nProbe = Emoji::createItemByBuff(text.c_str());
    ASSERT_GT(nProbe, 0);
    const int nW = Item[nProbe].m_btWidth, nH = Item[nProbe].m_btHeight;
    ItemSet.Remove(nProbe);
    const int nUsed = ItemSet.GetUsedCount();
    // Cleared so that a count of 1 can only come from the tap that follows.
    g_LastItemDescRequest() = KItemDescRequest{};
    TapLink(LINK_KIND_ITEM, text);
    const KItemDescRequest &r = g_LastItemDescRequest();
    EXPECT_EQ(r.nCount, 1);
    EXPECT_EQ(r.nKind, DESC_KIND_ITEM);
    EXPECT_EQ(r.nCode, DESC_SOURCE_CHAT_LINK);
    EXPECT_EQ(r.record.nIndex, nProbe);
    EXPECT_EQ(r.record.nWidth, nW);
    EXPECT_EQ(r.record.nHeight, nH);
    EXPECT_EQ(r.record.nContainer, 5);
    EXPECT_EQ(r.record.fRectWidth, 0.0f);
    // The temporary item is already gone, although the record still names its index.
    EXPECT_EQ(ItemSet.GetUsedCount(), nUsed);

    // Nothing for empty data and unknown kinds, nor when the pool is full.
    TapLink(LINK_KIND_ITEM, "");
    TapLink(LINK_KIND_LAST + 1, "x");
    // Fills the pool until FindFree returns 0. The ASSERT ends the test if an Add fails, which
    // would otherwise loop for ever. The full count is MAX_ITEM - 1 because index 0 stands for "no
    // item".
    while (ItemSet.FindFree())
        ASSERT_GT(ItemSet.Add(0, 0, 0, 1, 0, 0, 0, nullptr, 3, 7), 0);
    EXPECT_EQ(ItemSet.GetUsedCount(), MAX_ITEM - 1);
    EXPECT_EQ(Emoji::createItemByBuff(text.c_str()), 0);
    TapLink(LINK_KIND_ITEM, text);
    // Still the single request of the first tap: empty data, the unknown kind and the full pool
    // added none.
    EXPECT_EQ(g_LastItemDescRequest().nCount, 1);
}

// The data is map, x and y. A good link fills the three cross-map members of the game world; a bad
// one must leave them untouched.
TEST_F(ChatLinkScene, PositionLinksWalkWithinTheBounds) {
    TapLink(LINK_KIND_POSITION, "11,1600,3200");
    EXPECT_EQ(w->m_nCrossMapId, 11);
    EXPECT_EQ(w->m_nCrossMapX, 1600);
    EXPECT_EQ(w->m_nCrossMapY, 3200);
    // -1 marks "not written", so a refused link can be told from one that stored a value.
    w->m_nCrossMapId = w->m_nCrossMapX = w->m_nCrossMapY = -1;
    // In turn: x too large, x negative, map 0, and y at 65536, the first value that no longer fits
    // in 16 bits.
    for (const char *bad : {"11,70000,5", "11,-4,5", "0,5,5", "11,5,65536"}) {
        TapLink(LINK_KIND_POSITION, bad);
        EXPECT_EQ(w->m_nCrossMapId, -1) << bad;
    }
}

// A web link never opens directly: an accepted address brings up a popup and a refused one does
// nothing. The first loop checks which addresses pass, the second what the two buttons do.
TEST_F(ChatLinkScene, WebLinksAskFirstAndOpenOnlyPlainAddresses) {
    struct Case {
        const char *data;
        bool popup;
    };
    // 8 characters of scheme and 247 more make 255, the longest address accepted; one more makes
    // 256 and is refused.
    const std::string longest = "https://" + std::string(247, 'a');
    const std::string tooLong = longest + "b";
    // The scheme may be in upper case but needs something after it; a space or the control
    // character 0x7f refuses the address. The two long entries point into the strings above, which
    // must outlive the table.
    const Case cases[] = {
        {"https://example.org/a", true},
        {"HTTP://x", true},
        {longest.c_str(), true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://a b", false},
        {"http://", false},
        {tooLong.c_str(), false},
        {"https://a\x7f", false},
    };
    for (const Case &c : cases) {
        // The predicate and the real tap are checked against the same expectation, so they cannot
        // drift apart.
        EXPECT_EQ(ChatLinkIsWebAddress(c.data), c.popup) << c.data;
        TapLink(LINK_KIND_WEB, c.data);
        PopupLayer *p = OpenPopup();
        EXPECT_EQ(p != nullptr, c.popup) << c.data;
        if (!p)
            continue;
        ASSERT_NE(p->getLabelTitle(), nullptr);
        // The popup shows the whole address, so the player sees what would be opened.
        EXPECT_EQ(p->getLabelTitle()->string(), c.data);
        // Removed by hand, or OpenPopup would find this one again in the next round and a refused
        // address would seem accepted.
        p->removeFromParent(true);
    }
    // Showing the question must not open anything by itself.
    EXPECT_EQ(host->count("openURL"), 0);

    // "Từ chối" closes it; "Đồng ý" opens the address once.
    for (int nTag : {LinkElementNode::WEB_BUTTON_REFUSE, LinkElementNode::WEB_BUTTON_AGREE}) {
        TapLink(LINK_KIND_WEB, "https://example.org/a");
        PopupLayer *p = OpenPopup();
        ASSERT_NE(p, nullptr);
        // The button takes the popup out of the scene; the extra reference keeps the object alive
        // so that its parent can still be read after the tap.
        p->retain();
        eng::MenuItem *b = PopupButton(p, nTag);
        ASSERT_NE(b, nullptr);
        const eng::Vec2 c = Centre(b);
        testsupport::Tap(c.x, c.y);
        h.step();
        EXPECT_EQ(p->parent(), nullptr);
        p->release();
        EXPECT_EQ(OpenPopup(), nullptr);
    }
    // Collected after both buttons were tapped: a single entry means that refusing opened nothing
    // and agreeing opened the address once.
    std::vector<std::string> urls;
    for (const host::LinuxHost::Call &c : host->calls())
        if (c.name == "openURL")
            urls.push_back(c.text);
    EXPECT_EQ(urls, std::vector<std::string>{"https://example.org/a"});
}

TEST_F(ChatLinkScene, VoiceLinksPlayOnlyStoredClips) {
    auto *audio = dynamic_cast<eng::SilentAudioEngine *>(eng::AudioEngine::instance());
    // The test needs the silent engine, since it reads the list of recorded calls.
    ASSERT_NE(audio, nullptr);
    std::string clip;
    // Stores a four-byte clip and receives its path, the only one of the three paths tapped below
    // that the store knows.
    ASSERT_TRUE(KVoiceClipStore::instance().WriteChannelClip("clip", 4, &clip));
    const float fMusic = audio->musicVolume();
    // Forgets earlier sounds, so the list compared below holds only what the three taps caused.
    audio->clearCalls();
    TapLink(LINK_KIND_VOICE, "/etc/hosts");
    // A path inside the store's folder is not enough: no clip was stored under this name, so it
    // must stay silent.
    TapLink(LINK_KIND_VOICE, KVoiceClipStore::instance().Folder() + "/audiomessage-2.m4a");
    TapLink(LINK_KIND_VOICE, clip);
    EXPECT_EQ(audio->calls(), std::vector<std::string>{"playEffect " + clip + " 0"});
    EXPECT_FLOAT_EQ(audio->musicVolume(), fMusic);
}

// One link on a bare engine: the look of the label, the underline and the pressed label.
class ChatLinkLook : public ::testing::Test {
public:
    // The window height of 256 is used again where a touch point is worked out from a label
    // position.
    testsupport::EngineHarness h{256, 256};
    testsupport::TempDir dir;
    eng::Scene *scene = nullptr;

    void SetUp() override {
        ASSERT_TRUE(h.ok());
        testsupport::UseDataRoot(dir.path());
        testsupport::LayoutTable t = testsupport::ChatLayouts();
        testsupport::MergeLayouts(t, testsupport::CommonDialogLayouts());
        ASSERT_TRUE(testsupport::WriteLayoutFiles(dir.path(), t));
        host::setHost(std::make_unique<testsupport::RecordingHost>());
        scene = eng::Scene::create();
        h.director().runWithScene(scene);
        h.step();
    }
    void TearDown() override {
        host::setHost(nullptr);
        // Layouts and data root are process-wide, while the directory they refer to goes away with
        // the fixture.
        KuiLayout::Reload();
        testsupport::ClearDataRoot();
    }
    // Walks from the link's menu to its first sprite item and takes the normal image as a label.
    // Null if the node is no menu, has no such item or shows a picture instead of text.
    static eng::Label *NormalLabel(LinkElementNode *e) {
        auto *menu = dynamic_cast<eng::Menu *>(e->customNode());
        if (!menu)
            return nullptr;
        for (eng::Node *c : menu->children())
            if (auto *item = dynamic_cast<eng::MenuItemSprite *>(c))
                return dynamic_cast<eng::Label *>(item->normalImage());
        return nullptr;
    }
};

// Compares each channel on its own and ignores alpha. The limit is inclusive: with tol 2, 253
// matches 255 and 252 does not.
bool Near(const testsupport::Pixel &p, int r, int g, int b, int tol = 2) {
    return std::abs(p.r - r) <= tol && std::abs(p.g - g) <= tol && std::abs(p.b - b) <= tol;
}

TEST_F(ChatLinkLook, LabelUnderlineAndPressedLook) {
    const std::string text = "Bản đồ 11";
    const float x = 20, y = 40;
    // A plain yellow label is drawn first at the same place, font and size. Its pixels are the
    // reference for the link, and its size gives the area to read.
    eng::Label *ref = eng::Label::create(text, GameWorld::kFontName, 14);
    ASSERT_NE(ref, nullptr);
    ref->setFillColor(eng::Color3B(255, 255, 0));
    ref->setAnchorPoint(eng::Vec2(0, 0));
    ref->setPosition(x, y);
    scene->addChild(ref);
    h.step();
    const int nW = static_cast<int>(ref->contentSize().width), nH = static_cast<int>(ref->contentSize().height);
    // Guards against an empty label, with which the comparisons would pass without comparing
    // anything.
    ASSERT_GT(nW, 10);
    ASSERT_GT(nH, 4);
    const std::vector<testsupport::Pixel> want = h.readPixels(x, y, nW, nH);
    ref->removeFromParent(true);

    eng::RichText *rt = eng::RichText::create();
    LinkElementNode *e = LinkElementNode::create(LINK_KIND_WEB, text, "https://example.org/a", LINK_COLOUR_PLACE,
                                                 GameWorld::kFontName, 14, 255);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->tag(), LINK_KIND_WEB);
    rt->pushBackElement(e);
    rt->setAnchorPoint(eng::Vec2(0, 0));
    rt->setPosition(x, y);
    scene->addChild(rt);
    h.step();
    // Cuts rows r0 up to but not including r1 out of an area nW pixels wide. Row 0 is at y, the
    // bottom, where the underline lies.
    auto rows = [&](const std::vector<testsupport::Pixel> &px, int r0, int r1) {
        std::vector<testsupport::Pixel> out(px.begin() + r0 * nW, px.begin() + r1 * nW);
        return out;
    };
    auto same = [](const std::vector<testsupport::Pixel> &a, const std::vector<testsupport::Pixel> &b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!Near(a[i], b[i].r, b[i].g, b[i].b))
                return false;
        return true;
    };
    const int nU = LinkElementNode::UNDERLINE_HEIGHT;
    std::vector<testsupport::Pixel> got = h.readPixels(x, y, nW, nH);
    // Above the underline the link must look like the plain label; the underline rows are left out
    // because the reference has none.
    EXPECT_TRUE(same(rows(got, nU, nH), rows(want, nU, nH)));
    for (const testsupport::Pixel &p : rows(got, 0, nU))
        ASSERT_TRUE(Near(p, 255, 255, 0, 0)) << int(p.r) << "," << int(p.g) << "," << int(p.b);
    // Nothing of the underline beyond the item's width.
    EXPECT_FALSE(Near(h.pixel(x + nW + 1, y), 255, 255, 0, 40));

    // Held: the pressed label; released: the normal one, and the tap is dispatched once.
    const float fx = x + nW / 2.0f, fy = 256 - (y + nH / 2.0f);
    // Touches count from the top and labels from the bottom, hence 256 minus the middle: for a
    // height of 20, fy is 256 - (40 + 10) = 206.
    h.touchBegan(0, fx, fy);
    h.step();
    got = h.readPixels(x, y, nW, nH);
    // The wide tolerance of 40 takes in smoothed glyph edges. Pink and yellow still cannot be
    // confused, as their green and blue differ by more than 150.
    int nPink = 0, nYellow = 0;
    for (const testsupport::Pixel &p : rows(got, nU, nH)) {
        nPink += Near(p, 255, 101, 156, 40) ? 1 : 0;
        nYellow += Near(p, 255, 255, 0, 40) ? 1 : 0;
    }
    EXPECT_GT(nPink, 10);
    EXPECT_EQ(nYellow, 0);
    // Pressing alone must not act; the link is dispatched on release.
    EXPECT_EQ(OpenPopup(), nullptr);
    h.touchEnded(0, fx, fy);
    h.step();
    got = h.readPixels(x, y, nW, nH);
    EXPECT_TRUE(same(rows(got, nU, nH), rows(want, nU, nH)));
    // Counted by hand because OpenPopup stops at the first popup and would hide a second one.
    int nPopups = 0;
    for (eng::Node *c : scene->children())
        nPopups += dynamic_cast<PopupLayer *>(c) ? 1 : 0;
    EXPECT_EQ(nPopups, 1);
}

// Without the main scene the scene place walks, on the current map only.
TEST_F(ChatLinkLook, PositionLinksWithoutTheMainSceneWalkOnTheCurrentMap) {
    coretest::Pools pools;
    testsupport::StandInRecorder rec;
    testsupport::FakeScenePlace place(&rec);
    // Like TapLink, but at 40, 40, since 600, 300 lies outside this small window.
    auto tap = [&](const std::string &data) {
        eng::RichText *rt = eng::RichText::create();
        LinkElementNode *e =
            LinkElementNode::create(LINK_KIND_POSITION, "link", data, LINK_COLOUR_PLACE, GameWorld::kFontName, 20, 255);
        ASSERT_NE(e, nullptr);
        rt->pushBackElement(e);
        rt->setAnchorPoint(eng::Vec2(0, 0));
        rt->setPosition(40, 40);
        scene->addChild(rt);
        h.step();
        const eng::Vec2 c = Centre(e->customNode());
        testsupport::Tap(c.x, c.y);
        h.step();
        rt->removeFromParent(true);
    };
    // The precondition of the whole test: with a main scene the link would take the other path,
    // through the cross-map members.
    ASSERT_EQ(g_pGameWorld, nullptr);
    SubWorld[0].m_nMapID = 11;
    // On map 11 only the first link may walk; the others fail on x too large, x negative and y of
    // 0.
    for (const char *data : {"11,1600,3200", "11,70000,5", "11,-4,5", "11,1,0"})
        tap(data);
    SubWorld[0].m_nMapID = 12;
    tap("11,1600,3200");
    // Five taps, one walk. The link's 1600 arrives doubled as 3200, while its 3200 arrives
    // unchanged.
    EXPECT_EQ(rec.Named("KScenePlaceC::SetPathFinder"),
              std::vector<std::string>{"KScenePlaceC::SetPathFinder 3200 3200"});
}

TEST_F(ChatLinkLook, ColourCodesPickTheLabelColour) {
    struct Case {
        int code;
        eng::Color3B colour;
    };
    // Codes 4 and 5 share one colour, and 7 gives the same white as 0.
    const Case cases[] = {
        {0, {255, 255, 255}}, {1, {100, 100, 255}}, {2, {255, 0, 66}},    {3, {204, 51, 255}},
        {4, {255, 217, 78}},  {5, {255, 217, 78}},  {7, {255, 255, 255}}, {1000, {255, 255, 0}},
    };
    for (const Case &c : cases) {
        LinkElementNode *e =
            LinkElementNode::create(LINK_KIND_VOICE, "<voice>", "x", c.code, GameWorld::kFontName, 14, 200);
        ASSERT_NE(e, nullptr);
        // The colour must reach both the element and the label inside it, as the label is what
        // gets drawn.
        EXPECT_TRUE(e->color() == c.colour) << c.code;
        EXPECT_EQ(e->opacity(), 200);
        eng::Label *l = NormalLabel(e);
        ASSERT_NE(l, nullptr);
        EXPECT_TRUE(l->fillColor() == c.colour) << c.code;
    }
}

TEST_F(ChatLinkLook, PictureLinksAreWhiteMenusOfThePicture) {
    testsupport::Pixel px{0, 0, 255, 255};
    std::vector<unsigned char> rgba;
    // 16 * 12 = 192 opaque blue pixels, 768 bytes in all.
    for (int i = 0; i < 16 * 12; ++i)
        rgba.insert(rgba.end(), {px.r, px.g, px.b, px.a});
    eng::Texture *tex = eng::Texture::createWithRGBA(rgba.data(), rgba.size(), 16, 12);
    ASSERT_NE(tex, nullptr);
    LinkElementNode *e = LinkElementNode::create(LINK_KIND_ITEM, tex, "1,2,", 16, 12);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->tag(), LINK_KIND_ITEM);
    EXPECT_TRUE(e->color() == eng::Color3B(255, 255, 255));
    EXPECT_EQ(e->opacity(), 255);
    // The menu is 4 wider than the picture, 20 for 16, and keeps its height.
    EXPECT_EQ(e->customNode()->contentSize().width, 16 + 4);
    EXPECT_EQ(e->customNode()->contentSize().height, 12);
    // Without a texture no element is made, so callers have to check for null.
    EXPECT_EQ(LinkElementNode::create(LINK_KIND_ITEM, nullptr, "1,2,", 16, 12), nullptr);
}

} // namespace
