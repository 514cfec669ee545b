#pragma once

#include <cstddef>
#include <deque>
#include <string>

// Where received voice clips are written: the folder "chatdata" of the writable folder, emptied
// once per run before the first clip. The receiver names every file itself; a path counts as a
// clip only when this store wrote it in this run, and at most MAX_CLIPS files are kept (the
// oldest goes first). Main thread only.
class KVoiceClipStore {
public:
    static constexpr const char *kFolderName = "chatdata";
    enum { MAX_CLIPS = 64, NAME_TRIES = 1000 };

    static KVoiceClipStore &instance();

    // A channel clip as "audiomessage-<n>.m4a" (n counts this run's channel clips); the full
    // path in *pPath. False when the folder or the file cannot be made.
    bool WriteChannelClip(const void *pData, size_t nLength, std::string *pPath);
    // A private clip as "voicemessage<wall-clock ms>.m4a".
    bool WritePrivateClip(const void *pData, size_t nLength, std::string *pPath);
    // Whether this store wrote the path in this run (and has not dropped it since).
    bool IsClip(const std::string &path) const;

    std::string Folder() const;
    size_t ClipCount() const { return m_Paths.size(); }

private:
    bool PrepareFolder();
    // Writes the bytes to a file that did not exist; tries later numbers while the name is taken.
    bool WriteNew(const char *pFormat, long long nFirst, bool bCounter, const void *pData, size_t nLength,
                  std::string *pPath);

    bool m_bFolderReady = false;
    int m_nChannelCounter = 0;
    std::deque<std::string> m_Paths;
};
