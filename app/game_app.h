#pragma once

#include <string>

#include "platform/engine/application.h"

// The engine's application object: carries the library from the renderer's first start
// through the permission request and the splash to the start scene. Main thread only.
class GameApp : public eng::Application {
public:
    // Marker of a package list that the resource updater wrote; such a list is kept.
    static constexpr const char *kPackageListMarker = "virivarizava.viz";
    static constexpr const char *kPackageList = "data/package.ini";
    static constexpr const char *kPackageListPakPath = "data\\package.ini";
    static constexpr const char *kPackageListAsset = "package.ini";
    static constexpr const char *kAppIni = "app.ini";

    bool onLaunch() override;
    void onEnterBackground() override;
    void onEnterForeground() override;

    // Renderer start (surface size): the first call makes and runs the application, any later
    // one restores the GL state after the context was re-created.
    static void rendererStart(int width, int height);
    static void onPermissionReady(bool granted);
    // The resource updater's end: the paks open and the start scene follows.
    static void onGameReady();
    // The download dialog's end: the start scene follows in every case.
    static void onDownloadFinished(bool ok);
    static bool copyPackageINI();

    // Fills empty path values, creates the writable folders and replaces the start-up assets.
    // False without a writable folder (nothing is made) or when a copy failed.
    static bool prepareWritableAssets();
    // One file of the application package to the writable folder + dest, replaced atomically.
    static bool copyAssetToWritable(const char *asset, const char *dest);
    static bool makeWritableDir(const std::string &dir);
};

// Fills host::handlers () with the game's entries and registers the start-up scenes
// ("splash", "start", "servers"). The shared library calls it when it loads; the desktop
// client, which links the game as an ordinary archive, calls it itself. Repeating it is harmless.
void g_RegisterGameApp();

// The end of the host's run, before the engine goes: stops the core's scene place (its loader
// thread) that the launch registered, puts the stand-ins of the scene place and the automatic
// play back, and drops the application (a later renderer start makes a new one).
void g_EndGameApp();
