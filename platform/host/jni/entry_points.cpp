// The native entries that the Java side calls. Each forwards to a handler the game registered
// (platform/host/host.h); an unset handler makes the entry do nothing.
#include <jni.h>

#include <vector>

#include "platform/engine/launch_values.h"
#include "platform/host/host.h"
#include "platform/host/java_methods.h"
#include "platform/host/jni/entry_points.h"
#include "platform/host/jni/jni_bridge.h"
#include "platform/host/jni/jni_host.h"

#ifdef __ANDROID__
#include "platform/host/android_log.h"
#endif

namespace {

using host::handlers;

// Size of the stack arrays in Touches, so the copied count must be capped to it before any
// GetArrayRegion call. Touches past the sixteenth in one event are dropped.
constexpr jsize kMaxTouches = 16;

// Shared body of the four touch entries, which differ only in the phase they pass. The three
// arrays run in parallel, one index per touch, so the count is the shortest length, then capped:
// ids 5, xs 5, ys 3 gives 3 touches, and 20 of each gives 16. A null array, an unset handler or a
// count of zero drops the event without calling the handler.
void Touches(JNIEnv *env, host::TouchPhase phase, jintArray ids, jfloatArray xs, jfloatArray ys) {
    if (!env || !ids || !xs || !ys || !handlers().touches)
        return;
    jsize n = env->GetArrayLength(ids);
    if (env->GetArrayLength(xs) < n)
        n = env->GetArrayLength(xs);
    if (env->GetArrayLength(ys) < n)
        n = env->GetArrayLength(ys);
    if (n > kMaxTouches)
        n = kMaxTouches;
    if (n <= 0)
        return;
    jint idv[kMaxTouches];
    jfloat xv[kMaxTouches], yv[kMaxTouches];
    env->GetIntArrayRegion(ids, 0, n, idv);
    env->GetFloatArrayRegion(xs, 0, n, xv);
    env->GetFloatArrayRegion(ys, 0, n, yv);
    // A failed region copy leaves its buffer unfilled, so the whole event is dropped rather than
    // passed on with stray values.
    if (host::jni::clearException(env))
        return;
    // The handler is given plain int ids, so they are copied out of the jint buffer. All four
    // buffers live on this stack frame and are gone once the entry returns.
    int intIds[kMaxTouches];
    for (jsize i = 0; i < n; ++i)
        intIds[i] = idv[i];
    handlers().touches(phase, n, intIds, xv, yv);
}

// One EmojiItem; its local strings and pixel array are released here.
jobject EmojiObject(JNIEnv *env, jclass cls, jmethodID init, const host::EmojiEntry &e) {
    // Both strings and the pixel array are made before any is tested. Whichever of them fails, the
    // code falls through to the common clean-up below, and the result is null.
    jstring tip = host::jni::newString(env, e.tip);
    jstring code = host::jni::newString(env, e.shortCode);
    // A negative size counts as 0, so width -3 with height 8 gives an empty pixel array and not a
    // huge unsigned product.
    int w = e.width > 0 ? e.width : 0, h = e.height > 0 ? e.height : 0;
    size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    // A Java array length is a signed 32-bit value. A larger product skips the allocation, and the
    // null array then prevents the object from being built.
    jintArray pixels = count <= 0x7fffffff ? env->NewIntArray(static_cast<jsize>(count)) : nullptr;
    jobject obj = nullptr;
    if (tip && code && pixels) {
        // Zero-filled to the full width x height, so a short pixel list leaves the rest 0 and a
        // long one is cut. For a 2 x 2 entry with 3 pixels, the fourth stays 0.
        std::vector<jint> px(count, 0);
        for (size_t i = 0; i < count && i < e.pixels.size(); ++i)
            px[i] = e.pixels[i];
        if (count)
            env->SetIntArrayRegion(pixels, 0, static_cast<jsize>(count), px.data());
        // The order and the union members used must match the constructor signature in
        // kEmojiItemInit: two strings, two ints, a long, an int array. NewObjectA does not check
        // them.
        jvalue args[6];
        args[0].l = tip;
        args[1].l = code;
        args[2].i = w;
        args[3].i = h;
        args[4].j = e.codePoint;
        args[5].l = pixels;
        obj = env->NewObjectA(cls, init, args);
    }
    // Clears whatever a failed allocation, the region copy or the constructor left pending, so
    // that the loop in getEmojiList can go on with the next entry.
    host::jni::clearException(env);
    if (tip)
        env->DeleteLocalRef(tip);
    if (code)
        env->DeleteLocalRef(code);
    if (pixels)
        env->DeleteLocalRef(pixels);
    return obj;
}

} // namespace

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM *vm, void *) {
    void *env = nullptr;
    // A result of -1 is no valid JNI version, so the VM refuses to load the library. Nothing has
    // been installed at this point.
    if (!vm || vm->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK)
        return -1;
#ifdef __ANDROID__
    host::installAndroidLog();
#endif
    // The VM is stored before the host is installed, because each JniHost call gets its
    // environment through that stored pointer.
    host::jni::setJavaVM(vm);
    host::setHost(std::unique_ptr<host::IHost>(new host::JniHost()));
    return JNI_VERSION_1_4;
}

JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_nativeRendererStart(JNIEnv *, jobject, jint w, jint h) {
    if (handlers().rendererStart)
        handlers().rendererStart(w, h);
}

JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_nativeRender(JNIEnv *, jobject) {
    if (handlers().render)
        handlers().render();
}

JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_nativeTouchesBegin(JNIEnv *env, jobject, jintArray ids,
                                                                            jfloatArray xs, jfloatArray ys) {
    Touches(env, host::TouchPhase::Begin, ids, xs, ys);
}

JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_nativeTouchesMove(JNIEnv *env, jobject, jintArray ids,
                                                                           jfloatArray xs, jfloatArray ys) {
    Touches(env, host::TouchPhase::Move, ids, xs, ys);
}

JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_nativeTouchesEnd(JNIEnv *env, jobject, jintArray ids,
                                                                          jfloatArray xs, jfloatArray ys) {
    Touches(env, host::TouchPhase::End, ids, xs, ys);
}

JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_nativeTouchesCancel(JNIEnv *env, jobject, jintArray ids,
                                                                             jfloatArray xs, jfloatArray ys) {
    Touches(env, host::TouchPhase::Cancel, ids, xs, ys);
}

JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_nativePause(JNIEnv *, jobject) {
    if (handlers().pause)
        handlers().pause();
}

JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_nativeResume(JNIEnv *, jobject) {
    if (handlers().resume)
        handlers().resume();
}

JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_nativeInsertText(JNIEnv *env, jobject, jstring text) {
    // A null Java string reaches the handler as "", so the handler is called even when there is no
    // text.
    if (handlers().insertText)
        handlers().insertText(host::jni::toUtf8(env, text));
}

JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_nativeDeleteBackward(JNIEnv *, jobject) {
    if (handlers().deleteBackward)
        handlers().deleteBackward();
}

JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_nativeTextReturn(JNIEnv *, jobject) {
    if (handlers().textReturn)
        handlers().textReturn();
}

JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_nativeSetLaunchValues(JNIEnv *env, jobject, jstring writable,
                                                                                jstring packageFolder, jstring download,
                                                                                jstring packagePath, jstring settings) {
    // These values go straight to the engine and not through handlers(), so they take effect even
    // if the game has registered nothing yet. All five are converted first and applied in one
    // call.
    eng::LaunchValues v;
    v.writablePath = host::jni::toUtf8(env, writable);
    v.packageFolder = host::jni::toUtf8(env, packageFolder);
    v.downloadPath = host::jni::toUtf8(env, download);
    v.packagePath = host::jni::toUtf8(env, packagePath);
    v.settings = host::jni::toUtf8(env, settings);
    eng::applyLaunchValues(v);
}

JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_permissionCallback(JNIEnv *, jobject, jboolean granted) {
    // Comparing with JNI_FALSE turns any nonzero jboolean into true.
    if (handlers().permissionReady)
        handlers().permissionReady(granted != JNI_FALSE);
}

JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_requestFreeMemory(JNIEnv *, jobject) {
    if (handlers().requestFreeMemory)
        handlers().requestFreeMemory();
}

JNIEXPORT jlong JNICALL Java_com_vidozuzo_release_vidozuzo_getTextureMemoryUsage(JNIEnv *, jobject) {
    // Without a handler the answer is 0, which Java cannot tell from a real usage of 0.
    return handlers().textureMemoryUsage ? static_cast<jlong>(handlers().textureMemoryUsage()) : 0;
}

JNIEXPORT void JNICALL Java_com_vidozuzo_release_DownloadDialog_finishDownload(JNIEnv *, jobject, jboolean ok) {
    if (handlers().downloadFinished)
        handlers().downloadFinished(ok != JNI_FALSE);
}

JNIEXPORT jstring JNICALL Java_com_vidozuzo_release_DownloadDialog_getKey(JNIEnv *env, jobject) {
    // Gives Java a new local string, or null with the exception cleared if it cannot be made.
    return host::jni::newString(env, host::downloadKey());
}

JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_onCaptchaSuccess(JNIEnv *, jobject) {
    if (handlers().captchaSuccess)
        handlers().captchaSuccess();
}

// The crash text is taken and let go at once: nothing is kept or sent.
JNIEXPORT void JNICALL Java_com_vidozuzo_release_RdCrashHandler_nativeSaveCrash(JNIEnv *env, jobject, jstring text) {
    if (!env || !text)
        return;
    const char *chars = env->GetStringUTFChars(text, nullptr);
    // Null means the copy could not be made. The exception is cleared so that the crash handler on
    // the Java side does not get a second one from here, and there is nothing to release.
    if (!chars) {
        host::jni::clearException(env);
        return;
    }
    env->ReleaseStringUTFChars(text, chars);
}

// Builds the array in two stages: class and constructor are resolved once, then each entry becomes
// an object. Null is returned only when the class, the constructor or the array itself cannot be
// had; an unset handler gives an empty array.
JNIEXPORT jobjectArray JNICALL Java_com_vidozuzo_release_vidozuzo_getEmojiList(JNIEnv *env, jobject) {
    if (!env)
        return nullptr;
    jclass cls = env->FindClass(host::java::kEmojiItemClass);
    if (!cls) {
        host::jni::clearException(env);
        return nullptr;
    }
    jmethodID init = env->GetMethodID(cls, host::java::kEmojiItemInit.name, host::java::kEmojiItemInit.signature);
    if (!init) {
        host::jni::clearException(env);
        env->DeleteLocalRef(cls);
        return nullptr;
    }
    std::vector<host::EmojiEntry> list;
    if (handlers().emojiList)
        list = handlers().emojiList();
    // Slots start as null, and an entry whose object cannot be built leaves its slot null. The
    // length and the positions of the other entries therefore still match the handler's list, and
    // the Java side must expect null elements.
    jobjectArray arr = env->NewObjectArray(static_cast<jsize>(list.size()), cls, nullptr);
    if (!arr) {
        host::jni::clearException(env);
        env->DeleteLocalRef(cls);
        return nullptr;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        jobject obj = EmojiObject(env, cls, init, list[i]);
        if (obj) {
            env->SetObjectArrayElement(arr, static_cast<jsize>(i), obj);
            host::jni::clearException(env);
            // The array keeps its own reference to the object. Dropping the local one in each
            // round stops a long list from filling the VM's local reference table before the entry
            // returns.
            env->DeleteLocalRef(obj);
        }
    }
    env->DeleteLocalRef(cls);
    return arr;
}

} // extern "C"
