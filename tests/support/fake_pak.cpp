/*
 * Keeps a test's paks as maps from element id to bytes in one process-wide state, which the static
 * methods fill and the opener reads. Install puts the opener in place; each successful open then
 * builds an archive from the bytes declared so far, and that archive serves searches, reads and
 * sprite blocks from its own copy. Install also wipes the state, so paks have to be added after
 * it.
 */
#include "support/fake_pak.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/pak_archive.h"

namespace testsupport {

namespace {

struct State {
    std::mutex mutex;
    std::map<std::string, std::map<uint32_t, std::vector<unsigned char>>> paks;
    std::vector<std::pair<std::string, bool>> opened;
    // Atomic because FindElemFile counts without taking the mutex.
    std::atomic<int> finds{0};
};

State &S() {
    static State s;
    return s;
}

class FakeArchive : public iPakArchive {
public:
    // Holds a copy of the elements, so an AddElem made after the pak was opened does not reach
    // this archive.
    FakeArchive(std::map<uint32_t, std::vector<unsigned char>> elems, int nPak)
        : m_Elems(std::move(elems)), m_nPak(nPak) {}

    bool FindElemFile(uint32_t uId, XPackElemFileRef &ref) override {
        ++S().finds;
        // Set before the lookup, so a miss leaves -1 behind.
        ref.nElemIndex = -1;
        auto it = m_Elems.find(uId);
        if (it == m_Elems.end())
            return false;
        ref.uId = uId;
        ref.nPackIndex = m_nPak;
        // The index is the element's place in ascending id order: with ids 5, 9 and 12, id 9 gets
        // 1.
        ref.nElemIndex = static_cast<int>(std::distance(m_Elems.begin(), it));
        ref.nCacheIndex = 3; // a stale hint, which the list must reset
        ref.nOffset = 0;
        ref.nSize = static_cast<int>(it->second.size());
        return true;
    }

    int ElemFileRead(XPackElemFileRef &ref, void *pBuffer, int nLen) override {
        auto it = m_Elems.find(ref.uId);
        if (!pBuffer || it == m_Elems.end() || ref.nPackIndex != m_nPak || nLen < 0)
            return 0;
        int size = static_cast<int>(it->second.size());
        if (ref.nOffset < 0)
            ref.nOffset = 0;
        if (ref.nOffset >= size) {
            ref.nOffset = size;
            return 0;
        }
        // The read stops at the end of the element: with 10 bytes, offset 8 and nLen 5 it copies 2
        // and moves the offset to 10, and the next read returns 0.
        int n = std::min(nLen, size - ref.nOffset);
        std::memcpy(pBuffer, it->second.data() + ref.nOffset, static_cast<size_t>(n));
        ref.nOffset += n;
        return n;
    }

    void *GetSprHeader(XPackElemFileRef &ref, void **ppFrameTable) override {
        auto it = m_Elems.find(ref.uId);
        if (it == m_Elems.end() || it->second.size() < 32)
            return nullptr;
        void *block = std::malloc(it->second.size());
        std::memcpy(block, it->second.data(), it->second.size());
        const auto *h = it->second.data();
        int colours = h[14] | h[15] << 8;
        // The frame table points into the returned malloc block, past 32 header bytes and 3 bytes
        // per colour: 16 colours put it at 32 + 48 = 80. It is valid only as long as that block.
        if (ppFrameTable)
            *ppFrameTable = static_cast<unsigned char *>(block) + 32 + colours * 3;
        return block;
    }

    void *GetSprFrame(void *pHeader, int nFrame, int &nLen) override {
        // Frames of the fake are 4-byte blocks holding the frame number.
        auto *h = static_cast<unsigned char *>(pHeader);
        int frames = h[12] | h[13] << 8;
        if (nFrame < 0 || nFrame >= frames)
            return nullptr;
        auto *frame = static_cast<int *>(std::malloc(sizeof(int)));
        *frame = nFrame;
        nLen = sizeof(int);
        return frame;
    }

private:
    std::map<uint32_t, std::vector<unsigned char>> m_Elems;
    int m_nPak;
};

iPakArchive *Opener(const char *pPath, int nPak) {
    std::lock_guard<std::mutex> lock(S().mutex);
    auto it = S().paks.find(pPath);
    // Misses are recorded too, so this comes before the early return.
    S().opened.emplace_back(pPath, it != S().paks.end());
    if (it == S().paks.end())
        return nullptr;
    return new FakeArchive(it->second, nPak);
}

} // namespace

void FakePaks::Install() {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().paks.clear();
    S().opened.clear();
    S().finds = 0;
    g_SetPakArchiveOpener(Opener);
}

void FakePaks::Uninstall() { g_SetPakArchiveOpener(nullptr); }

void FakePaks::AddPak(const std::string &path) {
    std::lock_guard<std::mutex> lock(S().mutex);
    // Indexing creates an empty pak, and leaves one that already has elements as it is.
    S().paks[path];
}

void FakePaks::AddElem(const std::string &path, uint32_t id, const std::vector<unsigned char> &data) {
    std::lock_guard<std::mutex> lock(S().mutex);
    S().paks[path][id] = data;
}

void FakePaks::AddElem(const std::string &path, uint32_t id, const std::string &data) {
    AddElem(path, id, std::vector<unsigned char>(data.begin(), data.end()));
}

int FakePaks::FindCalls() { return S().finds.load(); }

const std::vector<std::pair<std::string, bool>> &FakePaks::Opened() { return S().opened; }

} // namespace testsupport
