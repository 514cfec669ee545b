/*
 * Carries out the host interface by calling static Java methods. Each call opens a ScopedEnv,
 * resolves its method, turns the arguments into Java objects, calls, clears any exception and
 * deletes its local references. Calls with only strings and calls that trade byte arrays share two
 * helpers, and the others spell the steps out because their arguments or results differ.
 * Main-class methods are mostly looked up afresh each time, while the recording calls keep class
 * and method id in the bridge's cache.
 */
#include "platform/host/jni/jni_host.h"

#include "platform/host/java_methods.h"
#include "platform/host/jni/jni_bridge.h"
#include "platform/host/log.h"
#include "platform/host/settings.h"

namespace host {
namespace {

using jni::ScopedEnv;
using jni::StaticMethod;

const char *const kTag = "JniHost";

// A void static method of the main class with only string arguments (null entries are "").
void CallWithStrings(const java::Method &m, const char *s0 = nullptr, const char *s1 = nullptr, int count = 0) {
    // Declared before the StaticMethod on purpose: destructors run in reverse, so the class
    // reference is deleted while the thread is still attached. The other calls keep the same
    // order.
    ScopedEnv scope;
    StaticMethod sm;
    // Also covers a thread that got no environment, since lookUp returns false for null.
    if (!sm.lookUp(scope.env(), java::kMainClass, m.name, m.signature))
        return;
    JNIEnv *env = scope.env();
    jvalue args[2];
    jstring strs[2] = {nullptr, nullptr};
    const char *texts[2] = {s0, s1};
    // count must equal the number of String parameters in the signature and be at most 2, the size
    // of these arrays. With count 0 the arguments stay unset, which is fine for a "()V" method as
    // none are read.
    for (int i = 0; i < count; ++i) {
        strs[i] = jni::newString(env, texts[i]);
        if (!strs[i]) {
            // Only the strings made before the failing one exist: if the second fails, the first
            // is deleted and the Java method is not called.
            for (int k = 0; k < i; ++k)
                env->DeleteLocalRef(strs[k]);
            return;
        }
        args[i].l = strs[i];
    }
    env->CallStaticVoidMethodA(sm.cls, sm.id, args);
    jni::clearException(env);
    for (int i = 0; i < count; ++i)
        env->DeleteLocalRef(strs[i]);
}

// A byte array handed to a "([B)[B" method and its answer; false on null or an exception.
bool CallBytes(const java::Method &m, const std::vector<unsigned char> &in, std::vector<unsigned char> &out) {
    // Emptied before in is read, so in and out must be two different vectors. On every failure
    // below, out is left empty.
    out.clear();
    ScopedEnv scope;
    StaticMethod sm;
    if (!sm.lookUp(scope.env(), java::kMainClass, m.name, m.signature))
        return false;
    JNIEnv *env = scope.env();
    jbyteArray arg = env->NewByteArray(static_cast<jsize>(in.size()));
    if (!arg) {
        jni::clearException(env);
        return false;
    }
    // Empty input still reaches Java as an array of length 0; only the copy is skipped.
    if (!in.empty())
        env->SetByteArrayRegion(arg, 0, static_cast<jsize>(in.size()), reinterpret_cast<const jbyte *>(in.data()));
    jvalue args[1];
    args[0].l = arg;
    jobject res = env->CallStaticObjectMethodA(sm.cls, sm.id, args);
    // The exception has to be cleared before the array calls that follow, which may not be made
    // with one pending.
    bool threw = jni::clearException(env);
    env->DeleteLocalRef(arg);
    if (threw || !res) {
        if (res)
            env->DeleteLocalRef(res);
        return false;
    }
    jbyteArray arr = static_cast<jbyteArray>(res);
    jsize n = env->GetArrayLength(arr);
    // An empty array in reply counts as success with out empty; null is what signals failure.
    if (n > 0) {
        out.resize(static_cast<size_t>(n));
        env->GetByteArrayRegion(arr, 0, n, reinterpret_cast<jbyte *>(out.data()));
    }
    bool ok = !jni::clearException(env);
    env->DeleteLocalRef(res);
    // A failed copy would leave the resized, zero-filled buffer looking like an answer.
    if (!ok)
        out.clear();
    return ok;
}

} // namespace

void JniHost::requestPermission() { CallWithStrings(java::kRequestPermission); }

void JniHost::logAppEvent(const char *name, int64_t a, int64_t b) {
    ScopedEnv scope;
    JNIEnv *env = scope.env();
    if (!env)
        return;
    // made once, at the first successful use, never released
    jclass gLogAppEventClass = jni::globalClass(env, java::kMainClass);
    if (!gLogAppEventClass)
        return;
    // Unlike the class, the method id is looked up on every call.
    jmethodID m = env->GetStaticMethodID(gLogAppEventClass, java::kLogAppEvent.name, java::kLogAppEvent.signature);
    if (!m) {
        jni::clearException(env);
        return;
    }
    jstring s = jni::newString(env, name);
    if (!s)
        return;
    jvalue args[3];
    args[0].l = s;
    // Both numbers must go in the j member, since the signature declares them as Java longs.
    args[1].j = a;
    args[2].j = b;
    env->CallStaticVoidMethodA(gLogAppEventClass, m, args);
    jni::clearException(env);
    env->DeleteLocalRef(s);
}

void JniHost::openAccountRegistration(const char *url) { CallWithStrings(java::kOpenAccountRegistration, url, nullptr, 1); }

void JniHost::openURL(const char *url) { CallWithStrings(java::kOpenUrl, url, nullptr, 1); }

// Gives -1 when the level is unknown: no method, an exception or NaN. Values above 1 are capped,
// so 1.5 reads as 1, while 0.4 passes unchanged.
float JniHost::batteryLevel() {
    ScopedEnv scope;
    StaticMethod sm;
    if (!sm.lookUp(scope.env(), java::kMainClass, java::kGetBatteryLevel.name, java::kGetBatteryLevel.signature))
        return -1.f;
    jfloat v = scope.env()->CallStaticFloatMethodA(sm.cls, sm.id, nullptr);
    // Only NaN differs from itself. It has to be caught here, as the comparison with 1 below would
    // let it through.
    if (jni::clearException(scope.env()) || v != v)
        return -1.f;
    return v > 1.f ? 1.f : v;
}

// A result of 0 stands for failure, so callers cannot tell it from a Java answer of 0.
unsigned JniHost::versionCode() {
    ScopedEnv scope;
    StaticMethod sm;
    if (!sm.lookUp(scope.env(), java::kMainClass, java::kGetVersionCode.name, java::kGetVersionCode.signature))
        return 0;
    jint v = scope.env()->CallStaticIntMethodA(sm.cls, sm.id, nullptr);
    if (jni::clearException(scope.env()))
        return 0;
    return static_cast<unsigned>(v);
}

namespace {

// Gives "" for every kind of failure, so packageId has just one condition to test. The cast of the
// result to jstring rests on the return type in the signature.
std::string AskPackageId() {
    ScopedEnv scope;
    StaticMethod sm;
    if (!sm.lookUp(scope.env(), java::kMainClass, java::kGetPackageId.name, java::kGetPackageId.signature))
        return std::string();
    JNIEnv *env = scope.env();
    jobject res = env->CallStaticObjectMethodA(sm.cls, sm.id, nullptr);
    if (jni::clearException(env) || !res) {
        if (res)
            env->DeleteLocalRef(res);
        return std::string();
    }
    std::string id = jni::toUtf8(env, static_cast<jstring>(res));
    env->DeleteLocalRef(res);
    return id;
}

} // namespace

// Without an answer the catalog still needs a name: the Linux host's, said once.
std::string JniHost::packageId() {
    std::string id = AskPackageId();
    if (!id.empty())
        return id;
    std::string fallback = setting(kSettingPackageId, kDefaultPackageId);
    // exchange returns the old value, so even when several threads get here together just one of
    // them logs the warning.
    if (!m_packageIdFallbackSaid.exchange(true))
        log(LogLevel::Warn, kTag, "getPackageId gave no answer: the package id %s is used", fallback.c_str());
    return fallback;
}

bool JniHost::sealSecret(const std::vector<unsigned char> &plain, std::vector<unsigned char> &sealed) {
    return CallBytes(java::kSealSecret, plain, sealed);
}

bool JniHost::unsealSecret(const std::vector<unsigned char> &sealed, std::vector<unsigned char> &plain) {
    return CallBytes(java::kUnsealSecret, sealed, plain);
}

bool JniHost::startRecord(const char *path) {
    ScopedEnv scope;
    JNIEnv *env = scope.env();
    // No separate checks are needed: a null environment gives a null class, and a null class gives
    // a null method id, which ends the call below.
    jclass cls = jni::globalClass(env, java::kAudioRecordClass);
    jmethodID m = jni::cachedStaticMethod(env, cls, java::kStartRecord.name, java::kStartRecord.signature);
    if (!m)
        return false;
    jstring s = jni::newString(env, path);
    if (!s)
        return false;
    jvalue args[1];
    args[0].l = s;
    jboolean ok = env->CallStaticBooleanMethodA(cls, m, args);
    bool threw = jni::clearException(env);
    env->DeleteLocalRef(s);
    // After an exception the returned value has no meaning, so it counts only when nothing was
    // thrown.
    return !threw && ok;
}

void JniHost::stopRecord() {
    ScopedEnv scope;
    JNIEnv *env = scope.env();
    jclass cls = jni::globalClass(env, java::kAudioRecordClass);
    jmethodID m = jni::cachedStaticMethod(env, cls, java::kStopRecord.name, java::kStopRecord.signature);
    if (!m)
        return;
    env->CallStaticVoidMethodA(cls, m, nullptr);
    jni::clearException(env);
}

void JniHost::showTextInput(const char *text, int mode, int flags, int maxLength) {
    ScopedEnv scope;
    StaticMethod sm;
    if (!sm.lookUp(scope.env(), java::kMainClass, java::kShowTextInput.name, java::kShowTextInput.signature))
        return;
    JNIEnv *env = scope.env();
    jstring s = jni::newString(env, text);
    if (!s)
        return;
    // Must follow the signature's order, which is text, mode, flags, maximum length; the numbers
    // are passed on unchecked.
    jvalue args[4];
    args[0].l = s;
    args[1].i = mode;
    args[2].i = flags;
    args[3].i = maxLength;
    env->CallStaticVoidMethodA(sm.cls, sm.id, args);
    jni::clearException(env);
    env->DeleteLocalRef(s);
}

void JniHost::hideTextInput() { CallWithStrings(java::kHideTextInput); }

void JniHost::showMessageBox(const char *title, const char *text) {
    CallWithStrings(java::kShowMessageBox, title, text, 2);
}

} // namespace host
