/*
 * Fills the scene table by name. The entries made here pair a name with a lambda that calls
 * scene() when invoked, so registering builds none of them; the remaining scenes and the chat
 * services go through their own register functions.
 */
#include "app/app_scenes.h"

#include "app/creation_scenes.h"
#include "app/game_downloader.h"
#include "app/init_scene.h"
#include "app/login_scenes.h"
#include "app/sel_server.h"
#include "app/splash_scene.h"
#include "ui/base/scene_table.h"
#include "ui/chat/emoji.h"

void g_RegisterAppScenes() {
    g_RegisterSceneFactory(SceneNames::kSplash, [] { return SplashScene::scene(); });
    g_RegisterUpdaterScene();
    g_RegisterSceneFactory(SceneNames::kStart, [] { return KuiInit::scene(); });
    g_RegisterSceneFactory(SceneNames::kServers, [] { return KuiSelServer::scene(); });
    g_RegisterLoginScenes();
    g_RegisterCreationScenes();
    g_RegisterMainScene();
    g_RegisterChatServices();
}
