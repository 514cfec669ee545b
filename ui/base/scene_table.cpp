/*
 * Keeps one process-wide map from scene name to factory and turns a name into the director's next
 * scene. Registration fills the map; opening looks the name up, runs its factory and hands over
 * the result. A failed lookup or build returns before the director is touched.
 */
#include "ui/base/scene_table.h"

#include <map>

#include "platform/engine/director.h"
#include "platform/engine/layer.h"
#include "platform/host/log.h"

namespace {

struct SceneTable {
    std::map<std::string, SceneFactory> factories;
};

SceneTable &table() {
    // Built on the first call, so registering already works during static initialisation.
    static SceneTable *t = new SceneTable; // engine statics may outlive ours at exit
    return *t;
}

} // namespace

eng::Scene *g_SceneWithLayer(const std::function<eng::Node *()> &pCreate) {
    eng::Scene *pScene = eng::Scene::create();
    if (!pScene)
        return nullptr;
    // Calling an empty std::function would throw, so pCreate is tested first.
    if (eng::Node *pLayer = pCreate ? pCreate() : nullptr)
        pScene->addChild(pLayer);
    return pScene;
}

void g_RegisterSceneFactory(const std::string &name, SceneFactory factory) {
    // Empty factories are never stored, so g_OpenScene can call what it finds unchecked.
    if (factory)
        table().factories[name] = std::move(factory);
    else
        table().factories.erase(name);
}

bool g_HasSceneFactory(const std::string &name) {
    return table().factories.count(name) != 0;
}

void g_ClearSceneFactories() {
    table().factories.clear();
}

bool g_OpenScene(const std::string &name) {
    SceneTable &t = table();
    // One line per hand-over: the log then tells which screens a session went through.
    host::log(host::LogLevel::Info, "SceneTable", "opening \"%s\"", name.c_str());
    // With operator[] an unknown name would be inserted and then count as registered.
    auto it = t.factories.find(name);
    if (it == t.factories.end()) {
        host::log(host::LogLevel::Warn, "SceneTable", "no scene is registered as \"%s\"", name.c_str());
        return false;
    }
    // A copy: the factory may register or clear while it runs.
    SceneFactory factory = it->second;
    eng::Scene *scene = factory();
    if (!scene) {
        host::log(host::LogLevel::Warn, "SceneTable", "scene \"%s\" could not be made", name.c_str());
        return false;
    }
    eng::Director &director = eng::Director::instance();
    if (director.runningScene())
        director.replaceScene(scene);
    else
        director.runWithScene(scene);
    return true;
}
