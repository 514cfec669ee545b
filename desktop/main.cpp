// Desktop launcher: runs the client in a window, or headless writing a PNG of a frame.
#include <SDL2/SDL.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/game_app.h"
#include "desktop/road_player.h"
#include "desktop/road_probes.h"
#include "desktop/road_script.h"
#include "desktop/settings_file.h"
#include "platform/engine/application.h"
#include "platform/engine/audio_sdl.h"
#include "platform/engine/debug_dump.h"
#include "platform/engine/director.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/image.h"
#include "platform/engine/launch_values.h"
#include "platform/gl/egl_context.h"
#include "platform/gl/sdl_window.h"
#include "platform/host/host.h"
#include "platform/host/settings.h"
#include "scene/game_world.h"

namespace {

struct Options {
    bool headless = false;
    int frames = -1; // until the application ends
    std::string screenshot;
    int width = 1280, height = 720;
    std::string assets = "assets", package, writable, keystore;
    std::string settings;
    bool realtime = false;
    std::string shots;
    int shotEvery = 0;
    std::string play, control, reader;
};

void Usage(FILE *out) {
    std::fprintf(out, "usage: client [--headless] [--frames N] [--screenshot FILE.png] [--size WxH]\n"
                      "              [--assets DIR] [--package FILE] [--writable DIR] [--keystore DIR]\n"
                      "              [--settings FILE]\n"
                      "              [--realtime] [--shots DIR] [--shot-every N]\n"
                      "              [--play FILE] [--control SOCKET] [--reader NAME] [--help]\n"
                      "  --headless          run without a window, on injected time\n"
                      "  --realtime          headless frames paced by the wall clock\n"
                      "  --frames N          stop after N frames\n"
                      "  --screenshot FILE   write the last frame as PNG\n"
                      "  --size WxH          surface size in pixels (default 1280x720)\n"
                      "  --assets DIR        the package assets folder\n"
                      "  --package FILE      the application package (zip): its assets/ tree instead\n"
                      "  --writable DIR      the writable folder\n"
                      "  --keystore DIR      the folder of the local sealing key\n"
                      "  --settings FILE     \"key = value\" lines for the settings store\n"
                      "  --shots DIR         the folder of screenshots and of the player's pictures\n"
                      "                      (the player's default: the current folder)\n"
                      "  --shot-every N      a screenshot NNNNNN.png every N frames into --shots\n"
                      "  --play FILE         run the player script, then end (status 2 on a failed step)\n"
                      "  --control SOCKET    the devserver's control socket for the script\n"
                      "  --reader NAME       the script's own cursor in the devserver's record, beside\n"
                      "                      other clients reading it\n");
}

bool ParseInt(const char *s, int *out) {
    char *end = nullptr;
    long v = std::strtol(s, &end, 10);
    if (!end || *end || v < 0 || v > 1000000)
        return false;
    *out = static_cast<int>(v);
    return true;
}

// 0 ok, 1 help shown, 2 bad option.
int Parse(int argc, char **argv, Options &o) {
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        bool hasValue = i + 1 < argc;
        if (!std::strcmp(a, "--help")) {
            Usage(stdout);
            return 1;
        } else if (!std::strcmp(a, "--headless")) {
            o.headless = true;
        } else if (!std::strcmp(a, "--frames") && hasValue) {
            if (!ParseInt(argv[++i], &o.frames))
                return 2;
        } else if (!std::strcmp(a, "--screenshot") && hasValue) {
            o.screenshot = argv[++i];
        } else if (!std::strcmp(a, "--size") && hasValue) {
            int w = 0, h = 0;
            char extra = 0;
            if (std::sscanf(argv[++i], "%dx%d%c", &w, &h, &extra) != 2 || w <= 0 || h <= 0 || w > 8192 || h > 8192)
                return 2;
            o.width = w, o.height = h;
        } else if (!std::strcmp(a, "--assets") && hasValue) {
            o.assets = argv[++i];
        } else if (!std::strcmp(a, "--package") && hasValue) {
            o.package = argv[++i];
        } else if (!std::strcmp(a, "--writable") && hasValue) {
            o.writable = argv[++i];
        } else if (!std::strcmp(a, "--keystore") && hasValue) {
            o.keystore = argv[++i];
        } else if (!std::strcmp(a, "--settings") && hasValue) {
            o.settings = argv[++i];
        } else if (!std::strcmp(a, "--play") && hasValue) {
            o.play = argv[++i];
        } else if (!std::strcmp(a, "--control") && hasValue) {
            o.control = argv[++i];
        } else if (!std::strcmp(a, "--reader") && hasValue) {
            o.reader = argv[++i];
        } else if (!std::strcmp(a, "--realtime")) {
            o.realtime = true;
        } else if (!std::strcmp(a, "--shots") && hasValue) {
            o.shots = argv[++i];
        } else if (!std::strcmp(a, "--shot-every") && hasValue) {
            if (!ParseInt(argv[++i], &o.shotEvery))
                return 2;
        } else {
            std::fprintf(stderr, "client: unknown option %s\n", a);
            return 2;
        }
    }
    if (o.shotEvery > 0 && o.shots.empty()) {
        std::fprintf(stderr, "client: --shot-every needs --shots\n");
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    Options o;
    int parsed = Parse(argc, argv, o);
    if (parsed == 1)
        return 0;
    if (parsed == 2) {
        Usage(stderr);
        return 2;
    }
    // A script that does not parse ends the run before anything starts.
    RoadScript script;
    if (!o.play.empty()) {
        std::string error;
        if (!LoadRoadScript(o.play, &script, &error)) {
            std::fprintf(stdout, "road: %s\n", error.c_str());
            std::fprintf(stderr, "client: %s\n", error.c_str());
            return 2;
        }
    }
    // The launch values go the device's road (the activity's native entry takes the same one),
    // before anything is made: start-up already reads the store.
    eng::LaunchValues launch;
    launch.writablePath = o.writable;
    launch.packageFolder = o.assets;
    launch.packagePath = o.package;
    if (!o.settings.empty()) {
        std::string error;
        if (!ReadSettingsFile(o.settings, &launch.settings, &error)) {
            std::fprintf(stderr, "client: %s\n", error.c_str());
            return 2;
        }
    }
    // The local key store of the sealed secrets (a device's is the Java side's) rides with them.
    if (!o.keystore.empty())
        launch.settings += std::string("\n") + host::kSettingKeystoreDir + " = " + o.keystore + "\n";
    if (!eng::applyLaunchValues(launch)) {
        std::fprintf(stderr, "client: cannot create %s\n", o.writable.c_str());
        return 1;
    }
    eng::FileUtils &fu = eng::FileUtils::instance();
    if (!o.shots.empty() && !fu.createDirectory(o.shots)) {
        std::fprintf(stderr, "client: cannot create %s\n", o.shots.c_str());
        return 1;
    }

    // Both left to process exit: tearing the GL context down unloads the Mesa driver, whose own
    // small leaks the leak checker then cannot attribute (and so cannot suppress).
    static gl::EglContext *s_egl = new gl::EglContext();
    static gl::SdlWindow *s_window = new gl::SdlWindow();
    gl::EglContext &egl = *s_egl;
    gl::SdlWindow &window = *s_window;
    if (o.headless ? !egl.create(o.width, o.height) : !window.create(o.width, o.height, "client")) {
        std::fprintf(stderr, "client: no GL context\n");
        return 3;
    }
    if (!o.headless) {
        // Sound only with a window; headless runs stay silent and recording.
        eng::AudioEngine::setInstance(std::make_unique<eng::SdlAudioEngine>());
        // The window routed the host's text input to SDL when it was made.
    }
    eng::Director &d = eng::Director::instance();
    // Headless frames run on injected time (the same frames on every run) unless they must keep
    // pace with servers, whose timers run on wall time.
    bool injectedClock = o.headless && !o.realtime;
    bool paced = !o.headless || o.realtime;
    double injected = 0;
    if (injectedClock)
        d.setClock([&injected] { return injected; });
    // Made before the launch, so the script sees its log lines and boxes too.
    std::unique_ptr<RoadPlayer> player;
    if (!o.play.empty()) {
        RoadPlayer::Options po;
        po.shotsDir = o.shots.empty() ? "." : o.shots;
        po.controlPath = o.control;
        po.reader = o.reader;
        po.frameWidth = o.width;
        po.frameHeight = o.height;
        player = std::make_unique<RoadPlayer>(std::move(script), std::move(po));
        // The main scene owns the automatic reconnect; -1 while no main scene runs.
        SetRoadReconnectStateSource([] {
            auto *pWorld = dynamic_cast<GameWorld *>(g_pGameWorld);
            return pWorld ? pWorld->m_Reconnect.m_nReconnectState : -1;
        });
    }
    // The road of the host activity: the game's entries, then the renderer's start with the
    // surface size, which makes and launches the application.
    g_RegisterGameApp();
    host::handlers().rendererStart(o.width, o.height);
    if (!eng::Application::instance()) {
        std::fprintf(stderr, "client: launch failed\n");
        player.reset();
        eng::resetEngine();
        return 1;
    }

    // The screenshot is the read-back of the last frame drawn, taken before the swap.
    std::vector<unsigned char> shot;
    auto next = std::chrono::steady_clock::now();
    for (int frame = 0; o.frames < 0 || frame < o.frames; ++frame) {
        if (!o.headless && !window.pollEvents())
            d.end();
        if (d.isEnded())
            break;
        injected += d.animationInterval();
        d.mainLoop();
        bool last = o.frames >= 0 && frame == o.frames - 1;
        if (!o.screenshot.empty() && (last || o.frames < 0))
            shot = eng::readFramePixels(0, 0, o.width, o.height);
        if (o.shotEvery > 0 && (frame + 1) % o.shotEvery == 0) {
            char name[32];
            std::snprintf(name, sizeof(name), "/%06d.png", frame + 1);
            if (!eng::writeFramePng(o.shots + name, o.width, o.height))
                std::fprintf(stderr, "client: cannot write %s%s\n", o.shots.c_str(), name);
        }
        if (player)
            player->afterFrame(); // ends the director's loop when the script ends
        if (!o.headless)
            window.swap();
        if (!paced)
            continue;
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(d.animationInterval()));
        std::this_thread::sleep_until(next);
    }
    int rc = 0;
    if (player) {
        player->abort("the run ended before the script did");
        rc = player->status();
        player.reset();
    }
    if (!o.screenshot.empty() && (shot.empty() || !eng::writePng(o.screenshot, shot.data(), o.width, o.height, true))) {
        std::fprintf(stderr, "client: cannot write %s\n", o.screenshot.c_str());
        rc = 1;
    }
    g_EndGameApp();
    eng::resetEngine();
    return rc;
}
