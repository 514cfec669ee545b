// Paths, read order through the pak hooks, folder creation and removal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/engine/file_utils.h"
#include "support/files.h"

namespace {

using eng::FileUtils;
using testsupport::TempDir;
using testsupport::WriteFile;

// Both hooks are plain functions with no context argument, so they report through these globals.
// One shared list keeps the order of exists and read calls across the two hooks, which two
// separate counters could not show.
std::vector<std::string> g_calls;
int g_reads = 0;

// Claims two names. "pak.txt" lives in the pak alone, while the read order test also writes
// "all.txt" into both folders to show that the pak wins.
bool PakExists(const char *name) {
    g_calls.push_back(std::string("exists ") + name);
    return std::strcmp(name, "pak.txt") == 0 || std::strcmp(name, "all.txt") == 0;
}

// Hands over a new[] array that the hook never frees, so the caller has to release it with
// delete[]. The size leaves out the terminator: "pak copy" gives 8 bytes from a 9-byte array, and
// the reader must rely on *size rather than look for a zero.
unsigned char *PakRead(const char *name, size_t *size) {
    g_calls.push_back(std::string("read ") + name);
    ++g_reads;
    static const char kText[] = "pak copy";
    auto *data = new unsigned char[sizeof(kText) - 1];
    std::memcpy(data, kText, sizeof(kText) - 1);
    *size = sizeof(kText) - 1;
    return data;
}

class FileUtilsTest : public ::testing::Test {
protected:
    // The FileUtils instance is shared by the whole process, so the reset comes first and the
    // fresh folders are set after it; the other way round would risk losing them. Pak hooks are
    // not installed here: a test that wants them sets them itself.
    void SetUp() override {
        fu.reset();
        g_calls.clear();
        g_reads = 0;
        fu.setWritablePath(writable.path());
        fu.setAssetsPath(assets.path());
    }
    // Runs before the TempDir members are destroyed, so the shared instance is reset while its
    // folders still exist.
    void TearDown() override { fu.reset(); }
    FileUtils &fu = FileUtils::instance();
    TempDir writable, assets;
};

std::string AsText(const std::vector<unsigned char> &v) {
    return std::string(v.begin(), v.end());
}

TEST_F(FileUtilsTest, PathsEndWithSlash) {
    EXPECT_EQ(fu.writablePath(), writable.path() + "/");
    fu.setDownloadPath("/tmp/dl");
    EXPECT_EQ(fu.downloadPath(), "/tmp/dl/");
    fu.setWritablePath("/tmp/w/");
    EXPECT_EQ(fu.writablePath(), "/tmp/w/");
}

TEST_F(FileUtilsTest, ReadOrderTable) {
    fu.setPakHooks(PakExists, PakRead);
    ASSERT_TRUE(WriteFile(writable.file("writable.txt"), std::string("writable copy")));
    ASSERT_TRUE(WriteFile(assets.file("asset.txt"), std::string("asset copy")));
    ASSERT_TRUE(WriteFile(writable.file("all.txt"), std::string("writable copy")));
    ASSERT_TRUE(WriteFile(assets.file("all.txt"), std::string("asset copy")));
    ASSERT_TRUE(WriteFile(assets.file("both.txt"), std::string("asset copy")));
    ASSERT_TRUE(WriteFile(writable.file("both.txt"), std::string("writable copy")));
    // "all.txt" lies in all three places and "both.txt" in the two folders, so the wanted texts
    // pin the order pak, writable, assets. The first three names lie in one place each and show
    // that a miss falls through to the next place.
    struct Case {
        const char *name;
        const char *want;
    } cases[] = {{"pak.txt", "pak copy"},
                 {"writable.txt", "writable copy"},
                 {"asset.txt", "asset copy"},
                 {"all.txt", "pak copy"},
                 {"both.txt", "writable copy"}};
    for (const Case &c : cases) {
        std::vector<unsigned char> out;
        ASSERT_TRUE(fu.getFileData(c.name, out)) << c.name;
        EXPECT_EQ(AsText(out), c.want) << c.name;
    }
    // An absolute path is read as given.
    std::vector<unsigned char> out;
    ASSERT_TRUE(fu.getFileData(assets.file("asset.txt"), out));
    EXPECT_EQ(AsText(out), "asset copy");
    // The vector still holds "asset copy" from the read before, so finding it empty shows that a
    // failed read clears old content.
    EXPECT_FALSE(fu.getFileData("missing.txt", out));
    EXPECT_TRUE(out.empty());

    // Full path: writable first, then assets, else assets + name.
    EXPECT_EQ(fu.fullPath("both.txt"), writable.path() + "/both.txt");
    EXPECT_EQ(fu.fullPath("asset.txt"), assets.path() + "/asset.txt");
    EXPECT_EQ(fu.fullPath("missing.txt"), assets.path() + "/missing.txt");
}

TEST_F(FileUtilsTest, ExistsHookBeforeReadHookAndArrayFreedOnce) {
    fu.setPakHooks(PakExists, PakRead);
    std::vector<unsigned char> out;
    ASSERT_TRUE(fu.getFileData("pak.txt", out));
    // The exists hook says no to this name, so the expected list has no "read nowhere.txt" and the
    // read count stays at 1.
    EXPECT_FALSE(fu.getFileData("nowhere.txt", out));
    // The address sanitizer reports a leak or a double free of the hook's array.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"exists pak.txt", "read pak.txt", "exists nowhere.txt"}));
    EXPECT_EQ(g_reads, 1);
}

TEST_F(FileUtilsTest, BadPathsAndSizes) {
    std::vector<unsigned char> out;
    ASSERT_TRUE(WriteFile(assets.file("x.txt"), std::string("x")));
    // Seven bytes: "x.txt", a zero byte and "y". Taken as a C string it would end at the zero and
    // name the existing x.txt, so both checks below would then wrongly succeed.
    std::string withNul = std::string("x.txt") + '\0' + "y";
    EXPECT_FALSE(fu.getFileData(withNul, out));
    EXPECT_FALSE(fu.isFileExist(assets.path() + "/" + withNul));
    EXPECT_EQ(fu.fileSize(assets.file("x.txt")), 1);
    // A missing file gives -1, which keeps it apart from an empty file of size 0.
    EXPECT_EQ(fu.fileSize(assets.file("none")), -1);
    // A folder is not a file.
    ASSERT_TRUE(fu.createDirectory(assets.file("sub")));
    EXPECT_FALSE(fu.getFileData("sub", out));
    EXPECT_FALSE(fu.isFileExist(assets.file("sub")));
    // Over the read limit: a sparse file of 256 MiB + 1.
    std::string big = assets.file("big.bin");
    ASSERT_TRUE(WriteFile(big, std::string("b")));
    ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(FileUtils::kMaxReadBytes + 1)), 0);
    // The file sits in the assets folder, so the limit is tried both by its full path and through
    // the lookup by name. It is one byte over, which puts the test right at the edge.
    EXPECT_FALSE(fu.readWholeFile(big, out));
    EXPECT_FALSE(fu.getFileData("big.bin", out));
}

