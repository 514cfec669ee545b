// Counts every allocation of a benchmark binary, for checks that a warm path makes none.
// Replaces the global allocation functions: include it from exactly one file of a binary.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> g_Allocations{0};
// The calling thread's own: a frame's count without what a loopback server's thread allocates.
thread_local long t_ThreadAllocations = 0;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(size_t n) {
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    ++t_ThreadAllocations;
    if (void *p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void *operator new[](size_t n) {
    return operator new(n);
}
// The nothrow forms too: the core allocates with them, and a sanitizer's own nothrow form would
// not pair with the plain delete below.
void *operator new(size_t n, const std::nothrow_t &) noexcept {
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    ++t_ThreadAllocations;
    return std::malloc(n ? n : 1);
}
void *operator new[](size_t n, const std::nothrow_t &) noexcept {
    return operator new(n, std::nothrow);
}
void operator delete(void *p, const std::nothrow_t &) noexcept {
    std::free(p);
}
void operator delete[](void *p, const std::nothrow_t &) noexcept {
    std::free(p);
}
void operator delete(void *p) noexcept {
    std::free(p);
}
void operator delete[](void *p) noexcept {
    std::free(p);
}
void operator delete(void *p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void *p, size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop
