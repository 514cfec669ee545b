#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/code_page.h"
#include "base/data_hash.h"
#include "base/secret_settings.h"

// The conversions keep no shared state, and the signature reads the salts under their lock,
// so pak lookups and the updater may run them on their own threads.
TEST(CodePageThreads, ConversionsAndSignaturesRunAnywhere) {
    const std::string expectedGbk = "\xD6\xD0";
    const std::string expectedTcvn = g_Utf8ToTcvn("Trường");
    std::atomic<int> bad{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                if (utf2gbk("\xE4\xB8\xAD") != expectedGbk)
                    ++bad;
                if (utf2tcvn("Trường", 1) != expectedTcvn)
                    ++bad;
                if (tcvn2utf8(expectedTcvn.c_str(), 1) != "Trường")
                    ++bad;
                if (data_hash_string("ver=1").size() != 32)
                    ++bad;
            }
        });
    threads.emplace_back([] {
        KSecretSettings s = g_DefaultSecretSettings();
        for (int i = 0; i < 200; ++i) {
            s.szSignSaltB[0] = static_cast<char>('a' + i % 26);
            g_SetSecretSettings(s);
        }
    });
    for (auto &th : threads)
        th.join();
    g_ResetSecretSettings();
    EXPECT_EQ(bad.load(), 0);
}
