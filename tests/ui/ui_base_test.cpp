/*
 * Exercises KUiBase: its folders, the common settings file, the per-character settings and the
 * sealed values. The fixture gives each test its own data root and key folder. Common settings go
 * through GetCommSettingFile and CloseCommSettingFile, whose argument decides whether changes
 * reach the disk. The per-character save depends on an account, player pools and a main scene,
 * which the tests supply or leave out through fakes to reach each refusal. Sealed values are
 * written to and read from a KIniFile in memory with the key from the key folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <string>

#include "base/ini_file.h"
#include "core/player/player.h"
#include "platform/engine/file_utils.h"
#include "platform/host/settings.h"
#include "support/child.h"
#include "support/core_fakes.h"
#include "support/core_pools.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/ini_writer.h"
#include "support/message_box_recorder.h"
#include "ui/base/ui_base.h"

namespace {

using testsupport::IniText;
using testsupport::ReadText;
using testsupport::TempDir;
using testsupport::WriteFile;

// Shown when the pools are missing or the player's index is 0 or past the pool; the other text
// below is for a main scene whose auto-play panel is not ready. Tests compare them in full, so a
// changed wording has to be changed here too.
const char *const kPlayerNotReady = "Khong the luu Auto: du lieu nhan vat chua san sang. Thiet lap cu duoc giu nguyen.";
const char *const kPanelNotReady =
    "Khong the luu Auto: giao dien chua duoc khoi tao day du. Thiet lap cu duoc giu nguyen.";
// The folder name that SetUserAccount derives from account "abc" and character "def".
const char *const kAbcDef = "edcd2e323l31232ed63";

// A writable folder of its own for each test, and the seal key in a folder of its own.
class UiBaseTest : public ::testing::Test {
public:
    TempDir root;
    TempDir keys;
    void SetUp() override {
        testsupport::UseDataRoot(root.path());
        host::setSetting(host::kSettingKeystoreDir, keys.path());
    }
    void TearDown() override {
        host::clearSetting(host::kSettingKeystoreDir);
        testsupport::ClearDataRoot();
    }
    // Holds only for a KUiBase that was given "abc" and "def", since the folder name is fixed
    // here.
    std::string PrivatePath() const { return root.file(std::string("UserData/") + kAbcDef + "/UiConfig.ini"); }
    std::string CommonPath() const { return root.file("UserData/UiCommon.ini"); }
};

// Permission bits alone, without the file type; -1 when the path cannot be examined, which no real
// mode can equal.
int ModeOf(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

TEST_F(UiBaseTest, InitMakesPrivateFoldersAndKeepsExistingOnes) {
    ASSERT_EQ(::mkdir(root.file("data").c_str(), 0755), 0);
    // mkdir narrows its mode by the process umask, for example 0755 to 0700 under umask 077. chmod
    // sets it exactly, so the later check for 0755 can tell whether Init changed the folder.
    ASSERT_EQ(::chmod(root.file("data").c_str(), 0755), 0);
    KUiBase ub;
    EXPECT_TRUE(ub.Init());
    EXPECT_EQ(ModeOf(root.file("UserData")), 0700);
    EXPECT_EQ(ModeOf(root.file("UserData/Temp")), 0700);
    EXPECT_EQ(ModeOf(root.file("data")), 0755);
    // A second Init finds the folders in place and still succeeds.
    EXPECT_TRUE(ub.Init());
    EXPECT_STREQ(ub.GetUserTempDataFolder(), "/UserData/Temp");
}

// With a plain file where the folder belongs, Init still returns true and the settings object
// still works in memory with no sections. The save on closing has nowhere to go and must leave
// that file's content alone.
TEST_F(UiBaseTest, FolderStandingAsFileFailsCleanly) {
    ASSERT_TRUE(WriteFile(root.file("UserData"), std::string("not a folder")));
    KUiBase ub;
    EXPECT_TRUE(ub.Init());
    KIniFile *ini = ub.GetCommSettingFile();
    ASSERT_NE(ini, nullptr);
    EXPECT_EQ(ini->GetSectionCount(), 0);
    ini->WriteInteger("Options", "0", 5);
    ub.CloseCommSettingFile(true);
    EXPECT_EQ(ReadText(root.file("UserData")), "not a folder");
}

TEST_F(UiBaseTest, FolderNameFromAccountAndCharacter) {
    struct Case {
        const char *account, *role, *want;
    } cases[] = {{"abc", "def", kAbcDef}, {"admin", "Kiem", "ea9118c65l46d9a7ed8"}};
    for (const Case &c : cases) {
        KUiBase ub;
        ub.SetUserAccount(c.account, c.role);
        EXPECT_STREQ(ub.GetUserFolderName(), c.want);
    }
    // An empty or null account or character is ignored: the name stays empty if none was set, and
    // an earlier valid name is kept.
    KUiBase ub;
    ub.SetUserAccount("abc", "");
    EXPECT_STREQ(ub.GetUserFolderName(), "");
    ub.SetUserAccount("abc", "def");
    ub.SetUserAccount("abc", "");
    ub.SetUserAccount(nullptr, "x");
    ub.SetUserAccount("", "x");
    EXPECT_STREQ(ub.GetUserFolderName(), kAbcDef);
}

// Options 0 and 1 default to 100, option 14 to 1 and option 3 to 0. A stored -1 counts as absent
// and gives the default, but text that is no number reads as 0: "abc" gives 0 for option 0, not
// 100.
TEST_F(UiBaseTest, OptionDefaults) {
    struct Row {
        const char *stored; // null: absent
        int want0, want1, want14, want3;
    } rows[] = {{nullptr, 100, 100, 1, 0}, {"-1", 100, 100, 1, 0}, {"5", 5, 5, 5, 5}, {"abc", 0, 0, 0, 0}};
    for (const Row &r : rows) {
        std::vector<std::pair<std::string, std::string>> keys;
        if (r.stored)
            for (const char *k : {"0", "1", "14", "3"})
                keys.push_back({k, r.stored});
        ASSERT_TRUE(WriteFile(CommonPath(), IniText({{"Options", keys}})));
        // A new object per row, closed without saving, so that the row's own file is read and
        // stays as written.
        KUiBase ub;
        const KIniFile *ini = ub.GetCommSettingFile();
        std::string label = r.stored ? r.stored : "absent";
        EXPECT_EQ(KUiBase::ReadOption(ini, 0), r.want0) << label;
        EXPECT_EQ(KUiBase::ReadOption(ini, 1), r.want1) << label;
        EXPECT_EQ(KUiBase::ReadOption(ini, 14), r.want14) << label;
        EXPECT_EQ(KUiBase::ReadOption(ini, 3), r.want3) << label;
        EXPECT_EQ(KUiBase::ReadFrameRateMode(ini), 0) << label;
        ub.CloseCommSettingFile(false);
    }
    // A null ini is allowed and gives the default.
    EXPECT_EQ(KUiBase::ReadOption(nullptr, 1), 100);
    ASSERT_TRUE(WriteFile(CommonPath(), IniText({{"Options", {{"FrameRateMode", "45"}}}})));
    KUiBase ub;
    EXPECT_EQ(KUiBase::ReadFrameRateMode(ub.GetCommSettingFile()), 45);
    ub.CloseCommSettingFile(false);
}

// While the file is open, repeated calls return the same object, so callers share unsaved changes.
// Closing with false drops them, and the next call loads from disk again.
TEST_F(UiBaseTest, CommonFileIsReadAfreshAndSavedOnlyWhenAsked) {
    KUiBase ub;
    ub.Init();
    KIniFile *ini = ub.GetCommSettingFile();
    EXPECT_EQ(ub.GetCommSettingFile(), ini);
    ini->WriteInteger("LastSelServer", "ServerIndex", 3);
    ub.CloseCommSettingFile(false);
    EXPECT_FALSE(testsupport::FileExists(CommonPath()));

    ub.GetCommSettingFile()->WriteInteger("LastSelServer", "ServerIndex", 4);
    ub.CloseCommSettingFile(true);
    ub.CloseCommSettingFile(true); // closed: nothing
    int n = 0;
    // The default is -1 and n starts at 0, so a 4 can come only from the saved file.
    EXPECT_TRUE(ub.GetCommSettingFile()->GetInteger("LastSelServer", "ServerIndex", -1, &n));
    EXPECT_EQ(n, 4);
    ub.CloseCommSettingFile(false);
}

// The number is padded to three places and a minus sign takes one of them, so -99 is as long as
// 007. Face 7 needs 33 bytes with the terminator, yet 33 is refused: 34 is the smallest size
// accepted here. Face 1000 fills 34 exactly, while 10000 and -1000 need 35.
TEST_F(UiBaseTest, FacePathNeverOverruns) {
    struct Case {
        int face, size;
        bool ok;
        const char *want;
    } cases[] = {{7, 34, true, "\\spr\\uigiaodien\\chandung_007.spr"},
                 {7, 33, false, nullptr},
                 {1000, 34, true, "\\spr\\uigiaodien\\chandung_1000.spr"},
                 {10000, 34, false, nullptr},
                 {10000, 35, true, "\\spr\\uigiaodien\\chandung_10000.spr"},

                 {-99, 34, true, "\\spr\\uigiaodien\\chandung_-99.spr"},
                 {-100, 34, true, "\\spr\\uigiaodien\\chandung_-100.spr"},
                 {-1000, 34, false, nullptr}};
    KUiBase ub;
    for (const Case &c : cases) {
        char buf[64];
        std::memset(buf, 'z', sizeof buf);
        EXPECT_EQ(ub.GetCurFacePath(c.face, buf, c.size), c.ok) << c.face << "/" << c.size;
        if (c.ok) {
            EXPECT_STREQ(buf, c.want);
        } else {
            // A refused call must not leave even a partial path, so the whole buffer still holds
            // the filler.
            for (char ch : buf)
                ASSERT_EQ(ch, 'z') << c.face << "/" << c.size;
        }
        // The first byte past the size that was passed in; the largest size is 35, so the index
        // stays inside the 64 bytes.
        EXPECT_EQ(buf[c.size], 'z');
    }
    EXPECT_FALSE(ub.GetCurFacePath(7, nullptr, 64));
}

// The per-character save, case by case.
struct SaveCase {
    const char *name;
    bool bAccount = true, bWorld = true, bPools = true;
    int nNpcIndex = 5;
    bool bReady = true, bChatCentre = true, bFileIsFolder = false;
    bool want = true;
    const char *box = nullptr;
};

class PrivateSaveTest : public UiBaseTest, public ::testing::WithParamInterface<SaveCase> {};

// The section [Old] is one that the save does not produce. It must survive a refused save and be
// gone after a successful one, which shows that the file is replaced and not merged.
const std::string kOldFile = IniText({{"Old", {{"k", "v"}}}, {"AutoReply", {{"Text", "old"}}}});

TEST_P(PrivateSaveTest, Save) {
    const SaveCase &c = GetParam();
    // Stands before the save so that its message boxes are recorded for the checks below.
    testsupport::MessageBoxRecorder boxes;
    if (c.bFileIsFolder)
        ASSERT_TRUE(eng::FileUtils::instance().createDirectory(PrivatePath()));
    else
        ASSERT_TRUE(WriteFile(PrivatePath(), kOldFile));
    // Pools and world are declared before ub, so they are destroyed after it. Player is touched
    // only when the pools exist.
    std::unique_ptr<coretest::Pools> pools;
    if (c.bPools) {
        pools = std::make_unique<coretest::Pools>();
        Player[CLIENT_PLAYER_INDEX].m_nIndex = c.nNpcIndex;
    }
    std::unique_ptr<testsupport::FakeGameWorld> world;
    if (c.bWorld) {
        world = std::make_unique<testsupport::FakeGameWorld>();
        world->bAutoPlayReady = c.bReady;
        world->bChatCentre = c.bChatCentre;
    }
    KUiBase ub;
    ub.Init();
    if (c.bAccount)
        ub.SetUserAccount("abc", "def");

    EXPECT_EQ(ub.SavePrivateSetting(), c.want);

    if (c.box) {
        // Exactly one box: a refusal must not report twice.
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, c.box);
        EXPECT_EQ(boxes.boxes()[0].title, "Auto");
    } else {
        EXPECT_TRUE(boxes.boxes().empty());
    }
    // The new text is written to a .tmp file beside the target first. A folder in the target's
    // place blocks the final replacement, so the save fails and the .tmp file remains.
    if (c.bFileIsFolder) {
        EXPECT_TRUE(testsupport::FileExists(PrivatePath() + ".tmp"));
    } else if (!c.want) {
        // A refusal comes before anything is written: the old file is intact and there is no .tmp
        // file.
        EXPECT_EQ(ReadText(PrivatePath()), kOldFile);
        EXPECT_FALSE(testsupport::FileExists(PrivatePath() + ".tmp"));
    } else {
        // The sections the fakes supply, in the order of the save. Without a chat centre the save
        // still succeeds and just lacks [BlackList].
        std::string want = "[AutoConfig]\r\n100=1\r\n\r\n";
        if (c.bChatCentre)
            want += "[BlackList]\r\n0=someone\r\nCount=1\r\n\r\n";
        want += "[AutoReply]\r\nText=busy\r\n\r\n[Player]\r\nAdvStr=stall\r\n\r\n";
        // The saved file is loaded and turned back into text, so the comparison is about sections,
        // keys and values rather than the exact bytes on disk.
        KIniFile saved;
        ASSERT_TRUE(saved.LoadFromBuffer(ReadText(PrivatePath()).data(), ReadText(PrivatePath()).size()));
        std::string text;
        saved.SaveToText(text);
        EXPECT_EQ(text, want);
        EXPECT_FALSE(testsupport::FileExists(PrivatePath() + ".tmp"));
    }
}

// A case that differs from the ready one by what f changes.
template <typename F> SaveCase Case(const char *name, F f) {
    SaveCase c;
    c.name = name;
    f(c);
    return c;
}

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of SaveCase.
// Failures then show the case name instead of raw bytes.
void PrintTo(const SaveCase &c, std::ostream *os) {
    *os << c.name;
}

// A missing folder name or main scene fails silently, while an unready player or panel fails with
// a message. Index 0 and index 1024 are both refused. The last lambda turns the names into test
// names, which gtest requires to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrivateSaveTest,
    ::testing::Values(
        Case("NoFolderName", [](SaveCase &c) { c.bAccount = false, c.want = false; }),
        Case("NoMainScene", [](SaveCase &c) { c.bWorld = false, c.want = false; }),
        Case("NoPools", [](SaveCase &c) { c.bPools = false, c.want = false, c.box = kPlayerNotReady; }),
        Case("NpcIndexZero", [](SaveCase &c) { c.nNpcIndex = 0, c.want = false, c.box = kPlayerNotReady; }),
        Case("NpcIndexPastPool", [](SaveCase &c) { c.nNpcIndex = 1024, c.want = false, c.box = kPlayerNotReady; }),
        Case("PanelNotReady", [](SaveCase &c) { c.bReady = false, c.want = false, c.box = kPanelNotReady; }),
        Case("Ready", [](SaveCase &) {}), Case("NoChatCentre", [](SaveCase &c) { c.bChatCentre = false; }),
        Case("FileIsFolder", [](SaveCase &c) { c.bFileIsFolder = true, c.want = false; })),
    [](const ::testing::TestParamInfo<SaveCase> &info) { return std::string(info.param.name); });

// Pools, player index and panel are all ready, so the missing account is the sole reason for
// refusal. The main scene must not be asked to save or load, and not even the UserData folder may
// appear.
TEST_F(UiBaseTest, NoFolderNameWritesNothing) {
    testsupport::FakeGameWorld world;
    world.bAutoPlayReady = true;
    coretest::Pools pools;
    Player[CLIENT_PLAYER_INDEX].m_nIndex = 5;
    KUiBase ub;
    EXPECT_FALSE(ub.SavePrivateSetting());
    ub.LoadPrivateSetting();
    for (const std::string &call : world.calls)
        EXPECT_EQ(call.find("PrivateSetting"), std::string::npos) << call;
    EXPECT_FALSE(eng::FileUtils::instance().isDirectoryExist(root.file("UserData")));
}

// Loading needs no player pools, unlike saving: an account and a main scene are enough. The scene
// receives the file's text unchanged.
TEST_F(UiBaseTest, LoadHandsTheFileToTheMainScene) {
    ASSERT_TRUE(WriteFile(PrivatePath(), kOldFile));
    testsupport::FakeGameWorld world;
    KUiBase ub;
    ub.SetUserAccount("abc", "def");
    ub.LoadPrivateSetting();
    ASSERT_EQ(world.calls, std::vector<std::string>{"LoadPrivateSetting 1"});
    EXPECT_EQ(world.loadedSettings, kOldFile);
}

// World, pools and index are set up first so that the private save passes its checks and gets as
// far as writing.
TEST_F(UiBaseTest, KilledSavesKeepTheOldFiles) {
    ASSERT_TRUE(WriteFile(PrivatePath(), kOldFile));
    const std::string common = IniText({{"Options", {{"0", "55"}}}});
    ASSERT_TRUE(WriteFile(CommonPath(), common));
    coretest::Pools pools;
    Player[CLIENT_PLAYER_INDEX].m_nIndex = 5;
    testsupport::FakeGameWorld world;
    world.bAutoPlayReady = true;

    auto privateSave = testsupport::RunInChild([](int) {
        KUiBase ub;
        ub.SetUserAccount("abc", "def");
        // Armed after the setup, so the next file write is the one made by the save. Exit code 7
        // then proves that the write was reached.
        testsupport::DieInsideNextFileWrite(7);
        ub.SavePrivateSetting();
    });
    EXPECT_TRUE(privateSave.bExited);
    EXPECT_EQ(privateSave.nExitCode, 7);
    EXPECT_EQ(ReadText(PrivatePath()), kOldFile);

    auto commonSave = testsupport::RunInChild([](int) {
        KUiBase ub;
        // This changes the ini in memory; the file is written when it is closed with true, which
        // is where the child dies. The old value 55 must remain.
        ub.GetCommSettingFile()->WriteInteger("Options", "0", 1);
        testsupport::DieInsideNextFileWrite(7);
        ub.CloseCommSettingFile(true);
    });
    EXPECT_TRUE(commonSave.bExited);
    EXPECT_EQ(commonSave.nExitCode, 7);
    EXPECT_EQ(ReadText(CommonPath()), common);
}

// The sealed secrets.
const char *const kDigest = "0123456789ABCDEF0123456789ABCDEF";

// The raw text as it stands in the ini, still sealed, or an empty string when the key is absent.
std::string Stored(const KIniFile &ini, const char *section, const char *key) {
    char buf[512];
    ini.GetString(section, key, "", buf, sizeof buf);
    return buf;
}

// Success is reported through pOk, because the empty string returned on failure would not say why
// it is empty.
std::string ReadSecret(const KIniFile &ini, const char *section, const char *key, bool *pOk) {
    char buf[64] = "untouched";
    *pOk = KUiBase::ReadSealedValue(&ini, section, key, buf, sizeof buf);
    return *pOk ? buf : "";
}

TEST_F(UiBaseTest, SealedDigestAndOtherDevice) {
    KIniFile ini;
    ASSERT_TRUE(KUiBase::WriteSealedValue(&ini, "LastLogin", "Y", kDigest));
    std::string stored = Stored(ini, "LastLogin", "Y");
    // rfind with position 0 can match only at the start, so this is a test for the prefix.
    EXPECT_EQ(stored.rfind("S1:", 0), 0u);
    EXPECT_EQ(stored.find("0123456789"), std::string::npos);
    bool ok = false;
    EXPECT_EQ(ReadSecret(ini, "LastLogin", "Y", &ok), kDigest);
    EXPECT_TRUE(ok);

    // Another device: another key.
    TempDir otherKeys;
    host::setSetting(host::kSettingKeystoreDir, otherKeys.path());
    ReadSecret(ini, "LastLogin", "Y", &ok);
    EXPECT_FALSE(ok);
    // A failed read leaves the stored value alone, so it can be opened again once the right key is
    // back.
    EXPECT_EQ(Stored(ini, "LastLogin", "Y"), stored);
    // The first key has to return before the next check; under the other key the read would fail
    // anyway and prove nothing about the changed character.
    host::setSetting(host::kSettingKeystoreDir, keys.path());

    // One changed Base64 character fails the tag.
    std::string changed = stored;
    // Index 10 lies past the three characters of "S1:", in the Base64 part, and the swap always
    // gives a different letter.
    changed[10] = changed[10] == 'A' ? 'B' : 'A';
    ini.WriteString("LastLogin", "Y", changed.c_str());
    ReadSecret(ini, "LastLogin", "Y", &ok);
    EXPECT_FALSE(ok);
}

// Text without the prefix is judged by its key: LastLogin/Y takes exactly 32 hex digits in either
// letter case, so a 33rd digit is refused, while SavePw takes "1234". Text with "S1:" must be
// valid Base64 and long enough: 16 characters decode to 12 bytes and "QUJD" to 3, both too short.
// An empty value counts as absent.
TEST_F(UiBaseTest, SealedValueForms) {
    struct Case {
        const char *section, *key, *stored;
        const char *want; // null: absent
        bool rewrite;     // a write follows, and the value reads the same
    } cases[] = {
        {"LastLogin", "Y", kDigest, kDigest, true},
        {"LastLogin", "Y", "0123456789abcdef0123456789abcdef", "0123456789abcdef0123456789abcdef", false},
        {"LastLogin", "Y", "hunter2", nullptr, false},
        {"LastLogin", "Y", "0123456789ABCDEF0123456789ABCDEF0", nullptr, false},
        {"AutoConfig", "SavePw", "1234", "1234", true},
        {"AutoConfig", "SavePw", "S1:!!!", nullptr, false},
        {"AutoConfig", "SavePw", "S1:", nullptr, false},
        {"AutoConfig", "SavePw", "S1:AAAAAAAAAAAAAAAA", nullptr, false}, // 12 bytes: below the overhead
        {"AutoConfig", "SavePw", "S1:QUJD", nullptr, false},
        {"AutoConfig", "SavePw", "", nullptr, false},
    };
    for (const Case &c : cases) {
        KIniFile ini;
        ini.WriteString(c.section, c.key, c.stored);
        bool ok = false;
        std::string got = ReadSecret(ini, c.section, c.key, &ok);
        EXPECT_EQ(ok, c.want != nullptr) << c.stored;
        if (c.want) {
            EXPECT_EQ(got, c.want) << c.stored;
        }
        if (!c.rewrite)
            continue;
        // Writing back a value that was read as plain text seals it: the entry then starts with
        // "S1:" and reads the same.
        ASSERT_TRUE(KUiBase::WriteSealedValue(&ini, c.section, c.key, got.c_str()));
        EXPECT_EQ(Stored(ini, c.section, c.key).rfind("S1:", 0), 0u);
        EXPECT_EQ(ReadSecret(ini, c.section, c.key, &ok), c.want);
        EXPECT_TRUE(ok);
    }
    // A value that does not fit the buffer is refused.
    KIniFile ini;
    ASSERT_TRUE(KUiBase::WriteSealedValue(&ini, "LastLogin", "Y", kDigest));
    // The digest needs 33 bytes with its terminator, so 8 are too few and the read fails instead
    // of cutting the value short.
    char small[8];
    EXPECT_FALSE(KUiBase::ReadSealedValue(&ini, "LastLogin", "Y", small, sizeof small));
    EXPECT_FALSE(KUiBase::ReadSealedValue(&ini, "LastLogin", "Absent", small, sizeof small));
}

} // namespace
