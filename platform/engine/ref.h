#pragma once

namespace eng {

// Reference counting for engine objects. A new object holds one reference;
// autorelease() hands that reference to the pool, which gives it up at frame end.
class Ref {
public:
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    virtual ~Ref();

    void retain() { ++m_refs; }
    void release();
    Ref *autorelease();
    unsigned refCount() const { return m_refs; }

protected:
    Ref() = default;

private:
    unsigned m_refs = 1;
};

// The pool of the main thread; the director drains it at the end of every frame.
void drainAutoreleasePool();
// create() helper: a new T, initialised by init(args...), autoreleased; null when init fails.
template <class T, class... A> T *createObject(A &&...args) {
    T *p = new T();
    if (!p->init(static_cast<A &&>(args)...)) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    return p;
}

} // namespace eng
