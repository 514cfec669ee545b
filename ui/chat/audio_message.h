#pragma once

#include <cstddef>
#include <string>

#include "platform/engine/ref.h"

// The "aum" text form of a voice clip: a header ("aum", version 1, zero substitute Z, escape E),
// then every byte with 0 written as Z, Z as E 1 and E as E 2, so the text holds no zero byte.
// When no value can serve as Z, byte 4 repeats E and 0 is written as E 1.
enum { VOICE_TEXT_HEADER_SIZE = 6, VOICE_TEXT_VERSION = 1, VOICE_ESCAPE_Z = 1, VOICE_ESCAPE_E = 2 };

// Replaces out by the text form of the bytes. Always true.
bool BinaryStringEncode(const unsigned char *pData, size_t nLength, std::string &out);
// Appends the decoded bytes of a text form; true when the input is a well-formed text form and out
// is not empty. A bad header, an escape followed by anything but 1 or 2, or an escape as the last
// byte fails, and out keeps what it held. Never reads past nLength.
bool BinaryStringDecode(const unsigned char *pText, size_t nLength, std::string &out);

// The voice recorder and player of the chat: the host records into one file of the writable
// folder; a long enough recording is handed to the main scene's chat input. Main thread only.
class AudioMessage : public eng::Ref {
public:
    static constexpr const char *kRecordFile = "record.m4a";
    // Shorter recordings are taps, not clips.
    enum { MIN_CLIP_BYTES = 1024 };

    static AudioMessage *instance();

    // Only while idle; recording is then the host's answer.
    void startRecord();
    // Only while recording: the host stops, and a file of at least MIN_CLIP_BYTES is offered to
    // the main scene (GameWorld::SetChatAudioMsg). Anything shorter or missing is dropped.
    void stopRecord();
    // Plays a clip as an effect at the player's effects volume; the music stays as it is. Only
    // paths that the clip store wrote in this run play.
    void playRecording(std::string path);

    bool isRecording() const { return m_bRecording; }
    const std::string &recordPath() const { return m_sRecordPath; }

    ~AudioMessage() override;

private:
    AudioMessage() = default;
    std::string m_sRecordPath;
    bool m_bRecording = false;
};
