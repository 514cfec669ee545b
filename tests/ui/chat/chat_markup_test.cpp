/*
 * Feeds strings to the chat markup parser and compares the elements it returns, written as
 * one-line descriptions, with the expected lines. The fixtures write an emoji catalogue, a map
 * list and item tables, open the pak over them and then load the emoji list, because the parser
 * looks names, codes and items up in that data. Later tests swap in odd, huge or absent catalogues
 * and check the UTF-8 helpers on their own. The emoji list, the voice clip store and the item set
 * are global, so the tests reset them around their work; a list left loaded would hide the next
 * test's catalogue.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "base/image_store.h"
#include "core/player/item.h"
#include "core/player/item_generator.h"
#include "core/player/item_set.h"
#include "platform/engine/message_box.h"
#include "support/core_pools.h"
#include "support/engine_harness.h"
#include "support/item_maker.h"
#include "support/item_table_writer.h"
#include "support/log_capture.h"
#include "support/map_writer.h"
#include "ui/base/layout.h"
#include "ui/chat/chat_catalogue.h"
#include "ui/chat/chat_utf.h"
#include "ui/chat/emoji.h"
#include "ui/chat/link_element_node.h"
#include "ui/chat/voice_clip_store.h"

namespace {

std::string Hex(uint32_t cp) {
    char b[16];
    std::snprintf(b, sizeof(b), "%X", cp);
    return b;
}

std::string Rgb(const eng::Color3B &c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// One element as a line: "text <run> <r,g,b> <font> <size>", "emoji <hex>",
// "link<kind> <label>|<data>|<colour code>", "picture <path>|<data>".
std::string Describe(const KChatElementDesc &d) {
    switch (d.kind) {
    case KChatElementDesc::TEXT:
        return "text " + d.text + " " + Rgb(d.colour) + " " + d.font + " " + std::to_string(d.size);
    case KChatElementDesc::EMOJI:
        return "emoji " + Hex(d.codePoint);
    case KChatElementDesc::LINK:
        return "link" + std::to_string(d.linkKind) + " " + d.text + "|" + d.linkData + "|" +
               std::to_string(d.colourCode);
    case KChatElementDesc::PICTURE:
        return "picture " + d.sprPath + "|" + d.linkData;
    }
    // Reached by a kind outside the four cases, so such an element fails its comparison with a
    // readable "?".
    return "?";
}

// Builds strings from code points, so that invisible characters such as U+FE0F can be seen in the
// test source.
std::string U8(std::initializer_list<uint32_t> cps) {
    std::string s;
    for (uint32_t c : cps)
        unicode2utf(s, c);
    return s;
}

// The catalogue, the map list, the item tables and the pool, on a small engine.
class ChatMarkupTest : public ::testing::Test {
public:
    // Declared first, so the engine is constructed before the pak and the pools and destroyed
    // after them.
    testsupport::EngineHarness h{128, 128};
    testsupport::SpritePak pak;
    coretest::Pools pools;
    std::vector<chattest::CatalogueEntry> extraEntries;
    static constexpr const char *kFont = "F";

    // The catalogue, map list and tables are written before the pak opens and before the item
    // generator reads its tables. The emoji list is unloaded before it is fetched, so that it is
    // built from this pak and not kept from an earlier test.
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        chattest::AddCatalogue(pak, Entries());
        // Map 12 has an empty name on purpose: a position link to it must fall back to the "Bản đồ
        // không tên" label.
        ASSERT_TRUE(testsupport::WriteMapList(pak.dir().path(),
                                              {{11, "ba", g_MakeTcvn("Ba Lăng Huyện").str()}, {12, "x", ""}}));
        testsupport::ItemTableWriter tables(pak.dir().path());
        tables.Records("MeleeWeapon.txt", 3);
        // The three rows share one name, so the item made later is called "Thanh Kiếm" whichever
        // of them it comes from.
        for (int r = 0; r < 3; ++r)
            tables.Cell("MeleeWeapon.txt", r, 1, g_MakeTcvn("Thanh Kiếm").str());
        ASSERT_TRUE(tables.Write());
        ASSERT_TRUE(pak.Open());
        ItemSet.Init();
        ASSERT_NE(ItemGen.Init(), 0);
        Emoji::unloadEmoji();
        KVoiceClipStore::instance() = KVoiceClipStore();
        Emoji::getEmojList();
    }
    // These stores outlive the fixture, so each is put back to an empty or fresh state for the
    // next test.
    void TearDown() override {
        Emoji::unloadEmoji();
        KVoiceClipStore::instance() = KVoiceClipStore();
        ItemSet.Init();
        eng::clearMessageBoxes();
        KuiLayout::Reload();
        _getinidata.ClearFrameInfo();
        m_ImageStore.Init();
    }
    // SetUp calls this through virtual dispatch, so a derived fixture can supply another
    // catalogue. That works because SetUp runs after construction; a call from the base
    // constructor would not reach the override.
    virtual std::vector<chattest::CatalogueEntry> Entries() { return chattest::FixedCatalogue(); }

    // Parses with a white base colour, the font "F" and size 14.7. The expected size is 14, so the
    // fraction is cut off and not rounded up to 15.
    static std::vector<std::string> Parse(const std::string &text, const char *extra = nullptr, bool markup = true) {
        std::vector<std::string> out;
        for (const KChatElementDesc &d :
             Emoji::parseRichText(markup, text, extra, eng::Color3B(255, 255, 255), kFont, 14.7f))
            out.push_back(Describe(d));
        return out;
    }
    // The defaults equal the base style that Parse passes in, so a bare T(run) says that the run
    // has the base style, or has gone back to it.
    static std::string T(const std::string &run, const char *rgb = "255,255,255", int size = 14,
                         const char *font = kFont) {
        return "text " + run + " " + rgb + " " + font + " " + std::to_string(size);
    }
};

// Colour numbers are read as 0xRRGGBB: 65280 is 0x00FF00, which gives 0,255,0. Parts of a triple
// wrap to a byte, so 300 becomes 300 - 256 = 44 and -1 becomes 255. A triple with a part missing
// or not numeric leaves the tag in the text as a run of its own, and what follows keeps its style.
TEST_F(ChatMarkupTest, StylesFromTags) {
    struct Case {
        std::string text;
        std::vector<std::string> want;
    };
    // A font size of 0, -3 or 500 uses up the tag but leaves the size at 14, whereas 99999999999,
    // too big for a 32-bit int, leaves the tag as text. A tag without a value returns to the base
    // style, and repeating it does no harm. Font paths that are absolute or climb with ".." are
    // dropped and the font stays as it was.
    const std::vector<Case> cases = {
        {"<c=Red>hi<c> there", {T("hi", "255,0,0"), T(" there")}},
        {"<c=RED>x", {T("x", "255,0,0")}},
        {"<c=Purple>x", {T("x", "0,0,0")}},
        {"<c=65280>x", {T("x", "0,255,0")}},
        {"<color=Gray>x<color>y", {T("x", "189,190,189"), T("y")}},
        {"<c=0,128,255>x", {T("x", "0,128,255")}},
        {"<c=300,0,0>x", {T("x", "44,0,0")}},
        {"<c=-1,0,0>x", {T("x", "255,0,0")}},
        {"<c=1,2>x", {T("<c=1,2>"), T("x")}},
        {"<c=1,x,2>x", {T("<c=1,x,2>"), T("x")}},
        {"<c>a", {T("a")}},
        {"<font=0>a", {T("a")}},
        {"<font=-3>a", {T("a")}},
        {"<font=500>a", {T("a")}},
        {"<font=99999999999>a", {T("<font=99999999999>"), T("a")}},
        {"<font=20>a<font>b<font>c", {T("a", "255,255,255", 20), T("b"), T("c")}},
        {"<fn=fonts/x.ttf>a<fn>b", {T("a", "255,255,255", 14, "fonts/x.ttf"), T("b")}},
        {"<fn=/proc/self/mem>a", {T("a")}},
        {"<fn=../x>a", {T("a")}},
        {"<x>", {T("<x>")}},
        {"a<x", {T("a"), T("<x")}},
        {"a>b", {T("a>b")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Parse(c.text), c.want) << c.text;
}

// The label shows x / 8 and y / 16 while the link data keeps the raw numbers: 1600,3200 is shown
// as 200,200. The division cuts towards zero, so -9 / 8 and -17 / 16 both give -1, where rounding
// down would give -2.
TEST_F(ChatMarkupTest, LinksFromTags) {
    struct Case {
        std::string text;
        std::vector<std::string> want;
    };
    // A tag with a missing field or a malformed number such as "16x" stays whole as text and makes
    // no partial link. In a picture tag the path runs up to and including ".spr", and the rest,
    // "7,8,", becomes the link data.
    const std::vector<Case> cases = {
        {"<pos=11,1600,3200>", {"link2 Ba Lăng Huyện,200,200|11,1600,3200|1000"}},
        {"<pos=12,8,16>", {"link2 Bản đồ không tên,1,1|12,8,16|1000"}},
        {"<pos=Home,11,1600,32000>", {"link2 Home,200,2000|11,1600,32000|1000"}},
        {"<pos=11,-9,-17>", {"link2 Ba Lăng Huyện,-1,-1|11,-9,-17|1000"}},
        {"<pos=11,16x,32>", {T("<pos=11,16x,32>")}},
        {"<pos=1,2>", {T("<pos=1,2>")}},
        {"<npcpos=Lan,11,8,16>", {"link2 Lan|11,8,16|1000"}},
        {"<npcpos=Lan,11,8>", {T("<npcpos=Lan,11,8>")}},
        {"<cb=Open,abc>", {"link3 Open|abc|1000"}},
        {"<link=x>", {T("<link=x>")}},
        {"<link=Go,https://a.b>", {"link4 Go|https://a.b|1000"}},
        {"<img=\\spr\\a.spr>", {"picture \\spr\\a.spr|"}},
        {"<img=\\spr\\a.spr7,8,>", {"picture \\spr\\a.spr|7,8,"}},
        {"<img=abc>", {T("<img=abc>")}},
        {"a<c=Red>b<cb=Open,abc>", {T("a"), T("b", "255,0,0"), "link3 Open|abc|1000"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Parse(c.text), c.want) << c.text;
    // Without markup every tag is text.
    EXPECT_EQ(Parse("<cb=Open,abc>", nullptr, false), std::vector<std::string>{T("<cb=Open,abc>")});
    // Even without markup the parser cuts the string at the tag, so two runs of the same style
    // come back, not one.
    EXPECT_EQ(Parse("<c=Red>x", nullptr, false), (std::vector<std::string>{T("<c=Red>"), T("x")}));
}

TEST_F(ChatMarkupTest, EmojiFromShortCodesAndCharacters) {
    struct Case {
        std::string text;
        std::vector<std::string> want;
    };
    // ":D" is not taken between letters, and the accented é blocks it just as "a" and "b" do, but
    // "(bl)" and ":0" are taken even there. A variation selector after U+2764 is swallowed, so the
    // pair gives one emoji. An emoji inside an unknown tag splits that tag into text around it.
    const std::vector<Case> cases = {
        {"a:Db", {T("a:Db")}},
        {"a :D b", {T("a "), "emoji 1F600", T(" b")}},
        {":D", {"emoji 1F600"}},
        {"x(bl)y", {T("x"), "emoji 1F34D", T("y")}},
        {"a:0b", {T("a"), "emoji 1F60D", T("b")}},
        {U8({0x2764, 0xFE0F}), {"emoji 2764"}},
        {"hi (dh)", {T("hi "), "emoji FE0F"}},
        {"<a" + U8({0x1F600}) + "b>", {T("<a"), "emoji 1F600", T("b>")}},
        {"é:Dé", {T("é:Dé")}},
        {":K(K)", {"emoji 1F60E", "emoji 1F48B"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Parse(c.text), c.want) << c.text;
}

TEST_F(ChatMarkupTest, ExtraTextMakesItemAndVoiceLinks) {
    testsupport::ItemSpec s = testsupport::Equipment(0);
    const int n = testsupport::MakePoolItem(s);
    ASSERT_GT(n, 0);
    // The parser compares the tag's label with the item's name, so the test first makes sure that
    // the pool item, whose name is held in TCVN, really reads as the label used below.
    ASSERT_EQ(tcvn2utf8(Item[n].m_szName, 1), "Thanh Kiếm");
    char text[Emoji::ITEM_TEXT_MAX + 1] = {};
    Item[n].GetPropString(text, sizeof(text));
    const int nQuality = Item[n].GetQuality();
    // Parsing must leave the number of used items unchanged, both when the name matches and when
    // it does not; otherwise each chat line shown could use up a pool slot.
    const int nUsed = ItemSet.GetUsedCount();
    // The property string becomes the link data and the item's quality becomes its colour code.
    // With a label that is not the item's name, the same extra text makes no link.
    EXPECT_EQ(Parse("<Thanh Kiếm>", text),
              std::vector<std::string>{"link0 <Thanh Kiếm>|" + std::string(text) + "|" + std::to_string(nQuality)});
    EXPECT_EQ(ItemSet.GetUsedCount(), nUsed);
    EXPECT_EQ(Parse("<Khác>", text), std::vector<std::string>{T("<Khác>")});
    EXPECT_EQ(ItemSet.GetUsedCount(), nUsed);
    // Outside a tag the extra text changes nothing.
    EXPECT_EQ(Parse("Thanh Kiếm", text), std::vector<std::string>{T("Thanh Kiếm")});

    std::string clip;
    ASSERT_TRUE(KVoiceClipStore::instance().WriteChannelClip("abc", 3, &clip));
    // A leading "#" marks the extra text as a voice clip, and the link data holds the clip's name
    // without it. A path such as "#/etc/hosts" makes no link, so its label stays text.
    EXPECT_EQ(Parse("<Tin nhắn thoại>", ("#" + clip).c_str()),
              std::vector<std::string>{"link1 <Tin nhắn thoại>|" + clip + "|0"});
    EXPECT_EQ(Parse("<Tin nhắn thoại>", "#/etc/hosts"), std::vector<std::string>{T("<Tin nhắn thoại>")});
}

TEST_F(ChatMarkupTest, BadBytesBecomeReplacementCharacters) {
    testsupport::LogCapture log;
    // C0 BC is an overlong two-byte form of "<" (0x3C). It must decode to one U+FFFD and not to
    // "<", or the rest would be taken as a colour tag.
    const std::string text = std::string("\xC0\xBC") + "c=Red>x";
    EXPECT_EQ(Parse(text), std::vector<std::string>{T(U8({0xFFFD}) + "c=Red>x")});
    EXPECT_EQ(log.lines().size(), 0u);
}

TEST_F(ChatMarkupTest, ShortCodesOfOutgoingText) {
    // A character with a short code is replaced by it. U+2764 goes out unchanged although the
    // parser draws it as an emoji, and so does U+1F999.
    EXPECT_EQ(Emoji::replaceEmojToShortCode("a" + U8({0x1F642})), "a:)");
    EXPECT_EQ(Emoji::replaceEmojToShortCode(U8({0x2764})), U8({0x2764}));
    EXPECT_EQ(Emoji::replaceEmojToShortCode(U8({0x1F999})), U8({0x1F999}));
    // Every fixed code is in the list with its own code point.
    ASSERT_EQ(Emoji::getEmojList().size(), 140u);
    for (const EmojiItem &e : Emoji::getEmojList())
        EXPECT_NE(e.codePoint, 0u) << e.shortCode;
    // Codes are case sensitive: ":K" and "(K)" are different emoji, and ":k" is unknown, which is
    // reported as 0.
    EXPECT_EQ(Emoji::codePointOf(":K"), 0x1F60Eu);
    EXPECT_EQ(Emoji::codePointOf("(K)"), 0x1F48Bu);
    EXPECT_EQ(Emoji::codePointOf(":k"), 0u);
}

TEST(ChatUtf, EncodesEveryLength) {
    struct Case {
        uint32_t cp;
        size_t bytes;
    };
    // The pairs sit on both sides of each length limit: 0x7FF fills the 11 bits of two bytes, and
    // 0x800 needs three. 0x80000000 needs 32 bits, one more than the six-byte form can hold, so
    // nothing is appended.
    for (const Case &c :
         {Case{0x7F, 1}, Case{0x80, 2}, Case{0x7FF, 2}, Case{0x800, 3}, Case{0xFFFF, 3}, Case{0x10000, 4},
          Case{0x1FFFFF, 4}, Case{0x200000, 5}, Case{0x3FFFFFF, 5}, Case{0x4000000, 6}, Case{0x80000000, 0}}) {
        std::string s;
        unicode2utf(s, c.cp);
        EXPECT_EQ(s.size(), c.bytes) << std::hex << c.cp;
    }
    std::string six;
    unicode2utf(six, 0x7FFFFFFF);
    EXPECT_EQ(six, "\xFD\xBF\xBF\xBF\xBF\xBF");
    // The encoder writes the six-byte form, but the decoder refuses it and returns one replacement
    // character for the whole sequence.
    EXPECT_EQ(Emoji::utf8ToUtf32(six), std::vector<uint32_t>{0xFFFD});
    // Counts a, é, the heart and the cut-off lead byte at the end, which counts as one character:
    // 4.
    EXPECT_EQ(utf8_strlen("a\xC3\xA9\xE2\x9D\xA4\xC3"), 4u);
    size_t n = 0;
    // The count leaves out the closing zero, which is still there at p[2]. The caller owns the
    // array and frees it with delete[].
    uint32_t *p = utf8_to_utf32("a\xC3\xA9", &n);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(p[0], 'a');
    EXPECT_EQ(p[1], 0xE9u);
    EXPECT_EQ(p[2], 0u);
    delete[] p;
    EXPECT_TRUE(isWordByte('_'));
    EXPECT_TRUE(isWordByte(0xE9));
    EXPECT_FALSE(isWordByte(' '));
    EXPECT_FALSE(isWordByte(':'));
}

// Catalogues with odd entries.
class ChatCatalogueTest : public ChatMarkupTest {
public:
    // The entry with a blank code is skipped, which leaves four of these five. "zz" has no code
    // point, ":)" names a picture that is not in the pak, and "(am)" and ":M" share U+1F615.
    std::vector<chattest::CatalogueEntry> Entries() override {
        return {{"zz", "odd", chattest::kEmojiSpr},
                {":)", "first", "\\spr\\emoji\\missing.spr"},
                {"(am)", g_MakeTcvn("Lúng túng").str(), chattest::kEmojiSpr},
                {":M", "later", chattest::kEmojiSpr},
                {"", "skipped", chattest::kEmojiSpr}};
    }
};

TEST_F(ChatCatalogueTest, OddEntriesKeepTheirTextAndTheLaterEntryWins) {
    const std::vector<EmojiItem> &list = Emoji::getEmojList();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].codePoint, 0u);
    EXPECT_EQ(list[2].tip, "Lúng túng");
    // An entry without a code point stays in the list but is not recognised in text.
    EXPECT_EQ(Parse("azzb"), std::vector<std::string>{T("azzb")});
    // U+1F615 is drawn and sent as the later entry.
    ASSERT_NE(Emoji::itemOf(0x1F615), nullptr);
    EXPECT_EQ(Emoji::itemOf(0x1F615)->shortCode, ":M");
    EXPECT_EQ(Emoji::replaceEmojToShortCode(U8({0x1F615})), ":M");
    // The earlier code is still understood when read, though the shared character goes out as
    // ":M".
    EXPECT_EQ(Parse("(am)"), std::vector<std::string>{"emoji 1F615"});
    // The host gets every entry, the one without a picture as 0 x 0.
    const std::vector<host::EmojiEntry> host = Emoji::hostEmojiList();
    ASSERT_EQ(host.size(), 4u);
    EXPECT_EQ(host[1].width, 0);
    EXPECT_TRUE(host[1].pixels.empty());
    EXPECT_EQ(host[2].width, chattest::kEmojiFrameSizes[0][0]);
    // The picture has one value per pixel, width times height of them, with the width taken from
    // the first frame.
    EXPECT_EQ(host[2].pixels.size(), static_cast<size_t>(host[2].width * host[2].height));
}

// A count far past the file's faces: only the faces the file holds are read, in their numbers'
// order; names that only look like a face's are not faces.
TEST(ChatCatalogueCount, HugeCountReadsTheFilesFacesInOrder) {
    testsupport::EngineHarness h{64, 64};
    testsupport::SpritePak pak;
    const auto face = [](const std::string &name, const std::string &text) {
        return testsupport::IniSection{name, {{"Text", text}, {"Tip", "t"}, {"Spr", chattest::kEmojiSpr}}};
    };
    // Face70000000 stands before Face1 in the file but must come after it in the list. Face01 has
    // a leading zero and Face100000001 is past the count, so neither is a face. The name with the
    // control character is split into two literals because c, e and 1 are hex digits, which the
    // \x11 escape would otherwise take in.
    const std::string ini = testsupport::IniText({{"List", {{"Count", "100000000"}}},
                                                  face("Face70000000", ":D"),
                                                  face("Fa\x11"
                                                       "ce1",
                                                       "zz"),
                                                  face("Face1", ":)"),
                                                  face("Face01", "x1"),
                                                  face("Face100000001", "over")});
    pak.AddFile("\\Ui\\表情大全.ini", std::vector<uint8_t>(ini.begin(), ini.end()));
    pak.AddWhole(chattest::kEmojiSpr, chattest::EmojiSprite());
    ASSERT_TRUE(pak.Open());
    Emoji::unloadEmoji();
    std::vector<std::string> codes;
    for (const EmojiItem &e : Emoji::getEmojList())
        codes.push_back(e.shortCode);
    EXPECT_EQ(codes, (std::vector<std::string>{":)", ":D"}));
    Emoji::unloadEmoji();
}

TEST(ChatCatalogueMissing, RetriesAndStaysEmpty) {
    testsupport::EngineHarness h{64, 64};
    testsupport::SpritePak pak;
    // The pak holds some other file, so it opens normally and just the catalogue is absent.
    pak.AddFile("\\settings\\other.ini", {'[', 'a', ']', '\n'});
    ASSERT_TRUE(pak.Open());
    Emoji::unloadEmoji();
    testsupport::LogCapture log;
    EXPECT_TRUE(Emoji::getEmojList().empty());
    EXPECT_TRUE(Emoji::getEmojList().empty());
    // An empty result is not remembered: each of the two calls tries to load again and logs its
    // own line.
    EXPECT_EQ(log.count("state: 0"), 2u);
    EXPECT_TRUE(Emoji::hostEmojiList().empty());
    EXPECT_EQ(Emoji::parseRichText(true, ":D", nullptr, eng::Color3B(1, 2, 3), "F", 12).size(), 1u);
    Emoji::unloadEmoji();
}

} // namespace
