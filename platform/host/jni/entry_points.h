/*
 * Declares the C functions that the VM binds to the native methods of three Java classes, plus the
 * load hook that must run before them. Binding goes by symbol name, built from package, class and
 * method, so renaming either side breaks the link and the Java call fails with
 * UnsatisfiedLinkError. C linkage keeps the names unmangled. Loading installs the VM and the host,
 * launch values come next, and rendering, input and life-cycle calls follow.
 */
#pragma once

#include <jni.h>

// The native entries of the Java side's classes (static or not: a jobject second parameter
// serves both forms).
extern "C" {

// Called by the VM when the library is loaded. It returns the JNI version the library asks for, or
// -1 to make the load fail.
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM *vm, void *reserved);

// com/vidozuzo/release/vidozuzo: the engine's renderer
JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_nativeRendererStart(JNIEnv *env, jobject, jint w, jint h);
JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_nativeRender(JNIEnv *env, jobject);
// For all four touch entries, the arrays hold one touch per index: id, x and y. Only as many
// touches as the shortest array holds are passed on, up to 16.
JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_nativeTouchesBegin(JNIEnv *env, jobject, jintArray ids,
                                                                            jfloatArray xs, jfloatArray ys);
JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_nativeTouchesMove(JNIEnv *env, jobject, jintArray ids,
                                                                           jfloatArray xs, jfloatArray ys);
JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_nativeTouchesEnd(JNIEnv *env, jobject, jintArray ids,
                                                                          jfloatArray xs, jfloatArray ys);
JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_nativeTouchesCancel(JNIEnv *env, jobject, jintArray ids,
                                                                             jfloatArray xs, jfloatArray ys);
JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_nativePause(JNIEnv *env, jobject);
JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_nativeResume(JNIEnv *env, jobject);
JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_nativeInsertText(JNIEnv *env, jobject, jstring text);
JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_nativeDeleteBackward(JNIEnv *env, jobject);
JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_nativeTextReturn(JNIEnv *env, jobject);

// com/vidozuzo/release/vidozuzo: the host activity
// Before the renderer starts: writable, package and download folders, the application package's
// path and "key = value" settings lines (platform/engine/launch_values.h); null reads as "".
JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_nativeSetLaunchValues(JNIEnv *env, jobject, jstring writable,
                                                                                jstring packageFolder, jstring download,
                                                                                jstring packagePath, jstring settings);
JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_permissionCallback(JNIEnv *env, jobject, jboolean granted);
JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_requestFreeMemory(JNIEnv *env, jobject);
// Gives 0 when the game has registered no handler for it.
JNIEXPORT jlong JNICALL Java_com_vidozuzo_release_vidozuzo_getTextureMemoryUsage(JNIEnv *env, jobject);
JNIEXPORT void JNICALL Java_com_vidozuzo_release_vidozuzo_onCaptchaSuccess(JNIEnv *env, jobject);
// Null on failure; otherwise one slot per entry, where a slot may be null if its object could not
// be built.
JNIEXPORT jobjectArray JNICALL Java_com_vidozuzo_release_vidozuzo_getEmojiList(JNIEnv *env, jobject);

// com/vidozuzo/release/DownloadDialog
JNIEXPORT void JNICALL Java_com_vidozuzo_release_DownloadDialog_finishDownload(JNIEnv *env, jobject, jboolean ok);
// A new Java string, or null if it could not be created.
JNIEXPORT jstring JNICALL Java_com_vidozuzo_release_DownloadDialog_getKey(JNIEnv *env, jobject);

// com/vidozuzo/release/RdCrashHandler
JNIEXPORT void JNICALL Java_com_vidozuzo_release_RdCrashHandler_nativeSaveCrash(JNIEnv *env, jobject, jstring text);

} // extern "C"
