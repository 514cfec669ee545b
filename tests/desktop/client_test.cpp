// The desktop launcher, run as a process: headless screenshots are exact and repeatable.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "desktop/settings_file.h"
#include "platform/engine/image.h"
#include "platform/host/settings.h"
#include "support/app_assets.h"
#include "support/app_package.h"
#include "support/files.h"
#include "support/log_capture.h"

namespace {

// The launcher sits in the build folder, one above the test executables.
std::string ClientPath() {
    // readlink() writes no terminating zero, so the string is built from the returned length.
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0)
        return "";
    std::string exe(buf, static_cast<size_t>(n));
    // Two cuts at the last slash: /build/tests/client_test gives /build/tests, then /build, and so
    // /build/client.
    std::string dir = exe.substr(0, exe.rfind('/'));
    return dir.substr(0, dir.rfind('/')) + "/client";
}

// Standard error goes to errFile when one is given. Mesa's shader cache stays off, as in the
// in-process tests: its writer thread would trip the leak checker's thread scan at exit.
int RunClient(const std::string &args, const std::string &env = "", const std::string &errFile = "") {
    // The shell runs this line, so env must hold NAME=value words and args may end in a
    // redirection of standard output. Paths are not quoted, so one with a space would be split
    // into two arguments.
    std::string cmd = "MESA_SHADER_CACHE_DISABLE=true " + env + " " + ClientPath() + " " + args + " 2>" +
                      (errFile.empty() ? "/dev/null" : errFile);
    int st = std::system(cmd.c_str());
    // The exit status is packed inside what system() returns. A client killed by a signal or never
    // started by the shell gives -1 or the shell's own code, so it does not pass for one of the
    // statuses the tests expect.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The start-up road's first frames: the splash's black layer, then its logo.
TEST(Client, HeadlessScreenshotIsTheLastFrameAndRepeatable) {
    ASSERT_TRUE(testsupport::FileExists(ClientPath())) << ClientPath();
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::WriteAppAssets(dir.file("assets")));
    const std::string assets = " --assets " + dir.file("assets");
    std::string a = dir.file("a.png"), b = dir.file("b.png");
    // The two runs get separate writable folders, so the second one cannot profit from files the
    // first has copied.
    ASSERT_EQ(RunClient("--headless --frames 3 --screenshot " + a + assets + " --writable " + dir.file("w1")), 0);
    ASSERT_EQ(RunClient("--headless --frames 3 --screenshot " + b + assets + " --writable " + dir.file("w2")), 0);
    std::vector<unsigned char> pa = testsupport::ReadFile(a), pb = testsupport::ReadFile(b);
    ASSERT_FALSE(pa.empty());
    // The encoded files are compared byte for byte, which is stricter than comparing decoded
    // pixels: the PNG writing has to be repeatable too.
    EXPECT_EQ(pa, pb);
    eng::Image img;
    ASSERT_TRUE(img.initWithData(pa.data(), pa.size()));
    ASSERT_EQ(img.width(), 1280);
    ASSERT_EQ(img.height(), 720);
    // the black layer; the logo has only begun to fade in
    const unsigned char *corner = &img.pixels()[0];
    EXPECT_EQ(corner[0], 0);
    EXPECT_EQ(corner[1], 0);
    EXPECT_EQ(corner[2], 0);
    // Four bytes a pixel, rows of 1280: the middle of the picture is at (360 * 1280 + 640) * 4 =
    // 1845760.
    const unsigned char *centre = &img.pixels()[(360 * 1280 + 640) * 4];
    EXPECT_LT(centre[1], 40);
    // the start-up copied the package's layout files
    EXPECT_EQ(testsupport::ReadText(dir.file("w1/ui/config/app.ini")),
              testsupport::ReadText(dir.file("assets/ui/config/app.ini")));

    // By frame 120 the logo stands at its full colour, give or take 3 a channel. The run reuses
    // w1, so it also starts with the layout files already in place, and it overwrites a.png.
    ASSERT_EQ(RunClient("--headless --frames 120 --screenshot " + a + assets + " --writable " + dir.file("w1")), 0);
    pa = testsupport::ReadFile(a);
    ASSERT_TRUE(img.initWithData(pa.data(), pa.size()));
    centre = &img.pixels()[(360 * 1280 + 640) * 4];
    EXPECT_NEAR(centre[0], testsupport::kLogoRed, 3);
    EXPECT_NEAR(centre[1], testsupport::kLogoGreen, 3);
    EXPECT_NEAR(centre[2], testsupport::kLogoBlue, 3);

    // Without --assets the client still has to run and write a picture, here in the size given by
    // --size.
    EXPECT_EQ(RunClient("--headless --frames 1 --size 320x200 --screenshot " + a + " --writable " + dir.file("w3")), 0);
    pa = testsupport::ReadFile(a);
    ASSERT_TRUE(img.initWithData(pa.data(), pa.size()));
    EXPECT_EQ(img.width(), 320);
    EXPECT_EQ(img.height(), 200);
    // Status 2 stands for arguments the client refuses: an unknown option, and a size without its
    // "x" and height.
    EXPECT_EQ(RunClient("--bogus"), 2);
    EXPECT_EQ(RunClient("--size 12"), 2);
}

