/*
 * Builds the seed inputs of six chat fuzz targets in code and compares them byte for byte with the
 * files in the corpus folder, or rewrites those files when an environment variable is set. Seeds
 * maps a target name to pairs of file name and content, and small helpers pack each target's input
 * layout. The content has to come out the same on each run, so clips are computed from fixed
 * formulas. Item links need real item text, so that branch sets up a temporary data root and the
 * item pools first. A last test checks that a catalogue lying as a plain file in the data folder
 * is loaded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "chat_arrival_records.h"
#include "chat_catalogue.h"
#include "chat_link_tables.h"
#include "core/player/item.h"
#include "core/player/item_generator.h"
#include "core/player/item_set.h"
#include "platform/engine/message_box.h"
#include "support/chat_channel_writer.h"
#include "support/core_pools.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/map_writer.h"
#include "ui/chat/audio_message.h"
#include "ui/chat/chat_utf.h"
#include "ui/chat/emoji.h"
#include "ui/chat/link_element_node.h"

// The chat fuzz seeds under corpus/ are made here; this test keeps them in step
// (WRITE_FUZZ_SEEDS=1 rewrites them).
namespace {

using Bytes = std::vector<uint8_t>;

// One byte for the link kind, then the data up to the end of the input, with neither a length nor
// a terminator.
Bytes Link(int nKind, const std::string &data) {
    Bytes b{static_cast<uint8_t>(nKind)};
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// The clip in the text form used inside chat messages, returned as bytes because that is what a
// seed file holds.
Bytes Voice(const Bytes &clip) {
    std::string text;
    BinaryStringEncode(clip.data(), clip.size(), text);
    return Bytes(text.begin(), text.end());
}

std::string U8(std::initializer_list<uint32_t> cps) {
    std::string s;
    for (uint32_t c : cps)
        unicode2utf(s, c);
    return s;
}

// Markup on or off, the text (at most 127 bytes) and the extra text.
Bytes Markup(bool bMarkup, const std::string &text, const std::string &extra = "") {
    // The first byte holds the text length in its upper seven bits and the markup flag in the
    // lowest: ":D" with markup gives 2 * 2 + 1 = 5. A text of 128 bytes or more would lose its top
    // bit. The extra text needs no length, as it takes the rest of the input.
    Bytes b{static_cast<uint8_t>((text.size() << 1) | (bMarkup ? 1 : 0))};
    b.insert(b.end(), text.begin(), text.end());
    b.insert(b.end(), extra.begin(), extra.end());
    return b;
}

Bytes Of(const std::string &s) {
    return Bytes(s.begin(), s.end());
}

// Picks the seeds by target name. A name that matches none of the branches falls through to the
// link seeds at the end, which is how "fuzz_chat_links" gets its own.
std::vector<std::pair<std::string, Bytes>> Seeds(const std::string &target) {
    std::vector<std::pair<std::string, Bytes>> out;
    if (target == "fuzz_chat_markup") {
        const char *texts[] = {"<c=Red>hi<c> there",
                               "<c=RED>x",
                               "<c=Purple>x",
                               "<c=65280>x",
                               "<c=0,128,255>x",
                               "<c=300,0,0>x",
                               "<c=-1,0,0>x",
                               "<c=1,2>x",
                               "<c>a",
                               "<font=0>a",
                               "<font=-3>a",
                               "<font=500>a",
                               "<font=20>a<font>b",
                               "<fn=fonts/x.ttf>a",
                               "<fn=/proc/self/mem>a",
                               "<pos=11,1600,3200>",
                               "<pos=12,8,16>",
                               "<pos=Home,11,1600,32000>",
                               "<npcpos=Lan,11,8,16>",
                               "<npcpos=Lan,11,8>",
                               "<cb=Open,abc>",
                               "<link=x>",
                               "<link=Go,https://a.b>",
                               "<img=\\spr\\a.spr>",
                               "<img=abc>",
                               "<x>",
                               "a<x",
                               "a:Db",
                               "a :D b",
                               ":D",
                               "x(bl)y",
                               "a:0b"};
        // The file name comes from the position in the list, so a new text belongs at the end; one
        // put in the middle shifts the names after it and their stored files no longer match.
        int i = 0;
        for (const char *t : texts)
            out.push_back({"text_" + std::to_string(i++), Markup(true, t)});
        out.push_back({"markup_off", Markup(false, "<cb=Open,abc>")});
        out.push_back({"heart", Markup(true, U8({0x2764, 0xFE0F}))});
        out.push_back({"selector", Markup(true, "hi (dh)")});
        out.push_back({"item", Markup(true, "<Thanh Kiếm>", "0,0,0,0,0,1,0,7,3,33,")});
        out.push_back({"voice", Markup(true, "<Tin nhắn thoại>", "#/etc/hosts")});
        // The literal is split because a hex escape takes every hex digit that follows: unsplit,
        // the "c" of "c=Red" would be read as part of \xBC.
        out.push_back({"overlong", Markup(true, "\xC0\xBC"
                                                "c=Red>x")});
        return out;
    }
    if (target == "fuzz_chat_arrival") {
        // The server commands, then voice pieces, each case a seed of its own.
        const struct {
            const char *name;
            std::string word, text;
        } commands[] = {
            {"showtext", "//SHOWTEXT//=30", g_MakeTcvn("Còn lại").str()},
            {"showtext_bare", "//SHOWTEXT//=", "x"},
            {"direct", "//DIRECT//", "100/200"},
            {"direct_zero", "//DIRECT//", "0/5"},
            {"direct_far", "//DIRECT//", "70000/5"},
            {"market", "//OPENWINDOW//", "Market"},
            {"renascence", "//CLOSEWINDOW//", "RENASCENCE"},
            {"citywar", "//CITYWAR//yangzhou", "A|B|5|6"},
            {"citywar_short", "//CITYWAR//dali", "A|B"},
            {"gauge", "//STATICGUAGE//", "t&1000,20,1,2,3,4,5,6"},
            {"killnotice", "//KILLNOTICE//", "a<color=1,2,3>b&5"},
            {"campaignchild", "//CAMPAIGNCHILD//", "#3&x&1,2#-1&y&0,0"},
            {"autoplay", "//AUTOPLAY//", "START"},
            {"taskreload", "//TASKRELOAD//", "TRACK"},
            {"targetname", "//TARGETNAME//", g_MakeTcvn("Hắc Y Nhân").str()},
            {"foo", "//FOO//", "x"},
            {"notice", g_MakeTcvn("Hệ thống").str(), g_MakeTcvn("Bảo trì lúc 5 giờ").str()},
        };
        for (const auto &c : commands) {
            Bytes seed;
            chattest::AppendArrival(seed, 0, c.word, "", c.text);
            out.push_back({c.name, seed});
        }
        // Three pieces of a clip from A; with a bad piece between; A and B interleaved; a file
        // name that climbs out of the folder.
        Bytes clip(900);
        // 31 is odd, so i * 31 modulo 256 runs through all byte values before it repeats, and 900
        // bytes cover each of them.
        for (size_t i = 0; i < clip.size(); ++i)
            clip[i] = static_cast<uint8_t>(i * 31);
        const Bytes text = Voice(clip);
        std::vector<std::string> pieces;
        // Cuts the encoded text into pieces of up to 400 bytes. Each starts with "ap", the piece
        // number from 1 as a raw byte and not a digit, then "D", or "E" on the last one. A text of
        // 1000 bytes would give 400, 400 and 200, marked D, D and E.
        for (size_t at = 0, k = 1; at < text.size(); at += 400, ++k) {
            const size_t n = std::min<size_t>(400, text.size() - at);
            std::string piece{'a', 'p', static_cast<char>(k), at + n >= text.size() ? 'E' : 'D'};
            piece.append(text.begin() + static_cast<long>(at), text.begin() + static_cast<long>(at + n));
            pieces.push_back(piece);
        }
        const size_t kWorld = 4;
        const std::string att = "/audiomessage-A-1.m4a";
        Bytes one, bad, both, climb;
        for (size_t i = 0; i < pieces.size(); ++i) {
            chattest::AppendArrival(one, kWorld, "A", att, pieces[i]);
            chattest::AppendArrival(bad, kWorld, "A", att, pieces[i]);
            // The stray text goes in after the first piece, so it lands in the middle of a clip
            // that has already begun.
            if (i == 0)
                chattest::AppendArrival(bad, kWorld, "A", att, "hello");
            // Both senders use the same attachment name and the same pieces, so only the sender
            // tells the two clips apart.
            chattest::AppendArrival(both, kWorld, "A", att, pieces[i]);
            chattest::AppendArrival(both, kWorld, "B", att, pieces[i]);
            chattest::AppendArrival(climb, kWorld, "A", "/../../x-audiomessage", pieces[i]);
        }
        out.push_back({"voice_one_clip", one});
        out.push_back({"voice_bad_piece", bad});
        out.push_back({"voice_two_senders", both});
        out.push_back({"voice_climb", climb});
        // Private messages: from friend B to the own A; from a stranger with the reply's mark;
        // the own echo to D, then undelivered; from black-listed C; an item; clips good and bad.
        Bytes smallClip(300);
        for (size_t i = 0; i < smallClip.size(); ++i)
            smallClip[i] = static_cast<uint8_t>(i * 7);
        const Bytes smallText = Voice(smallClip);
        // The struct below holds its text as std::string, so the encoded bytes are copied over.
        const std::string small(smallText.begin(), smallText.end());
        const struct {
            const char *name;
            // Positions in the list of names: going by the cases, 0 is the own player, 1 the
            // friend B, 2 the black-listed C, 3 is D and 4 the stranger.
            size_t nSender, nReceiver;
            bool bDelivered, bVoice;
            // An item travels as its property text in the attachment, a clip as encoded text in
            // the message itself.
            std::string attachment, text;
        } privates[] = {
            {"private_friend", 1, 0, true, false, "", "chao"},
            {"private_stranger_marked", 4, 0, true, false, "", "x[/AutoReply]"},
            {"private_own_echo", 0, 3, true, false, "", "hi"},
            {"private_offline", 0, 3, false, false, "", "hi"},
            {"private_black_listed", 2, 0, true, false, "", "spam"},
            {"private_item", 3, 0, true, false, "0,0,0,0,0,1,0,7,3,33,", "<Kiếm>"},
            {"private_clip", 1, 0, true, true, "", small},
            {"private_bad_clip", 4, 0, true, true, "", "garbage"},
        };
        for (const auto &p : privates) {
            Bytes seed;
            chattest::AppendPrivate(seed, p.nSender, p.nReceiver, p.bDelivered, p.bVoice, p.attachment, p.text);
            out.push_back({p.name, seed});
        }
        return out;
    }
    if (target == "fuzz_chat_channel_table") {
        testsupport::ChatChannelWriter twenty;
        twenty.Count(20);
        testsupport::ChatChannelWriter longValues;
        // Long values in four different columns, each on a row of its own, so that one does not
        // hide the effect of another.
        longValues.Set(0, "Name", std::string(40, 'N')).Set(1, "FormatName", std::string(80, 'F'));
        longValues.Set(2, "MenuText", std::string(100, 'M')).Set(3, "Sound", std::string(200, 'S'));
        // Then: open "WORLD" as id 33, push a line on it, send it, and build frames.
        Bytes tail{0xFF, 0, 33, 0, 5, 'W', 'O', 'R', 'L', 'D', 1,   33,  0,   5,   'h', 'e', 'l', 'l',
                   'o',  2, 60, 0, 0, 3,   1,   2,   8,   'a', 'b', 'c', 'd', '1', ',', '2', ','};
        // Only this seed gets the tail of operations after the table. Strings in the tail follow
        // their length, 5 for "WORLD" and "hello" and 8 for "abcd1,2,", so changing a string means
        // changing the byte before it.
        Bytes file = testsupport::ChatChannelWriter().Bytes();
        file.insert(file.end(), tail.begin(), tail.end());
        out.push_back({"channels.ini", file});
        out.push_back({"twenty.ini", twenty.Bytes()});
        out.push_back({"long_values.ini", longValues.Bytes()});
        return out;
    }
    if (target == "fuzz_emoji_codes") {
        out.push_back({"catalogue.ini", Of(chattest::CatalogueIni(chattest::FixedCatalogue()))});
        // The count claims a million entries while the table has two.
        out.push_back({"huge_count.ini",
                       Of(chattest::CatalogueIni({{":)", "a", chattest::kEmojiSpr}, {"zz", "b", ""}}, "1000000"))});
        // The section header is never closed, and the count promises one face more than there is.
        out.push_back({"unterminated.ini", Of("[List]\r\nCount=2\r\n[Face1\r\nText=:)")});
        out.push_back({"smile.txt", Of("a" + U8({0x1F642}))});
        out.push_back({"heart.txt", Of(U8({0x2764}))});
        out.push_back({"unknown.txt", Of(U8({0x1F999}))});
        out.push_back({"zz.txt", Of("azzb")});
        return out;
    }
    if (target == "fuzz_voice_text") {
        // Each byte value once, in order, so the encoder's treatment of each value shows up in the
        // seed.
        Bytes all;
        for (int v = 0; v < 256; ++v)
            all.push_back(static_cast<uint8_t>(v));
        Bytes clip(2048);
        // A linear congruential generator with a fixed start. Unsigned 32-bit arithmetic wraps in
        // a defined way, so the bytes are the same on each platform; they are taken from bit 16 up
        // because the low bits of such a generator repeat quickly.
        uint32_t x = 12345;
        for (uint8_t &b : clip) {
            x = x * 1103515245u + 12345u;
            b = static_cast<uint8_t>(x >> 16);
        }
        out.push_back({"empty.aum", Voice({})});
        out.push_back({"three.aum", Voice({0, 1, 2})});
        out.push_back({"all_values.aum", Voice(all)});
        out.push_back({"clip_2k.aum", Voice(clip)});
        // This seed and the next are spelled out by hand instead of going through the encoder, and
        // differ from each other in the byte after "aum".
        out.push_back({"version_2.aum", {'a', 'u', 'm', 2, 4, 3, 65}});
        out.push_back({"bad_escape.aum", {'a', 'u', 'm', 1, 4, 3, 3, 9}});
        return out;
    }
    // Item texts of the fixed tables.
    testsupport::TempDir dir;
    // The pools and the data root with its tables have to exist before ItemGen.Init reads them.
    coretest::Pools pools;
    testsupport::UseDataRoot(dir.path());
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns a vector.
    EXPECT_TRUE(chattest::WriteChatLinkTables(dir.path()));
    ItemSet.Init();
    EXPECT_NE(ItemGen.Init(), 0);
    // Paired by index with the items, so a new item in ChatLinkItems needs a name here as well.
    const char *names[] = {"item_weapon", "item_armour", "item_potion"};
    const std::vector<testsupport::ItemSpec> items = chattest::ChatLinkItems();
    for (size_t i = 0; i < items.size(); ++i) {
        const int n = testsupport::MakePoolItem(items[i]);
        EXPECT_GT(n, 0);
        // Starts out zeroed, so when no item could be made the seed still exists and holds just
        // the kind byte.
        char text[566] = {};
        if (n > 0)
            Item[n].GetPropString(text, sizeof(text));
        out.push_back({names[i], Link(LINK_KIND_ITEM, text)});
    }
    // Puts the shared state back while the temporary folder still exists; dir removes it only when
    // the function returns.
    ItemSet.Init();
    eng::clearMessageBoxes();
    testsupport::ClearDataRoot();
    out.push_back({"position", Link(LINK_KIND_POSITION, "11,1600,3200")});
    // 70000 does not fit in 16 bits, whose largest unsigned value is 65535.
    out.push_back({"position_far", Link(LINK_KIND_POSITION, "11,70000,5")});
    out.push_back({"web", Link(LINK_KIND_WEB, "https://example.org/a")});
    out.push_back({"web_upper", Link(LINK_KIND_WEB, "HTTP://x")});
    out.push_back({"web_script", Link(LINK_KIND_WEB, "javascript:alert(1)")});
    out.push_back({"web_space", Link(LINK_KIND_WEB, "https://a b")});
    return out;
}

std::string CorpusDir(const std::string &target) {
    // Built on a path fixed at compile time, so the files compared and rewritten are those of the
    // source tree.
    return std::string(TESTS_SOURCE_DIR) + "/ui/chat/corpus/" + target;
}

} // namespace

TEST(ChatFuzzSeeds, MatchTheWriters) {
    // Only the presence of the variable counts: an empty value or "0" turns writing on too.
    const bool write = std::getenv("WRITE_FUZZ_SEEDS") != nullptr;
    for (const char *target : {"fuzz_chat_links", "fuzz_voice_text", "fuzz_chat_markup", "fuzz_emoji_codes",
                               "fuzz_chat_channel_table", "fuzz_chat_arrival"}) {
        // Goes from the writers to the files, so a file in the folder that no writer names is not
        // looked at.
        for (const auto &seed : Seeds(target)) {
            const std::string path = CorpusDir(target) + "/" + seed.first;
            SCOPED_TRACE(path);
            if (write) {
                ASSERT_TRUE(testsupport::WriteFile(path, seed.second));
            }
            // Runs after a rewrite as well, and so confirms that what was written reads back the
            // same.
            EXPECT_EQ(testsupport::ReadFile(path), seed.second);
        }
    }
}

// The emoji-code fuzz target writes its catalogue as a file of the folder: that file loads.
TEST(ChatFuzzSeeds, ACatalogueFileOfTheFolderLoads) {
    testsupport::SpritePak pak;
    // Gives the pak some content without a catalogue in it, so the list can only come from the
    // plain file written next.
    pak.AddFile("\\settings\\none.ini", {'[', 'a', ']', '\n'});
    ASSERT_TRUE(pak.Open());
    ASSERT_TRUE(testsupport::WriteLogical(pak.dir().path(), Emoji::kCatalogueFile,
                                          chattest::CatalogueIni({{":)", "a", "\\spr\\none.spr"}, {":D", "b", ""}})));
    Emoji::unloadEmoji();
    Emoji::loadEmoji();
    // Both entries count, although one names a picture that was not added and the other names
    // none.
    EXPECT_EQ(Emoji::getEmojList().size(), 2u);
    // Leaves no entries of this temporary folder in the static list for the tests that follow.
    Emoji::unloadEmoji();
}
