// The desktop launcher, run as a process: headless screenshots are exact and repeatable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/engine/image.h"
#include "support/files.h"

namespace {

// The launcher sits in the build folder, one above the test executables.
std::string ClientPath() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return "";
    std::string exe(buf, static_cast<size_t>(n));
    std::string dir = exe.substr(0, exe.rfind('/'));
    return dir.substr(0, dir.rfind('/')) + "/client";
}

int RunClient(const std::string &args, const std::string &env = "") {
    std::string cmd = env + " " + ClientPath() + " " + args + " 2>/dev/null";
    int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

TEST(Client, HeadlessScreenshotIsTheLastFrameAndRepeatable) {
    ASSERT_TRUE(testsupport::FileExists(ClientPath())) << ClientPath();
    testsupport::TempDir dir;
    std::string a = dir.file("a.png"), b = dir.file("b.png");
    ASSERT_EQ(RunClient("--headless --frames 3 --screenshot " + a + " --writable " + dir.file("w")), 0);
    ASSERT_EQ(RunClient("--headless --frames 3 --screenshot " + b), 0);
    std::vector<unsigned char> pa = testsupport::ReadFile(a), pb = testsupport::ReadFile(b);
    ASSERT_FALSE(pa.empty());
    EXPECT_EQ(pa, pb);
    eng::Image img;
    ASSERT_TRUE(img.initWithData(pa.data(), pa.size()));
    ASSERT_EQ(img.width(), 1280);
    ASSERT_EQ(img.height(), 720);
    // The check scene: the colour layer in the corner, the additive disc over the centre.
    const unsigned char *corner = &img.pixels()[0];
    EXPECT_EQ(corner[0], 24);
    EXPECT_EQ(corner[1], 32);
    EXPECT_EQ(corner[2], 64);
    const unsigned char *centre = &img.pixels()[(360 * 1280 + 640) * 4];
    EXPECT_GT(centre[0], 200);

    EXPECT_EQ(RunClient("--headless --frames 1 --size 320x200 --screenshot " + a), 0);
    pa = testsupport::ReadFile(a);
    ASSERT_TRUE(img.initWithData(pa.data(), pa.size()));
    EXPECT_EQ(img.width(), 320);
    EXPECT_EQ(img.height(), 200);
    EXPECT_EQ(RunClient("--bogus"), 2);
    EXPECT_EQ(RunClient("--size 12"), 2);
}

// The window path on SDL's offscreen driver, where it has one: the same static scene.
TEST(Client, WindowFramesMatchHeadless) {
    testsupport::TempDir dir;
    std::string a = dir.file("headless.png"), b = dir.file("window.png");
    ASSERT_EQ(RunClient("--headless --frames 2 --size 320x200 --screenshot " + a), 0);
    int rc = RunClient("--frames 2 --size 320x200 --screenshot " + b, "SDL_VIDEODRIVER=offscreen");
    if (rc == 3)
        GTEST_SKIP() << "no SDL GL context here";
    ASSERT_EQ(rc, 0);
    eng::Image ia, ib;
    std::vector<unsigned char> pa = testsupport::ReadFile(a), pb = testsupport::ReadFile(b);
    ASSERT_TRUE(ia.initWithData(pa.data(), pa.size()));
    ASSERT_TRUE(ib.initWithData(pb.data(), pb.size()));
    EXPECT_EQ(ia.pixels(), ib.pixels());
}

} // namespace
