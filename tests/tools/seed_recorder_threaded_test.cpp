// The devserver's record of what it sends, as seed files in the fuzz targets' framing.
#include <gtest/gtest.h>

#include <dirent.h>

#include <set>
#include <string>

#include "devserver_fixture.h"
#include "net/account_messages.h"
#include "net/protocol_size.h"
#include "support/files.h"
#include "support/login_client.h"
#include "tools/devserver/devserver.h"
#include "tools/devserver/seed_recorder.h"

namespace {

using devserver::SeedRecorder;
using devtest::Bytes;

// A directory that can't be opened gives an empty set, the same as an empty one. Names starting
// with a dot are skipped, which drops "." and "..", and the set's ordering makes the result
// independent of readdir's order.
std::set<std::string> Files(const std::string &dir) {
    std::set<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

Bytes Read(const std::string &path) {
    const std::string s = testsupport::ReadText(path);
    return Bytes(s.begin(), s.end());
}

constexpr uint8_t kFixedId = 84;     // fixed size (the NPC removal)
constexpr uint8_t kVariableId = 240; // variable size

TEST(SeedRecorder, GameFramesSplitIntoMessagesInTheTargetsFraming) {
    testsupport::TempDir dir;
    SeedRecorder rec(dir.file("seeds"));
    // The rest of the test relies on the sign: a positive size is the whole message with its id
    // byte, a negative one marks a message that carries its own length.
    ASSERT_GT(g_GetProtocolSize(kFixedId), 1);
    ASSERT_LT(g_GetProtocolSize(kVariableId), 0);
    const size_t nFixed = static_cast<size_t>(g_GetProtocolSize(kFixedId));
    Bytes fixed(nFixed, 0);
    fixed[0] = kFixedId;
    fixed[nFixed - 1] = 9;
    // The length 5 counts everything after the id, its own two bytes included: 2 + 3 = 5. In the
    // seed file the same message gets length 3, since only the payload is counted there.
    const Bytes variable = {kVariableId, 5, 0, 2, 'x', 'y'};
    {
        auto game = rec.Open(SeedRecorder::Kind::Game);
        ASSERT_NE(game, nullptr);
        Bytes packed = fixed;
        packed.insert(packed.end(), variable.begin(), variable.end());
        game->Add(packed);
        // the rest of the file's share, then one more: a second file
        Bytes many;
        // Two messages are already in, so this adds kMessagesPerFile - 1 more: one over a file's
        // share, and that one must open game-001-01.
        for (int i = 2; i < SeedRecorder::kMessagesPerFile + 1; ++i)
            many.insert(many.end(), fixed.begin(), fixed.end());
        game->Add(many);
        // The number runs across both kinds: the game recording took 001, so this one is 002.
        auto account = rec.Open(SeedRecorder::Kind::Account);
        account->Add({S2C_ACC_CREATE_ROLE_RESULT, 1, 2, 3});
    }
    EXPECT_EQ(Files(dir.file("seeds")), (std::set<std::string>{"game-001-00", "game-001-01", "account-002-00"}));
    Bytes want = {kFixedId, static_cast<uint8_t>(nFixed - 1), 0};
    want.insert(want.end(), fixed.begin() + 1, fixed.end());
    // Copied before the variable message is appended, so it holds a single fixed record, which is
    // also all the second file should contain.
    const Bytes one = want;
    want.insert(want.end(), {kVariableId, 3, 0, 2, 'x', 'y'});
    for (int i = 2; i < SeedRecorder::kMessagesPerFile; ++i)
        want.insert(want.end(), one.begin(), one.end());
    EXPECT_EQ(Read(dir.file("seeds/game-001-00")), want);
    EXPECT_EQ(Read(dir.file("seeds/game-001-01")), one);
    EXPECT_EQ(Read(dir.file("seeds/account-002-00")), (Bytes{S2C_ACC_CREATE_ROLE_RESULT, 3, 0, 1, 2, 3}));
}

TEST(SeedRecorder, StopsAtItsFileCountAndRecordsNothingWhenOff) {
    testsupport::TempDir dir;
    {
        SeedRecorder rec(dir.path());
        // Each pass opens a new recording. Past the limit Open must still return an object, as Add
        // is called on it unchecked.
        for (int i = 0; i < SeedRecorder::kMaxFiles + 5; ++i)
            rec.Open(SeedRecorder::Kind::Account)->Add({S2C_ACC_ROLE_LIST, 0});
    }
    EXPECT_EQ(Files(dir.path()).size(), static_cast<size_t>(SeedRecorder::kMaxFiles));
    SeedRecorder off("");
    EXPECT_FALSE(off.On());
    // When off, Open returns null, so callers must test the result before using it.
    EXPECT_EQ(off.Open(SeedRecorder::Kind::Game), nullptr);
}

TEST(SeedRecorder, TheDevserverRecordsItsAccountAnswers) {
    testsupport::TempDir dir;
    devserver::DevserverOptions o;
    o.runDir = dir.file("run");
    // Port 0 lets the system pick a free port; the client asks AccountPort() for it after Start.
    o.accountPort = 0;
    o.seedsDir = dir.file("seeds");
    devserver::Devserver server(devtest::SampleWorld(), o);
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    {
        testsupport::LoginClient login;
        testsupport::LoginClient::Choose(server.AccountPort(), "tester", testsupport::LoginClient::Digest("tester"));
        ASSERT_TRUE(login.ConnectAccount());
        ASSERT_TRUE(login.SendLogin());
        testsupport::LoginClient::LoginAnswer answer;
        ASSERT_TRUE(login.ReadLoginAnswer(answer));
        ASSERT_TRUE(login.ReadRoleList());
    }
    server.Stop();
    const Bytes seed = Read(dir.file("seeds/account-001-00"));
    ASSERT_GE(seed.size(), 3u + kAccLoginSize - 1);
    EXPECT_EQ(seed[0], S2C_ACC_LOGIN_RESULT);
    // The length is low byte first and leaves out the id, hence the minus one.
    EXPECT_EQ(seed[1] | seed[2] << 8, static_cast<int>(kAccLoginSize - 1));
    EXPECT_EQ(seed[3 + kAccLoginSize - 1], S2C_ACC_ROLE_LIST);
}

} // namespace
