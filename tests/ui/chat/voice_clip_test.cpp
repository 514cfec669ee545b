/*
 * Tests the way of a voice clip from its text form to playing and recording. The VoiceText tests
 * call the encoder and decoder directly, with no engine. The VoiceClipTest fixture puts a
 * recording host, a silent audio engine and a fresh clip store in place, then checks which files
 * the store keeps, which of them AudioMessage will play and when a recording reaches the host. The
 * last test builds the main scene itself, since a finished recording is handed to the chat input
 * there.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/audio_silent.h"
#include "platform/engine/file_utils.h"
#include "platform/host/host.h"
#include "support/files.h"
#include "support/game_test.h"
#include "support/log_capture.h"
#include "support/recording_host.h"
#include "support/scene_harness.h"
#include "ui/chat/audio_message.h"
#include "ui/chat/voice_clip_store.h"

namespace {

std::string ReadText(const std::string &path) {
    const std::vector<unsigned char> b = testsupport::ReadFile(path);
    return std::string(b.begin(), b.end());
}

// Takes the bytes as numbers so that a zero can be part of the string; a plain literal would end
// at it.
std::string Text(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}
std::string Aum(std::initializer_list<int> rest) {
    return "aum" + Text(rest);
}
std::string Encode(const std::string &in) {
    // Starts with old content so that the exact comparisons also prove that the encoder replaces
    // its output, unlike the decoder, which appends.
    std::string out = "junk";
    EXPECT_TRUE(BinaryStringEncode(reinterpret_cast<const unsigned char *>(in.data()), in.size(), out));
    return out;
}
bool Decode(const std::string &in, std::string &out) {
    return BinaryStringDecode(reinterpret_cast<const unsigned char *>(in.data()), in.size(), out);
}

TEST(VoiceText, EncodesTheKnownForms) {
    EXPECT_EQ(Encode(""), Aum({1, 1, 1}));
    // After aum and a 1 come the substitute for zero (4) and the escape (3), both values the input
    // doesn't use. The data follows from index 6: 0 is written as 4, while 1 and 2 stay as they
    // are.
    EXPECT_EQ(Encode(Text({0, 1, 2})), Aum({1, 4, 3, 4, 1, 2}));
    std::string out;
    // The text of an empty clip is well formed, yet decoding it returns false, so a caller can't
    // tell it from a bad text by the result.
    EXPECT_FALSE(Decode(Aum({1, 1, 1}), out)); // nothing decoded
    EXPECT_EQ(out, "");
    EXPECT_TRUE(Decode(Aum({1, 4, 3, 4, 1, 2}), out));
    EXPECT_EQ(out, Text({0, 1, 2}));
}

TEST(VoiceText, EveryValueOnceHasNoSubstitute) {
    // Must exist before Encode runs, or the message counted below would be missed.
    testsupport::LogCapture log;
    std::string all;
    for (int v = 0; v < 256; ++v)
        all.push_back(static_cast<char>(v));
    const std::string enc = Encode(all);
    ASSERT_GE(enc.size(), 6u);
    // With all 256 values in use none is free to stand for zero. The encoder shows this by writing
    // the same byte in the substitute and escape places, and the text must still hold no zero and
    // decode in full.
    EXPECT_EQ(enc[4], enc[5]);
    EXPECT_EQ(log.count("zero swap"), 1u);
    EXPECT_EQ(enc.find('\0'), std::string::npos);
    std::string out;
    EXPECT_TRUE(Decode(enc, out));
    EXPECT_EQ(out, all);
}

TEST(VoiceText, BadTextsFailAndLeaveTheOutput) {
    // In order: no text, a bare prefix, a header cut short, a wrong byte after aum, a wrong
    // prefix, then three with a good header and a broken escape. The last has a good byte, 65,
    // before the fault, so output must not be touched until the whole text has been read.
    const std::vector<std::string> bad = {
        "",
        "aum",
        Aum({1, 4}),
        Aum({2, 4, 3, 65}),
        "aun" + Text({1, 4, 3, 65}),
        Aum({1, 4, 3, 3, 9}), // an escape followed by another value
        Aum({1, 4, 3, 3}),    // an escape as the last byte
        Aum({1, 4, 3, 65, 3, 0}),
    };
    for (const std::string &t : bad) {
        std::string out = "before";
        EXPECT_FALSE(Decode(t, out)) << testing::PrintToString(t);
        EXPECT_EQ(out, "before");
    }
    // A shorter length is all that is read.
    const std::string t = Aum({1, 4, 3, 65, 66});
    std::string out;
    // Five bytes end inside the six-byte header, so nothing can be decoded; seven take in the
    // header and the 65 but not the 66.
    EXPECT_FALSE(BinaryStringDecode(reinterpret_cast<const unsigned char *>(t.data()), 5, out));
    EXPECT_TRUE(BinaryStringDecode(reinterpret_cast<const unsigned char *>(t.data()), 7, out));
    EXPECT_EQ(out, "A");
    // Decoding appends.
    EXPECT_TRUE(Decode(t, out));
    // The A from the call above is kept and AB is added to it.
    EXPECT_EQ(out, "AAB");
}

TEST(VoiceText, RoundTripsRandomBuffers) {
    // A fixed seed makes the same buffers on each run, so the index printed on failure is enough
    // to find the case again.
    std::mt19937 rng(20261227);
    for (int i = 0; i < 1000; ++i) {
        // Lengths run from 0 to 4096, both included.
        const size_t n = rng() % 4097;
        const bool bZeros = i % 2 == 0;
        // Narrow alphabets too, so that the escape and the substitute are common values.
        const unsigned nSpan = i % 3 == 0 ? 4 : 256;
        std::string in(n, '\0');
        for (char &c : in) {
            unsigned v = rng() % nSpan;
            // Odd rounds swap each zero for a value from 1 to 255, so they cover input without
            // zeros; in narrow rounds this also brings in a few values above 3.
            if (!bZeros && v == 0)
                v = 1 + rng() % 255;
            c = static_cast<char>(v);
        }
        const std::string enc = Encode(in);
        ASSERT_EQ(enc.find('\0'), std::string::npos) << i;
        // At worst each input byte takes two, plus six for the header: 10 bytes may give at most
        // 26.
        ASSERT_LE(enc.size(), 2 * n + 6) << i;
        std::string out;
        // The empty buffer is the one case where decoding must return false, and its output still
        // equals the input.
        ASSERT_EQ(Decode(enc, out), n > 0) << i;
        ASSERT_EQ(out, in) << i;
    }
}

// The engine, a writable folder, the silent audio engine and the recording host.
class VoiceClipTest : public testsupport::GameTest {
public:
    testsupport::RecordingHost *rec = nullptr;
    eng::SilentAudioEngine *audio = nullptr;

    void SetUp() override {
        GameTest::SetUp();
        auto host = std::make_unique<testsupport::RecordingHost>();
        // The raw pointer is taken before the move gives up ownership; rec and audio must not be
        // used once TearDown has replaced the objects.
        rec = host.get();
        host::setHost(std::move(host));
        auto a = std::make_unique<eng::SilentAudioEngine>();
        audio = a.get();
        eng::AudioEngine::setInstance(std::move(a));
        KVoiceClipStore::instance() = KVoiceClipStore();
    }
    void TearDown() override {
        // AudioMessage is shared by the tests, so a recording still running is stopped while the
        // host is there to take the call; otherwise the next test would start in the recording
        // state.
        if (AudioMessage::instance()->isRecording())
            AudioMessage::instance()->stopRecord();
        KVoiceClipStore::instance() = KVoiceClipStore();
        eng::AudioEngine::setInstance(nullptr);
        host::setHost(nullptr);
        GameTest::TearDown();
    }
    static std::set<std::string> List(const std::string &folder) {
        std::set<std::string> names;
        if (DIR *d = opendir(folder.c_str())) {
            while (dirent *e = readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                    names.insert(e->d_name);
            closedir(d);
        }
        return names;
    }
    std::string Folder() const { return dir.path() + "/chatdata"; }
};

TEST_F(VoiceClipTest, FirstClipClearsAnEarlierRunsFolderOnce) {
    ASSERT_TRUE(testsupport::WriteFile(Folder() + "/old.m4a", "from before"));
    std::string first, second;
    ASSERT_TRUE(KVoiceClipStore::instance().WriteChannelClip("abc", 3, &first));
    EXPECT_EQ(first, Folder() + "/audiomessage-1.m4a");
    EXPECT_EQ(List(Folder()), (std::set<std::string>{"audiomessage-1.m4a"}));
    EXPECT_EQ(ReadText(first), "abc");
    ASSERT_TRUE(testsupport::WriteFile(Folder() + "/planted.m4a", "x"));
    ASSERT_TRUE(KVoiceClipStore::instance().WritePrivateClip("de", 2, &second));
    EXPECT_EQ(second.rfind(Folder() + "/voicemessage", 0), 0u) << second;
    // The three are the first clip, the planted file and the second clip. The folder is emptied
    // only before the first write of a store.
    EXPECT_EQ(List(Folder()).size(), 3u); // no second wipe
    EXPECT_TRUE(KVoiceClipStore::instance().IsClip(first));
    EXPECT_TRUE(KVoiceClipStore::instance().IsClip(second));
    // Lying in the folder isn't enough: the store answers for the clips it wrote itself.
    EXPECT_FALSE(KVoiceClipStore::instance().IsClip(Folder() + "/planted.m4a"));
    // A name that is taken moves the counter on.
    ASSERT_TRUE(testsupport::WriteFile(Folder() + "/audiomessage-2.m4a", "taken"));
    std::string third;
    ASSERT_TRUE(KVoiceClipStore::instance().WriteChannelClip("f", 1, &third));
    EXPECT_EQ(third, Folder() + "/audiomessage-3.m4a");
    EXPECT_EQ(ReadText(Folder() + "/audiomessage-2.m4a"), "taken");
}

TEST_F(VoiceClipTest, KeepsTheLatestSixtyFourClips) {
    std::vector<std::string> paths;
    for (int i = 0; i < 65; ++i) {
        std::string p;
        ASSERT_TRUE(KVoiceClipStore::instance().WriteChannelClip("clip", 4, &p)) << i;
        paths.push_back(p);
    }
    // The 65th write pushes out the oldest clip, both its file and its entry, so playing paths[0]
    // below must not reach the audio engine.
    EXPECT_EQ(List(Folder()).size(), 64u);
    EXPECT_FALSE(testsupport::FileExists(paths[0]));
    EXPECT_FALSE(KVoiceClipStore::instance().IsClip(paths[0]));
    EXPECT_TRUE(KVoiceClipStore::instance().IsClip(paths[64]));
    AudioMessage::instance()->playRecording(paths[0]);
    AudioMessage::instance()->playRecording(paths[64]);
    EXPECT_EQ(audio->calls(), std::vector<std::string>{"playEffect " + paths[64] + " 0"});
}

TEST_F(VoiceClipTest, AFileInThePlaceOfTheFolderFailsTheClip) {
    ASSERT_TRUE(testsupport::WriteFile(Folder(), "not a folder"));
    // Taken before the failing writes, to show that they leave no stray file beside the blocked
    // folder.
    const std::set<std::string> before = List(dir.path());
    std::string p = "unchanged";
    EXPECT_FALSE(KVoiceClipStore::instance().WriteChannelClip("abc", 3, &p));
    EXPECT_FALSE(KVoiceClipStore::instance().WritePrivateClip("abc", 3, &p));
    EXPECT_EQ(p, "unchanged");
    EXPECT_EQ(List(dir.path()), before);
    EXPECT_EQ(ReadText(Folder()), "not a folder");
    EXPECT_EQ(KVoiceClipStore::instance().ClipCount(), 0u);
}

TEST_F(VoiceClipTest, PlaysOnlyStoredClipsAsEffects) {
    audio->setMusicVolume(0.4f);
    // Drops anything recorded while setting the volume, because the list of calls is compared
    // exactly below.
    audio->clearCalls();
    std::string clip;
    ASSERT_TRUE(KVoiceClipStore::instance().WriteChannelClip("abc", 3, &clip));
    ASSERT_TRUE(testsupport::WriteFile(Folder() + "/byhand.m4a", "abc"));
    for (const std::string &p : {std::string("/etc/hosts"), Folder() + "/byhand.m4a", std::string(), clip})
        AudioMessage::instance()->playRecording(p);
    EXPECT_EQ(audio->calls(), std::vector<std::string>{"playEffect " + clip + " 0"});
    EXPECT_FLOAT_EQ(audio->musicVolume(), 0.4f);
}

TEST_F(VoiceClipTest, RecorderStartsOnceAndStopsOnlyWhileRecording) {
    AudioMessage *a = AudioMessage::instance();
    a->stopRecord(); // idle: nothing
    EXPECT_EQ(rec->calls().size(), 0u);
    // Well over the 1024 bytes a recording needs, so its size can't be the reason why this clip is
    // dropped.
    rec->fileBytes = 2000;
    a->startRecord();
    a->startRecord();
    ASSERT_EQ(rec->count("startRecord"), 1);
    EXPECT_EQ(rec->calls()[0].text, dir.path() + "/record.m4a");
    EXPECT_TRUE(a->isRecording());
    // No main scene: the stop drops the clip quietly.
    a->stopRecord();
    EXPECT_FALSE(a->isRecording());
    EXPECT_EQ(rec->count("stopRecord"), 1);
    a->stopRecord();
    EXPECT_EQ(rec->count("stopRecord"), 1);

    rec->clearCalls();
    // The host now refuses to start. The recorder must stay idle, and the stop after it must not
    // reach the host.
    rec->answer = false;
    a->startRecord();
    EXPECT_FALSE(a->isRecording());
    a->stopRecord();
    EXPECT_EQ(rec->count("stopRecord"), 0);
}

// The recorder with the main scene: only a recording of 1024 bytes or more reaches the chat input.
TEST(VoiceRecorderScene, HandsLongEnoughClipsToTheChatInput) {
    testsupport::SceneHarness h;
    ASSERT_TRUE(h.ok());
    ASSERT_NE(h.Build(), nullptr);
    GameWorld *w = testsupport::SceneHarness::game();
    ASSERT_NE(w, nullptr);
    auto host = std::make_unique<testsupport::RecordingHost>();
    testsupport::RecordingHost *rec = host.get();
    host::setHost(std::move(host));
    struct Case {
        long bytes;
        bool bVoice;
    };
    // 1023 and 1024 are the two sides of the limit. The -1 round comes after the kept one, so
    // anything left over from that round would show up as a false voice attachment.
    for (const Case &c : {Case{1023, false}, Case{1024, true}, Case{-1, false}}) {
        // Removes the recording of the round before, so that its size can't decide this one.
        std::remove((eng::FileUtils::instance().writablePath() + AudioMessage::kRecordFile).c_str());
        rec->fileBytes = c.bytes;
        w->ClearAttachment();
        AudioMessage::instance()->startRecord();
        AudioMessage::instance()->stopRecord();
        // A kept clip becomes the chat input's voice attachment.
        EXPECT_EQ(w->m_strAttachment == "audiomessage", c.bVoice) << c.bytes;
    }
    // This test has no fixture of its own to put the host back, and rec must not be used after
    // this.
    host::setHost(nullptr);
}

} // namespace
