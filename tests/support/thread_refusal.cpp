/*
 * A shared error number, set for a RefuseThreads object's life, decides whether the link-time
 * wrapper fails a pthread_create call or forwards it.
 */
#include "support/thread_refusal.h"

#include <pthread.h>

#include <atomic>

namespace {
// 0 lets calls through; atomic because several threads may call the wrapper at once.
std::atomic<int> s_nRefusal{0};
} // namespace

extern "C" int __real_pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*start)(void *), void *arg);

extern "C" int __wrap_pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*start)(void *), void *arg) {
    // Returned, not put in errno, as pthread_create reports errors; *thread stays unwritten.
    if (int nError = s_nRefusal.load())
        return nError;
    return __real_pthread_create(thread, attr, start, arg);
}

namespace testsupport {

RefuseThreads::RefuseThreads(int nError) {
    s_nRefusal.store(nError);
}

RefuseThreads::~RefuseThreads() {
    s_nRefusal.store(0);
}

} // namespace testsupport
