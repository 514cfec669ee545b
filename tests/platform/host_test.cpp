/*
 * Drives the Linux host object, the reader of system properties and the local seal and unseal
 * pair, and judges them by recorded calls, log lines, queued answers and files on disk. Settings,
 * handlers, service tasks and the log sink are shared by the process, so the fixture clears them
 * around its tests. The property and key store tests stand outside that fixture and undo the
 * environment, settings and sink changes they make. Sealing creates a key file in the folder it is
 * given and unsealing needs that same file, so those tests work in temporary folders and depend on
 * the order of the two calls.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "platform/engine/service_queue.h"
#include "platform/host/host.h"
#include "platform/host/key_store.h"
#include "platform/host/linux_host.h"
#include "platform/host/log.h"
#include "platform/host/properties.h"
#include "platform/host/settings.h"
#include "support/files.h"

namespace {

using testsupport::TempDir;

class LinuxHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::resetSettings();
        host::resetHandlers();
        eng::clearServiceTasks();
    }
    // Handlers and log sinks set by the tests capture locals of the test body by reference. Those
    // locals are gone by the time this runs, so the callbacks must be dropped before anything can
    // call them again.
    void TearDown() override {
        host::resetSettings();
        host::resetHandlers();
        eng::clearServiceTasks();
        host::setLogSink(nullptr);
    }
    host::LinuxHost h;
};

TEST_F(LinuxHostTest, PermissionIsGrantedAtTheNextFrame) {
    std::vector<int> answers;
    host::handlers().permissionReady = [&](bool granted) { answers.push_back(granted ? 1 : 0); };
    h.requestPermission();
    EXPECT_TRUE(answers.empty()); // never inside the request
    eng::runDueServiceTasks();
    EXPECT_EQ(answers, std::vector<int>{1});
    // A second run must not repeat the answer: one request gives one call of the handler.
    eng::runDueServiceTasks();
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(LinuxHostTest, UnknownsAndSettings) {
    EXPECT_FLOAT_EQ(h.batteryLevel(), -1.f);
    EXPECT_EQ(h.versionCode(), 1u);
    EXPECT_EQ(h.packageId(), "com.pelto.tarnelish");
    host::setSetting(host::kSettingVersionCode, "42");
    host::setSetting(host::kSettingPackageId, "com.example.other");
    EXPECT_EQ(h.versionCode(), 42u);
    EXPECT_EQ(h.packageId(), "com.example.other");
    // Text that is no number falls back to the default of 1 and does not keep the 42 set before.
    host::setSetting(host::kSettingVersionCode, "not a number");
    EXPECT_EQ(h.versionCode(), 1u);
}

TEST_F(LinuxHostTest, AddressesAreRecordedAndNothingIsStarted) {
    TempDir dir;
    const std::string marker = dir.file("ran");
    // were the address handed to a shell, this would create the marker
    const std::string url = "https://example.invalid/reg?a=1;touch " + marker + "&b=$(touch " + marker + ")";
    h.openAccountRegistration(url.c_str());
    h.openURL(url.c_str());
    auto calls = h.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "openAccountRegistration");
    EXPECT_EQ(calls[0].text, url);
    EXPECT_EQ(calls[1].name, "openURL");
    EXPECT_EQ(calls[1].text, url);
    EXPECT_FALSE(testsupport::FileExists(marker));
}

TEST_F(LinuxHostTest, AnalyticsEventsAreLoggedUnderAppEvent) {
    std::vector<std::string> lines;
    host::setLogSink([&](host::LogLevel level, const std::string &tag, const std::string &text) {
        // Other log lines may pass through the same sink, so only Info lines with this tag are
        // kept for the exact comparison.
        if (level == host::LogLevel::Info && tag == "AppEvent")
            lines.push_back(text);
    });
    h.logAppEvent("screen_login", 3, -4);
    EXPECT_EQ(lines, std::vector<std::string>{"screen_login 3 -4"});
    auto calls = h.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "screen_login");
    EXPECT_EQ(calls[0].a, 3);
    EXPECT_EQ(calls[0].b, -4);
}

TEST_F(LinuxHostTest, RecorderAndTextInput) {
    EXPECT_FALSE(h.startRecord("/tmp/record.m4a"));
    // No recording is running, since the start was refused, so stopping has to cope with that.
    h.stopRecord();
    std::vector<std::string> seen;
    h.setTextInputHook([&](bool on, const std::string &text, int maxLength) {
        seen.push_back(std::string(on ? "on " : "off ") + text + " " + std::to_string(maxLength));
    });
    h.showTextInput("secret-digest", 1, 2, 16);
    h.hideTextInput();
    // Hiding passes an empty text and a length of 0, hence the two spaces in "off  0". The hook
    // does get the text of the box; the recorded calls checked below must not.
    EXPECT_EQ(seen, (std::vector<std::string>{"on secret-digest 16", "off  0"}));
    // A password box's text stays with the box.
    for (const host::LinuxHost::Call &c : h.calls())
        EXPECT_EQ(c.text.find("secret"), std::string::npos) << c.name;
}

TEST_F(LinuxHostTest, TheDownloadKeyIsASettingWithTheBuiltInDefault) {
    EXPECT_EQ(host::downloadKey(), "bW9vbmxpdA==");
    host::setSetting(host::kSettingDownloadKey, "dGVzdA==");
    EXPECT_EQ(host::downloadKey(), "dGVzdA==");
    // The three sources are tried from weakest to strongest: the default, then the setting, then
    // the handler. The setting is still in place here, so the result shows that the handler wins
    // over it.
    host::handlers().downloadKey = [] { return std::string("from the game"); };
    EXPECT_EQ(host::downloadKey(), "from the game");
}

// A property name maps to a variable by upper-casing it and turning dots into underscores:
// debug.g1.frame_profile reads DEBUG_G1_FRAME_PROFILE. Names with other characters such as '-', a
// space or '/' give an empty value.
TEST(SystemProperties, ReadFromTheEnvironment) {
    std::string longValue(200, 'z');
    setenv("DEBUG_G1_FRAME_PROFILE", "1", 1);
    setenv("DEBUG_G1_NPC_BATCH", longValue.c_str(), 1);
    unsetenv("DEBUG_G1_NAME_BATCH");
    // Set on purpose so that a reader which also turned '-' or a space into '_' would find "x" and
    // fail the two bad-name cases.
    setenv("DEBUG_G1_BAD_NAME", "x", 1);
    struct Case {
        const char *name;
        std::string want;
    };
    const Case cases[] = {
        {"debug.g1.frame_profile", "1"},
        {"debug.g1.npc_batch", longValue.substr(0, 91)},
        {"debug.g1.name_batch", ""},
        {"debug.g1.bad-name", ""},
        {"debug.g1.bad name", ""},
        {"debug/g1", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        char value[host::kPropValueMax];
        // Filling the buffer with 'x' makes a missing terminator visible. The last byte must be
        // zero even after a short or empty value, so it has to be written in each case.
        std::memset(value, 'x', sizeof(value));
        int n = host::getSystemProperty(c.name, value);
        // The count is the length stored, not the length of the variable: the 200-character value
        // is cut to 91 and returns 91.
        EXPECT_EQ(n, static_cast<int>(c.want.size()));
        EXPECT_EQ(std::string(value), c.want);
        EXPECT_EQ(value[host::kPropValueMax - 1], '\0');
    }
    unsetenv("DEBUG_G1_FRAME_PROFILE");
    unsetenv("DEBUG_G1_NPC_BATCH");
    unsetenv("DEBUG_G1_BAD_NAME");
}

std::vector<unsigned char> Bytes(const std::string &s) { return std::vector<unsigned char>(s.begin(), s.end()); }

TEST(KeyStore, SealsAndUnsealsWithALocalKey) {
    TempDir dir;
    const std::string folder = dir.file("keystore");
    const auto plain = Bytes("remembered password digest");
    std::vector<unsigned char> sealed, again, out;
    // The keystore folder does not exist yet, so the first seal has to create both the folder and
    // its key. The mode and size checks further down look at what this call made.
    ASSERT_TRUE(host::sealWithLocalKey(folder, plain.data(), plain.size(), sealed));
    EXPECT_EQ(sealed.size(), plain.size() + host::kSealOverhead);
    EXPECT_EQ(sealed[0], 1);
    ASSERT_TRUE(host::unsealWithLocalKey(folder, sealed.data(), sealed.size(), out));
    EXPECT_EQ(out, plain);
    ASSERT_TRUE(host::sealWithLocalKey(folder, plain.data(), plain.size(), again));
    EXPECT_NE(again, sealed); // a fresh nonce each time

    struct stat st;
    ASSERT_EQ(::stat((folder + "/seal.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // an empty secret seals too
    ASSERT_TRUE(host::sealWithLocalKey(folder, nullptr, 0, again));
    EXPECT_TRUE(host::unsealWithLocalKey(folder, again.data(), again.size(), out));
    EXPECT_TRUE(out.empty());
}

TEST(KeyStore, AnyChangeFails) {
    TempDir dir, other;
    const auto plain = Bytes("lock code 1234");
    std::vector<unsigned char> sealed, out;
    ASSERT_TRUE(host::sealWithLocalKey(dir.path(), plain.data(), plain.size(), sealed));
    // Flips the lowest bit of one byte at a time over the whole sealed buffer, so no position may
    // go unchecked by unseal, the leading byte included. A failure must also leave no output
    // behind.
    for (size_t i = 0; i < sealed.size(); ++i) {
        auto bad = sealed;
        bad[i] ^= 0x01;
        EXPECT_FALSE(host::unsealWithLocalKey(dir.path(), bad.data(), bad.size(), out)) << "byte " << i;
        EXPECT_TRUE(out.empty());
    }
    EXPECT_FALSE(host::unsealWithLocalKey(dir.path(), sealed.data(), 28, out));
    EXPECT_FALSE(host::unsealWithLocalKey(dir.path(), sealed.data(), sealed.size() - 1, out));
    // another key folder: no key there, then a different key
    EXPECT_FALSE(host::unsealWithLocalKey(other.path(), sealed.data(), sealed.size(), out));
    std::vector<unsigned char> unused;
    // Sealing makes a key in the second folder, so it has to come after the check that found none
    // there. The next unseal then fails because of the wrong key and not because of a missing one.
    ASSERT_TRUE(host::sealWithLocalKey(other.path(), plain.data(), plain.size(), unused));
    EXPECT_FALSE(host::unsealWithLocalKey(other.path(), sealed.data(), sealed.size(), out));
}

TEST(KeyStore, ABadKeyFileIsRefusedAndNeverReplaced) {
    struct Case {
        const char *name;
        std::string key;
        mode_t mode;
    };
    // One thing is wrong per case: 31 bytes with a good mode, or 32 bytes with a mode that lets
    // others read the file. A failure therefore points at a single rule.
    const Case cases[] = {
        {"wrong size", std::string(31, 'k'), 0600},
        {"group readable", std::string(32, 'k'), 0640},
        {"world readable", std::string(32, 'k'), 0644},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string key = dir.file("seal.key");
        ASSERT_TRUE(testsupport::WriteFile(key, c.key));
        // Sets the mode explicitly, because the mode a new file gets depends on the umask.
        ASSERT_EQ(::chmod(key.c_str(), c.mode), 0);
        int lines = 0;
        host::setLogSink([&](host::LogLevel, const std::string &, const std::string &) { ++lines; });
        std::vector<unsigned char> sealed;
        EXPECT_FALSE(host::sealWithLocalKey(dir.path(), reinterpret_cast<const unsigned char *>("x"), 1, sealed));
        // The sink counts into a local of this loop pass and no fixture clears it here, so it is
        // removed before that local goes away.
        host::setLogSink(nullptr);
        EXPECT_GE(lines, 1);
        // The old key must survive the refusal, since replacing it would make whatever was sealed
        // with it unreadable.
        EXPECT_EQ(testsupport::ReadText(key), c.key);
    }
}

TEST(KeyStore, TheLinuxHostUsesTheKeystoreSetting) {
    TempDir dir;
    host::setSetting(host::kSettingKeystoreDir, dir.path());
    EXPECT_EQ(host::keystoreDir(), dir.path() + "/");
    host::LinuxHost h;
    std::vector<unsigned char> sealed, out;
    ASSERT_TRUE(h.sealSecret(Bytes("secret"), sealed));
    EXPECT_TRUE(testsupport::FileExists(dir.file("seal.key")));
    ASSERT_TRUE(h.unsealSecret(sealed, out));
    EXPECT_EQ(out, Bytes("secret"));
    // With the setting gone, the folder is built from XDG_DATA_HOME, the package id and
    // "keystore".
    host::resetSettings();
    setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
    EXPECT_EQ(host::keystoreDir(), "/tmp/xdg-test/com.pelto.tarnelish/keystore/");
    unsetenv("XDG_DATA_HOME");
}

} // namespace
