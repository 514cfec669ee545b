#pragma once

// The fixture of the game layer's tests: a director with a 1280 x 720 design on a small frame, a
// fresh writable folder, and the layout reader's process-wide state dropped before the engine
// is reset. Header-only: only the game tests include it.

#include <gtest/gtest.h>

#include "support/data_root.h"
#include "support/engine_harness.h"
#include "support/files.h"
#include "support/layout_kit.h"
#include "ui/base/layout.h"

namespace testsupport {

class GameTest : public ::testing::Test {
public:
    static constexpr int kFrameWidth = 256;
    static constexpr int kFrameHeight = 144;
    static constexpr float kDesignWidth = 1280;
    static constexpr float kDesignHeight = 720;

    EngineHarness h{kFrameWidth, kFrameHeight, kDesignWidth, kDesignHeight};
    TempDir dir;

    void SetUp() override {
        ASSERT_TRUE(h.ok());
        UseDataRoot(dir.path());
    }
    // Runs before the members go, so the layout records are released before the harness
    // resets the engine.
    void TearDown() override {
        KuiLayout::Reload();
        ClearDataRoot();
    }

    bool WriteLayouts(const LayoutTable &table) { return WriteLayoutFiles(dir.path(), table); }
};

} // namespace testsupport