TEST_F(FileUtilsTest, WriteWholeFileAndCreateFolders) {
    std::string nested = writable.file("a/b/c");
    ASSERT_TRUE(fu.createDirectory(nested));
    // Parents made along the way need the owner-only mode too, not just the last folder. The 0777
    // mask drops the file type bits that stat returns in the same field.
    for (const char *p : {"a", "a/b", "a/b/c"}) {
        struct stat st;
        ASSERT_EQ(stat(writable.file(p).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
    }
    EXPECT_TRUE(fu.createDirectory(nested)); // already there
    ASSERT_TRUE(fu.writeFileAtomic(nested + "/f.txt", std::string("one")));
    // The target exists by now, so this write has to replace the content rather than fail or
    // append.
    ASSERT_TRUE(fu.writeFileAtomic(nested + "/f.txt", std::string("two")));
    EXPECT_EQ(testsupport::ReadText(nested + "/f.txt"), "two");
    // A file where a parent folder should be.
    ASSERT_TRUE(WriteFile(writable.file("plain"), std::string("x")));
    EXPECT_FALSE(fu.createDirectory(writable.file("plain/sub")));
}

TEST_F(FileUtilsTest, RemoveFolderNeverFollowsSymlinks) {
    TempDir outside;
    ASSERT_TRUE(WriteFile(outside.file("keep.txt"), std::string("keep")));
    std::string victim = writable.file("victim");
    ASSERT_TRUE(fu.createDirectory(victim + "/inner"));
    ASSERT_TRUE(WriteFile(victim + "/inner/f.txt", std::string("f")));
    // The tree holds a link to a folder outside and, one level down, a link to a file outside.
    // Removal has to unlink the links themselves; a walk that entered "link" would delete
    // keep.txt, which the last check would notice.
    ASSERT_EQ(symlink(outside.path().c_str(), (victim + "/link").c_str()), 0);
    ASSERT_EQ(symlink(outside.file("keep.txt").c_str(), (victim + "/inner/filelink").c_str()), 0);
    EXPECT_TRUE(fu.removeDirectory(victim));
    EXPECT_FALSE(testsupport::FileExists(victim));
    EXPECT_EQ(testsupport::ReadText(outside.file("keep.txt")), "keep");
}

} // namespace
