/*
 * Exercises the bridge between the native host and Java in both directions against a fake VM.
 * Outgoing calls go through JniHost, which finds the class and method and attaches the calling
 * thread if the VM does not know it; incoming calls enter through the exported Java_ functions and
 * end in the callbacks of host::handlers(). FakeJni scripts answers and failures and counts JNI
 * calls, so the tests can check attach and detach pairs, leftover local references and pending
 * exceptions. The VM, the current host, the handlers and the settings are process-wide, so they
 * are reset around the fixture's tests.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/host/host.h"
#include "platform/host/java_methods.h"
#include "platform/host/jni/entry_points.h"
#include "platform/host/jni/jni_bridge.h"
#include "platform/host/jni/jni_host.h"
#include "platform/host/settings.h"
#include "support/fake_jni.h"
#include "support/log_capture.h"

namespace {

using testsupport::FakeJni;

// Gives each test its own fake VM and JniHost. The bridge holds a pointer to the fake's VM, so the
// order matters: SetUp hands it over once the members exist, and TearDown takes it back before
// they are destroyed.
class JniTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::resetHandlers();
        host::resetSettings();
        host::jni::setJavaVM(fake.vm());
    }
    void TearDown() override {
        host::jni::setJavaVM(nullptr);
        // JNI_OnLoad installs a host of its own; this drops it so that the next test does not
        // inherit it.
        host::setHost(nullptr);
        host::resetHandlers();
        host::resetSettings();
    }
    // Runs f on a thread the VM does not know.
    template <typename Fn>
    void OnUnknownThread(Fn f) {
        // The join lets f capture the test's locals by reference and lets the test read them as
        // soon as this returns.
        std::thread t(f);
        t.join();
    }
    FakeJni fake;
    host::JniHost jh;
};

// The version asked for and the version answered differ: a VM that reaches just 1.4 is refused
// with -1, although 1.4 is what a successful load returns.
TEST_F(JniTest, OnLoadNeedsJni16AndAnswers14) {
    EXPECT_EQ(JNI_OnLoad(fake.vm(), nullptr), JNI_VERSION_1_4);
    EXPECT_NE(dynamic_cast<host::JniHost *>(&host::current()), nullptr);
    EXPECT_EQ(host::jni::javaVM(), fake.vm());
    fake.setMaxVersion(JNI_VERSION_1_4);
    EXPECT_EQ(JNI_OnLoad(fake.vm(), nullptr), -1);
    fake.setMaxVersion(JNI_VERSION_1_6);
    // The VM supports 1.6 again here, so the refusal can come only from the failing GetEnv.
    fake.setGetEnvFails(true);
    EXPECT_EQ(JNI_OnLoad(fake.vm(), nullptr), -1);
}

TEST_F(JniTest, LogAppEventAttachesAnUnknownThreadOnceAndDetachesIt) {
    // Starts as true so that a lambda that did not get as far as the query fails the check. The
    // query runs on the worker because a pending exception belongs to the thread it was raised on.
    bool pending = true;
    OnUnknownThread([&] {
        jh.logAppEvent("screen_start", 5, -1);
        pending = fake.pendingException();
    });
    EXPECT_FALSE(pending);
    EXPECT_EQ(fake.count("AttachCurrentThread"), 1);
    EXPECT_EQ(fake.count("DetachCurrentThread"), 1);
    auto calls = fake.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].cls, "com/vidozuzo/release/vidozuzo");
    EXPECT_EQ(calls[0].method, "logAppEvent");
    EXPECT_EQ(calls[0].signature, "(Ljava/lang/String;JJ)V");
    // The fake records arguments as text; the two longs of the signature's "JJ" arrive as "5" and
    // "-1", so the sign survives the crossing.
    EXPECT_EQ(calls[0].args, (std::vector<std::string>{"screen_start", "5", "-1"}));
    EXPECT_EQ(fake.liveLocalRefs(), 0);
    // the class reference stays for the next call
    jh.logAppEvent("screen_login", 0, 0);
    // The second call comes from another thread, the test's own, and still needs no new lookup.
    // That works because the class is held as a global reference: a local one would have ended
    // when the first thread detached.
    EXPECT_EQ(fake.count("NewGlobalRef"), 1);
    EXPECT_EQ(fake.count("FindClass"), 1);
}

// Every early return after a successful attach must still detach, or the thread would end while
// attached to the VM. Each case breaks a later step than the one before: class lookup, method
// lookup, then the call itself.
TEST(JniLogAppEvent, DetachesOnEveryWayOut) {
    // A null field leaves that failure switched off. The last field is how many calls reach Java:
    // a method that throws has been entered and counts as 1, while a failed lookup gives 0.
    struct Case {
        const char *name;
        const char *missingClass;
        const char *missingMethod;
        const char *throwing;
        size_t calls;
    };
    const Case cases[] = {
        {"class missing", "com/vidozuzo/release/vidozuzo", nullptr, nullptr, 0},
        {"method missing", nullptr, "logAppEvent", nullptr, 0},
        {"method throws", nullptr, nullptr, "logAppEvent", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case so that the counts start at zero and one case's failure does
        // not carry over.
        FakeJni fake;
        if (c.missingClass)
            fake.missingClass(c.missingClass);
        if (c.missingMethod)
            fake.missingMethod(c.missingMethod);
        if (c.throwing)
            fake.throwingMethod(c.throwing);
        host::jni::setJavaVM(fake.vm());
        host::JniHost jh;
        bool pending = true;
        std::thread t([&] {
            jh.logAppEvent("screen_x", 1, 2);
            pending = fake.pendingException();
        });
        t.join();
        EXPECT_FALSE(pending);
        EXPECT_EQ(fake.count("AttachCurrentThread"), 1);
        EXPECT_EQ(fake.count("DetachCurrentThread"), 1);
        EXPECT_EQ(fake.calls().size(), c.calls);
        EXPECT_EQ(fake.liveLocalRefs(), 0);
        // The fake ends with this loop pass, so the bridge must let go of its VM first.
        host::jni::setJavaVM(nullptr);
    }
}

// A thread that was not attached has nothing to detach, so the detach must depend on the attach
// having succeeded.
TEST_F(JniTest, AFailedAttachReturnsWithoutDetaching) {
    fake.setAttachFails(true);
    OnUnknownThread([&] { jh.logAppEvent("screen_x", 1, 2); });
    EXPECT_EQ(fake.count("DetachCurrentThread"), 0);
    EXPECT_TRUE(fake.calls().empty());
}

TEST_F(JniTest, AnAttachWithoutAnEnvironmentStillDetaches) {
    // The attach reports success but hands back a null environment. The thread counts as attached,
    // so it has to be detached, yet no Java call can be made without an environment.
    fake.setAttachGivesNoEnv(true);
    float level = 0;
    OnUnknownThread([&] {
        jh.logAppEvent("screen_x", 1, 2);
        level = jh.batteryLevel();
    });
    // Each of the two calls attaches and detaches for itself, hence 2 and 2; the attachment is not
    // kept between calls on the same thread.
    EXPECT_EQ(fake.count("AttachCurrentThread"), 2);
    EXPECT_EQ(fake.count("DetachCurrentThread"), 2);
    // The battery call has no environment to ask and falls back to its failure value, -1.
    EXPECT_FLOAT_EQ(level, -1.f);
    EXPECT_TRUE(fake.calls().empty());
}

TEST_F(JniTest, TheMainThreadMadeUnknownIsAttachedForTheCall) {
    // Makes the test's own thread look unknown to the VM. The result still has to come back
    // intact, so it must be read before the detach.
    fake.setCallingThreadAttached(false);
    fake.setFloatResult("getBatteryLevel", 0.5f);
    EXPECT_FLOAT_EQ(jh.batteryLevel(), 0.5f);
    EXPECT_EQ(fake.count("AttachCurrentThread"), 1);
    EXPECT_EQ(fake.count("DetachCurrentThread"), 1);
    fake.setCallingThreadAttached(true);
}

TEST_F(JniTest, BatteryLevel) {
    // With nothing scripted the fake answers 0, which is passed on as a real level and differs
    // from the failure value, -1.
    EXPECT_FLOAT_EQ(jh.batteryLevel(), 0.f);
    fake.setFloatResult("getBatteryLevel", 0.75f);
    EXPECT_FLOAT_EQ(jh.batteryLevel(), 0.75f);
    // An answer of -1 from Java passes through unchanged, so callers cannot tell it from a failed
    // call.
    fake.setFloatResult("getBatteryLevel", -1.f);
    EXPECT_FLOAT_EQ(jh.batteryLevel(), -1.f);
    // The method now both throws and has 0.5 scripted. The exception wins: the value of a call
    // that threw must be dropped, and the exception cleared before further JNI use.
    fake.throwingMethod("getBatteryLevel");
    fake.setFloatResult("getBatteryLevel", 0.5f);
    EXPECT_FLOAT_EQ(jh.batteryLevel(), -1.f);
    EXPECT_FALSE(fake.pendingException());
    fake.missingMethod("getBatteryLevel");
    EXPECT_FLOAT_EQ(jh.batteryLevel(), -1.f);
    EXPECT_FALSE(fake.pendingException());
    EXPECT_EQ(fake.liveLocalRefs(), 0);
}

// An app whose Java side lacks a method must keep running: calls without a result do nothing, and
// the others give a fallback. The failed lookups must leave no exception behind, since each would
// disturb the next JNI call.
TEST_F(JniTest, MissingMethodsAreNoOps) {
    fake.missingMethod("requestPermission");
    fake.missingMethod("openURL");
    fake.missingMethod("getPackageId");
    fake.missingMethod("getVersionCode");
    fake.missingMethod("sealSecret");
    jh.requestPermission();
    jh.openURL("https://example.invalid/");
    // the Linux host's package id instead, said once
    testsupport::LogCapture log;
    EXPECT_EQ(jh.packageId(), host::kDefaultPackageId);
    // The fallback id is read from the settings at each call, so a value set after the first
    // answer takes effect.
    host::setSetting(host::kSettingPackageId, "com.example.other");
    EXPECT_EQ(jh.packageId(), "com.example.other");
    // Two calls went unanswered but one line is logged, so repeated queries do not flood the log.
    EXPECT_EQ(log.count("getPackageId gave no answer"), 1u);
    EXPECT_EQ(jh.versionCode(), 0u);
    std::vector<unsigned char> out;
    EXPECT_FALSE(jh.sealSecret({1, 2, 3}, out));
    EXPECT_TRUE(fake.calls().empty());
    EXPECT_FALSE(fake.pendingException());
    EXPECT_EQ(fake.liveLocalRefs(), 0);
}

TEST_F(JniTest, CallsReachTheJavaSide) {
    // unsealSecret is left without a scripted result, so the fake answers null for it.
    fake.setStringResult("getPackageId", u"com.pelto.tarnelish");
    fake.setIntResult("getVersionCode", 37);
    fake.setBytesResult("sealSecret", {9, 8, 7});
    jh.requestPermission();
    jh.openAccountRegistration("https://example.invalid/reg");
    jh.showTextInput("name", 1, 2, 16);
    jh.hideTextInput();
    jh.showMessageBox("PACKAGE", "[PACKAGE]CAN NOT LOAD.");
    EXPECT_EQ(jh.packageId(), "com.pelto.tarnelish");
    EXPECT_EQ(jh.versionCode(), 37u);
    std::vector<unsigned char> sealed;
    EXPECT_TRUE(jh.sealSecret({1, 2, 3}, sealed));
    EXPECT_EQ(sealed, (std::vector<unsigned char>{9, 8, 7}));
    std::vector<unsigned char> plain;
    EXPECT_FALSE(jh.unsealSecret(sealed, plain)); // null answer: failure
    auto calls = fake.calls();
    // Must stop the test on a mismatch, because the loop below indexes the nine expected entries
    // by the number of recorded calls.
    ASSERT_EQ(calls.size(), 9u);
    const std::pair<const char *, std::vector<std::string>> want[] = {
        {"requestPermission", {}},
        {"openAccountRegistration", {"https://example.invalid/reg"}},
        {"showTextInput", {"name", "1", "2", "16"}},
        {"hideTextInput", {}},
        {"showMessageBox", {"PACKAGE", "[PACKAGE]CAN NOT LOAD."}},
        {"getPackageId", {}},
        {"getVersionCode", {}},
        {"sealSecret", {"<byte[3]>"}},
        {"unsealSecret", {"<byte[3]>"}},
    };
    // Compares in call order. Byte arrays are recorded by length alone, so "<byte[3]>" shows that
    // three bytes crossed; the content of a returned array is checked through sealed above.
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].method, want[i].first);
        EXPECT_EQ(calls[i].args, want[i].second) << calls[i].method;
    }
    EXPECT_EQ(fake.liveLocalRefs(), 0);
}

// Three calls share one class lookup and one global reference. Two method ids are fetched, one for
// startRecord and one for stopRecord, so the second startRecord reuses the first one's id.
TEST_F(JniTest, TheRecorderClassIsLookedUpOnce) {
    fake.setBoolResult("startRecord", true);
    EXPECT_TRUE(jh.startRecord("/data/record.m4a"));
    jh.stopRecord();
    EXPECT_TRUE(jh.startRecord("/data/record.m4a"));
    EXPECT_EQ(fake.count("FindClass"), 1);
    EXPECT_EQ(fake.count("NewGlobalRef"), 1);
    EXPECT_EQ(fake.count("GetStaticMethodID"), 2);
    auto calls = fake.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].cls, "com/vidozuzo/release/AudioRecord");
    EXPECT_EQ(calls[0].args, std::vector<std::string>{"/data/record.m4a"});
    EXPECT_EQ(calls[1].method, "stopRecord");
    EXPECT_EQ(fake.liveLocalRefs(), 0);
}

TEST_F(JniTest, AMissingRecorderFailsAndClearsTheException) {
    // A failed class lookup leaves an exception pending in the VM. startRecord reports false and
    // stopRecord has no result to give, so clearing the exception falls to the bridge in both.
    fake.missingClass("com/vidozuzo/release/AudioRecord");
    EXPECT_FALSE(jh.startRecord("/data/record.m4a"));
    jh.stopRecord();
    EXPECT_FALSE(fake.pendingException());
    fake.throwingMethod("startRecord");
    EXPECT_TRUE(fake.calls().empty());
    EXPECT_EQ(fake.liveLocalRefs(), 0);
}

// JNI's own UTF-8 functions use a modified form without four-byte sequences, so such text has to
// cross as UTF-16. For U+1F600, subtracting 0x10000 leaves 0xF600; its upper ten bits, 0x3D, give
// 0xD83D and its lower ten, 0x200, give 0xDE00.
TEST_F(JniTest, TextsAboveTheBasicPlaneCrossAsSurrogatePairs) {
    jh.openURL("a\xF0\x9F\x98\x80z"); // U+1F600
    auto strings = fake.newStrings();
    ASSERT_EQ(strings.size(), 1u);
    EXPECT_EQ(strings[0], (std::u16string{u'a', 0xD83D, 0xDE00, u'z'}));
    std::string typed;
    host::handlers().insertText = [&](const std::string &t) { typed = t; };
    Java_com_vidozuzo_release_vidozuzo_nativeInsertText(fake.env(), nullptr,
                                                         fake.javaString(std::u16string{0xD83D, 0xDE00, u'!'}));
    EXPECT_EQ(typed, "\xF0\x9F\x98\x80!");
    // A null string is handed on as empty text rather than dropped: the handler runs and replaces
    // the emoji left in typed.
    Java_com_vidozuzo_release_vidozuzo_nativeInsertText(fake.env(), nullptr, nullptr);
    EXPECT_EQ(typed, "");
}

TEST_F(JniTest, GetKeyGivesANewStringOfTheHandlersText) {
    // No handler is set yet, so the entry point answers with its built-in text.
    jstring s = Java_com_vidozuzo_release_DownloadDialog_getKey(fake.env(), nullptr);
    EXPECT_EQ(fake.stringOf(s), u"bW9vbmxpdA==");
    host::handlers().downloadKey = [] { return std::string("a2V5"); };
    jstring t = Java_com_vidozuzo_release_DownloadDialog_getKey(fake.env(), nullptr);
    EXPECT_NE(s, t);
    EXPECT_EQ(fake.stringOf(t), u"a2V5");
    // The two strings are return values that Java still needs, so the entry point must not delete
    // their references.
    EXPECT_EQ(fake.liveLocalRefs(), 2); // handed to Java
}

// Characters obtained from a Java string must be released exactly once, and only if they were
// obtained. The counts follow both halves through the normal path and three failing ones.
TEST_F(JniTest, TheCrashTextIsTakenAndReleasedAtOnce) {
    Java_com_vidozuzo_release_RdCrashHandler_nativeSaveCrash(fake.env(), nullptr, fake.javaString(u"trace"));
    EXPECT_EQ(fake.count("GetStringUTFChars"), 1);
    EXPECT_EQ(fake.count("ReleaseStringUTFChars"), 1);
    Java_com_vidozuzo_release_RdCrashHandler_nativeSaveCrash(fake.env(), nullptr, nullptr);
    Java_com_vidozuzo_release_RdCrashHandler_nativeSaveCrash(nullptr, nullptr, fake.javaString(u"x"));
    // A null string and a null environment both return before any characters are asked for, so the
    // count stays at 1.
    EXPECT_EQ(fake.count("GetStringUTFChars"), 1);
    fake.setGetStringUTFCharsFails(true);
    Java_com_vidozuzo_release_RdCrashHandler_nativeSaveCrash(fake.env(), nullptr, fake.javaString(u"trace"));
    // The failing request is counted, but it gave null and so has nothing to release: 2 requests,
    // 1 release.
    EXPECT_EQ(fake.count("GetStringUTFChars"), 2);
    EXPECT_EQ(fake.count("ReleaseStringUTFChars"), 1);
}

TEST_F(JniTest, EntriesForwardToTheRegisteredHandlers) {
    // unset handlers: nothing happens
    Java_com_vidozuzo_release_vidozuzo_permissionCallback(fake.env(), nullptr, JNI_TRUE);
    Java_com_vidozuzo_release_vidozuzo_onCaptchaSuccess(fake.env(), nullptr);
    // Without a handler there is no figure to report, and Java receives 0.
    EXPECT_EQ(Java_com_vidozuzo_release_vidozuzo_getTextureMemoryUsage(fake.env(), nullptr), 0);

    // All handlers append to this one list, so the final comparison checks the order of the calls
    // as well as their arguments.
    std::vector<std::string> seen;
    auto &h = host::handlers();
    h.permissionReady = [&](bool g) { seen.push_back(g ? "granted" : "refused"); };
    h.downloadFinished = [&](bool ok) { seen.push_back(ok ? "download ok" : "download failed"); };
    h.captchaSuccess = [&] { seen.push_back("captcha"); };
    h.requestFreeMemory = [&] { seen.push_back("free memory"); };
    // 5 << 32 is 21474836480, beyond 32 bits; a size narrowed to int on the way to Java would
    // arrive as 0.
    h.textureMemoryUsage = [] { return int64_t(5) << 32; };
    h.rendererStart = [&](int w, int hh) { seen.push_back("start " + std::to_string(w) + "x" + std::to_string(hh)); };
    h.render = [&] { seen.push_back("render"); };
    h.pause = [&] { seen.push_back("pause"); };
    h.resume = [&] { seen.push_back("resume"); };
    h.deleteBackward = [&] { seen.push_back("backspace"); };
    h.textReturn = [&] { seen.push_back("return"); };
    // Writes one entry per event as the phase number, then id@x,y for each finger: ids {3, 4} at x
    // {10, 20} and y {30, 40} in phase 0 become "touch 0 3@10,30 4@20,40".
    h.touches = [&](host::TouchPhase p, int n, const int *ids, const float *xs, const float *ys) {
        std::string s = "touch " + std::to_string(static_cast<int>(p));
        for (int i = 0; i < n; ++i)
            s += " " + std::to_string(ids[i]) + "@" + std::to_string(static_cast<int>(xs[i])) + "," +
                 std::to_string(static_cast<int>(ys[i]));
        seen.push_back(s);
    };
    JNIEnv *env = fake.env();
    Java_com_vidozuzo_release_vidozuzo_permissionCallback(env, nullptr, JNI_TRUE);
    Java_com_vidozuzo_release_vidozuzo_permissionCallback(env, nullptr, JNI_FALSE);
    Java_com_vidozuzo_release_DownloadDialog_finishDownload(env, nullptr, JNI_TRUE);
    Java_com_vidozuzo_release_vidozuzo_onCaptchaSuccess(env, nullptr);
    Java_com_vidozuzo_release_vidozuzo_requestFreeMemory(env, nullptr);
    EXPECT_EQ(Java_com_vidozuzo_release_vidozuzo_getTextureMemoryUsage(env, nullptr), int64_t(5) << 32);
    Java_com_vidozuzo_release_vidozuzo_nativeRendererStart(env, nullptr, 720, 1280);
    Java_com_vidozuzo_release_vidozuzo_nativeRender(env, nullptr);
    Java_com_vidozuzo_release_vidozuzo_nativePause(env, nullptr);
    Java_com_vidozuzo_release_vidozuzo_nativeResume(env, nullptr);
    Java_com_vidozuzo_release_vidozuzo_nativeDeleteBackward(env, nullptr);
    Java_com_vidozuzo_release_vidozuzo_nativeTextReturn(env, nullptr);
    Java_com_vidozuzo_release_vidozuzo_nativeTouchesBegin(env, nullptr, fake.javaIntArray({3, 4}),
                                                           fake.javaFloatArray({10, 20}), fake.javaFloatArray({30, 40}));
    // arrays of unequal lengths: the shortest counts
    Java_com_vidozuzo_release_vidozuzo_nativeTouchesEnd(env, nullptr, fake.javaIntArray({3, 4}),
                                                         fake.javaFloatArray({10}), fake.javaFloatArray({30, 40}));
    // Null arrays hold no fingers, and no event is forwarded: the expected list ends with the
    // entry for phase 2.
    Java_com_vidozuzo_release_vidozuzo_nativeTouchesMove(env, nullptr, nullptr, nullptr, nullptr);
    const std::vector<std::string> want = {
        "granted", "refused", "download ok", "captcha", "free memory", "start 720x1280", "render",
        "pause",   "resume",  "backspace",   "return",  "touch 0 3@10,30 4@20,40", "touch 2 3@10,30",
    };
    EXPECT_EQ(seen, want);
}

// Java guarantees room for just a small number of local references, so a long list must free each
// entry's references before it builds the next.
TEST_F(JniTest, TheEmojiListReleasesItsLocalsPerEntry) {
    host::handlers().emojiList = [] {
        std::vector<host::EmojiEntry> list;
        for (int i = 0; i < 3; ++i) {
            host::EmojiEntry e;
            e.tip = "smile " + std::to_string(i);
            e.shortCode = ":" + std::to_string(i) + ":";
            e.width = 2;
            e.height = 1;
            e.codePoint = 0x1F600 + i;
            // Two values match the 2 x 1 size above; -1 is a pixel with all bits set and checks
            // that negative ints pass.
            e.pixels = {i, -1};
            list.push_back(e);
        }
        return list;
    };
    jobjectArray arr = Java_com_vidozuzo_release_vidozuzo_getEmojiList(fake.env(), nullptr);
    ASSERT_NE(arr, nullptr);
    auto elems = fake.elementsOf(arr);
    ASSERT_EQ(elems.size(), 3u);
    for (jobject e : elems)
        EXPECT_EQ(fake.classOf(e), "com/vidozuzo/release/EmojiItem");
    auto made = fake.made();
    ASSERT_EQ(made.size(), 3u);
    // The middle entry shows that fields are not mixed between entries. Its code point is 0x1F600
    // + 1, which is 128513 in decimal.
    EXPECT_EQ(made[1].args, (std::vector<std::string>{"smile 1", ":1:", "2", "1", "128513", "<int[2]>"}));
    EXPECT_EQ(fake.liveLocalRefs(), 1); // only the array, handed to Java
    // Keeping every entry's four references to the end would reach 2 + 3 * 4 = 14 with this list.
    EXPECT_LE(fake.maxLiveLocalRefs(), 6); // class, array and one entry's four
    auto calls = fake.calls();
    ASSERT_FALSE(calls.empty());
    // The first recorded call is an item's constructor. "J" passes the code point as a long, and
    // "[I" the pixels as an int array.
    EXPECT_EQ(calls[0].signature, "(Ljava/lang/String;Ljava/lang/String;IIJ[I)V");
}

// Java gets null instead of an array and no exception is left to surface there when the entry
// point returns.
TEST_F(JniTest, AMissingEmojiClassGivesNull) {
    fake.missingClass("com/vidozuzo/release/EmojiItem");
    EXPECT_EQ(Java_com_vidozuzo_release_vidozuzo_getEmojiList(fake.env(), nullptr), nullptr);
    EXPECT_FALSE(fake.pendingException());
    EXPECT_EQ(fake.liveLocalRefs(), 0);
}

} // namespace
