/*
 * Checks that a voice clip sent as numbered text pieces is put together again per sender and
 * written out as a file. Pieces encodes and cuts a clip, the fixture's Add feeds the pieces to va
 * at a time the test sets by hand, and the file at the returned path is compared with the clip's
 * bytes. The clip store is a singleton, so it is replaced before and after each test.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <random>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/game_test.h"
#include "ui/chat/audio_message.h"
#include "ui/chat/voice_assembly.h"
#include "ui/chat/voice_clip_store.h"

namespace {

// A clip's text form cut into pieces of at most n payload bytes.
std::vector<std::string> Pieces(const std::string &clip, size_t n) {
    std::string text;
    BinaryStringEncode(reinterpret_cast<const unsigned char *>(clip.data()), clip.size(), text);
    std::vector<std::string> out;
    for (size_t at = 0, k = 1; at < text.size(); at += n, ++k) {
        // With >= a text that divides evenly ends on a full piece: 1024 bytes at n = 512 make two
        // pieces, the second marked E, and no empty third.
        const bool bLast = at + n >= text.size();
        // The header is four bytes: ap, the piece number as a raw byte counted from 1 (not a
        // digit), then D while more follows or E on the last.
        out.push_back(std::string("ap") + static_cast<char>(k) + (bLast ? 'E' : 'D') + text.substr(at, n));
    }
    return out;
}

std::string Clip(int seed, size_t n) {
    std::mt19937 rng(static_cast<unsigned>(seed));
    std::string s(n, '\0');
    for (char &c : s)
        c = static_cast<char>(rng() & 0xFF);
    return s;
}

std::string ReadText(const std::string &path) {
    const std::vector<unsigned char> b = testsupport::ReadFile(path);
    return std::string(b.begin(), b.end());
}

size_t FilesIn(const std::string &folder) {
    // A folder that can't be opened counts as zero files, the same as an empty one.
    size_t n = 0;
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d))
            n += e->d_name[0] != '.' ? 1 : 0;
        closedir(d);
    }
    return n;
}

class VoiceAssemblyTest : public testsupport::GameTest {
public:
    KVoiceAssembly va;
    uint32_t now = 1000;
    void SetUp() override {
        GameTest::SetUp();
        KVoiceClipStore::instance() = KVoiceClipStore();
    }
    void TearDown() override {
        KVoiceClipStore::instance() = KVoiceClipStore();
        GameTest::TearDown();
    }
    KVoiceAssembly::Result Add(const std::string &sender, const std::string &att, const std::string &piece,
                               std::string *path = nullptr) {
        return va.AddPiece(sender, att, piece.data(), piece.size(), now, path);
    }
};

TEST_F(VoiceAssemblyTest, PiecesOfOneSenderMakeOneClip) {
    const std::string clip = Clip(1, 1500);
    const std::vector<std::string> p = Pieces(clip, 512);
    ASSERT_GE(p.size(), 3u);
    std::string path;
    for (size_t i = 0; i + 1 < p.size(); ++i)
        EXPECT_EQ(Add("A", "/audiomessage-A-1.m4a", p[i]), KVoiceAssembly::PIECE_KEPT);
    EXPECT_EQ(Add("A", "/audiomessage-A-1.m4a", p.back(), &path), KVoiceAssembly::CLIP_DONE);
    EXPECT_EQ(ReadText(path), clip);
    EXPECT_TRUE(KVoiceClipStore::instance().IsClip(path));
    EXPECT_EQ(va.Count(), 0u);
}

TEST_F(VoiceAssemblyTest, InterleavedSendersAndBadPiecesKeepApart) {
    const std::string a = Clip(2, 1200), b = Clip(3, 1300);
    const std::vector<std::string> pa = Pieces(a, 512), pb = Pieces(b, 512);
    std::string pathA, pathB;
    for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        if (i < pa.size())
            Add("A", "/../../x-audiomessage", pa[i], &pathA);
        if (i < pb.size())
            Add("B", "/../../x-audiomessage", pb[i], &pathB);
    }
    EXPECT_EQ(ReadText(pathA), a);
    EXPECT_EQ(ReadText(pathB), b);
    // rfind from position 0 matches only at the start, so this is a prefix test: the ../ parts of
    // the attachment name must not lead the file out of the folder.
    EXPECT_EQ(pathA.rfind(KVoiceClipStore::instance().Folder() + "/", 0), 0u);
    EXPECT_EQ(FilesIn(KVoiceClipStore::instance().Folder()), 2u);

    // A bad piece empties only its sender's assembly.
    Add("A", "f", pa[0]);
    Add("B", "f", pb[0]);
    EXPECT_EQ(Add("A", "f", "xx"), KVoiceAssembly::PIECE_DROPPED);
    EXPECT_EQ(va.Count(), 1u);
    for (size_t i = 1; i < pb.size(); ++i)
        Add("B", "f", pb[i], &pathB);
    EXPECT_EQ(ReadText(pathB), b);
    EXPECT_EQ(Add("A", "f", pa.back()), KVoiceAssembly::PIECE_DROPPED); // its start is gone: no clip
}

TEST_F(VoiceAssemblyTest, LimitsOfCountSizeAndTime) {
    const std::vector<std::string> p = Pieces(Clip(4, 1000), 400);
    for (const char *s : {"1", "2", "3", "4", "5"})
        Add(s, "f", p[0]);
    EXPECT_EQ(va.Count(), 4u);
    // Past the total: that assembly goes, another still completes.
    va.Clear();
    Add("A", "f", p[0]);
    // A already holds its first piece, so a payload as large as the whole limit takes the sum past
    // it.
    const std::string big = "apxD" + std::string(KVoiceAssembly::MAX_TOTAL_BYTES, 'z');
    EXPECT_EQ(Add("B", "f", big), KVoiceAssembly::PIECE_DROPPED);
    EXPECT_EQ(va.Count(), 1u);
    std::string path;
    for (size_t i = 1; i < p.size(); ++i)
        Add("A", "f", p[i], &path);
    EXPECT_FALSE(path.empty());
    // Idle for more than a minute: dropped.
    Add("C", "f", p[0]);
    // Moves the test's own clock past the idle limit, so the remaining pieces of C arrive too late
    // to finish a clip.
    now += KVoiceAssembly::IDLE_MS + 1000;
    for (size_t i = 1; i < p.size(); ++i)
        EXPECT_NE(Add("C", "f", p[i]), KVoiceAssembly::CLIP_DONE);
    EXPECT_LE(va.TotalBytes(), static_cast<size_t>(KVoiceAssembly::MAX_TOTAL_BYTES));
}

} // namespace
