/*
 * Runs the engine under test control: a shared GL context, a clock that moves only when told to,
 * injected touches and keys, and pixel checks on the result. A harness resets the engine, binds
 * the context, then sets up the director; a test steps frames and reads the frame back. The
 * context outlives each harness, while engine state does not.
 */
#include "support/engine_harness.h"

#include <GLES2/gl2.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

#include "platform/engine/debug_dump.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/file_utils.h"
#include "platform/gl/egl_context.h"

namespace testsupport {

// The first call creates the context, a call with another size resizes it, and a call with the
// same size only makes it current. The cache variable is set before the context exists and with
// overwrite 0, so a value already in the environment wins.
bool EnsureGLContext(int width, int height) {
    // Tests leave the user's shader cache alone; its writer thread also trips the leak checker's
    // thread scan at exit on the first run of a new shader variant.
    static const bool noCache = setenv("MESA_SHADER_CACHE_DISABLE", "true", 0) == 0;
    (void)noCache;
    // One context per test process; never torn down (Mesa keeps global state anyway).
    static gl::EglContext *ctx = new gl::EglContext();
    // After a failed creation the next call tries again instead of resizing.
    if (!ctx->valid())
        return ctx->create(width, height);
    if (ctx->width() != width || ctx->height() != height)
        return ctx->resize(width, height);
    return ctx->makeCurrent();
}

EngineHarness::EngineHarness(int fw, int fh, float dw, float dh, eng::ResolutionPolicy policy) : m_w(fw), m_h(fh) {
    // The reset comes first so that nothing set below is wiped again.
    eng::resetEngine();
    m_ok = EnsureGLContext(fw, fh);
    eng::Director &d = eng::Director::instance();
    // The clock reads this object's counter, so it must not be called once the harness is gone. It
    // starts at 100000000 microseconds, which reads as 100.0 seconds.
    d.setClock([this] { return m_micros / 1e6; });
    d.setFrameSize(static_cast<float>(fw), static_cast<float>(fh));
    d.setDesignResolution(dw, dh, policy);
    if (m_ok)
        d.setGLDefaults();
}

EngineHarness::~EngineHarness() {
    eng::resetEngine();
}

void EngineHarness::typeText(const std::string &utf8) {
    eng::textInputInsert(utf8);
}

void EngineHarness::pressBackspace() {
    eng::textInputDeleteBackward();
}

void EngineHarness::pressReturn() {
    eng::textInputReturn();
}

void EngineHarness::pressEscape() {
    eng::textInputEscape();
}

// Whole microseconds keep repeated steps exact: the default 1/60 s rounds to 16667, so 60 frames
// advance the clock by 1.00002 s.
void EngineHarness::step(int frames, double dt) {
    stepMicros(frames, std::llround(dt * 1e6));
}

void EngineHarness::stepMicros(int frames, int64_t micros) {
    for (int i = 0; i < frames; ++i) {
        m_micros += micros;
        eng::Director::instance().mainLoop();
    }
    // Waits until GL has finished the drawing, once after all the frames.
    glFinish();
}

void EngineHarness::touch(eng::TouchPhase phase, int id, float x, float y) {
    eng::hostTouch(id, phase, x, y);
}

std::string EngineHarness::dumpTree(const eng::Node *root) {
    return eng::dumpNodeTree(root);
}

std::vector<Pixel> EngineHarness::readPixels(int x, int y, int w, int h) const {
    std::vector<unsigned char> raw = eng::readFramePixels(x, y, w, h);
    // Four bytes make one pixel, in the r, g, b, a order of the struct, which is why the bytes can
    // be copied over in one go.
    std::vector<Pixel> px(raw.size() / 4);
    if (!px.empty())
        std::memcpy(px.data(), raw.data(), raw.size());
    return px;
}

Pixel EngineHarness::pixel(int x, int y) const {
    // Needs a point for which the read returns a pixel.
    return readPixels(x, y, 1, 1)[0];
}

bool EngineHarness::writeFramePng(const std::string &path) const {
    return eng::writeFramePng(path, m_w, m_h);
}

std::string TestOutputDir() {
    const char *env = std::getenv("TEST_OUTPUT_DIR");
    // An empty variable counts as unset. Outside a running test no suite and test name is added.
    std::string dir = env && *env ? std::string(env) : std::string("test-output");
    if (const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info())
        dir += std::string("/") + t->test_suite_name() + "." + t->name();
    eng::FileUtils::instance().createDirectory(dir);
    return dir;
}

bool EngineHarness::expectRect(int x, int y, int w, int h, Pixel e, int tol, const std::string &name, std::string *why,
                               bool compareAlpha) const {
    std::vector<Pixel> px = readPixels(x, y, w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            // Rows follow each other without gaps: in a rectangle 10 wide, i=3, j=2 is element 23.
            const Pixel &p = px[static_cast<size_t>(j) * w + i];
            if (std::abs(p.r - e.r) > tol || std::abs(p.g - e.g) > tol || std::abs(p.b - e.b) > tol ||
                (compareAlpha && std::abs(p.a - e.a) > tol)) {
                // The first mismatch ends the check, so one picture is written per failed call.
                std::string file = TestOutputDir() + "/" + name + ".png";
                writeFramePng(file);
                if (why) {
                    char buf[256];
                    std::snprintf(buf, sizeof(buf), "pixel (%d,%d) is (%d,%d,%d,%d), want (%d,%d,%d,%d); frame in %s",
                                  x + i, y + j, p.r, p.g, p.b, p.a, e.r, e.g, e.b, e.a, file.c_str());
                    *why = buf;
                }
                return false;
            }
        }
    return true;
}

} // namespace testsupport
