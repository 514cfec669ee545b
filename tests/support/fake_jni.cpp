/*
 * Imitates a Java VM for tests of the native bridge by filling real JNI function tables with
 * functions that keep their state in one FakeJni object. Tests set results and failures on that
 * object beforehand; the bridge then calls through the tables, and each entry takes the shared
 * mutex, updates the state and answers. Handles are plain pointers to records owned by the fake,
 * and deleted ones are only marked, so misuse can be detected. Misuse is collected as errors,
 * which the destructor turns into test failures.
 */
#include "support/fake_jni.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/host/utf16.h"

namespace testsupport {

// One record serves every kind of reference, and kind tells which field holds the contents: str
// for a string, b, i, f or elems for the arrays. cls is the class's own name for a Class, the
// class of an Object, or the element class of an ObjectArray.
struct FakeJni::Obj {
    enum Kind { Class, String, ByteArray, IntArray, FloatArray, ObjectArray, Object } kind = Object;
    std::string cls;
    std::u16string str;
    std::vector<jbyte> b;
    std::vector<jint> i;
    std::vector<jfloat> f;
    std::vector<jobject> elems;
    // Buffers behind the pointers given out by GetStringUTFChars and GetStringChars. They live in
    // the record so that the pointers outlast the call.
    std::string utf;
    std::u16string chars;
    // Both flags stay false for objects the test makes itself, which belong to no reference count.
    bool local = false;
    bool global = false;
    // A deleted record is kept, so a later use of its handle still reaches valid memory and can be
    // reported.
    bool deleted = false;
};

// A method id is a pointer to one of these. Each look-up makes a new record, so two ids of the
// same method differ.
struct FakeJni::Meth {
    std::string cls, name, sig;
};

namespace {

// The table entries are plain functions without a pointer to the fake, so they find it here. It is
// null when no fake is alive.
FakeJni *g_fake = nullptr;

using Obj = FakeJni::Obj;
using Meth = FakeJni::Meth;
using Lock = std::lock_guard<std::mutex>;

FakeJni &F() { return *g_fake; }

// Turns a handle back into its record. Null stays null and nothing is checked, so callers test the
// result where null may come in.
Obj *R(jobject o) { return reinterpret_cast<Obj *>(o); }

// callers hold F().m
jobject NewLocal(std::unique_ptr<Obj> o) {
    o->local = true;
    // The address is taken before the move; moving the owner into the list does not move the
    // record, so the handle stays valid.
    Obj *p = o.get();
    F().objects.push_back(std::move(o));
    // Only local references made by the entries are counted here, and the peak is kept beside the
    // current number.
    if (++F().live > F().maxLive)
        F().maxLive = F().live;
    return reinterpret_cast<jobject>(p);
}

// Sets only a flag, and for the calling thread alone, since a pending exception belongs to one
// thread.
void Throw() { F().exceptions[std::this_thread::get_id()] = true; }

void Error(const std::string &e) { F().errors.push_back(e); }

// Gives an argument as text for the call log: a string as its UTF-8 contents, a byte array of
// three as "<byte[3]>", a plain object as its class name in angle brackets.
std::string Describe(jobject o) {
    Obj *p = R(o);
    if (!p)
        return "null";
    switch (p->kind) {
    case Obj::String:
        return host::utf16ToUtf8(p->str.data(), p->str.size());
    case Obj::ByteArray:
        return "<byte[" + std::to_string(p->b.size()) + "]>";
    case Obj::IntArray:
        return "<int[" + std::to_string(p->i.size()) + "]>";
    case Obj::Class:
        return "<class " + p->cls + ">";
    default:
        return "<" + p->cls + ">";
    }
}

// Walks the parameter part of a JNI signature in step with the argument array. For
// "(Ljava/lang/String;I)V" it starts at index 1, describes args[0] as an object, jumps past the
// semicolon to index 19, prints args[1] as an int and stops at the closing bracket.
std::vector<std::string> Args(const std::string &sig, const jvalue *args) {
    std::vector<std::string> out;
    size_t k = 1, n = 0;
    while (k < sig.size() && sig[k] != ')') {
        char t = sig[k];
        const jvalue &v = args[n++];
        if (t == 'L') {
            out.push_back(Describe(v.l));
            k = sig.find(';', k) + 1;
        } else if (t == '[') {
            out.push_back(Describe(v.l));
            // An array takes one argument however many dimensions it has. "[[I" skips both
            // brackets and one letter, while an array of objects skips on to the end of its class
            // name.
            while (sig[k] == '[')
                ++k;
            k = sig[k] == 'L' ? sig.find(';', k) + 1 : k + 1;
        } else {
            switch (t) {
            case 'Z':
                out.push_back(std::to_string(v.z));
                break;
            case 'I':
                out.push_back(std::to_string(v.i));
                break;
            case 'J':
                out.push_back(std::to_string(static_cast<long long>(v.j)));
                break;
            case 'F':
                // std::to_string prints six decimals, so 0.5 is logged as "0.500000".
                out.push_back(std::to_string(v.f));
                break;
            default:
                // Other types are not printed, but they still use up their argument, which keeps
                // the following ones aligned.
                out.push_back("?");
            }
            ++k;
        }
    }
    return out;
}

// Records a call; true when the method throws (the exception is then pending).
bool Record(jmethodID id, const jvalue *args) {
    Meth *m = reinterpret_cast<Meth *>(id);
    // A null id also returns true, though with no exception pending, so that callers leave before
    // they look up the method's name.
    if (!m) {
        Error("call through a null method id");
        return true;
    }
    // Logged before the throw is decided, so a throwing call shows up in the log too.
    F().callLog.push_back(FakeJni::Call{m->cls, m->name, m->sig, Args(m->sig, args)});
    if (F().throwingMethods.count(m->name)) {
        Throw();
        return true;
    }
    return false;
}

// Needs a valid id, which holds once Record has returned false.
const std::string &MethodName(jmethodID id) { return reinterpret_cast<Meth *>(id)->name; }

// Counts entries by name. Not every entry calls this, so a count of 0 can also mean an uncounted
// entry.
void Count(const char *entry) { ++F().counts[entry]; }

// The invocation interface.
jint JNICALL GetEnv(JavaVM *, void **penv, jint version) {
    Lock g(F().m);
    Count("GetEnv");
    *penv = nullptr;
    // The checks run in a fixed order: the forced failure, then the version, then the attachment.
    // A detached thread asking for too new a version therefore gets JNI_EVERSION, not
    // JNI_EDETACHED.
    if (F().getEnvFails)
        return JNI_ERR;
    if (version > F().maxVersion)
        return JNI_EVERSION;
    if (!F().attached.count(std::this_thread::get_id()))
        return JNI_EDETACHED;
    *penv = F().env();
    return JNI_OK;
}

jint JNICALL AttachCurrentThread(JavaVM *, void **penv, void *) {
    Lock g(F().m);
    Count("AttachCurrentThread");
    if (F().attachFails)
        return JNI_ERR;
    // The thread counts as attached even when the fake is set to give no environment; the caller
    // then sees JNI_OK with a null pointer.
    F().attached.insert(std::this_thread::get_id());
    *penv = F().attachNoEnv ? nullptr : F().env();
    return JNI_OK;
}

jint JNICALL DetachCurrentThread(JavaVM *) {
    Lock g(F().m);
    Count("DetachCurrentThread");
    // erase returns how many entries it removed, so 0 means the thread was not attached.
    if (!F().attached.erase(std::this_thread::get_id()))
        Error("DetachCurrentThread on a thread that is not attached");
    return JNI_OK;
}

// The environment.
jclass JNICALL FindClass(JNIEnv *, const char *name) {
    Lock g(F().m);
    Count("FindClass");
    // As in a real VM, a class that is not found gives null and a pending exception, which the
    // caller has to clear.
    if (F().missingClasses.count(name)) {
        Throw();
        return nullptr;
    }
    // Every look-up gives a new local reference, even for a class found before, and each one has
    // to be deleted to bring the live count back down.
    auto o = std::make_unique<Obj>();
    o->kind = Obj::Class;
    o->cls = name;
    return static_cast<jclass>(NewLocal(std::move(o)));
}

jboolean JNICALL ExceptionCheck(JNIEnv *) {
    Lock g(F().m);
    // A thread seen for the first time gets a false entry here, so it starts without an exception.
    return F().exceptions[std::this_thread::get_id()] ? JNI_TRUE : JNI_FALSE;
}

void JNICALL ExceptionClear(JNIEnv *) {
    Lock g(F().m);
    Count("ExceptionClear");
    F().exceptions[std::this_thread::get_id()] = false;
}

jobject JNICALL NewGlobalRef(JNIEnv *, jobject o) {
    Lock g(F().m);
    Count("NewGlobalRef");
    Obj *src = R(o);
    // Null is reported here as well, unlike in DeleteLocalRef, where it is ignored.
    if (!src || src->deleted) {
        Error("NewGlobalRef of a dead reference");
        return nullptr;
    }
    // the same Java object under a reference of its own, alive after the local one goes
    auto r = std::make_unique<Obj>(*src);
    r->local = false;
    r->global = true;
    Obj *p = r.get();
    F().objects.push_back(std::move(r));
    return reinterpret_cast<jobject>(p);
}

void JNICALL DeleteGlobalRef(JNIEnv *, jobject o) {
    Lock g(F().m);
    Count("DeleteGlobalRef");
    Obj *p = reinterpret_cast<Obj *>(o);
    // A local reference passed here is an error, and so is a second deletion of the same global
    // one.
    if (!p || !p->global || p->deleted)
        Error("DeleteGlobalRef of something not a live global reference");
    else
        p->deleted = true;
}

void JNICALL DeleteLocalRef(JNIEnv *, jobject o) {
    Lock g(F().m);
    Count("DeleteLocalRef");
    Obj *p = reinterpret_cast<Obj *>(o);
    if (!p)
        return;
    // Catches double deletion, global references and objects made by the test. The live count
    // stays untouched in these cases, so it keeps matching the real number.
    if (!p->local || p->deleted) {
        Error("DeleteLocalRef of something not a live local reference");
        return;
    }
    p->deleted = true;
    --F().live;
}

// Shared by the static and the instance look-up. It relies on the caller's lock and must not take
// its own: the mutex is not recursive, so a second lock on the same thread would deadlock.
jmethodID LookUp(jclass c, const char *name, const char *sig) {
    Obj *cls = R(c);
    if (!cls || cls->kind != Obj::Class || cls->deleted) {
        Error(std::string("method look-up on a bad class: ") + name);
        return nullptr;
    }
    // Matched by name alone, whatever the class or signature.
    if (F().missingMethods.count(name)) {
        Throw();
        return nullptr;
    }
    auto m = std::make_unique<Meth>();
    m->cls = cls->cls;
    m->name = name;
    m->sig = sig;
    Meth *p = m.get();
    F().methods.push_back(std::move(m));
    return reinterpret_cast<jmethodID>(p);
}

jmethodID JNICALL GetStaticMethodID(JNIEnv *, jclass c, const char *name, const char *sig) {
    Lock g(F().m);
    Count("GetStaticMethodID");
    return LookUp(c, name, sig);
}

jmethodID JNICALL GetMethodID(JNIEnv *, jclass c, const char *name, const char *sig) {
    Lock g(F().m);
    Count("GetMethodID");
    return LookUp(c, name, sig);
}

void JNICALL CallStaticVoidMethodA(JNIEnv *, jclass, jmethodID id, const jvalue *args) {
    Lock g(F().m);
    // There is no value to return, so the result is not needed; the log entry and any pending
    // exception are the whole effect.
    Record(id, args);
}

jfloat JNICALL CallStaticFloatMethodA(JNIEnv *, jclass, jmethodID id, const jvalue *args) {
    Lock g(F().m);
    if (Record(id, args))
        return 0;
    // Results are found by method name only, and a method without one returns 0.
    auto it = F().floats.find(MethodName(id));
    return it == F().floats.end() ? 0.f : it->second;
}

jint JNICALL CallStaticIntMethodA(JNIEnv *, jclass, jmethodID id, const jvalue *args) {
    Lock g(F().m);
    if (Record(id, args))
        return 0;
    auto it = F().ints.find(MethodName(id));
    return it == F().ints.end() ? 0 : it->second;
}

jboolean JNICALL CallStaticBooleanMethodA(JNIEnv *, jclass, jmethodID id, const jvalue *args) {
    Lock g(F().m);
    if (Record(id, args))
        return JNI_FALSE;
    auto it = F().bools.find(MethodName(id));
    // A method without a set result answers false.
    return it != F().bools.end() && it->second ? JNI_TRUE : JNI_FALSE;
}

jobject JNICALL CallStaticObjectMethodA(JNIEnv *, jclass, jmethodID id, const jvalue *args) {
    Lock g(F().m);
    if (Record(id, args))
        return nullptr;
    const std::string &name = MethodName(id);
    // A string result wins over a byte result set for the same name. With neither, the call
    // returns null and leaves no exception.
    auto s = F().strings.find(name);
    if (s != F().strings.end()) {
        auto o = std::make_unique<Obj>();
        o->kind = Obj::String;
        o->str = s->second;
        return NewLocal(std::move(o));
    }
    auto b = F().bytes.find(name);
    if (b != F().bytes.end()) {
        auto o = std::make_unique<Obj>();
        o->kind = Obj::ByteArray;
        // Bytes become signed as in Java: 200 is stored as -56.
        o->b.assign(b->second.begin(), b->second.end());
        return NewLocal(std::move(o));
    }
    return nullptr;
}

jobject JNICALL NewObjectA(JNIEnv *, jclass c, jmethodID id, const jvalue *args) {
    Lock g(F().m);
    Count("NewObjectA");
    // The constructor goes through the same log as the other calls, under the name it was looked
    // up with.
    if (Record(id, args))
        return nullptr;
    auto o = std::make_unique<Obj>();
    o->kind = Obj::Object;
    o->cls = R(c) ? R(c)->cls : "?";
    // The last log entry is the one Record has just added, since the lock is still held, so its
    // argument texts are reused here.
    F().madeLog.push_back(FakeJni::Made{o->cls, F().callLog.back().args});
    return NewLocal(std::move(o));
}

jstring JNICALL NewString(JNIEnv *, const jchar *chars, jsize len) {
    Lock g(F().m);
    Count("NewString");
    auto o = std::make_unique<Obj>();
    o->kind = Obj::String;
    // The length counts UTF-16 units and the input needs no terminator; a character outside the
    // basic plane takes two.
    o->str.assign(reinterpret_cast<const char16_t *>(chars), static_cast<size_t>(len));
    F().newStringLog.push_back(o->str);
    return static_cast<jstring>(NewLocal(std::move(o)));
}

jsize JNICALL GetStringLength(JNIEnv *, jstring s) {
    Lock g(F().m);
    Obj *p = R(s);
    return p ? static_cast<jsize>(p->str.size()) : 0;
}

const jchar *JNICALL GetStringChars(JNIEnv *, jstring s, jboolean *isCopy) {
    Lock g(F().m);
    Count("GetStringChars");
    if (isCopy)
        *isCopy = JNI_TRUE;
    Obj *p = R(s);
    // The caller gets a copy, so the string itself does not change if the buffer is written to.
    p->chars = p->str;
    return reinterpret_cast<const jchar *>(p->chars.c_str());
}

void JNICALL ReleaseStringChars(JNIEnv *, jstring s, const jchar *chars) {
    Lock g(F().m);
    Count("ReleaseStringChars");
    // Compares addresses, not text: an equal string at another address is still an error.
    if (reinterpret_cast<const jchar *>(R(s)->chars.c_str()) != chars)
        Error("ReleaseStringChars of characters not got from that string");
}

const char *JNICALL GetStringUTFChars(JNIEnv *, jstring s, jboolean *isCopy) {
    Lock g(F().m);
    Count("GetStringUTFChars");
    if (isCopy)
        *isCopy = JNI_TRUE;
    // This failure returns null and leaves no exception pending.
    if (F().utfFails)
        return nullptr;
    Obj *p = R(s);
    p->utf = host::utf16ToUtf8(p->str.data(), p->str.size());
    return p->utf.c_str();
}

void JNICALL ReleaseStringUTFChars(JNIEnv *, jstring s, const char *chars) {
    Lock g(F().m);
    Count("ReleaseStringUTFChars");
    if (R(s)->utf.c_str() != chars)
        Error("ReleaseStringUTFChars of characters not got from that string");
}

jbyteArray JNICALL NewByteArray(JNIEnv *, jsize len) {
    Lock g(F().m);
    auto o = std::make_unique<Obj>();
    o->kind = Obj::ByteArray;
    // New elements are zero, as Java promises.
    o->b.resize(static_cast<size_t>(len));
    return static_cast<jbyteArray>(NewLocal(std::move(o)));
}

jintArray JNICALL NewIntArray(JNIEnv *, jsize len) {
    Lock g(F().m);
    auto o = std::make_unique<Obj>();
    o->kind = Obj::IntArray;
    o->i.resize(static_cast<size_t>(len));
    return static_cast<jintArray>(NewLocal(std::move(o)));
}

jobjectArray JNICALL NewObjectArray(JNIEnv *, jsize len, jclass c, jobject) {
    Lock g(F().m);
    auto o = std::make_unique<Obj>();
    o->kind = Obj::ObjectArray;
    o->cls = R(c) ? R(c)->cls : "?";
    // The initial element is not used; every slot starts as null.
    o->elems.resize(static_cast<size_t>(len));
    return static_cast<jobjectArray>(NewLocal(std::move(o)));
}

jsize JNICALL GetArrayLength(JNIEnv *, jarray a) {
    Lock g(F().m);
    Obj *p = R(a);
    // The kind picks the vector to measure. The array must not be null, as the record is read
    // directly.
    switch (p->kind) {
    case Obj::ByteArray:
        return static_cast<jsize>(p->b.size());
    case Obj::IntArray:
        return static_cast<jsize>(p->i.size());
    case Obj::FloatArray:
        return static_cast<jsize>(p->f.size());
    case Obj::ObjectArray:
        return static_cast<jsize>(p->elems.size());
    default:
        Error("GetArrayLength of something not an array");
        return 0;
    }
}

// Copies in one direction, chosen by which pointer is set: with out it reads from the array,
// without it it writes from in.
template <typename T>
void Region(std::vector<T> &v, jsize start, jsize len, T *out, const T *in) {
    // Signs are tested before the casts, and the sum is made in size_t so it cannot wrap in jsize.
    // For four elements, start 2 with length 3 fails as 5 > 4, while start 4 with length 0 passes.
    if (start < 0 || len < 0 || static_cast<size_t>(start) + static_cast<size_t>(len) > v.size()) {
        Error("array region out of bounds");
        // Nothing is copied in this case, not even the part that would fit.
        Throw();
        return;
    }
    for (jsize k = 0; k < len; ++k) {
        if (out)
            out[k] = v[static_cast<size_t>(start + k)];
        else
            v[static_cast<size_t>(start + k)] = in[k];
    }
}

void JNICALL SetByteArrayRegion(JNIEnv *, jbyteArray a, jsize start, jsize len, const jbyte *buf) {
    Lock g(F().m);
    Region<jbyte>(R(a)->b, start, len, nullptr, buf);
}

void JNICALL GetByteArrayRegion(JNIEnv *, jbyteArray a, jsize start, jsize len, jbyte *buf) {
    Lock g(F().m);
    Region<jbyte>(R(a)->b, start, len, buf, nullptr);
}

void JNICALL SetIntArrayRegion(JNIEnv *, jintArray a, jsize start, jsize len, const jint *buf) {
    Lock g(F().m);
    Region<jint>(R(a)->i, start, len, nullptr, buf);
}

void JNICALL GetIntArrayRegion(JNIEnv *, jintArray a, jsize start, jsize len, jint *buf) {
    Lock g(F().m);
    Region<jint>(R(a)->i, start, len, buf, nullptr);
}

void JNICALL GetFloatArrayRegion(JNIEnv *, jfloatArray a, jsize start, jsize len, jfloat *buf) {
    Lock g(F().m);
    Region<jfloat>(R(a)->f, start, len, buf, nullptr);
}

void JNICALL SetObjectArrayElement(JNIEnv *, jobjectArray a, jsize index, jobject v) {
    Lock g(F().m);
    Obj *p = R(a);
    if (index < 0 || static_cast<size_t>(index) >= p->elems.size()) {
        Error("SetObjectArrayElement out of bounds");
        Throw();
        return;
    }
    // Stores the handle only. It stays readable after its local reference is deleted, because the
    // record is kept.
    p->elems[static_cast<size_t>(index)] = reinterpret_cast<jobject>(R(v));
}

// Every entry the bridge has no business calling.
template <size_t N>
void Unexpected() {
    // N is the position in the function table counted in pointers from its start, reserved slots
    // included.
    std::fprintf(stderr, "fake JNI: unexpected call of table entry %zu\n", N);
    std::abort();
}

// Each slot gets its own instance of the function, which is how the message can tell which entry
// was called.
template <size_t... N>
void FillUnexpected(void **table, std::index_sequence<N...>) {
    ((table[N] = reinterpret_cast<void *>(&Unexpected<N>)), ...);
}

// Treats the table as a row of equally sized pointers, so every entry is covered without being
// named.
template <typename Table>
void FillTable(Table &t) {
    constexpr size_t n = sizeof(Table) / sizeof(void *);
    void *slots[n];
    FillUnexpected(slots, std::make_index_sequence<n>());
    std::memcpy(static_cast<void *>(&t), slots, sizeof(slots));
}

} // namespace

FakeJni::FakeJni() {
    // The entries can serve only one fake at a time, as they share the global pointer.
    if (g_fake)
        ADD_FAILURE() << "two fake JNI environments at once";
    g_fake = this;
    // The filling has to come before the assignments below, as it overwrites the whole table. An
    // entry not assigned afterwards aborts the test when called.
    FillTable(m_vmTable);
    m_vmTable.GetEnv = GetEnv;
    m_vmTable.AttachCurrentThread = AttachCurrentThread;
    m_vmTable.DetachCurrentThread = DetachCurrentThread;
    // The tables are members, so the VM and environment pointers are valid only as long as this
    // object lives.
    m_vm.functions = &m_vmTable;

    FillTable(m_envTable);
    JNINativeInterface_ &e = m_envTable;
    e.FindClass = FindClass;
    e.ExceptionCheck = ExceptionCheck;
    e.ExceptionClear = ExceptionClear;
    e.NewGlobalRef = NewGlobalRef;
    e.DeleteGlobalRef = DeleteGlobalRef;
    e.DeleteLocalRef = DeleteLocalRef;
    e.GetStaticMethodID = GetStaticMethodID;
    e.GetMethodID = GetMethodID;
    e.CallStaticVoidMethodA = CallStaticVoidMethodA;
    e.CallStaticFloatMethodA = CallStaticFloatMethodA;
    e.CallStaticIntMethodA = CallStaticIntMethodA;
    e.CallStaticBooleanMethodA = CallStaticBooleanMethodA;
    e.CallStaticObjectMethodA = CallStaticObjectMethodA;
    e.NewObjectA = NewObjectA;
    e.NewString = NewString;
    e.GetStringLength = GetStringLength;
    e.GetStringChars = GetStringChars;
    e.ReleaseStringChars = ReleaseStringChars;
    e.GetStringUTFChars = GetStringUTFChars;
    e.ReleaseStringUTFChars = ReleaseStringUTFChars;
    e.NewByteArray = NewByteArray;
    e.SetByteArrayRegion = SetByteArrayRegion;
    e.GetArrayLength = GetArrayLength;
    e.GetByteArrayRegion = GetByteArrayRegion;
    e.NewIntArray = NewIntArray;
    e.SetIntArrayRegion = SetIntArrayRegion;
    e.NewObjectArray = NewObjectArray;
    e.SetObjectArrayElement = SetObjectArrayElement;
    e.GetIntArrayRegion = GetIntArrayRegion;
    e.GetFloatArrayRegion = GetFloatArrayRegion;
    m_env.functions = &m_envTable;

    // The thread that builds the fake starts out attached; any other has to attach before GetEnv
    // gives it an environment.
    attached.insert(std::this_thread::get_id());
}

// Errors are read without the lock, so threads that use the fake must have finished by now.
FakeJni::~FakeJni() {
    for (const std::string &e : errors)
        ADD_FAILURE() << "fake JNI: " << e;
    g_fake = nullptr;
}

// The setters take the lock, so a test can change them while other threads are calling in.
void FakeJni::setGetEnvFails(bool v) {
    Lock g(m);
    getEnvFails = v;
}
// Asking GetEnv for a version above this gives JNI_EVERSION.
void FakeJni::setMaxVersion(jint v) {
    Lock g(m);
    maxVersion = v;
}
void FakeJni::setAttachFails(bool v) {
    Lock g(m);
    attachFails = v;
}
void FakeJni::setAttachGivesNoEnv(bool v) {
    Lock g(m);
    attachNoEnv = v;
}
// Changes the calling thread only, and touches no attach or detach count.
void FakeJni::setCallingThreadAttached(bool v) {
    Lock g(m);
    if (v)
        attached.insert(std::this_thread::get_id());
    else
        attached.erase(std::this_thread::get_id());
}
void FakeJni::setGetStringUTFCharsFails(bool v) {
    Lock g(m);
    utfFails = v;
}
// The name must equal the text given to FindClass, such as "java/lang/String" with slashes.
void FakeJni::missingClass(const std::string &cls) {
    Lock g(m);
    missingClasses.insert(cls);
}
void FakeJni::missingMethod(const std::string &name) {
    Lock g(m);
    missingMethods.insert(name);
}
// Applies to every method and constructor call looked up under this name.
void FakeJni::throwingMethod(const std::string &name) {
    Lock g(m);
    throwingMethods.insert(name);
}
// As with the other result setters, a later value for the same name replaces the earlier one.
void FakeJni::setFloatResult(const std::string &method, float v) {
    Lock g(m);
    floats[method] = v;
}
void FakeJni::setIntResult(const std::string &method, int v) {
    Lock g(m);
    ints[method] = v;
}
void FakeJni::setBoolResult(const std::string &method, bool v) {
    Lock g(m);
    bools[method] = v;
}
void FakeJni::setStringResult(const std::string &method, const std::u16string &v) {
    Lock g(m);
    strings[method] = v;
}
void FakeJni::setBytesResult(const std::string &method, const std::vector<unsigned char> &v) {
    Lock g(m);
    bytes[method] = v;
}

// The handle is neither local nor global, so it leaves the live count alone, and passing it to
// DeleteLocalRef is recorded as an error.
jstring FakeJni::javaString(const std::u16string &s) {
    Lock g(m);
    auto o = std::make_unique<Obj>();
    o->kind = Obj::String;
    o->str = s;
    Obj *p = o.get();
    objects.push_back(std::move(o));
    return reinterpret_cast<jstring>(p);
}

jintArray FakeJni::javaIntArray(const std::vector<jint> &v) {
    Lock g(m);
    auto o = std::make_unique<Obj>();
    o->kind = Obj::IntArray;
    o->i = v;
    Obj *p = o.get();
    objects.push_back(std::move(o));
    return reinterpret_cast<jintArray>(p);
}

jfloatArray FakeJni::javaFloatArray(const std::vector<jfloat> &v) {
    Lock g(m);
    auto o = std::make_unique<Obj>();
    o->kind = Obj::FloatArray;
    o->f = v;
    Obj *p = o.get();
    objects.push_back(std::move(o));
    return reinterpret_cast<jfloatArray>(p);
}

// Returns a copy taken under the lock, so the test can go through it while calls continue.
std::vector<FakeJni::Call> FakeJni::calls() {
    Lock g(m);
    return callLog;
}

std::vector<std::u16string> FakeJni::newStrings() {
    Lock g(m);
    return newStringLog;
}

std::vector<FakeJni::Made> FakeJni::made() {
    Lock g(m);
    return madeLog;
}

// Also works on a deleted reference, since its record keeps the text.
std::u16string FakeJni::stringOf(jobject s) {
    Lock g(m);
    Obj *p = R(s);
    return p ? p->str : std::u16string();
}

std::vector<jobject> FakeJni::elementsOf(jobjectArray a) {
    Lock g(m);
    Obj *p = R(a);
    return p ? p->elems : std::vector<jobject>();
}

std::string FakeJni::classOf(jobject o) {
    Lock g(m);
    Obj *p = R(o);
    // Strings and number arrays have no class name set and give an empty text, as null does.
    return p ? p->cls : std::string();
}

int FakeJni::count(const std::string &entry) {
    Lock g(m);
    auto it = counts.find(entry);
    return it == counts.end() ? 0 : it->second;
}

// Zero at the end of a test means that every local reference made through the entries was deleted.
int FakeJni::liveLocalRefs() {
    Lock g(m);
    return live;
}

// Never falls: after making three references, deleting two and making one more, the live count is
// 2 and this is still 3.
int FakeJni::maxLiveLocalRefs() {
    Lock g(m);
    return maxLive;
}

// Tells about the calling thread only; an exception left on another thread does not show here.
bool FakeJni::pendingException() {
    Lock g(m);
    return exceptions[std::this_thread::get_id()];
}

} // namespace testsupport
