/*
 * Runs three reader threads against the global pak list while the main thread reopens it fifty
 * times. The readers go through the asset hook and through KPakFile, count each wrong size in a
 * shared atomic and loop until the stop flag is set. The count is checked after the join, and only
 * then are the list, the test paks and the path globals put back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/file_path.h"
#include "base/pak_file.h"
#include "base/pak_list.h"
#include "platform/engine/file_utils.h"
#include "support/test_paks.h"
#include "support/files.h"
#include "support/ini_writer.h"

namespace {

// Asset hooks and pak-or-disk reads on other threads while the list is reopened.
TEST(PakListThreaded, ReadsWhileTheListIsReopened) {
    testsupport::TempDir dir;
    eng::FileUtils::instance().setWritablePath(dir.path() + "/");
    m_SDcardDirPath = dir.path() + "/";
    testsupport::TestPaks::Install();
    testsupport::TestPaks::AddElem("data/a.pak", g_FileName2Id("\\ui/x.png"), "PNGDATA");
    testsupport::TestPaks::AddElem("data/a.pak", g_CheckFileExist("\\maps\\m.txt"), "0123456789");
    ASSERT_TRUE(testsupport::WriteFile(dir.file("data/package.ini"),
                                       testsupport::IniText({{"Package", {{"Path", "//"}, {"0", "a.pak"}}}})));
    ASSERT_EQ(g_pcPakList.Open("data\\package.ini"), 1);

    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                unsigned char *data = nullptr;
                uint64_t size = 0;
                // A failed read is not counted, as the list may be closed at that moment. A hit
                // must give the 7 bytes of PNGDATA in a buffer the caller frees.
                if (g_ReadPakFileForAssets("assets/ui/x.png", &data, &size)) {
                    bad += size != 7;
                    delete[] data;
                }
                KPakFile f;
                if (f.Open("maps\\m.txt") && f.IsFileInPak()) {
                    char buf[16];
                    uint32_t n = f.Read(buf, sizeof(buf));
                    bad += n != 0 && n != 10; // 0 only when the list closed under it
                }
            }
        });
    }
    // EXPECT, not ASSERT: an early return would destroy joinable threads, which terminates the
    // process.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(g_pcPakList.Open("data\\package.ini"), 1);
    stop = true;
    for (auto &t : readers)
        t.join();
    EXPECT_EQ(bad.load(), 0);
    g_pcPakList.Close();
    testsupport::TestPaks::Uninstall();
    eng::FileUtils::instance().reset();
    m_SDcardDirPath.clear();
}

} // namespace
