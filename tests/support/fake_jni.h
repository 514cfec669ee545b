#pragma once

#include <jni.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A fake Java VM and JNI environment: the entries the JNI bridge uses are recording stubs, every
// other entry aborts the test. One instance at a time. Threads: the constructing thread is
// attached; others are unknown to the VM until they attach. Safe to use from several threads.
class FakeJni {
public:
    struct Call {
        std::string cls;
        std::string method;
        std::string signature;
        std::vector<std::string> args; // strings as UTF-8, numbers in decimal, other objects as "<kind>"
    };
    struct Made { // an object made by NewObjectA
        std::string cls;
        std::vector<std::string> args;
    };

    FakeJni();
    ~FakeJni();
    FakeJni(const FakeJni &) = delete;
    FakeJni &operator=(const FakeJni &) = delete;

    JavaVM *vm() { return &m_vm; }
    JNIEnv *env() { return &m_env; }

    // Knobs.
    void setGetEnvFails(bool v);           // GetEnv answers JNI_ERR
    void setMaxVersion(jint v);            // GetEnv above it answers JNI_EVERSION (default 1.6)
    void setAttachFails(bool v);
    void setAttachGivesNoEnv(bool v);      // attaching succeeds but hands back no environment
    void setCallingThreadAttached(bool v); // make the calling thread known or unknown
    void setGetStringUTFCharsFails(bool v);
    void missingClass(const std::string &cls);
    void missingMethod(const std::string &name);
    void throwingMethod(const std::string &name);
    void setFloatResult(const std::string &method, float v);
    void setIntResult(const std::string &method, int v);
    void setBoolResult(const std::string &method, bool v);
    void setStringResult(const std::string &method, const std::u16string &v);
    void setBytesResult(const std::string &method, const std::vector<unsigned char> &v);

    // Objects of the Java side, handed to entries (not local references of native code).
    jstring javaString(const std::u16string &s);
    jintArray javaIntArray(const std::vector<jint> &v);
    jfloatArray javaFloatArray(const std::vector<jfloat> &v);

    // Records.
    std::vector<Call> calls();
    std::vector<std::u16string> newStrings(); // every NewString argument in order
    std::vector<Made> made();
    std::u16string stringOf(jobject s);
    std::vector<jobject> elementsOf(jobjectArray a);
    std::string classOf(jobject o);
    int count(const std::string &entry); // calls of an entry: "AttachCurrentThread", "NewGlobalRef", ...
    int liveLocalRefs();                 // made by native code and not yet deleted
    int maxLiveLocalRefs();
    bool pendingException();             // on the calling thread

    struct Obj;
    struct Meth;

private:
    friend struct FakeJniAccess;
    JavaVM m_vm;
    JNIEnv m_env;
    JNIInvokeInterface_ m_vmTable;
    JNINativeInterface_ m_envTable;

public: // used by the entry stubs
    std::mutex m;
    std::set<std::thread::id> attached;
    std::map<std::thread::id, bool> exceptions;
    bool getEnvFails = false, attachFails = false, attachNoEnv = false, utfFails = false;
    jint maxVersion = JNI_VERSION_1_6;
    std::set<std::string> missingClasses, missingMethods, throwingMethods;
    std::map<std::string, float> floats;
    std::map<std::string, int> ints;
    std::map<std::string, bool> bools;
    std::map<std::string, std::u16string> strings;
    std::map<std::string, std::vector<unsigned char>> bytes;
    std::deque<std::unique_ptr<Obj>> objects;
    std::deque<std::unique_ptr<Meth>> methods;
    std::vector<Call> callLog;
    std::vector<std::u16string> newStringLog;
    std::vector<Made> madeLog;
    std::map<std::string, int> counts;
    int live = 0, maxLive = 0;
    std::vector<std::string> errors; // misuse seen by the stubs, reported at destruction
};

} // namespace testsupport
