/*
 * Ties the two character-making scene names to lambdas, so neither scene is built until its
 * factory is called.
 */
#include "app/creation_scenes.h"

#include "app/new_player.h"
#include "app/sel_native_place.h"
#include "ui/base/scene_table.h"

void g_RegisterCreationScenes() {
    g_RegisterSceneFactory(SceneNames::kNativePlace, [] { return KuiSelNativePlace::scene(); });
    g_RegisterSceneFactory(SceneNames::kCreate, [] { return KuiNewPlayer::scene(); });
}
