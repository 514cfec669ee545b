/*
 * Exercises KTongMemberCache, which keeps guild member lists in an ini file with a section per
 * guild and list kind. Record and Page build the input, the fixture points the data root at a
 * temporary folder, and the tests write through SavePage or SaveList and read back through
 * LoadList or a plain KIniFile. SavePage needs the file to exist already, so tests that expect
 * pages to land call Touch first, while SaveList creates the file itself. The hash tests use
 * static functions alone and need no fixture.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/ini_file.h"
#include "base/sprintf.h"
#include "platform/engine/file_utils.h"
#include "support/child.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "ui/social/tong_member_cache.h"

namespace {

using testsupport::TempDir;

const char *const kGuild = "Bang A";

// The fields vary with nSeed so that a dropped or swapped one shows up on reading back. Seed 3
// gives title "T3", nExtra 0, nMemberByte 7, nValue1 300, nValue2 3 and nValue3 -3; an even seed
// leaves the title empty and nMemberByte 0.
KTongMemberItem Record(const std::string &name, int nSeed) {
    KTongMemberItem r;
    std::memset(&r, 0, sizeof r);
    // No terminator is copied: the zeroed record supplies it, so a name has to be shorter than the
    // field.
    std::memcpy(r.Name, name.data(), std::min(name.size(), sizeof r.Name));
    const std::string title = nSeed % 2 ? "T" + std::to_string(nSeed) : "";
    std::memcpy(r.szTitle, title.data(), title.size());
    r.nExtra = nSeed % 3;
    r.nMemberByte = nSeed % 2 ? 7 : 0;
    r.nValue1 = 100 * nSeed;
    r.nValue4 = 1700000000 + nSeed;
    r.nValue2 = nSeed % 5;
    r.nValue3 = -nSeed;
    return r;
}

// Entry i gets the prefix plus i as its name and i as its seed, so Page("B", 10) runs from B0 to
// B9.
std::vector<KTongMemberItem> Page(const std::string &prefix, int n) {
    std::vector<KTongMemberItem> v;
    for (int i = 0; i < n; ++i)
        v.push_back(Record(prefix + std::to_string(i), i));
    return v;
}

// gtest builds a new fixture for each test, so a cache file does not carry over. TearDown resets
// the shared data root while root still exists.
class TongMemberCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::UseDataRoot(root.path());
        ASSERT_TRUE(eng::FileUtils::instance().createDirectory(root.file("UserData/Temp")));
    }
    void TearDown() override {
        testsupport::ClearDataRoot();
    }
    // The path for direct file calls. Load goes through KTongMemberCache::Path() instead, so a
    // test that uses both also relies on the two naming the same file.
    std::string File() const { return root.file(std::string("UserData/Temp/") + KTongMemberCache::kFileName); }
    bool Exists() const { return ::access(File().c_str(), F_OK) == 0; }
    // The file as a loaded ini.
    bool Load(KIniFile &ini) const { return ini.Load(KTongMemberCache::Path().c_str(), 0); }
    // A missing key comes back as -99, which keeps it apart from a stored 0.
    int Int(const KIniFile &ini, const std::string &section, const std::string &key) const {
        int n = -99;
        ini.GetInteger(section.c_str(), key.c_str(), -99, &n);
        return n;
    }
    // An empty file so that pages are written.
    void Touch() { ASSERT_TRUE(testsupport::WriteFile(File(), std::string())); }

    TempDir root;
};

// The last argument decides about letter case: 0 hashes capitals as small letters, 1 takes the
// text as it stands. -303041286 is the signed reading of 0xEDEFF4FA. The text of 300 letters shows
// that folding is not cut off at some shorter length.
TEST(TongHash, KnownValuesAndLongTexts) {
    EXPECT_EQ(KTongMemberCache::StringToHash("", 1), 0);
    EXPECT_EQ(KTongMemberCache::StringToHash(nullptr, 0), 0);
    EXPECT_EQ(static_cast<uint32_t>(KTongMemberCache::StringToHash("abc", 1)), 0xEDEFF4FAu);
    EXPECT_EQ(KTongMemberCache::StringToHash("abc", 1), -303041286);
    EXPECT_EQ(KTongMemberCache::StringToHash("Kiem", 1), -1777962275);
    EXPECT_EQ(KTongMemberCache::StringToHash("ABC", 0), KTongMemberCache::StringToHash("abc", 1));
    EXPECT_NE(KTongMemberCache::StringToHash("ABC", 1), KTongMemberCache::StringToHash("abc", 1));
    const std::string longText(300, 'Q');
    EXPECT_EQ(KTongMemberCache::StringToHash(longText.c_str(), 0),
              KTongMemberCache::StringToHash(std::string(300, 'q').c_str(), 1));
}

// Nine keys for 5000 entries plus "Count" make 45001 ids. Two keys with the same id would leave
// the set smaller than n.
TEST(TongHash, KeyIdsOfTheEntriesAreDistinct) {
    std::set<uint32_t> ids;
    size_t n = 0;
    ids.insert(KIniFile::String2Id("Count"));
    ++n;
    const char *const formats[] = {"%d_Name", "%d_AgName", "%d_AddTime",    "%d_SaveEff", "%d_Online",
                                   "%d_Sex",  "%d_DutyID", "%d_DutyTreeID", "%d_Hash"};
    char key[32];
    for (int i = 0; i < 5000; ++i)
        for (const char *f : formats) {
            t_snprintf(key, sizeof key, f, i);
            ids.insert(KIniFile::String2Id(key));
            ++n;
        }
    EXPECT_EQ(ids.size(), n);
}

TEST_F(TongMemberCacheTest, PagesNeedAFileAndTheListRewriteCreatesIt) {
    const auto page = Page("M", 3);
    EXPECT_FALSE(KTongMemberCache::SavePage(kGuild, 0, 0, page.data(), 3));
    EXPECT_FALSE(KTongMemberCache::EraseSection(kGuild, 0));
    EXPECT_FALSE(Exists());
    KTongMemberList list;
    EXPECT_EQ(KTongMemberCache::LoadList(kGuild, 0, list), 0);

    KPilgarlicItem e;
    std::memset(&e, 0, sizeof e);
    std::strcpy(e.Name, "X");
    // An arbitrary number, not the hash of "X": finding 5 in the file below shows that SaveList
    // stores the field as given.
    e.nHash = 5;
    list.AddItem(e);
    ASSERT_TRUE(KTongMemberCache::SaveList(kGuild, 0, list));
    ASSERT_TRUE(Exists());
    KIniFile ini;
    ASSERT_TRUE(Load(ini));
    EXPECT_EQ(ini.GetSectionCount(), 1);
    EXPECT_TRUE(ini.IsSectionExist("Bang A_Member"));
    EXPECT_EQ(Int(ini, "Bang A_Member", "Count"), 1);
    EXPECT_EQ(Int(ini, "Bang A_Member", "0_Hash"), 5);
}

// The third argument of SavePage is the number of the page's first entry. The second page starts
// at 25, so B0 becomes entry 25, B9 becomes entry 34 and Count is 25 + 10 = 35. A start of 0 drops
// the old section first.
TEST_F(TongMemberCacheTest, PagesAppendAndTheFirstPageStartsOver) {
    Touch();
    ASSERT_TRUE(KTongMemberCache::SavePage(kGuild, 1, 0, Page("A", 25).data(), 25));
    ASSERT_TRUE(KTongMemberCache::SavePage(kGuild, 1, 25, Page("B", 10).data(), 10));
    KIniFile ini;
    ASSERT_TRUE(Load(ini));
    EXPECT_EQ(Int(ini, "Bang A_Manager", "Count"), 35);
    char name[32];
    ini.GetString("Bang A_Manager", "25_Name", "", name, sizeof name);
    EXPECT_STREQ(name, "B0");
    ini.GetString("Bang A_Manager", "34_Name", "", name, sizeof name);
    EXPECT_STREQ(name, "B9");
    // Pages carry no hash, so SavePage computes it from the name with letter case kept.
    EXPECT_EQ(Int(ini, "Bang A_Manager", "34_Hash"), KTongMemberCache::StringToHash("B9", 1));

    // A reading that starts again replaces what the section held.
    ASSERT_TRUE(KTongMemberCache::SavePage(kGuild, 1, 0, Page("C", 4).data(), 4));
    ASSERT_TRUE(Load(ini));
    EXPECT_EQ(Int(ini, "Bang A_Manager", "Count"), 4);
    // 4_Name was written by the first page of 25, so its absence proves that old entries are
    // removed and not just hidden behind a smaller Count.
    EXPECT_FALSE(ini.GetString("Bang A_Manager", "4_Name", "", name, sizeof name));
}

// LoadList returns how many numbers it went through, not how many items it added: with the middle
// name of three empty it returns 3 and the list holds 2. An empty name is skipped, whereas an
// absent name key ends the reading, as the bad-file cases show.
TEST_F(TongMemberCacheTest, EmptyNamesKeepTheirNumberButMakeNoEntry) {
    Touch();
    auto page = Page("E", 3);
    std::memset(page[1].Name, 0, sizeof page[1].Name);
    ASSERT_TRUE(KTongMemberCache::SavePage(kGuild, 0, 0, page.data(), 3));
    KIniFile ini;
    ASSERT_TRUE(Load(ini));
    EXPECT_EQ(Int(ini, "Bang A_Member", "Count"), 3);
    // Starts as "x" so that the empty result must have come from GetString.
    char name[32] = "x";
    EXPECT_TRUE(ini.GetString("Bang A_Member", "1_Name", "-", name, sizeof name));
    EXPECT_STREQ(name, "");
    KTongMemberList list;
    EXPECT_EQ(KTongMemberCache::LoadList(kGuild, 0, list), 3);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_STREQ(list.First()->Name, "E0");
    EXPECT_STREQ(list.Last()->Name, "E2");
}

TEST_F(TongMemberCacheTest, ThreeListsReadBackFieldForField) {
    KTongMemberList lists[3];
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 4; ++i) {
            KPilgarlicItem e;
            std::memset(&e, 0, sizeof e);
            // Fills just the KTongMemberItem part of the list item. The two flags are then reduced
            // to 0 or 1, because the cache reads back such values and Record can give 7 or 2.
            static_cast<KTongMemberItem &>(e) = Record("K" + std::to_string(k) + "n" + std::to_string(i), i + k);
            e.nMemberByte = e.nMemberByte ? 1 : 0;
            e.nExtra = e.nExtra ? 1 : 0;
            e.nListKind = k;
            e.nHash = -1000 * k - i; // as stored, not recomputed
            lists[k].AddItem(e);
        }
        ASSERT_TRUE(KTongMemberCache::SaveList(kGuild, k, lists[k]));
    }
    for (int k = 0; k < 3; ++k) {
        KTongMemberList back;
        ASSERT_EQ(KTongMemberCache::LoadList(kGuild, k, back), 4);
        ASSERT_EQ(back.GetCount(), 4);
        KPilgarlicItem *a = lists[k].Reset();
        // Both lists are walked in step, so this checks the order as well as the fields. The
        // counts were compared before, hence a cannot run out first.
        for (KPilgarlicItem *b = back.Reset(); b; b = back.Next(), a = lists[k].Next()) {
            ASSERT_NE(a, nullptr);
            EXPECT_STREQ(a->Name, b->Name);
            EXPECT_STREQ(a->szTitle, b->szTitle);
            EXPECT_EQ(a->nValue4, b->nValue4);
            EXPECT_EQ(a->nValue1, b->nValue1);
            EXPECT_EQ(a->nMemberByte, b->nMemberByte);
            EXPECT_EQ(a->nExtra, b->nExtra);
            EXPECT_EQ(a->nValue2, b->nValue2);
            EXPECT_EQ(a->nValue3, b->nValue3);
            EXPECT_EQ(a->nHash, b->nHash);
            EXPECT_EQ(b->nListKind, k);
        }
    }
    // The erase of one kind leaves the others.
    ASSERT_TRUE(KTongMemberCache::EraseSection(kGuild, 1));
    KTongMemberList back;
    EXPECT_EQ(KTongMemberCache::LoadList(kGuild, 1, back), 0);
    EXPECT_EQ(KTongMemberCache::LoadList(kGuild, 2, back), 4);
}

// ReadSection works on an ini already in memory, so these texts need no file. It stops at the
// first missing name key: Count=2147483647 with two names ends after 2, and Count=5 without 3_Name
// ends after 3, leaving 4_Name unread. A negative Count reads as nothing.
TEST_F(TongMemberCacheTest, BadFilesReadBounded) {
    struct Case {
        const char *name;
        std::string text;
        int nCount;
        int nEntries;
        std::string firstName;
    };
    const std::string longName(80, 'w');
    const Case cases[] = {
        {"huge count", "[Bang A_Member]\nCount=2147483647\n0_Name=a\n1_Name=b\n", 2, 2, "a"},
        {"missing 3_Name", "[Bang A_Member]\nCount=5\n0_Name=a\n1_Name=b\n2_Name=c\n4_Name=e\n", 3, 3, "a"},
        {"over-long name", "[Bang A_Member]\nCount=1\n0_Name=" + longName + "\n0_AddTime=zz\n0_Online=9\n", 1, 1,
         std::string(31, 'w')},
        {"negative count", "[Bang A_Member]\nCount=-4\n0_Name=a\n", 0, 0, ""},
        {"another guild", "[Bang B_Member]\nCount=1\n0_Name=a\n", 0, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KIniFile ini;
        ASSERT_TRUE(ini.LoadFromBuffer(c.text.data(), c.text.size()));
        KTongMemberList list;
        EXPECT_EQ(KTongMemberCache::ReadSection(ini, kGuild, 0, list), c.nCount);
        ASSERT_EQ(list.GetCount(), c.nEntries);
        if (c.nEntries) {
            EXPECT_EQ(list.First()->Name, c.firstName);
            // "zz" as 0_AddTime reads as 0, like an absent key, and 0_Online=9 may not come
            // through as more than 1.
            EXPECT_EQ(list.First()->nValue4, 0);
            EXPECT_LE(list.First()->nMemberByte, 1);
        }
    }
}

// A file that is already gone counts as removed, so a second call still succeeds without a file.
TEST_F(TongMemberCacheTest, RemovalDeletesAndReportsOnlyRealFailures) {
    ASSERT_TRUE(testsupport::WriteFile(File(), std::string("[x]\n")));
    EXPECT_TRUE(KTongMemberCache::RemoveFile());
    EXPECT_FALSE(Exists());
    EXPECT_TRUE(KTongMemberCache::RemoveFile());

    // A folder in the file's place makes the deletion fail for real: the call returns false and
    // logs one line. mkdir itself works here because the file has been removed above.
    ASSERT_EQ(::mkdir(File().c_str(), 0700), 0);
    testsupport::LogCapture log;
    EXPECT_FALSE(KTongMemberCache::RemoveFile());
    EXPECT_EQ(log.count("guild cache not removed"), 1u);
    ::rmdir(File().c_str());
}

TEST_F(TongMemberCacheTest, AKilledSaveKeepsTheOldFile) {
    KTongMemberList list;
    KPilgarlicItem e;
    std::memset(&e, 0, sizeof e);
    std::strcpy(e.Name, "Old");
    list.AddItem(e);
    ASSERT_TRUE(KTongMemberCache::SaveList(kGuild, 2, list));
    const std::string before = testsupport::ReadText(File());

    auto r = testsupport::RunInChild([](int) {
        KTongMemberList l;
        KPilgarlicItem n;
        std::memset(&n, 0, sizeof n);
        std::strcpy(n.Name, "New");
        l.AddItem(n);
        // Armed last, after the list is built, so that the write it hits is the one made by
        // SaveList.
        testsupport::DieInsideNextFileWrite(7);
        KTongMemberCache::SaveList(kGuild, 0, l);
    });
    EXPECT_TRUE(r.bExited);
    // The exit code 7 shows that the child died inside the write; without it, an unchanged file
    // could just mean that no save was tried.
    EXPECT_EQ(r.nExitCode, 7);
    EXPECT_EQ(testsupport::ReadText(File()), before);
    KTongMemberList back;
    EXPECT_EQ(KTongMemberCache::LoadList(kGuild, 2, back), 1);
    EXPECT_EQ(KTongMemberCache::LoadList(kGuild, 0, back), 0);
}

} // namespace
