#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/fwd.h"

// Scenes open by name, so the start-up, login and main scenes never include each other's
// headers for a hand-over. Main thread only.
namespace SceneNames {
constexpr const char *kSplash = "splash";
constexpr const char *kUpdater = "updater";
constexpr const char *kStart = "start";
constexpr const char *kServers = "servers";
constexpr const char *kLogin = "login";
constexpr const char *kSelect = "select";
constexpr const char *kNativePlace = "native_place";
constexpr const char *kCreate = "create";
constexpr const char *kMain = "main";
} // namespace SceneNames

// A new scene (autoreleased, as create() makes it) or null.
using SceneFactory = std::function<eng::Scene *()>;

// A new scene holding the layer made by pCreate (the scene alone when the layer is not made), or
// null without a scene: what each scene class's scene () gives.
eng::Scene *g_SceneWithLayer(const std::function<eng::Node *()> &pCreate);

// A second registration of a name replaces the first; an empty factory removes it.
void g_RegisterSceneFactory(const std::string &name, SceneFactory factory);
bool g_HasSceneFactory(const std::string &name);
// Every registration gone (tests, engine reset).
void g_ClearSceneFactories();

// Calls the factory and hands the scene to the director (replaceScene, or runWithScene when no
// scene runs). A null scene or an unregistered name logs one line and changes nothing.
bool g_OpenScene(const std::string &name);

// The main scene's entry (SceneNames::kMain), defined by the main scene itself; declared here so
// the game's start-up registers it without including the scene.
void g_RegisterMainScene();
