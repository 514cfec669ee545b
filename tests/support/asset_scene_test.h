#pragma once

#include <gtest/gtest.h>

#include "platform/engine/file_utils.h"
#include "platform/engine/layer.h"
#include "support/engine_harness.h"
#include "support/files.h"

namespace testsupport {

// A 256 x 256 frame and design with a fresh assets folder and an empty running scene.
class AssetSceneTest : public ::testing::Test {
public:
    EngineHarness h{256, 256, 256, 256};
    TempDir assets;
    eng::Scene *scene = nullptr;
    void SetUp() override {
        ASSERT_TRUE(h.ok());
        eng::FileUtils::instance().setAssetsPath(assets.path() + "/");
        scene = eng::Scene::create();
        h.director().runWithScene(scene);
    }
    void TearDown() override { eng::FileUtils::instance().reset(); }
};

} // namespace testsupport
