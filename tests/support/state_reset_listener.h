#pragma once

// Every test of an executable starts from the start state of the core (and of the network
// client, where it is linked), however many tests ran before it in the same process. Include it
// from one source of the executable: it registers itself when the program loads.

#include <gtest/gtest.h>

namespace testsupport {

template <void (*Reset)()> class StateResetListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo &) override { Reset(); }
    static bool Register() {
        ::testing::UnitTest::GetInstance()->listeners().Append(new StateResetListener);
        return true;
    }
};

} // namespace testsupport
