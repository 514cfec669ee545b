/*
 * Checks how a server list text becomes numbered entries: which are kept, how counts in the text
 * are bounded, how long texts are cut and how the account URL is trimmed. Most tests build a text
 * with the list writer, load it through FromText and look at the result by walking, counting or
 * finding. The last test goes through Load instead and so depends on the data root and on the
 * global pak mode.
 */
#include "app/server_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/pak_file.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/ini_writer.h"
#include "support/server_list_writer.h"

using testsupport::kServerListAuto;
using testsupport::ServerListRegion;
using testsupport::ServerListText;

namespace {

// Holds strings of its own, so the rows can be compared after the walk has ended.
struct Seen {
    int index, region, entry;
    std::string title, address, image;
};

std::vector<Seen> WalkAll(const KServerList &list) {
    std::vector<Seen> out;
    list.Walk([&](const KServerEntry &e) {
        out.push_back({e.nIndex, e.nRegion, e.nEntry, e.szTitle, e.szAddress, e.szImage});
        // True lets the walk go on to the next entry.
        return true;
    });
    return out;
}

// Loads into a list that lives on: KIniFile does not copy.
const KServerList &FromText(const std::string &text) {
    // The one list is shared by all calls: each load replaces its content, so a reference from an
    // earlier call shows the newer text.
    static KServerList list;
    EXPECT_TRUE(list.LoadFromBuffer(text.data(), text.size()));
    return list;
}

} // namespace

// The entry without a title and the one without an address are skipped and use up no number. Beta
// is thus number 1 although it sits at place 2 of its region, and Gamma in region 1 gets number 2.
TEST(ServerList, NumbersKeptEntriesAcrossRegionsInFileOrder) {
    std::vector<ServerListRegion> regions = {
        {{{"Alpha", "10.0.0.1", "ui/a.png"}, {"", "10.0.0.9", ""}, {"Beta", "10.0.0.2", ""}, {"Gap", "", ""}}},
        {{{"Gamma", "10.0.0.3", ""}}},
    };
    const KServerList &list = FromText(ServerListText(regions));
    std::vector<Seen> seen = WalkAll(list);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].index, 0);
    EXPECT_EQ(seen[0].title, "Alpha");
    EXPECT_EQ(seen[0].image, "ui/a.png");
    EXPECT_EQ(seen[1].index, 1);
    EXPECT_EQ(seen[1].title, "Beta");
    EXPECT_EQ(seen[1].entry, 2);
    // Beta names no picture, so the default one stands in.
    EXPECT_EQ(seen[1].image, KServerList::kDefaultImage);
    EXPECT_EQ(seen[2].index, 2);
    EXPECT_EQ(seen[2].region, 1);
    EXPECT_EQ(seen[2].address, "10.0.0.3");
    EXPECT_EQ(list.Count(), 3);

    KServerEntry e{};
    ASSERT_TRUE(list.Find(2, &e));
    EXPECT_STREQ(e.szTitle, "Gamma");
    // Valid numbers run from 0 to Count() - 1; 3 is the first beyond the end and -1 must not be
    // taken for an entry.
    EXPECT_FALSE(list.Find(3, &e));
    EXPECT_FALSE(list.Find(-1, &e));
}