// The window path on SDL's offscreen driver, where it has one: the same static scene.
// The launch route reads a device's package zip as it reads the folder: the same frame, the
// same start-up copies.
TEST(Client, ThePackageZipServesWhatTheAssetsFolderDoes) {
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::WriteAppAssets(dir.file("assets")));
    ASSERT_TRUE(testsupport::WriteAppPackage(dir.file("app.pkg/base.apk"), dir.file("assets")));
    std::string a = dir.file("a.png"), b = dir.file("b.png");
    ASSERT_EQ(RunClient("--headless --frames 3 --screenshot " + a + " --assets " + dir.file("assets") + " --writable " +
                        dir.file("w1")),
              0);
    // The assets folder named here does not exist, so the picture and the copied files can only
    // come from the zip.
    ASSERT_EQ(RunClient("--headless --frames 3 --screenshot " + b + " --assets " + dir.file("none") + " --package " +
                        dir.file("app.pkg/base.apk") + " --writable " + dir.file("w2")),
              0);
    EXPECT_EQ(testsupport::ReadFile(a), testsupport::ReadFile(b));
    for (const std::string &f : testsupport::StartupAssetNames()) {
        SCOPED_TRACE(f);
        // Checked apart from the text, so that a file missing on both sides is reported as
        // missing.
        EXPECT_TRUE(testsupport::FileExists(dir.file("w2/" + f)));
        EXPECT_EQ(testsupport::ReadText(dir.file("w2/" + f)), testsupport::ReadText(dir.file("w1/" + f)));
    }
}

TEST(Client, WindowFramesMatchHeadless) {
    testsupport::TempDir dir;
    std::string a = dir.file("headless.png"), b = dir.file("window.png");
    ASSERT_EQ(RunClient("--headless --frames 2 --size 320x200 --screenshot " + a + " --writable " + dir.file("w1")), 0);
    // The variable is set for this one command only; the test process keeps its own environment.
    int rc = RunClient("--frames 2 --size 320x200 --screenshot " + b + " --writable " + dir.file("w2"),
                       "SDL_VIDEODRIVER=offscreen");
    // Status 3 is taken as a machine that cannot open the window's GL context and skips the test;
    // another status that is not 0 is a failure.
    if (rc == 3)
        GTEST_SKIP() << "no SDL GL context here";
    ASSERT_EQ(rc, 0);
    eng::Image ia, ib;
    std::vector<unsigned char> pa = testsupport::ReadFile(a), pb = testsupport::ReadFile(b);
    ASSERT_TRUE(ia.initWithData(pa.data(), pa.size()));
    ASSERT_TRUE(ib.initWithData(pb.data(), pb.size()));
    // Decoded pixels are compared here, so the two paths must agree on the picture and not on the
    // PNG bytes.
    EXPECT_EQ(ia.pixels(), ib.pixels());
}

TEST(Client, SettingsFileFillsTheStoreAndNamesBadLinesWithoutValues) {
    testsupport::TempDir dir;
    std::string ini = dir.file("client.ini");
    ASSERT_TRUE(testsupport::WriteFile(ini, "net.account_port = 6001\njunk\n# a comment\n\n"
                                            "net.refused_account_prefixes =\n = 77\n"));
    {
        // The settings store is shared by the whole process, so it is emptied before and after, or
        // the values would reach other tests.
        host::resetSettings();
        testsupport::LogCapture log;
        std::string error;
        ASSERT_TRUE(LoadSettingsFile(ini, &error)) << error;
        // The second argument is the fallback. 6001 differs from it, so the value must have come
        // from the file.
        EXPECT_EQ(host::settingInt("net.account_port", 5425), 6001);
        EXPECT_TRUE(host::hasSetting("net.refused_account_prefixes"));
        // A key set to nothing counts as set and returns the empty text, not the fallback "127.".
        EXPECT_EQ(host::setting("net.refused_account_prefixes", "127."), "");
        EXPECT_EQ(log.count("line 2"), 1u);
        EXPECT_EQ(log.count("line 6"), 1u);
        // A bad line is reported by its number alone. Neither its text nor a good line's value may
        // show up in the log.
        EXPECT_EQ(log.count("6001"), 0u);
        EXPECT_EQ(log.count("77"), 0u);
        EXPECT_EQ(log.count("junk"), 0u);
        EXPECT_FALSE(LoadSettingsFile(dir.file("none.ini"), &error));
        host::resetSettings();
    }
    // The launcher reads it before launch, with the same log.
    std::string err = dir.file("err.txt");
    ASSERT_EQ(RunClient("--headless --frames 1 --settings " + ini + " --writable " + dir.file("w"), "", err), 0);
    std::string text = testsupport::ReadText(err);
    EXPECT_NE(text.find("line 2"), std::string::npos) << text;
    EXPECT_EQ(text.find("6001"), std::string::npos) << text;
    // A settings file that was named but cannot be read stops the launcher, where a bad line
    // inside one does not.
    EXPECT_EQ(RunClient("--headless --frames 1 --settings " + dir.file("none.ini") + " --writable " + dir.file("w")),
              2);
}

