#include "platform/engine/ref.h"

#include <vector>

namespace eng {
namespace {

std::vector<Ref *> &Pool() {
    static std::vector<Ref *> pool;
    return pool;
}

// Empty; the room of the last drain, so that the pool and the batch keep theirs across frames.
std::vector<Ref *> &Spare() {
    static std::vector<Ref *> spare;
    return spare;
}

} // namespace

Ref::~Ref() = default;

void Ref::release() {
    if (--m_refs == 0)
        delete this;
}

Ref *Ref::autorelease() {
    Pool().push_back(this);
    return this;
}

void drainAutoreleasePool() {
    // Releases may autorelease more objects (a destructor dropping its children): loop until empty.
    std::vector<Ref *> batch;
    batch.swap(Spare());
    while (!Pool().empty()) {
        batch.clear();
        batch.swap(Pool());
        for (Ref *r : batch)
            r->release();
    }
    batch.clear();
    if (batch.capacity() > Spare().capacity())
        Spare().swap(batch);
}

} // namespace eng
