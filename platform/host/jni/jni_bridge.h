#pragma once

#include <jni.h>

#include <string>

// The engine's JNI bridge: keeps the VM, gives the calling thread an environment, looks up
// classes and methods, and carries texts across in standard UTF-8 on our side.
namespace host {
namespace jni {

// Handing over a new VM forgets every cached class and method of the previous one.
void setJavaVM(JavaVM *vm);
JavaVM *javaVM();

// The calling thread's environment at JNI 1.4 for the life of the object. A thread the VM does
// not know is attached here and detached again when the object goes, on every way out.
class ScopedEnv {
public:
    ScopedEnv();
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

    JNIEnv *env() const { return m_env; }

private:
    JNIEnv *m_env = nullptr;
    bool m_attached = false;
};

// A pending Java exception is cleared; true when there was one.
bool clearException(JNIEnv *env);

// A static method of a class looked up now; the class is a local reference that release()
// deletes. False (exception cleared) when the class or the method is missing.
struct StaticMethod {
    JNIEnv *env = nullptr;
    jclass cls = nullptr;
    jmethodID id = nullptr;
    bool lookUp(JNIEnv *e, const char *className, const char *name, const char *signature);
    void release();
    ~StaticMethod() { release(); }
};

// A global reference to the class, made at most once per VM even when threads race for the
// first call; a failed look-up clears the exception, gives null and is tried again next time.
jclass globalClass(JNIEnv *env, const char *className);
// A static method id of a global class, looked up once per VM; null (exception cleared) when missing.
jmethodID cachedStaticMethod(JNIEnv *env, jclass cls, const char *name, const char *signature);

// UTF-8 to a new Java string through UTF-16; null (exception cleared) on failure.
jstring newString(JNIEnv *env, const char *utf8);
jstring newString(JNIEnv *env, const std::string &utf8);
// A Java string as UTF-8; null reads as "".
std::string toUtf8(JNIEnv *env, jstring s);

} // namespace jni
} // namespace host