TEST(Client, RealtimeFramesKeepWallTime) {
    testsupport::TempDir dir;
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(RunClient("--headless --realtime --frames 120 --writable " + dir.file("w")), 0);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // 120 frames in 1.9 s is about 15.8 ms a frame. Only a lower bound is checked, so a slow
    // machine cannot fail the test. Process start-up is inside the measured time as well.
    EXPECT_GE(s, 1.9);
}

TEST(Client, ShotsEveryNFramesAreRepeatable) {
    testsupport::TempDir dir;
    for (const char *run : {"a", "b"})
        ASSERT_EQ(RunClient(std::string("--headless --frames 30 --shot-every 10 --shots ") + dir.file(run) +
                            " --writable " + dir.file(std::string("w") + run)),
                  0);
    // Files are named by the frame count, which starts at 1: 30 frames with a picture on each
    // tenth leave 10, 20 and 30, and neither 0 nor 40.
    for (const char *name : {"000010.png", "000020.png", "000030.png"}) {
        std::vector<unsigned char> pa = testsupport::ReadFile(dir.file(std::string("a/") + name));
        eng::Image img;
        ASSERT_TRUE(img.initWithData(pa.data(), pa.size())) << name;
        EXPECT_EQ(img.width(), 1280);
        EXPECT_EQ(img.height(), 720);
        EXPECT_EQ(pa, testsupport::ReadFile(dir.file(std::string("b/") + name))) << name;
    }
    EXPECT_FALSE(testsupport::FileExists(dir.file("a/000000.png")));
    EXPECT_FALSE(testsupport::FileExists(dir.file("a/000040.png")));
    EXPECT_EQ(RunClient("--headless --frames 1 --shot-every 10 --writable " + dir.file("w")), 2); // no folder
}

// The scripted player as the road runs it: a passing stage's picture, then a forced failure.
TEST(Client, PlayerFailureLeavesPictureTreeAndStatus) {
    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::WriteAppAssets(dir.file("assets")));
    const std::string run = " --assets " + dir.file("assets") + " --writable " + dir.file("w");
    std::string play = dir.file("fail.play"), out = dir.file("out.txt");
    ASSERT_TRUE(testsupport::WriteFile(play, "# forced failure\nstage launch\nwait node type:Sprite\n"
                                             "stage test\nwait scene NoSuchScene within 1\n"));
    std::string shots = dir.file("shots");
    // The script's output is caught by the ">" at the end of args; RunClient() adds its own
    // redirection of standard error behind it. The file is rewritten by each run, so later checks
    // read only the latest one.
    EXPECT_EQ(RunClient("--headless --play " + play + " --shots " + shots + run + " >" + out), 2);
    std::string printed = testsupport::ReadText(out);
    EXPECT_NE(printed.find("road: stage launch passed"), std::string::npos) << printed;
    EXPECT_NE(printed.find("road: stage test line 5 failed: timed out after 1 s: scene NoSuchScene"), std::string::npos)
        << printed;
    // The number is the stage's place in the script, and a failed stage adds "-fail" to its name.
    EXPECT_TRUE(testsupport::FileExists(shots + "/02-test-fail.png"));
    const std::string tree = testsupport::ReadText(shots + "/02-test-fail.tree.txt");
    EXPECT_NE(tree.find("running scene:\neng::Scene "), std::string::npos) << tree;
    std::vector<unsigned char> png = testsupport::ReadFile(shots + "/01-launch.png");
    eng::Image img;
    ASSERT_TRUE(img.initWithData(png.data(), png.size()));
    EXPECT_EQ(img.width(), 1280);
    EXPECT_EQ(img.height(), 720);
    EXPECT_EQ(img.pixels()[0], 0); // the splash's black corner

    // A script that does not parse: status 2 before any frame, naming the file and line.
    ASSERT_TRUE(testsupport::WriteFile(play, "stage launch\nwait weather fine\n"));
    EXPECT_EQ(RunClient("--headless --play " + play + " --screenshot " + dir.file("none.png") + run + " >" + out), 2);
    EXPECT_NE(testsupport::ReadText(out).find(play + ":2: unknown wait form"), std::string::npos);
    EXPECT_FALSE(testsupport::FileExists(dir.file("none.png")));

    // A script that passes ends the client by itself, with status 0.
    ASSERT_TRUE(testsupport::WriteFile(play, "stage launch\nwait node type:ColorLayer\nwait ms 50\n"));
    // There is no --frames here, so the run ends only because the script does.
    EXPECT_EQ(RunClient("--headless --play " + play + " --shots " + shots + run + " >" + out), 0);
    EXPECT_NE(testsupport::ReadText(out).find("road: script passed"), std::string::npos);
}

} // namespace
