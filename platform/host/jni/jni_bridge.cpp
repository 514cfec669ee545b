/*
 * Holds the process-wide VM pointer and a cache of global classes and static method ids, and
 * builds the per-call helpers on top of them. A caller first opens a ScopedEnv, then finds its
 * method either afresh through StaticMethod or through the cache, and clears any exception after
 * the call. The cache is guarded by one mutex, while the VM pointer is atomic and read without it.
 * setJavaVM has to run first: until then ScopedEnv yields a null environment, which the look-ups
 * and string helpers answer with false, null or "".
 */
#include "platform/host/jni/jni_bridge.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

#include "platform/host/utf16.h"

namespace host {
namespace jni {
namespace {

std::atomic<JavaVM *> g_vm{nullptr};

// Classes and method ids of the current VM; the lock guards their first look-up.
struct Cache {
    std::mutex mutex;
    std::map<std::string, jclass> classes;
    // Keyed by class handle and then name plus signature, so overloads get separate entries.
    // Handles are compared by value, which is why the class should be the lasting one from
    // globalClass and not a local reference.
    std::map<std::pair<jclass, std::string>, jmethodID> methods;
};

Cache &TheCache() {
    static Cache c;
    return c;
}

// Android's jni.h declares the first parameter as JNIEnv **, the desktop JDK's as void **, hence
// the two forms.
jint Attach(JavaVM *vm, JNIEnv **env) {
#ifdef __ANDROID__
    return vm->AttachCurrentThread(env, nullptr);
#else
    return vm->AttachCurrentThread(reinterpret_cast<void **>(env), nullptr);
#endif
}

} // namespace

void setJavaVM(JavaVM *vm) {
    Cache &c = TheCache();
    std::lock_guard<std::mutex> g(c.mutex);
    // the old VM's references mean nothing to a new one
    c.classes.clear();
    c.methods.clear();
    g_vm = vm;
}

JavaVM *javaVM() { return g_vm; }

ScopedEnv::ScopedEnv() {
    JavaVM *vm = g_vm;
    if (!vm)
        return;
    void *e = nullptr;
    jint rc = vm->GetEnv(&e, JNI_VERSION_1_4);
    if (rc == JNI_OK) {
        m_env = static_cast<JNIEnv *>(e);
        return;
    }
    // Only a detached thread is attached; any other error leaves env() null. A thread that was
    // already attached returned above with m_attached false, so the destructor does not detach it
    // from under its Java callers.
    if (rc != JNI_EDETACHED)
        return;
    JNIEnv *attached = nullptr;
    if (Attach(vm, &attached) != JNI_OK)
        return;
    m_attached = true;
    m_env = attached; // may still be null: the destructor detaches all the same
}

ScopedEnv::~ScopedEnv() {
    if (m_attached) {
        if (JavaVM *vm = g_vm)
            vm->DetachCurrentThread();
    }
}

bool clearException(JNIEnv *env) {
    if (env && env->ExceptionCheck()) {
        env->ExceptionClear();
        return true;
    }
    return false;
}

bool StaticMethod::lookUp(JNIEnv *e, const char *className, const char *name, const char *signature) {
    // Drops the class of an earlier look-up, using the environment it was made with, before env is
    // replaced.
    release();
    if (!e)
        return false;
    env = e;
    cls = env->FindClass(className);
    if (!cls) {
        clearException(env);
        return false;
    }
    id = env->GetStaticMethodID(cls, name, signature);
    if (!id) {
        clearException(env);
        release();
        return false;
    }
    return true;
}

void StaticMethod::release() {
    if (env && cls)
        env->DeleteLocalRef(cls);
    cls = nullptr;
    id = nullptr;
}

jclass globalClass(JNIEnv *env, const char *className) {
    if (!env)
        return nullptr;
    Cache &c = TheCache();
    // The lock is held across the look-up and the creation of the global reference, so a second
    // thread waits and then finds the stored class.
    std::lock_guard<std::mutex> g(c.mutex);
    auto it = c.classes.find(className);
    if (it != c.classes.end())
        return it->second;
    jclass local = env->FindClass(className);
    if (!local) {
        clearException(env);
        return nullptr;
    }
    jclass global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    if (!global)
        return nullptr;
    c.classes[className] = global; // kept for the life of the VM
    return global;
}

jmethodID cachedStaticMethod(JNIEnv *env, jclass cls, const char *name, const char *signature) {
    if (!env || !cls)
        return nullptr;
    Cache &c = TheCache();
    std::lock_guard<std::mutex> g(c.mutex);
    // A signature starts with a parenthesis, so joining it to the name stays unambiguous:
    // "stopRecord" and "()V" give "stopRecord()V".
    auto key = std::make_pair(cls, std::string(name) + signature);
    auto it = c.methods.find(key);
    if (it != c.methods.end())
        return it->second;
    jmethodID id = env->GetStaticMethodID(cls, name, signature);
    if (!id) {
        clearException(env);
        return nullptr;
    }
    c.methods[key] = id;
    return id;
}

// The explicit std::string picks the other overload; a null pointer becomes an empty Java string.
jstring newString(JNIEnv *env, const char *utf8) { return newString(env, std::string(utf8 ? utf8 : "")); }

jstring newString(JNIEnv *env, const std::string &utf8) {
    if (!env)
        return nullptr;
    std::u16string s = utf8ToUtf16(utf8);
    jstring js = env->NewString(reinterpret_cast<const jchar *>(s.data()), static_cast<jsize>(s.size()));
    if (!js)
        clearException(env);
    return js;
}

std::string toUtf8(JNIEnv *env, jstring s) {
    if (!env || !s)
        return std::string();
    // Reads UTF-16 and converts it here, because JNI's own UTF calls use modified UTF-8, which
    // writes characters beyond U+FFFF as two three-byte surrogates.
    jsize n = env->GetStringLength(s);
    const jchar *chars = env->GetStringChars(s, nullptr);
    if (!chars) {
        clearException(env);
        return std::string();
    }
    std::string out = utf16ToUtf8(reinterpret_cast<const char16_t *>(chars), n > 0 ? static_cast<size_t>(n) : 0);
    env->ReleaseStringChars(s, chars);
    return out;
}

} // namespace jni
} // namespace host