// "RegionCount" and "Count" come from a downloaded file: the walk never tries more than the
// file holds, and counts smaller than the file still limit it.
TEST(ServerList, CountsAreBoundedByWhatTheFileHolds) {
    // Each case sets one count by hand and leaves the other to the writer. The text holds two
    // servers, so a huge count gives 2, a negative one gives 0, and an entry count of 1 hides the
    // second server.
    struct Case {
        const char *name;
        int regionCount, count;
        int expected;
    } cases[] = {
        {"huge region count", 2147483647, kServerListAuto, 2},
        {"huge entry count", kServerListAuto, 2147483647, 2},
        {"negative region count", -5, kServerListAuto, 0},
        {"negative entry count", kServerListAuto, -3, 0},
        {"entry count smaller than the entries", kServerListAuto, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ServerListRegion r{{{"A", "1.1.1.1", ""}, {"B", "2.2.2.2", ""}}, c.count};
        const KServerList &list = FromText(ServerListText({r}, "", c.regionCount));
        EXPECT_EQ(list.Count(), c.expected);
    }
    // no counts at all: nothing
    std::string bare = testsupport::IniText({{"Region_0", {{"0_Title", "A"}, {"0_Address", "1.1.1.1"}}}});
    // The entry itself is complete, but a missing count is taken as 0 and not worked out from the
    // keys present.
    EXPECT_EQ(FromText(bare).Count(), 0);
}

// 300 characters are cut to 127, which leaves room for the NUL in a 128 byte field. Title, address
// and image follow the same rule.
TEST(ServerList, TextsAreCutAt127Characters) {
    std::string longText(300, 'x');
    const KServerList &list = FromText(ServerListText({{{{longText, longText, longText}}}}));
    KServerEntry e{};
    ASSERT_TRUE(list.Find(0, &e));
    EXPECT_EQ(std::string(e.szTitle), longText.substr(0, 127));
    EXPECT_EQ(std::string(e.szAddress), longText.substr(0, 127));
    EXPECT_EQ(std::string(e.szImage), longText.substr(0, 127));
}

// Slashes, blanks and tabs are stripped from the end in whatever order they are mixed, until
// another character or nothing is left. At most 511 characters remain.
TEST(ServerList, AccountApiUrlIsCutAndStripped) {
    struct Case {
        std::string value, expected;
    } cases[] = {
        {"https://127.0.0.1/reg/ \t", "https://127.0.0.1/reg"},
        {"https://h/a//", "https://h/a"},
        {"/// \t /", ""},
        {"", ""},
        {std::string(600, 'a'), std::string(511, 'a')},
        {std::string(505, 'a') + std::string(20, '/'), std::string(505, 'a')},
    };
    for (const Case &c : cases) {
        std::string text = testsupport::IniText({{"Info", {{"AccountApiUrl", c.value}}}});
        const KServerList &list = FromText(text);
        char url[KServerList::ACCOUNT_API_URL_MAX + 1];
        int n = list.ReadAccountApiUrl(url, sizeof(url));
        EXPECT_EQ(std::string(url), c.expected);
        // The return value is the length without the NUL, after cutting and stripping.
        EXPECT_EQ(n, static_cast<int>(c.expected.size()));
    }
    // a small buffer is never written past
    const KServerList &list = FromText(testsupport::IniText({{"Info", {{"AccountApiUrl", "https://abcdef"}}}}));
    char small[6];
    // Six bytes hold five characters and the NUL, so the text ends after "https" and the returned
    // length is that of the shortened text.
    EXPECT_EQ(list.ReadAccountApiUrl(small, sizeof(small)), 5);
    EXPECT_STREQ(small, "https");
}

// The copy in the writable folder is read with the disk first, and the paks come first again after.
TEST(ServerList, LoadsFromTheDiskAndRestoresThePakMode) {
    testsupport::TempDir root;
    testsupport::UseDataRoot(root.path());
    ASSERT_TRUE(
        testsupport::WriteFile(root.file("Settings/ServerList.ini"), ServerListText({{{{"Alpha", "10.0.0.1", ""}}}})));
    KServerList list;
    EXPECT_TRUE(list.Load());
    // 1 is the mode in which the paks come first; Load has to put it back before it returns.
    EXPECT_EQ(g_GetPakFileMode(), 1);
    EXPECT_EQ(list.Count(), 1);
    testsupport::ClearDataRoot();

    // A fresh list, so the 0 below cannot be confused with what the first one loaded.
    KServerList missing;
    testsupport::TempDir empty;
    testsupport::UseDataRoot(empty.path());
    EXPECT_FALSE(missing.Load());
    // The mode must be restored on the failing path as well, or later file reads would look in the
    // wrong order.
    EXPECT_EQ(g_GetPakFileMode(), 1);
    EXPECT_EQ(missing.Count(), 0);
    testsupport::ClearDataRoot();
}
