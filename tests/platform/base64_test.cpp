/*
 * Checks the Base64 encoder and decoder against known pairs and against each other, then how
 * strictly the decoder refuses bad text. Decode turns the decoded bytes into a string and hands
 * the success flag out separately, so that a valid empty text can be told from a refusal.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/base64.h"

namespace {

std::string Decode(const std::string &in, bool *ok = nullptr) {
    std::vector<unsigned char> out;
    bool r = eng::base64Decode(in.data(), in.size(), out);
    if (ok)
        *ok = r;
    return std::string(out.begin(), out.end());
}

TEST(Base64, Rfc4648Vectors) {
    const char *pairs[][2] = {{"", ""},
                              {"f", "Zg=="},
                              {"fo", "Zm8="},
                              {"foo", "Zm9v"},
                              {"foob", "Zm9vYg=="},
                              {"fooba", "Zm9vYmE="},
                              {"foobar", "Zm9vYmFy"}};
    for (auto &p : pairs) {
        bool ok = false;
        EXPECT_EQ(Decode(p[1], &ok), p[0]);
        EXPECT_TRUE(ok) << p[1];
        EXPECT_EQ(eng::base64Encode(p[0], std::strlen(p[0])), p[1]);
    }
    // Runs all 256 byte values through both directions. 256 is 85 groups of three and one byte
    // over, so the padded ending is covered too.
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    EXPECT_EQ(Decode(eng::base64Encode(all.data(), all.size())), all);
    // '+' is 62 and '/' is 63, so the bits 111110 111111 111110 111111 regroup into FB FF BF.
    EXPECT_EQ(Decode("+/+/"), "\xFB\xFF\xBF");
}

TEST(Base64, RejectsMalformedText) {
    // Wrong or missing padding, white space, data after padding and the URL-safe characters '-'
    // and '_' are all refused, with no partial output.
    const char *bad[] = {"Zg=", "Zg", "Z===", "====", "Zm9v\n", "Zm 9v", "Zg==Zm9v", "Zm=v", "Zm9-", "Zm9_"};
    for (const char *b : bad) {
        bool ok = true;
        EXPECT_EQ(Decode(b, &ok), "") << b;
        EXPECT_FALSE(ok) << b;
    }
    // The vector starts with two bytes to show that a failed call empties it.
    std::vector<unsigned char> out{1, 2};
    EXPECT_FALSE(eng::base64Decode(nullptr, 4, out));
    EXPECT_TRUE(out.empty());
}

} // namespace
