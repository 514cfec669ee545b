/*
 * Packs voice clips into text without zero bytes and back, and runs the chat's recorder and player
 * through one shared object. Encoding counts the byte values to choose two rare ones as markers
 * and puts them in the header, from which decoding reads them back. Recording goes from
 * startRecord to stopRecord, with m_bRecording guarding the order and m_sRecordPath naming the
 * file for both. The finished file is checked before the chat input is told of it.
 */
#include "ui/chat/audio_message.h"

#include <cstdio>
#include <cstring>

#include "core/world/game_world.h"
#include "platform/engine/audio_engine.h"
#include "platform/engine/file_utils.h"
#include "platform/host/host.h"
#include "platform/host/log.h"
#include "ui/base/chat_entry.h"
#include "ui/chat/voice_clip_store.h"

namespace {

constexpr const char kVoiceMark[3] = {'a', 'u', 'm'};
constexpr const char *kLogTag = "AudioMessage";

} // namespace

// Builds the text in a local string and swaps it in at the end. For the bytes 00 05 01 the search
// ends with escape 2 and zero substitute 3, so the body is 03 05 01. A null pointer counts as
// empty input and gives the header alone.
bool BinaryStringEncode(const unsigned char *pData, size_t nLength, std::string &out) {
    if (!pData)
        nLength = 0;
    size_t counts[256] = {};
    for (size_t i = 0; i < nLength; ++i)
        ++counts[pData[i]];
    // The rarest value escapes, the next rarest stands for 0; ties keep the earlier value.
    unsigned nEscape = 1, nZero = 0;
    // The search starts at 1 and 0, and a displaced escape becomes the substitute. nZero therefore
    // stays 0 when no value from 2 up is rarer than 1 or than 0, as with the input 05 06.
    for (unsigned v = 2; v < 256; ++v) {
        if (counts[v] < counts[nEscape]) {
            nZero = nEscape;
            nEscape = v;
        } else if (counts[v] < counts[nZero]) {
            nZero = v;
        }
    }
    if (nZero == 0)
        host::log(host::LogLevel::Debug, kLogTag, "zero swap");
    const unsigned char cEscape = static_cast<unsigned char>(nEscape);
    const unsigned char cZero = static_cast<unsigned char>(nZero);
    std::string text;
    text.reserve(VOICE_TEXT_HEADER_SIZE + nLength + nLength / 8);
    text.append(kVoiceMark, sizeof(kVoiceMark));
    text.push_back(static_cast<char>(VOICE_TEXT_VERSION));
    text.push_back(static_cast<char>(nZero ? cZero : cEscape));
    text.push_back(static_cast<char>(cEscape));
    for (size_t i = 0; i < nLength; ++i) {
        const unsigned char b = pData[i];
        if (b == 0 && nZero) {
            text.push_back(static_cast<char>(cZero));
        } else if (b == 0 || (nZero && b == cZero)) {
            text.push_back(static_cast<char>(cEscape));
            text.push_back(static_cast<char>(VOICE_ESCAPE_Z));
        } else if (b == cEscape) {
            text.push_back(static_cast<char>(cEscape));
            text.push_back(static_cast<char>(VOICE_ESCAPE_E));
        } else {
            text.push_back(static_cast<char>(b));
        }
    }
    out.swap(text);
    return true;
}

// Decodes into a local string, so a failure halfway leaves out untouched. With escape 2 and
// substitute 3, 02 01 gives back 3, 02 02 gives back 2, and a lone 03 gives 0.
bool BinaryStringDecode(const unsigned char *pText, size_t nLength, std::string &out) {
    if (!pText || nLength < VOICE_TEXT_HEADER_SIZE || std::memcmp(pText, kVoiceMark, sizeof(kVoiceMark)) != 0 ||
        pText[3] != VOICE_TEXT_VERSION)
        return false;
    const unsigned char cEscape = pText[5];
    // Equal header bytes mean that there is no substitute. cZero is then 0, which makes the pair
    // "escape, 1" decode to a zero byte.
    const unsigned char cZero = pText[4] == cEscape ? 0 : pText[4];
    std::string bytes;
    bytes.reserve(nLength - VOICE_TEXT_HEADER_SIZE);
    for (size_t i = VOICE_TEXT_HEADER_SIZE; i < nLength; ++i) {
        const unsigned char b = pText[i];
        if (b == cZero) {
            bytes.push_back(0);
        } else if (b == cEscape) {
            if (i + 1 >= nLength)
                return false;
            const unsigned char c = pText[++i];
            if (c == VOICE_ESCAPE_Z)
                bytes.push_back(static_cast<char>(cZero));
            else if (c == VOICE_ESCAPE_E)
                bytes.push_back(static_cast<char>(cEscape));
            else
                return false;
        } else {
            bytes.push_back(static_cast<char>(b));
        }
    }
    out.append(bytes);
    return !out.empty();
}

AudioMessage *AudioMessage::instance() {
    static AudioMessage s_instance;
    return &s_instance;
}

// The one object is the static in instance(), so this runs at program exit and ends a recording
// still under way, without offering it to the chat.
AudioMessage::~AudioMessage() {
    if (m_bRecording) {
        m_bRecording = false;
        host::current().stopRecord();
    }
}

void AudioMessage::startRecord() {
    if (m_bRecording)
        return;
    // The path is kept because stopRecord examines the same file. Folder and name are joined as
    // they are, so the folder has to end in a separator.
    m_sRecordPath = eng::FileUtils::instance().writablePath() + kRecordFile;
    m_bRecording = host::current().startRecord(m_sRecordPath.c_str());
}

void AudioMessage::stopRecord() {
    if (!m_bRecording)
        return;
    m_bRecording = false;
    host::current().stopRecord();
    // The host may have failed without a word: only a file that opens and is long enough counts.
    FILE *f = std::fopen(m_sRecordPath.c_str(), "rb");
    if (!f)
        return;
    std::fclose(f);
    // A file of 1023 bytes is dropped, one of 1024 is passed on.
    if (eng::FileUtils::instance().fileSize(m_sRecordPath) < MIN_CLIP_BYTES)
        return;
    if (iChatEntry *pWorld = KChatEntryLink::Get())
        pWorld->SetChatAudioMsg();
}

void AudioMessage::playRecording(std::string path) {
    // A voice link carries another player's text: only the clips received in this run play.
    if (!KVoiceClipStore::instance().IsClip(path))
        return;
    if (eng::AudioEngine *pAudio = eng::AudioEngine::instance())
        pAudio->playEffect(path.c_str(), false);
}
