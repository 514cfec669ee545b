/*
 * Writes received clips to new files and remembers their paths. Both public writers first call
 * PrepareFolder and then WriteNew, which tries names until one is free; m_Paths, in order of
 * writing, decides which file is dropped and what IsClip accepts.
 */
#include "ui/chat/voice_clip_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/engine/file_utils.h"
#include "platform/engine/time_of_day.h"

namespace {

// Creates the file only when no file (or link) has that name; false with errno otherwise.
bool WriteExclusive(const std::string &path, const void *pData, size_t nLength) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const unsigned char *p = static_cast<const unsigned char *>(pData);
    size_t nDone = 0;
    while (nDone < nLength) {
        const ssize_t n = ::write(fd, p + nDone, nLength - nDone);
        // A write broken off by a signal wrote nothing, so the same bytes are tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(path.c_str());
            // close and unlink may change errno. EIO makes WriteNew stop; a leftover EEXIST would
            // send it on to the next name.
            errno = EIO;
            return false;
        }
        nDone += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) {
        ::unlink(path.c_str());
        errno = EIO;
        return false;
    }
    return true;
}

} // namespace

KVoiceClipStore &KVoiceClipStore::instance() {
    static KVoiceClipStore s_store;
    return s_store;
}

std::string KVoiceClipStore::Folder() const {
    return eng::FileUtils::instance().writablePath() + kFolderName;
}

bool KVoiceClipStore::PrepareFolder() {
    const eng::FileUtils &fu = eng::FileUtils::instance();
    const std::string folder = Folder();
    // The flag is set before the removal, so later clips never empty the folder again, even if a
    // step here fails.
    if (!m_bFolderReady) {
        // Clips of an earlier run are never played again.
        m_bFolderReady = true;
        if (fu.isDirectoryExist(folder))
            fu.removeDirectory(folder);
    }
    return fu.isDirectoryExist(folder) || fu.createDirectory(folder);
}

bool KVoiceClipStore::WriteNew(const char *pFormat, long long nFirst, bool bCounter, const void *pData, size_t nLength,
                               std::string *pPath) {
    const std::string folder = Folder();
    long long n = nFirst;
    for (int nTry = 0; nTry < NAME_TRIES; ++nTry, ++n) {
        char name[64];
        std::snprintf(name, sizeof(name), pFormat, n);
        const std::string path = folder + "/" + name;
        if (WriteExclusive(path, pData, nLength)) {
            // The counter moves only on success and to the number really used: at 4, with 5 taken,
            // 6 is written and the next clip tries 7.
            if (bCounter)
                m_nChannelCounter = static_cast<int>(n);
            // The oldest file goes only after the new one is complete, so a failed write costs no
            // older clip.
            if (m_Paths.size() >= MAX_CLIPS) {
                ::unlink(m_Paths.front().c_str());
                m_Paths.pop_front();
            }
            m_Paths.push_back(path);
            if (pPath)
                *pPath = path;
            return true;
        }
        // Only a taken name is worth another number; other errors would just repeat.
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool KVoiceClipStore::WriteChannelClip(const void *pData, size_t nLength, std::string *pPath) {
    if (!PrepareFolder())
        return false;
    return WriteNew("audiomessage-%lld.m4a", static_cast<long long>(m_nChannelCounter) + 1, true, pData, nLength,
                    pPath);
}

bool KVoiceClipStore::WritePrivateClip(const void *pData, size_t nLength, std::string *pPath) {
    if (!PrepareFolder())
        return false;
    // Two clips in the same millisecond do not clash: the second finds its name taken and gets the
    // next number.
    return WriteNew("voicemessage%lld.m4a", static_cast<long long>(eng::timeOfDayMs()), false, pData, nLength, pPath);
}

// The strings are compared as they are, so another spelling of the same file is no clip.
bool KVoiceClipStore::IsClip(const std::string &path) const {
    return !path.empty() && std::find(m_Paths.begin(), m_Paths.end(), path) != m_Paths.end();
}
