#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "base/file_path.h"

// Map loading changes the current folder while the loader thread builds full paths:
// every path built is whole, from one folder or the other.
TEST(PathThreaded, FullPathsWhileTheFolderChanges) {
    m_SDcardDirPath = "/w/";
    g_SetFilePath("maps/first");
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        char out[KPATH_BUF_LEN];
        while (!stop) {
            g_GetFullPath(out, "f.txt");
            std::string s = out;
            if (s != "/w/maps/first/f.txt" && s != "/w/maps/second/f.txt")
                bad++;
        }
    });
    for (int i = 0; i < 2000; ++i)
        g_SetFilePath(i % 2 ? "maps\\first" : "maps/second/");
    stop = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
    m_SDcardDirPath.clear();
    g_SetFilePath("");
}
