#include "app/app_scenes.h"

#include "app/splash_scene.h"
#include "ui/base/scene_table.h"

void g_RegisterAppScenes() {
    g_RegisterSceneFactory(SceneNames::kSplash, [] { return SplashScene::scene(); });
}
