/*
 * Sends command words with their texts to the server command reader and compares what reaches a
 * recording sink. The first test covers how words are recognised and which one wins. The others
 * look into the records that the commands fill: cities, gauges, campaign entries and tasks, with
 * overlong and incomplete texts among them. The last test passes the text with its length, so that
 * bytes after a NUL count, and also reads the log. The recorder keeps its records over several
 * commands, while the helper clears only the call list.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/encode_text.h"
#include "server_command_recorder.h"
#include "support/log_capture.h"
#include "ui/chat/server_command.h"

namespace {

using Calls = std::vector<std::string>;

// One command and the calls it must cause. An empty list means that the word is taken as a command
// but nothing reaches the sink.
struct Row {
    const char *word;
    std::string text;
    Calls want;
};

// Returns only the calls of this command, as the list is cleared first. Gauges, tasks and other
// records pile up in r, so tests find them by index. The text is passed without a length and
// therefore ends at its first NUL.
Calls Command(const char *pWord, const std::string &text, chattest::ServerCommandRecorder &r,
              bool *pCommand = nullptr) {
    r.calls.clear();
    const bool b = g_ServerTextCommand(pWord, text.c_str(), r);
    if (pCommand)
        *pCommand = b;
    return r.calls;
}

TEST(ServerCommand, WordsInTheirOrder) {
    // DIRECT takes both numbers from 1 to 65535 and doubles the first: 100/200 walks to 200 200.
    // 4294967297 is 2^32 + 1, which wraps to 1 and doubles to 2. SHOWTEXT gives -1 seconds when no
    // number follows. OPENWINDOW does not match after a leading "x", while KILLNOTICE and
    // TARGETNAME do match inside the field. The recorder is not on a battle map here, so the
    // campaign words only leave or clear.
    const Row rows[] = {
        {"//SHOWTEXT//=30", "left", {"ShowText left 30"}},
        {"//SHOWTEXT//=", "x", {"ShowText x -1"}},
        {"//SHOWTEXT//", "x", {"ShowText x -1"}},
        {"//SHOWTEXT//=abc", "x", {"ShowText x -1"}},
        {"//DIRECT//", "100/200", {"WalkTo 200 200"}},
        {"//DIRECT//", "0/5", {}},
        {"//DIRECT//", "5/0", {}},
        {"//DIRECT//", "70000/5", {}},
        {"//DIRECT//", "65535/65535", {"WalkTo 131070 65535"}},
        {"//DIRECT//", "-3/5", {}},
        {"//DIRECT//", "4294967297/5", {"WalkTo 2 5"}}, // the reader wraps in 32 bits
        {"//INSTANTSPR//", "\\spr\\a.spr#1,2", {"InstantSprite \\spr\\a.spr"}},
        {"//OPENWINDOW//", "Market", {"OpenWindow Market"}},
        {"x//OPENWINDOW//", "Market", {}},
        {"//CLOSEWINDOW//", "ALL", {"CloseWindow ALL"}},
        {"//REMOVESKILLSET//", "SUB", {"RemoveSkillSettings"}},
        {"//REMOVESKILLSET//", "ALL", {"RemoveSkillSettings"}},
        {"//REMOVESKILLSET//", "ONE", {}},
        {"//STATICGUAGE//", "t&1", {"AddGauge"}},
        {"a//KILLNOTICE//", "t&1", {"AddGauge"}},
        {"//SHOWLADDER//", "d", {"ShowLadder d"}},
        {"//SETFLAGMAP//", "1,1,x,2,3", {"SetFlagMap 1,1,x,2,3"}},
        {"//CAMPAIGNINFO//", "p&1,2", {"LeaveCampaign"}},
        {"//CAMPAIGNCHILD//", "#1&a&1,2", {"ClearCampaignChildren"}},
        {"//TASKINDEX//", "t&1,2", {"TaskIndex"}},
        {"//TASKINFO//", "1&t", {"TaskInfo"}},
        {"//TASKRELOAD//", "TRACK", {"TaskReload TRACK"}},
        {"//TASKTRACK//", "k", {"TaskTrack k"}},
        {"//AUTOPLAY//", "START", {"AutoPlay START"}},
        {"x//TARGETNAME//", "n", {"TargetName n"}},
        {"//PA_INTERACTIVE//", "Npc", {"Interactive Npc"}},
        {"//SOUND//", "a.wav", {"Sound a.wav"}},
        // A field holding two words takes the earlier of the table.
        {"//SOUND////TARGETNAME//", "n", {"TargetName n"}},
        {"//KILLNOTICE////CITYWAR//dali", "A|B", {"CityWar 6"}},
        {"//DIRECT////SHOWTEXT//=4", "1/1", {"ShowText 1/1 4"}},
        {"//FOO//", "x", {}},
    };
    for (const Row &r : rows) {
        // A new recorder for each row keeps one row's records out of the next.
        chattest::ServerCommandRecorder rec;
        bool bCommand = false;
        EXPECT_EQ(Command(r.word, r.text, rec, &bCommand), r.want) << r.word << " " << r.text;
        // Unknown words such as //FOO// and commands with refused arguments count as commands too.
        // The result tells a command from an ordinary notice, not whether it had an effect.
        EXPECT_TRUE(bCommand) << r.word;
    }
    chattest::ServerCommandRecorder rec;
    // Starts as true, the opposite of what is expected, so the check fails if the result is not
    // written.
    bool bCommand = true;
    EXPECT_EQ(Command("Notice", "Maintenance at five", rec, &bCommand), Calls{});
    EXPECT_FALSE(bCommand);
    EXPECT_FALSE(g_ServerTextCommand(nullptr, "x", rec));
    EXPECT_FALSE(g_ServerTextCommand("//SOUND//", nullptr, rec));
}

TEST(ServerCommand, CityWarRecords) {
    struct Case {
        const char *word;
        int city;
    };
    // The last row holds two city names and must give fengxiang, so the choice does not depend on
    // which name stands first in the word.
    const Case cities[] = {{"//CITYWAR//fengxiang", 1}, {"//CITYWAR//bianjing", 5},      {"//CITYWAR//yangzhou", 4},
                           {"//CITYWAR//linan", 3},     {"//CITYWAR//xiangyang", 0},     {"//CITYWAR//chengdu", 2},
                           {"//CITYWAR//dali", 6},      {"//CITYWAR//dali_fengxiang", 1}};
    for (const Case &c : cities) {
        chattest::ServerCommandRecorder r;
        EXPECT_EQ(Command(c.word, "A|B|5|6", r), Calls{"CityWar " + std::to_string(c.city)}) << c.word;
        EXPECT_STREQ(r.cities[c.city].szOccupier, "A");
        EXPECT_STREQ(r.cities[c.city].szGovernor, "B");
        EXPECT_EQ(r.cities[c.city].nTaxRate, 5);
        EXPECT_EQ(r.cities[c.city].nPriceRate, 6);
    }
    chattest::ServerCommandRecorder r;
    // Without a city name no record is even asked for.
    EXPECT_EQ(Command("//CITYWAR//", "A|B|5|6", r), Calls{});
    // Stops at the first missing "|", keeping what was set; numbers that are not read as 0.
    r.cities[CITY_DALI].nTaxRate = 9;
    r.cities[CITY_DALI].nPriceRate = 8;
    // No "|" follows "B", so the reader stops there and both rates keep the 9 and 8 set above.
    Command("//CITYWAR//dali", "A|B", r);
    EXPECT_STREQ(r.cities[CITY_DALI].szGovernor, "B");
    EXPECT_EQ(r.cities[CITY_DALI].nTaxRate, 9);
    EXPECT_EQ(r.cities[CITY_DALI].nPriceRate, 8);
    // The "x" is reached and read as 0, but no "|" follows it, so the price rate stays 8.
    Command("//CITYWAR//dali", "C|D|x", r);
    EXPECT_EQ(r.cities[CITY_DALI].nTaxRate, 0);
    EXPECT_EQ(r.cities[CITY_DALI].nPriceRate, 8);
    Command("//CITYWAR//dali", "only", r);
    EXPECT_STREQ(r.cities[CITY_DALI].szOccupier, "only");
    // The governor is still the "D" of the command before, since "only" has no "|" at all.
    EXPECT_STREQ(r.cities[CITY_DALI].szGovernor, "D");
    // Long names are cut to their fields.
    Command("//CITYWAR//dali", std::string(300, 'g') + "|" + std::string(300, 'h') + "|1|2", r);
    EXPECT_EQ(std::strlen(r.cities[CITY_DALI].szOccupier), sizeof(r.cities[CITY_DALI].szOccupier) - 1);
    EXPECT_EQ(std::strlen(r.cities[CITY_DALI].szGovernor), sizeof(r.cities[CITY_DALI].szGovernor) - 1);
    // Cutting the names does not lose the place in the text: the numbers behind them are still
    // read.
    EXPECT_EQ(r.cities[CITY_DALI].nPriceRate, 2);
}

TEST(ServerCommand, GaugesAndKillNotices) {
    chattest::ServerCommandRecorder r;
    // The numbers after the "&" are duration, font size, red, green, blue, x, y and row, in that
    // order.
    Command("//STATICGUAGE//", "a<color=1,2,3>b&1000,20,1,2,3,4,5,6", r);
    Command("//KILLNOTICE//", "a<color=1,2,3>b&5", r);
    Command("//STATICGUAGE//", "plain", r);
    Command("//STATICGUAGE//", std::string(400, 'w') + "&7", r);
    ASSERT_EQ(r.gauges.size(), 4u);
    char encoded[64] = "a<color=1,2,3>b";
    // The expected bytes come from the same encoder, which works in place and returns the new
    // length. A static gauge carries encoded text, so it is compared by length and bytes and not
    // as a plain string.
    const int nEncoded = TEncodeText(encoded, static_cast<int>(std::strlen(encoded)));
    const KGaugeCommand &g = r.gauges[0];
    EXPECT_EQ(g.nTextLen, nEncoded);
    EXPECT_EQ(std::memcmp(g.szText, encoded, static_cast<size_t>(nEncoded)), 0);
    EXPECT_FALSE(g.bKillNotice);
    EXPECT_EQ(g.nDuration, 1000);
    EXPECT_EQ(g.byFontSize, 20);
    EXPECT_EQ(g.byRed, 1);
    EXPECT_EQ(g.byGreen, 2);
    EXPECT_EQ(g.byBlue, 3);
    EXPECT_EQ(g.nX, 4);
    EXPECT_EQ(g.nY, 5);
    EXPECT_EQ(g.nRow, 6);
    // A kill notice keeps its text as sent: the colour tag stays readable and the length is the
    // full 15 characters.
    EXPECT_STREQ(r.gauges[1].szText, "a<color=1,2,3>b");
    EXPECT_EQ(r.gauges[1].nTextLen, 15);
    EXPECT_TRUE(r.gauges[1].bKillNotice);
    EXPECT_EQ(r.gauges[1].nDuration, 5);
    // The defaults of what is missing.
    const KGaugeCommand &d = r.gauges[2];
    EXPECT_EQ(d.nDuration, 0);
    EXPECT_EQ(d.byFontSize, KStaticGuage::DEFAULT_FONT_SIZE);
    EXPECT_EQ(d.byRed, 255);
    EXPECT_EQ(d.byGreen, 255);
    EXPECT_EQ(d.byBlue, 255);
    EXPECT_EQ(d.nX, 0);
    EXPECT_EQ(d.nY, 0);
    EXPECT_EQ(d.nRow, KStaticGuage::ROW_WAITING);
    EXPECT_EQ(std::strlen(r.gauges[3].szText), sizeof(r.gauges[3].szText) - 1);
    // The 400 letters are cut to the field, yet the 7 after the "&" still arrives as the duration.
    EXPECT_EQ(r.gauges[3].nDuration, 7);
}

TEST(ServerCommand, CampaignRecordsOnBattleMaps) {
    chattest::ServerCommandRecorder r;
    // On a battle map the same words deliver records, where the first test saw only the leave and
    // clear calls.
    r.battle = true;
    EXPECT_EQ(Command("//CAMPAIGNINFO//", "pic.spr&7,8", r), Calls{"CampaignInfo"});
    ASSERT_EQ(r.infos.size(), 1u);
    EXPECT_STREQ(r.infos[0].szText, "pic.spr");
    EXPECT_EQ(r.infos[0].nX, 7);
    EXPECT_EQ(r.infos[0].nY, 8);
    // Entries run in the order of the line. Child 3 is stored first, then the id -1 clears the
    // children, so the map ends up empty.
    EXPECT_EQ(Command("//CAMPAIGNCHILD//", "#3&x&1,2#-1&y&0,0", r),
              (Calls{"CampaignChild 3", "ClearCampaignChildren"}));
    EXPECT_TRUE(r.children.empty());
    // The second entry's text is cut to its field, and its position 5,6 is still read from behind
    // the full text.
    EXPECT_EQ(Command("//CAMPAIGNCHILD//", "#3&x&1,2#4&" + std::string(600, 'l') + "&5,6", r),
              (Calls{"CampaignChild 3", "CampaignChild 4"}));
    EXPECT_STREQ(r.children[3].szText, "x");
    EXPECT_EQ(r.children[3].nX, 1);
    EXPECT_EQ(r.children[3].nY, 2);
    EXPECT_EQ(std::strlen(r.children[4].szText), sizeof(r.children[4].szText) - 1);
    EXPECT_EQ(r.children[4].nY, 6);
    // Without a "#" there is no entry, and the children stored before are not cleared either.
    EXPECT_EQ(Command("//CAMPAIGNCHILD//", "no entry", r), Calls{});
    // One line reads a bounded number of entries.
    std::string many;
    for (int i = 0; i < 300; ++i)
        many += "#" + std::to_string(i) + "&t&0,0";
    // Of the 300 entries only the limit's number reach the sink, one call each, and the rest of
    // the line is dropped.
    EXPECT_EQ(Command("//CAMPAIGNCHILD//", many, r).size(), static_cast<size_t>(SERVER_CMD_CAMPAIGN_CHILD_MAX));
}

TEST(ServerCommand, TaskRecordsAndNamesStayInsideTheirSizes) {
    chattest::ServerCommandRecorder r;
    // An index has its title before the "&" and the id and value after it. A task info has the id
    // first and the text after it.
    Command("//TASKINDEX//", "Title&12,34", r);
    Command("//TASKINDEX//", std::string(100, 't') + "&1,2", r);
    Command("//TASKINFO//", "9&Go <color=1,2,3>now", r);
    Command("//TASKINFO//", "9&" + std::string(2000, 'x'), r);
    ASSERT_EQ(r.indexes.size(), 2u);
    EXPECT_EQ(r.indexes[0].nTaskId, 12);
    EXPECT_EQ(r.indexes[0].nValue, 34);
    EXPECT_STREQ(r.indexes[0].szTitle, "Title");
    EXPECT_EQ(r.indexes[0].nTitleLen, 5);
    // The stored length is that of the cut title, not the 100 letters sent, so length and
    // terminator agree.
    EXPECT_EQ(r.indexes[1].nTitleLen, static_cast<int>(sizeof(r.indexes[1].szTitle)) - 1);
    EXPECT_EQ(r.indexes[1].szTitle[sizeof(r.indexes[1].szTitle) - 1], 0);
    ASSERT_EQ(r.tasks.size(), 2u);
    EXPECT_EQ(r.tasks[0].nTaskId, 9);
    char encoded[64] = "Go <color=1,2,3>now";
    // Task text is encoded like gauge text, so the expected length comes from the encoder and not
    // from the 19 characters sent.
    EXPECT_EQ(r.tasks[0].nTextLen, TEncodeText(encoded, static_cast<int>(std::strlen(encoded))));
    EXPECT_EQ(r.tasks[1].nTextLen, static_cast<int>(sizeof(r.tasks[1].szText)) - 1);

    // The size counts the terminator, which leaves room for one letter less.
    EXPECT_EQ(Command("//TARGETNAME//", std::string(200, 'n'), r),
              Calls{"TargetName " + std::string(SERVER_CMD_TARGET_NAME_SIZE - 1, 'n')});
    // A sprite path past its field's size names no sprite file; an empty one ends the sprite.
    EXPECT_EQ(Command("//INSTANTSPR//", "\\spr\\" + std::string(300, 'p') + ".spr#1,2", r), Calls{});
    // Only the part before the "#" is the path. Here it is empty, which still makes the call,
    // recorded without an argument.
    EXPECT_EQ(Command("//INSTANTSPR//", "#1,2", r), Calls{"InstantSprite"});
}

TEST(ServerCommand, FilePathsStayInTheGameFolders) {
    using namespace std::string_literals;
    // The s suffix keeps the NUL bytes in the string, where a plain literal would end at the first
    // one. Both kinds of slash and an upper-case extension pass. Parent steps, a leading "/" or
    // double backslash, drive letters, a sound file given as a sprite and bytes after a NUL are
    // refused.
    const Row rows[] = {
        {"//INSTANTSPR//", "\\spr\\a.spr#1,2", {"InstantSprite \\spr\\a.spr"}},
        {"//INSTANTSPR//", "spr/npc/A.SPR\0"s, {"InstantSprite spr/npc/A.SPR"}}, // a closing NUL is no cut
        {"//INSTANTSPR//", "..\\spr\\a.spr#1", {}},
        {"//INSTANTSPR//", "\\spr\\..\\..\\x.spr#1", {}},
        {"//INSTANTSPR//", "spr/../../x.spr", {}},
        {"//INSTANTSPR//", "/spr/a.spr#1", {}},
        {"//INSTANTSPR//", "\\\\spr\\a.spr#1", {}},
        {"//INSTANTSPR//", "C:\\spr\\a.spr#1", {}},
        {"//INSTANTSPR//", "\\spr\\a.spr\0../../x.spr#1"s, {}},
        {"//INSTANTSPR//", "\\sound\\a.wav#1", {}},
        {"//SOUND//", "\\sound\\a.wav", {"Sound \\sound\\a.wav"}},
        {"//SOUND//", "../a.wav", {}},
        {"//SOUND//", "\\sound\\..\\..\\a.wav", {}},
        {"//SOUND//", "/etc/passwd", {}},
        {"//SOUND//", "D:\\a.wav", {}},
        {"//SOUND//", "\\sound\\a.wav\0/../../x"s, {}},
    };
    chattest::ServerCommandRecorder r;
    for (const Row &row : rows) {
        // A new capture for each row, so the count below belongs to this row alone.
        testsupport::LogCapture log;
        r.calls.clear();
        // The size is passed along so that the reader sees what follows a NUL. A refused path
        // still returns true, because the word was a command.
        EXPECT_TRUE(g_ServerTextCommand(row.word, row.text.c_str(), row.text.size(), r));
        EXPECT_EQ(r.calls, row.want) << row.word << " " << row.text;
        // Each refusal must leave exactly one log entry and an accepted path none, so a command
        // that is dropped silently fails here.
        EXPECT_EQ(log.count("refused path"), row.want.empty() ? 1u : 0u) << row.word << " " << row.text;
    }
}

} // namespace
