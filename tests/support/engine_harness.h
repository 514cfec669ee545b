#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/director.h"
#include "platform/engine/geometry.h"
#include "platform/engine/touch_input.h"

namespace testsupport {

// True once the process-wide EGL context (made on first use) is current.
bool EnsureGLContext(int width, int height);

struct Pixel {
    uint8_t r, g, b, a;
};

// A director on the shared EGL context with a frame size and design resolution, a manual
// clock and read-back. Construction and destruction reset the whole engine.
class EngineHarness {
public:
    EngineHarness(int frameWidth = 256, int frameHeight = 256, float designWidth = 0, float designHeight = 0,
                  eng::ResolutionPolicy policy = eng::ResolutionPolicy::ExactFit);
    ~EngineHarness();
    EngineHarness(const EngineHarness &) = delete;
    EngineHarness &operator=(const EngineHarness &) = delete;

    bool ok() const { return m_ok; }
    eng::Director &director() { return eng::Director::instance(); }
    // Runs frames, advancing the manual clock by dt (rounded to whole microseconds) before each.
    void step(int frames = 1, double dt = 1.0 / 60.0);
    void stepMicros(int frames, int64_t micros);
    double clock() const { return m_micros / 1e6; }

    // Touch injection through the host entries, in frame pixels from the top left (between frames).
    void touchBegan(int id, float x, float y) { touch(eng::TouchPhase::Began, id, x, y); }
    void touchMoved(int id, float x, float y) { touch(eng::TouchPhase::Moved, id, x, y); }
    void touchEnded(int id, float x, float y) { touch(eng::TouchPhase::Ended, id, x, y); }
    void touchCancelled(int id, float x, float y) { touch(eng::TouchPhase::Cancelled, id, x, y); }
    void touch(eng::TouchPhase phase, int id, float x, float y);

    // Key entries, as the desktop window hands typed text and keys on.
    static void typeText(const std::string &utf8);
    static void pressBackspace();
    static void pressReturn();
    static void pressEscape();

    // eng::dumpNodeTree.
    static std::string dumpTree(const eng::Node *root);

    // Read-back in GL order (bottom row first), frame pixels.
    std::vector<Pixel> readPixels(int x, int y, int w, int h) const;
    Pixel pixel(int x, int y) const;
    // eng::writeFramePng of the whole frame.
    bool writeFramePng(const std::string &path) const;
    // Every pixel of the rectangle within tol of the expected colour; on failure the frame goes
    // to TestOutputDir()/<name>.png and *why names the first difference.
    bool expectRect(int x, int y, int w, int h, Pixel expected, int tol, const std::string &name,
                    std::string *why = nullptr, bool compareAlpha = true) const;

    int width() const { return m_w; }
    int height() const { return m_h; }

private:
    int m_w, m_h;
    bool m_ok = false;
    int64_t m_micros = 100000000;
};

// The folder for failure pictures: ($TEST_OUTPUT_DIR or ./test-output)/<suite>.<test>, created on use.
std::string TestOutputDir();

} // namespace testsupport
