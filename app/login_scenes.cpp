/*
 * Ties the login and role selection scene names to factories that build each scene on request.
 */
#include "app/login_scenes.h"

#include "app/login_scene.h"
#include "app/sel_player.h"
#include "ui/base/scene_table.h"

void g_RegisterLoginScenes() {
    g_RegisterSceneFactory(SceneNames::kLogin, [] { return KuiLogin::scene(); });
    g_RegisterSceneFactory(SceneNames::kSelect, [] { return KuiSelPlayer::scene(); });
}
