#pragma once

namespace testsupport {

// While one lives, every pthread_create made by the project's own code fails with the error, as
// when the system is out of threads. Only in test programs linked with
// -Wl,--wrap=pthread_create (tests/CMakeLists.txt); the libraries' own threads are not touched.
class RefuseThreads {
public:
    explicit RefuseThreads(int nError);
    ~RefuseThreads();
    RefuseThreads(const RefuseThreads &) = delete;
    RefuseThreads &operator=(const RefuseThreads &) = delete;
};

} // namespace testsupport
