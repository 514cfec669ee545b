/*
 * Checks the ladder cache from a single record up to the file on disk. Encode and Decode turn a
 * record into hexadecimal text and back, Read judges the sections of an ini text held in memory,
 * and Store and Load work on one file below the data root. That root outlives a test, so the
 * fixture points it at its own temporary folder first and clears it afterwards. The last test
 * covers the ladder description parser, which takes a text with its length and touches no file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/code_page.h"
#include "base/ini_file.h"
#include "platform/engine/file_utils.h"
#include "support/child.h"
#include "support/data_root.h"
#include "support/files.h"
#include "ui/social/ladder_cache.h"

namespace {

using testsupport::TempDir;

// The name is cut one byte short of its field, so the zero left by memset stays as terminator,
// while usMsgLen keeps the uncut length.
KRankMessage Rec(const std::string &name, int nValue, int nKind = 0) {
    KRankMessage r;
    // The tests compare whole records with memcmp, so the bytes behind the name must have a known
    // value too.
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.szMsg, name.data(), std::min(name.size(), sizeof r.szMsg - 1));
    r.usMsgLen = static_cast<uint16_t>(name.size());
    r.cSortFlag = static_cast<uint16_t>(nKind);
    r.nValueAppend = nValue;
    return r;
}

// Ten records are the most a section may hold. Values 100 to 109 and kinds 0 to 9 make the rows
// differ in more than their names.
std::vector<KRankMessage> Ten(const std::string &prefix) {
    std::vector<KRankMessage> v;
    for (int i = 0; i < 10; ++i)
        v.push_back(Rec(prefix + std::to_string(i), 100 + i, i));
    return v;
}

class LadderCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::UseDataRoot(root.path());
        ASSERT_TRUE(eng::FileUtils::instance().createDirectory(root.file("UserData/Temp")));
    }
    void TearDown() override {
        testsupport::ClearDataRoot();
    }
    std::string File() const { return root.file(std::string("UserData/Temp/") + KLadderCache::kFileName); }
    TempDir root;
};

TEST(LadderRecordText, HexDigitsInMemoryOrderAndBack) {
    const KRankMessage r = Rec("Kiem", 1, 7);
    const std::string text = KLadderCache::Encode(r);
    // Two digits stand for one byte: 2064 digits are the 1032 bytes of the record.
    ASSERT_EQ(text.size(), 2064u);
    // Digits 2056 to 2063 are bytes 1028 to 1031, the value 1 with its lowest byte first.
    EXPECT_EQ(text.substr(2056, 8), "01000000");
    EXPECT_EQ(text.substr(0, 8), "4b69656d");
    EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos);
    KRankMessage back;
    ASSERT_TRUE(KLadderCache::Decode(text.data(), text.size(), back));
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);

    // Wrong lengths and digits give an empty record; a name without a terminator is cut.
    EXPECT_FALSE(KLadderCache::Decode(text.data(), 2063, back));
    // The buffer still held "Kiem" from the good decode, so the empty name shows that a refused
    // text clears the output.
    EXPECT_EQ(back.szMsg[0], 0);
    std::string bad = text;
    bad[10] = 'g';
    EXPECT_FALSE(KLadderCache::Decode(bad.data(), bad.size(), back));
    // Each byte becomes 0x44, so the name field holds no zero. Its last byte is turned into the
    // terminator, which leaves 1023 characters.
    const std::string full(2064, '4');
    ASSERT_TRUE(KLadderCache::Decode(full.data(), full.size(), back));
    EXPECT_EQ(std::strlen(back.szMsg), 1023u);
}

TEST_F(LadderCacheTest, EachArrivalReplacesItsLadder) {
    EXPECT_NE(::access(File().c_str(), F_OK), 0);
    std::vector<KRankMessage> out;
    EXPECT_FALSE(KLadderCache::Load(7, out));
    const auto first = Ten("a"), second = Ten("b");
    ASSERT_TRUE(KLadderCache::Store(7, first.data(), 10));
    EXPECT_EQ(::access(File().c_str(), F_OK), 0);
    // A second ladder in the same file shows at the end that replacing section 7 leaves section 5
    // whole.
    ASSERT_TRUE(KLadderCache::Store(5, first.data(), 3));
    // Fewer records the second time: a replaced section shrinks, where an appended or
    // overwritten one would keep records of the first arrival.
    ASSERT_TRUE(KLadderCache::Store(7, second.data(), 4));
    KIniFile ini;
    ASSERT_TRUE(ini.Load(KLadderCache::Path().c_str(), 0));
    int n = 0;
    ini.GetInteger("7", "Count", 0, &n);
    EXPECT_EQ(n, 4);
    char buf[8];
    // Record keys count from 1, so four records end at key "4", and "5" would be a leftover of the
    // first arrival.
    EXPECT_TRUE(ini.GetString("7", "4", "", buf, sizeof buf));
    EXPECT_FALSE(ini.GetString("7", "5", "", buf, sizeof buf));
    EXPECT_FALSE(ini.GetString("7", "11", "", buf, sizeof buf));
    ASSERT_TRUE(KLadderCache::Load(7, out));
    ASSERT_EQ(out.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::memcmp(&out[i], &second[i], sizeof out[i]), 0) << i;
    ASSERT_TRUE(KLadderCache::Load(5, out));
    EXPECT_EQ(out.size(), 3u);
}

TEST_F(LadderCacheTest, BadSectionsReadAsAbsentOrEmpty) {
    const std::string good = KLadderCache::Encode(Rec("x", 1));
    std::string upper = good;
    for (char &c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        const char *name;
        std::string text;
        bool bFound;
        std::vector<std::string> names;
    };
    // A count outside 1 to 10 refuses the whole section. With a valid count, a missing record or
    // one of 2063 or 2065 digits keeps its place as an empty record, so the later ones do not move
    // up.
    const Case cases[] = {
        {"count 65535", "[7]\nCount=65535\n1=" + good + "\n", false, {}},
        {"count 0", "[7]\nCount=0\n", false, {}},
        {"count 11", "[7]\nCount=11\n1=" + good + "\n", false, {}},
        {"no section", "[8]\nCount=1\n1=" + good + "\n", false, {}},
        {"short record", "[7]\nCount=2\n1=" + good.substr(1) + "\n2=" + good + "\n", true, {"", "x"}},
        {"long record", "[7]\nCount=1\n1=" + good + "0\n", true, {""}},
        {"missing record", "[7]\nCount=2\n2=" + good + "\n", true, {"", "x"}},
        {"upper-case digits", "[7]\nCount=1\n1=" + upper + "\n", true, {"x"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KIniFile ini;
        ASSERT_TRUE(ini.LoadFromBuffer(c.text.data(), c.text.size()));
        std::vector<KRankMessage> out;
        EXPECT_EQ(KLadderCache::Read(ini, 7, out), c.bFound);
        std::vector<std::string> names;
        for (const KRankMessage &r : out)
            names.push_back(r.szMsg);
        EXPECT_EQ(names, c.names);
    }
}

// The file keeps the ladders stored last: a result renews its ladder, and past the cap the one
// stored longest ago goes. A file longer than the cache ever writes is not read, and the next
// result starts it afresh.
TEST_F(LadderCacheTest, KeepsTheLaddersStoredLastAndBoundsTheFile) {
    const auto rows = Ten("a");
    const int kCap = KLadderCache::MAX_LADDERS;
    for (int id = 1; id <= kCap; ++id)
        ASSERT_TRUE(KLadderCache::Store(id, rows.data(), 10));
    ASSERT_TRUE(KLadderCache::Store(1, rows.data(), 2)); // 1 is now the newest, 2 the oldest
    // This is one ladder more than the cap, so the oldest must go: 2, because 1 was stored again
    // just before.
    ASSERT_TRUE(KLadderCache::Store(kCap + 1, rows.data(), 10));
    std::vector<KRankMessage> out;
    EXPECT_TRUE(KLadderCache::Load(1, out));
    EXPECT_EQ(out.size(), 2u);
    EXPECT_FALSE(KLadderCache::Load(2, out));
    for (int id = 3; id <= kCap + 1; ++id)
        EXPECT_TRUE(KLadderCache::Load(id, out)) << id;
    // many more ladders than the cap still leave a file within its bound
    for (int id = 100; id < 100 + 3 * kCap; ++id)
        ASSERT_TRUE(KLadderCache::Store(id, rows.data(), 10));
    EXPECT_LE(eng::FileUtils::instance().fileSize(File()), KLadderCache::MAX_FILE_BYTES);
    // The loop stored three times the cap. The last kCap ids survive, from 100 + 2 * kCap to 100 +
    // 3 * kCap - 1, and the id just below that range is gone.
    EXPECT_TRUE(KLadderCache::Load(100 + 3 * kCap - 1, out));
    EXPECT_FALSE(KLadderCache::Load(100 + 2 * kCap - 1, out));

    const std::string good = KLadderCache::Encode(Rec("x", 1));
    std::string big = "[7]\nCount=1\n1=" + good + "\n";
    // The filler alone reaches the bound, so the file is refused although the section in front of
    // it is well formed.
    big += std::string(KLadderCache::MAX_FILE_BYTES, ';');
    ASSERT_TRUE(testsupport::WriteFile(File(), big));
    EXPECT_FALSE(KLadderCache::Load(7, out));
    ASSERT_TRUE(KLadderCache::Store(8, rows.data(), 1));
    // One record takes 2064 digits and a few short keys, so a size below 4096 proves that the
    // filler was not carried over.
    EXPECT_LT(eng::FileUtils::instance().fileSize(File()), 4096);
    EXPECT_FALSE(KLadderCache::Load(7, out));
    EXPECT_TRUE(KLadderCache::Load(8, out));
}

TEST_F(LadderCacheTest, AKilledSaveKeepsTheOldFile) {
    const auto first = Ten("a");
    ASSERT_TRUE(KLadderCache::Store(7, first.data(), 10));
    const std::string before = testsupport::ReadText(File());
    // The write ends its process, so it runs in a child. Exit code 7 tells that the child ended
    // inside the write and not after a finished Store.
    auto r = testsupport::RunInChild([](int) {
        const auto next = Ten("z");
        testsupport::DieInsideNextFileWrite(7);
        KLadderCache::Store(9, next.data(), 10);
    });
    EXPECT_TRUE(r.bExited);
    EXPECT_EQ(r.nExitCode, 7);
    EXPECT_EQ(testsupport::ReadText(File()), before);
    std::vector<KRankMessage> out;
    EXPECT_TRUE(KLadderCache::Load(7, out));
    EXPECT_FALSE(KLadderCache::Load(9, out));
}

TEST(LadderDescription, EntriesWithinTheText) {
    const std::string dau = g_Utf8ToTcvn("Đấu"), nhanh = g_Utf8ToTcvn("Nhanh"), giay = g_Utf8ToTcvn("giây");
    struct Case {
        const char *name;
        std::string text;
        std::vector<std::string> expect; // "id|name|unit"
    };
    const std::string longName(200, 'n'), longUnit(40, 'u');
    // An entry reads "#id&name&unit&" after a leading count, and the count is an upper limit, not
    // a promise. Ids keep their low 16 bits: 70000 - 65536 = 4464. Names are cut to 127 bytes and
    // units to 15.
    const Case cases[] = {
        {"two entries",
         "2 #7&" + dau + "&& #9&" + nhanh + "&" + giay + "&",
         {"7|" + dau + "|", "9|" + nhanh + "|" + giay}},
        {"last & missing", "1 #3&A&B", {"3|A|B"}},
        {"no #", "1 3&A&B&", {}},
        {"a count past the entries", "100000 #4&A&B&", {"4|A|B"}},
        {"blanks everywhere", "  2   #  5 &A&B&   # 6&C&&", {"5|A|B", "6|C|"}},
        {"count 0", "0 #1&A&B&", {}},
        {"no count", "#1&A&B&", {}},
        {"id past 16 bits", "1 #70000&A&&", {"4464|A|"}},
        {"long fields",
         "1 #1&" + longName + "&" + longUnit + "&",
         {"1|" + std::string(127, 'n') + "|" + std::string(15, 'u')}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> got;
        for (const KLadderDescEntry &e : g_ParseLadderDescription(c.text.data(), c.text.size()))
            got.push_back(std::to_string(e.nId) + "|" + e.name + "|" + e.unit);
        EXPECT_EQ(got, c.expect);
    }
    EXPECT_TRUE(g_ParseLadderDescription(nullptr, 5).empty());
    // Nothing past the length is read.
    const std::string text = "1 #7&AB&C&";
    // Six bytes are "1 #7&A", so the name ends with the text and not at its '&'.
    const auto cut = g_ParseLadderDescription(text.data(), 6);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].name, "A");
}

} // namespace
