/*
 * Builds small zip packages and folders in a temporary directory, applies launch values, and reads
 * the outcome back from the FileUtils singleton and the host settings. The first two tests fill
 * eng::LaunchValues directly, while the last passes Java strings through the activity's native
 * entry. Asset reads cover the order in which package and writable folder are consulted, as well
 * as names and zip files that must fail. Both stores outlive a single test, so the fixture resets
 * them on each side of it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/engine/file_utils.h"
#include "platform/engine/launch_values.h"
#include "platform/host/jni/entry_points.h"
#include "platform/host/jni/jni_bridge.h"
#include "platform/host/settings.h"
#include "support/app_package.h"
#include "support/fake_jni.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/pak_writer.h"

namespace {

using testsupport::ReadText;
using testsupport::WriteFile;

std::string Text(const std::vector<unsigned char> &v) {
    return std::string(v.begin(), v.end());
}

// The reset before a test drops what earlier code left in the two stores. The one after it keeps
// paths into this test's temporary directory from reaching the next test.
class LaunchValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::FileUtils::instance().reset();
        host::resetSettings();
        // A device's folders hold dots.
        root = dir.file("data/com.pelto.tarnelish");
    }
    void TearDown() override {
        eng::FileUtils::instance().reset();
        host::resetSettings();
    }
    testsupport::TempDir dir;
    std::string root;
};

TEST_F(LaunchValuesTest, AssetsComeOutOfThePackageZip) {
    const std::string tree = dir.file("tree");
    ASSERT_TRUE(WriteFile(tree + "/ui/config/app.ini", std::string("[DesignResolution]\nSize=1280,720\n")));
    // The long entry is compared by size alone, so its content can be one repeated letter.
    ASSERT_TRUE(WriteFile(tree + "/big.bin", std::string(300000, 'q')));
    const std::string apk = dir.file("base.apk");
    ASSERT_TRUE(testsupport::WriteAppPackage(apk, tree));
    // the folder holds other bytes: with a package set, the folder is not read
    ASSERT_TRUE(WriteFile(dir.file("folder/ui/config/app.ini"), std::string("folder's")));

    eng::LaunchValues v;
    v.writablePath = root + "/files";
    v.packageFolder = dir.file("folder");
    v.packagePath = apk;
    ASSERT_TRUE(eng::applyLaunchValues(v));
    eng::FileUtils &fu = eng::FileUtils::instance();
    std::vector<unsigned char> out;
    ASSERT_TRUE(fu.readAsset("ui/config/app.ini", out));
    EXPECT_EQ(Text(out), "[DesignResolution]\nSize=1280,720\n");
    // The same vector is reused from read to read. A read must replace its content: the 33 bytes
    // of app.ini are still in it here, and appending would give 300033.
    ASSERT_TRUE(fu.readAsset("big.bin", out));
    EXPECT_EQ(out.size(), 300000u);
    // the engine's reads reach the package after the writable folder
    ASSERT_TRUE(fu.getFileData("ui/config/app.ini", out));
    EXPECT_EQ(Text(out), "[DesignResolution]\nSize=1280,720\n");
    // The same relative name now exists under the writable folder, and getFileData must prefer
    // that copy to the entry in the package.
    ASSERT_TRUE(WriteFile(root + "/files/ui/config/app.ini", std::string("copied")));
    ASSERT_TRUE(fu.getFileData("ui/config/app.ini", out));
    EXPECT_EQ(Text(out), "copied");

    // These names are no entry readAsset may return: empty, absent, a directory with and without
    // its slash, a leading slash, and a path that repeats the assets prefix. Names are relative to
    // assets/ inside the zip, so assets/a.txt below is read as a.txt.
    for (const char *bad : {"", "missing.ini", "ui/config", "ui/config/", "/ui/config/app.ini", "assets/big.bin"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(fu.readAsset(bad, out));
        // A failed read must also empty the vector, which still holds the bytes of the last good
        // read on the first pass.
        EXPECT_TRUE(out.empty());
    }
    // a stored entry whose bytes were damaged fails its CRC
    const std::string body = "the body of a stored entry";
    const std::string stored = dir.file("stored.apk");
    // The entry has to lie uncompressed in the zip, because the test finds its body by a plain
    // text search further down.
    ASSERT_TRUE(testsupport::WriteExpansionZip(
        stored, {{"assets/a.txt", std::vector<uint8_t>(body.begin(), body.end())}}, false));
    fu.setPackagePath(stored);
    ASSERT_TRUE(fu.readAsset("a.txt", out));
    EXPECT_EQ(Text(out), body);
    std::string zip = ReadText(stored);
    const size_t at = zip.find(body);
    ASSERT_NE(at, std::string::npos);
    // Flipping the lowest bit turns the leading t (0x74) into u (0x75). The length stays the same,
    // so the zip's structure still parses and only the checksum disagrees.
    zip[at] ^= 1;
    ASSERT_TRUE(WriteFile(stored, zip));
    // The package path is not set again after the rewrite, so this read has to notice the changed
    // bytes on disk.
    EXPECT_FALSE(fu.readAsset("a.txt", out));
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(WriteFile(stored, std::string("not a zip")));
    EXPECT_FALSE(fu.readAsset("a.txt", out));
}

TEST_F(LaunchValuesTest, FoldersAndSettingsReachTheirStores) {
    testsupport::LogCapture log;
    eng::LaunchValues v;
    v.writablePath = root + "/files";
    v.downloadPath = root + "/obb";
    v.packageFolder = dir.file("assets");
    // The first line has spaces around its equals sign and the last has none, and both must give a
    // trimmed key and value. The third line has no equals sign and is reported by its number,
    // counted from 1.
    v.settings = "app.content_host = https://127.0.0.1:4443\n# comment\nnot a line\nhost.package_id=com.x.y\n";
    ASSERT_TRUE(eng::applyLaunchValues(v));
    eng::FileUtils &fu = eng::FileUtils::instance();
    // Folders are stored with a closing slash even when given without one, so callers can append a
    // relative name directly.
    EXPECT_EQ(fu.writablePath(), root + "/files/");
    EXPECT_EQ(fu.downloadPath(), root + "/obb/");
    EXPECT_EQ(fu.assetsPath(), dir.file("assets") + "/");
    struct stat st;
    ASSERT_EQ(stat((root + "/files").c_str(), &st), 0);
    // The mask leaves the permission bits, and 0700 gives access to the owner only.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(host::setting("app.content_host", ""), "https://127.0.0.1:4443");
    EXPECT_EQ(host::setting(host::kSettingPackageId, ""), "com.x.y");
    EXPECT_EQ(log.count("line 3"), 1u);
    EXPECT_EQ(log.count("127.0.0.1"), 0u); // values are never logged
    EXPECT_EQ(log.count("no application package path"), 1u);

    // a writable folder that cannot be made: said, and left unset
    ASSERT_TRUE(WriteFile(dir.file("file"), std::string("x")));
    // Without this reset the path from the first call would still be set, and the check for an
    // empty writable path could not tell a failure from a leftover.
    fu.reset();
    eng::LaunchValues bad;
    // The parent, file, is a regular file, so no directory can be made below it.
    bad.writablePath = dir.file("file/files");
    EXPECT_FALSE(eng::applyLaunchValues(bad));
    EXPECT_EQ(fu.writablePath(), "");
    EXPECT_EQ(log.count("cannot make the writable folder " + dir.file("file/files")), 1u);
}

// The activity's native entry hands the very values applyLaunchValues takes.
TEST_F(LaunchValuesTest, TheNativeEntryTakesTheActivitysValues) {
    testsupport::FakeJni fake;
    host::jni::setJavaVM(fake.vm());
    const std::string apk = dir.file("base.apk");
    ASSERT_TRUE(WriteFile(dir.file("tree/package.ini"), std::string("[Package]\n")));
    ASSERT_TRUE(testsupport::WriteAppPackage(apk, dir.file("tree")));
    // Widens each byte to one UTF-16 unit, which is right for ASCII text only. The paths and
    // settings used here are expected to stay within that.
    auto J = [&](const std::string &s) { return fake.javaString(std::u16string(s.begin(), s.end())); };
    Java_com_vidozuzo_release_vidozuzo_nativeSetLaunchValues(fake.env(), nullptr, J(root + "/files"), nullptr,
                                                             J(root + "/obb"), J(apk), J("app.content_host = h\n"));
    eng::FileUtils &fu = eng::FileUtils::instance();
    EXPECT_EQ(fu.writablePath(), root + "/files/");
    // The null Java string passed for the asset folder arrives as an empty path, not as a lone
    // slash.
    EXPECT_EQ(fu.assetsPath(), "");
    EXPECT_EQ(fu.downloadPath(), root + "/obb/");
    EXPECT_EQ(fu.packagePath(), apk);
    EXPECT_EQ(host::setting("app.content_host", ""), "h");
    std::vector<unsigned char> out;
    ASSERT_TRUE(fu.readAsset("package.ini", out));
    EXPECT_EQ(Text(out), "[Package]\n");
    // The entry must leave no local reference behind once it returns.
    EXPECT_EQ(fake.liveLocalRefs(), 0);
    // The bridge keeps the VM in global state and fake is a local, so the pointer is cleared
    // before fake is destroyed.
    host::jni::setJavaVM(nullptr);
}

} // namespace
