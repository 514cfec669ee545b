#include <gtest/gtest.h>

#include "platform/host/jni/jni_bridge.h"
#include "platform/host/jni/jni_host.h"
#include "support/fake_jni.h"
#include "support/together.h"

namespace {

// Threads the VM does not know make the first analytics call together: one global class
// reference, and every thread attached and detached once.
TEST(JniThreaded, TheFirstLogAppEventCallsTogetherMakeOneGlobalReference) {
    testsupport::FakeJni fake;
    host::jni::setJavaVM(fake.vm());
    host::JniHost jh;
    constexpr int kThreads = 8;
    testsupport::RunTogether(kThreads, [&](int i) { jh.logAppEvent("screen_load", i, 0); });
    EXPECT_EQ(fake.count("NewGlobalRef"), 1);
    EXPECT_EQ(fake.count("FindClass"), 1);
    EXPECT_EQ(fake.count("AttachCurrentThread"), kThreads);
    EXPECT_EQ(fake.count("DetachCurrentThread"), kThreads);
    EXPECT_EQ(fake.calls().size(), static_cast<size_t>(kThreads));
    EXPECT_EQ(fake.liveLocalRefs(), 0);
    host::jni::setJavaVM(nullptr);
}

} // namespace
