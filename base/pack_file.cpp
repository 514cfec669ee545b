/*
 * Reads elements out of pak archives, whether the pak is a plain file, a stored entry inside a zip
 * or a block of memory. Opening picks a byte source and a base offset, validates the header and
 * loads the whole index. A lookup then turns an id into a handle, and reading through the handle
 * decodes the complete element into a small cache shared by the readers of all paks. The sprite
 * calls bypass that cache and return new buffers. The lookup, decode and cache helpers take no
 * lock themselves and rely on their caller holding the static one.
 */
#include "base/pack_file.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <ucl/ucl.h>
#include <unistd.h>
#include <unzip.h>

#include "base/file_path.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/message_box.h"
#include "platform/host/log.h"

CCriticalSection XPackFile::m_ReadCritical;
// One cache serves all readers, so entries carry the pak number. Two open readers must not share a
// number, or a lookup by number and id could return the other pak's element. The used slots are
// the first ms_nNumElemFileCache ones, without gaps.
XPackFile::XPackElemFileCache XPackFile::ms_ElemFileCache[XPACK_CACHE_SLOTS];
int XPackFile::ms_nNumElemFileCache = 0;
uint64_t XPackFile::ms_uElemCacheAccessSerial = 0;

namespace {

bool UclReady() {
    static const bool s_ok = ucl_init() == UCL_E_OK;
    return s_ok;
}

class FilePackSource : public iPackSource {
public:
    explicit FilePackSource(int fd) : m_fd(fd) {
        struct stat st;
        if (::fstat(fd, &st) == 0 && st.st_size > 0)
            m_size = uint64_t(st.st_size);
    }
    ~FilePackSource() override { ::close(m_fd); }
    uint64_t Size() const override { return m_size; }
    bool ReadAt(uint64_t uPos, void *pBuf, size_t nLen) override {
        auto *p = static_cast<unsigned char *>(pBuf);
        // pread may return fewer bytes than asked, so the loop continues where it stopped;
        // reaching the end of the file early fails the read.
        while (nLen) {
            ssize_t n = ::pread(m_fd, p, nLen, off_t(uPos));
            if (n <= 0)
                return false;
            p += n;
            uPos += uint64_t(n);
            nLen -= size_t(n);
        }
        return true;
    }

private:
    int m_fd;
    uint64_t m_size = 0;
};

class MemoryPackSource : public iPackSource {
public:
    MemoryPackSource(const void *p, size_t n) : m_p(static_cast<const unsigned char *>(p)), m_n(n) {}
    uint64_t Size() const override { return m_n; }
    bool ReadAt(uint64_t uPos, void *pBuf, size_t nLen) override {
        if (uPos > m_n || nLen > m_n - uPos)
            return false;
        std::memcpy(pBuf, m_p + uPos, nLen);
        return true;
    }

private:
    const unsigned char *m_p;
    size_t m_n;
};

std::unique_ptr<iPackSource> OpenFileSource(const std::string &path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    return std::make_unique<FilePackSource>(fd);
}

// Position and length of a stored zip entry's data.
bool FindStoredZipEntry(const std::string &zipPath, const char *entry, uint64_t &pos, uint64_t &len,
                        uint32_t &crc) {
    unzFile uf = unzOpen64(zipPath.c_str());
    if (!uf)
        return false;
    bool ok = false;
    unz_file_info64 info;
    // Only entries with compression method 0 qualify, because the pak is then read straight from
    // the zip file by offset. The entry must be opened before its data position can be asked for,
    // as the data starts behind a local header of variable length.
    if (unzLocateFile(uf, entry, 0) == UNZ_OK &&
        unzGetCurrentFileInfo64(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
        info.compression_method == 0 && unzOpenCurrentFile(uf) == UNZ_OK) {
        pos = unzGetCurrentFileZStreamPos64(uf);
        len = info.compressed_size;
        crc = uint32_t(info.crc);
        ok = pos != 0;
        unzCloseCurrentFile(uf);
    }
    unzClose(uf);
    return ok;
}

void PutLe(uint8_t *p, uint64_t v, int n) {
    for (int i = 0; i < n; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// Assembled byte by byte, so it works at unaligned addresses and on either byte order. A sprite's
// frame table can start at an odd offset such as 35, which is 32 plus one 3-byte colour.
inline uint32_t Le32(const unsigned char *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void ShowFrameFailure() {
    eng::messageBox("pFrame IS NULL", "GetSprFrame");
}

// Pak names come from the downloaded package list: keep them inside the folders.
bool IsContainedPath(const char *p) {
    if (p[0] == '/' || p[0] == '\\')
        return false;
    // Both kinds of slash split segments, and only a segment of exactly two dots is refused:
    // "data/../x" fails, "data/..x" passes.
    for (const char *seg = p; *seg;) {
        const char *end = seg;
        while (*end && *end != '/' && *end != '\\')
            ++end;
        if (end - seg == 2 && seg[0] == '.' && seg[1] == '.')
            return false;
        seg = *end ? end + 1 : end;
    }
    return true;
}

} // namespace

XPackFile::XPackFile() {
    UclReady();
    m_szExpansionPath = m_PreDownloadDirPath + XPACK_EXPANSION_FILE;
}

XPackFile::~XPackFile() {
    Close();
}

bool XPackFile::Open(const char *pszPath, int nPakNum) {
    // Closing first matters: it drops the cache slots filed under the old pak number before
    // m_nPakNum changes.
    Close();
    if (!pszPath || !pszPath[0] || !IsContainedPath(pszPath))
        return false;
    std::unique_ptr<iPackSource> source;
    uint64_t base = 0, size = 0;
    uint32_t crc = 0;
    XPackIdentity identity;
    std::string plain = m_SDcardDirPath + pszPath;
    // A plain file takes precedence. If it exists but cannot be opened, Open fails instead of
    // turning to the expansion zip.
    if (!m_SDcardDirPath.empty() && eng::FileUtils::instance().isFileExist(plain)) {
        source = OpenFileSource(plain);
        struct stat st;
        if (source && ::stat(plain.c_str(), &st) == 0) {
            size = source->Size();
            PutLe(identity.bytes, uint64_t(st.st_size), 4);
            PutLe(identity.bytes + 4, uint64_t(st.st_mtim.tv_sec), 8);
            PutLe(identity.bytes + 12, uint64_t(st.st_mtim.tv_nsec), 4);
        } else {
            source.reset();
        }
    } else if (FindStoredZipEntry(m_szExpansionPath, pszPath, base, size, crc)) {
        PutLe(identity.bytes, size, 4);
        PutLe(identity.bytes + 4, crc, 4);
        source = OpenFileSource(m_szExpansionPath);
        // The directory's sizes are outside bytes too: the entry must lie in the file.
        if (source && (base > source->Size() || size > source->Size() - base))
            source.reset();
    }
    if (!source)
        return false;
    m_nPakNum = nPakNum;
    m_Identity = identity;
    return OpenSource(std::move(source), base, size);
}

bool XPackFile::OpenMemory(const void *pData, size_t nLen, int nPakNum) {
    Close();
    if (!pData)
        return false;
    m_nPakNum = nPakNum;
    return OpenSource(std::make_unique<MemoryPackSource>(pData, nLen), 0, nLen);
}

bool XPackFile::OpenSource(std::unique_ptr<iPackSource> source, uint64_t uBase, uint64_t uPakSize) {
    uint32_t indexOffset = 0;
    {
        CCriticalSection::Owner lock(m_ReadCritical);
        m_pSource = std::move(source);
        m_uBaseOffset = uBase;
        bool ok = uPakSize >= 33 && uPakSize <= 0xFFFFFFFEull;
        unsigned char head[sizeof(XPackHeader)];
        if (ok) {
            m_uPakSize = uint32_t(uPakSize);
            ok = m_pSource->ReadAt(m_uBaseOffset, head, sizeof head);
        }
        if (ok) {
            uint32_t count = Le32(head + 4), dataOffset = Le32(head + 12);
            indexOffset = Le32(head + 8);
            // The product is taken in 64 bits so that a large count cannot wrap. A 100-byte pak
            // with its index at 52 has 48 bytes left, room for 3 entries, so a count of 4 is
            // refused. Keeping the count below 0x80000000 lets it fit an int.
            ok = std::memcmp(head, "PACK", 4) == 0 && count != 0 && count < 0x80000000u && indexOffset >= 32 &&
                 indexOffset < m_uPakSize && dataOffset >= 32 && dataOffset < m_uPakSize &&
                 uint64_t(count) * 16 <= uint64_t(m_uPakSize) - indexOffset;
            if (ok)
                m_nElemCount = int(count);
        }
        if (ok) {
            std::vector<unsigned char> raw(size_t(m_nElemCount) * 16);
            ok = m_pSource->ReadAt(m_uBaseOffset + indexOffset, raw.data(), raw.size());
            if (ok) {
                m_Index.resize(size_t(m_nElemCount));
                for (size_t i = 0; i < m_Index.size(); ++i) {
                    const unsigned char *p = raw.data() + i * 16;
                    m_Index[i] = {Le32(p), Le32(p + 4), int32_t(Le32(p + 8)), Le32(p + 12)};
                }
                bool sorted = true;
                for (size_t i = 1; i < m_Index.size() && sorted; ++i)
                    sorted = m_Index[i - 1].uId <= m_Index[i].uId;
                if (!sorted) {
                    // m_Index stays in file order because handles store positions in it; only this
                    // list of positions is sorted by id. Ids 30, 10, 20 give m_Lookup 1, 2, 0.
                    m_Lookup.resize(m_Index.size());
                    for (size_t i = 0; i < m_Lookup.size(); ++i)
                        m_Lookup[i] = uint32_t(i);
                    std::sort(m_Lookup.begin(), m_Lookup.end(),
                              [this](uint32_t a, uint32_t b) { return m_Index[a].uId < m_Index[b].uId; });
                }
            }
        }
        if (!ok) {
            CloseLocked();
            return false;
        }
    }
    // Logged outside the read lock: nothing else is locked under it.
    host::log(host::LogLevel::Info, "XPackFile", "index: %d - %lld", int(indexOffset), (long long)m_uBaseOffset);
    return true;
}

void XPackFile::Close() {
    CCriticalSection::Owner lock(m_ReadCritical);
    CloseLocked();
}

void XPackFile::CloseLocked() {
    // Only a reader that got its index can own cache slots.
    for (int i = ms_nNumElemFileCache - 1; i >= 0 && !m_Index.empty(); --i) {
        if (ms_ElemFileCache[i].nPackIndex != m_nPakNum)
            continue;
        // The gap is closed so that the used slots stay contiguous. With slots A, B, C and B
        // freed, C moves to slot 1; walking down from the top means that whatever moves in has
        // been checked already.
        FreeElemCache(i);
        for (int j = i; j + 1 < ms_nNumElemFileCache; ++j)
            ms_ElemFileCache[j] = ms_ElemFileCache[j + 1];
        ms_nNumElemFileCache--;
        // This slot's buffer was either freed or is now owned one slot lower, so the slot is
        // overwritten without delete[].
        ms_ElemFileCache[ms_nNumElemFileCache] = XPackElemFileCache();
    }
    m_pSource.reset();
    m_Identity = XPackIdentity();
    m_Index.clear();
    m_Index.shrink_to_fit();
    m_Lookup.clear();
    m_Lookup.shrink_to_fit();
    m_nElemCount = 0;
    m_uPakSize = 0;
    m_uBaseOffset = 0;
}

// Binary search over the ids, returning a position in m_Index or -1. With ids 30, 10, 20 and
// m_Lookup 1, 2, 0, a search for 10 probes entry 2 (id 20), then entry 1, and returns 1. If an id
// occurs twice, the copy the search meets first is returned.
int XPackFile::XFindElemFileA(uint32_t uId) const {
    if (m_Index.empty() || m_nElemCount <= 0)
        return -1;
    int low = 0, high = m_nElemCount - 1;
    while (low <= high) {
        int mid = low + (high - low) / 2;
        int entry = m_Lookup.empty() ? mid : int(m_Lookup[size_t(mid)]);
        uint32_t id = m_Index[size_t(entry)].uId;
        if (uId < id)
            high = mid - 1;
        else if (uId > id)
            low = mid + 1;
        else
            return entry;
    }
    return -1;
}

bool XPackFile::XFindElemFile(uint32_t uId, XPackElemFileRef &ref) {
    ref.nElemIndex = -1;
    if (uId == 0)
        return false;
    CCriticalSection::Owner lock(m_ReadCritical);
    if (!m_pSource)
        return false;
    int slot = FindElemFileInCache(uId, -1);
    if (slot >= 0) {
        const XPackElemFileCache &c = ms_ElemFileCache[slot];
        ref = {uId, c.nPackIndex, c.nElemIndex, slot, 0, int(c.lSize)};
    } else {
        int entry = XFindElemFileA(uId);
        if (entry >= 0)
            ref = {uId, m_nPakNum, entry, -1, 0, m_Index[size_t(entry)].lSize};
    }
    return ref.nElemIndex >= 0;
}

size_t XPackFile::XElemFileRead(XPackElemFileRef &ref, void *pBuffer, size_t uSize) {
    if (!pBuffer || ref.uId == 0 || ref.nElemIndex < 0)
        return 0;
    CCriticalSection::Owner lock(m_ReadCritical);
    if (!m_pSource || ref.nPackIndex != m_nPakNum)
        return 0;
    int slot = FindElemFileInCache(ref.uId, ref.nCacheIndex);
    ref.nCacheIndex = slot;
    if (slot < 0) {
        if (ref.nElemIndex >= m_nElemCount || m_Index[size_t(ref.nElemIndex)].uId != ref.uId)
            return 0;
        unsigned char *data = ReadElemFile(ref.nElemIndex);
        if (!data)
            return 0;
        // From here the cache owns data and frees it on eviction or close.
        slot = AddElemFileToCache(data, ref.nElemIndex);
        ref.nCacheIndex = slot;
    }
    const XPackElemFileCache &c = ms_ElemFileCache[slot];
    if (c.nPackIndex != ref.nPackIndex || c.nElemIndex != ref.nElemIndex || c.lSize != ref.nSize)
        return 0;
    if (ref.nOffset < 0)
        ref.nOffset = 0;
    if (ref.nOffset >= ref.nSize) {
        ref.nOffset = ref.nSize;
        return 0;
    }
    // With nSize 100 and nOffset 90, a request for 50 copies 10 and leaves the offset at 100, so
    // the next call returns 0.
    size_t n = std::min(uSize, size_t(ref.nSize - ref.nOffset));
    std::memcpy(pBuffer, c.pBuffer + ref.nOffset, n);
    ref.nOffset += int(n);
    return n;
}

// Returns the whole decoded element in a new buffer, or null. Frame-wise sprites are refused,
// since their frames are stored one by one and go through GetSprFrame.
unsigned char *XPackFile::ReadElemFile(int nElemIndex) {
    if (nElemIndex < 0 || nElemIndex >= m_nElemCount)
        return nullptr;
    const XPackIndexInfo &e = m_Index[size_t(nElemIndex)];
    uint32_t stored = XPackStoredLen(e);
    uint8_t method = XPackMethod(e);
    // Checked before anything is allocated.
    if ((method & XPACK_METHOD_FRAME) || e.lSize < 0 || uint32_t(e.lSize) > XPACK_MAX_ELEM_SIZE ||
        uint64_t(e.uOffset) + stored > m_uPakSize || (method == XPACK_METHOD_NONE && stored != uint32_t(e.lSize)))
        return nullptr;
    unsigned char *buf = new (std::nothrow) unsigned char[size_t(e.lSize) ? size_t(e.lSize) : 1];
    if (!buf)
        return nullptr;
    if (!ExtractRead(buf, uint32_t(e.lSize), method, e.uOffset, stored)) {
        delete[] buf;
        return nullptr;
    }
    return buf;
}

bool XPackFile::ExtractRead(void *pBuffer, uint32_t uSize, uint8_t byMethod, uint32_t uOffset, uint32_t uStoredLen) {
    if (!pBuffer)
        return false;
    if (byMethod == XPACK_METHOD_NONE)
        return uStoredLen == uSize && DirectRead(pBuffer, uOffset, uSize);
    // Methods other than XPACK_METHOD_NONE are all decoded as NRV2B. The stored length is held
    // against the pak size before it sizes an allocation, because for a frame it comes from a full
    // 32-bit table field.
    if (uStoredLen == 0 || uint64_t(uOffset) + uStoredLen > m_uPakSize || !UclReady())
        return false;
    unsigned char *packed = new (std::nothrow) unsigned char[uStoredLen];
    if (!packed)
        return false;
    bool ok = DirectRead(packed, uOffset, uStoredLen);
    if (ok) {
        // On input out is the room in pBuffer, on return the number of bytes written. A decoder
        // error and a short result both fail.
        ucl_uint out = uSize;
        int r = ucl_nrv2b_decompress_safe_8(packed, uStoredLen, static_cast<ucl_bytep>(pBuffer), &out, nullptr);
        ok = r == UCL_E_OK && out == uSize;
    }
    delete[] packed;
    return ok;
}

bool XPackFile::DirectRead(void *pBuffer, uint32_t uOffset, uint32_t uLen) {
    // uOffset counts from the start of the pak, and the sum is widened so that it cannot wrap past
    // the size check. With a base of 4096, offset 32 is read at 4128.
    if (!pBuffer || !m_pSource || uLen == 0 || uint64_t(uOffset) + uLen > m_uPakSize)
        return false;
    return m_pSource->ReadAt(m_uBaseOffset + uOffset, pBuffer, uLen);
}

int XPackFile::FindElemFileInCache(uint32_t uId, int nDesireCacheIndex) {
    auto matches = [&](int i) { return ms_ElemFileCache[i].nPackIndex == m_nPakNum && ms_ElemFileCache[i].uId == uId; };
    int slot = -1;
    // The remembered slot is only a hint: closing a pak shifts slots and eviction refills them, so
    // pak number and id are compared before it is used. A stale hint falls through to the full
    // scan.
    if (nDesireCacheIndex >= 0 && nDesireCacheIndex < ms_nNumElemFileCache && matches(nDesireCacheIndex))
        slot = nDesireCacheIndex;
    for (int i = 0; slot < 0 && i < ms_nNumElemFileCache; ++i)
        if (matches(i))
            slot = i;
    // The fresh serial marks the slot as most recently used, which postpones its eviction.
    if (slot >= 0)
        ms_ElemFileCache[slot].uCacheSerial = ++ms_uElemCacheAccessSerial;
    return slot;
}

// Call this only after a cache miss, or the same element would fill two slots.
int XPackFile::AddElemFileToCache(unsigned char *pBuffer, int nElemIndex) {
    int slot;
    if (ms_nNumElemFileCache < int(XPACK_CACHE_SLOTS)) {
        slot = ms_nNumElemFileCache++;
    } else {
        for (auto &c : ms_ElemFileCache)
            if (c.uCacheSerial)
                c.uCacheSerial--;
        // The smallest serial marks the slot that has gone unused the longest, and that one is
        // evicted.
        slot = 0;
        for (int i = 1; i < int(XPACK_CACHE_SLOTS); ++i)
            if (ms_ElemFileCache[i].uCacheSerial < ms_ElemFileCache[slot].uCacheSerial)
                slot = i;
        FreeElemCache(slot);
    }
    XPackElemFileCache &c = ms_ElemFileCache[slot];
    const XPackIndexInfo &e = m_Index[size_t(nElemIndex)];
    c.pBuffer = pBuffer;
    c.uId = e.uId;
    c.lSize = e.lSize;
    c.nPackIndex = m_nPakNum;
    c.nElemIndex = nElemIndex;
    c.uCacheSerial = ++ms_uElemCacheAccessSerial;
    return slot;
}

// Empties a slot but leaves it counted, so the caller must refill it or close the gap.
void XPackFile::FreeElemCache(int nCacheIndex) {
    if (nCacheIndex < 0 || nCacheIndex >= ms_nNumElemFileCache)
        return;
    XPackElemFileCache &c = ms_ElemFileCache[nCacheIndex];
    delete[] c.pBuffer;
    c.pBuffer = nullptr;
    c.uId = 0;
    c.lSize = 0;
    c.uCacheSerial = 0;
    c.nPackIndex = -1;
}

bool XPackFile::CacheSlotInfo(int nSlot, int &nPakNum, uint32_t &uId) {
    CCriticalSection::Owner lock(m_ReadCritical);
    if (nSlot < 0 || nSlot >= ms_nNumElemFileCache)
        return false;
    nPakNum = ms_ElemFileCache[nSlot].nPackIndex;
    uId = uint32_t(ms_ElemFileCache[nSlot].uId);
    return true;
}

SPRHEAD *XPackFile::GetSprHeader(XPackElemFileRef &ref, SPROFFS *&pOffsetTable) {
    pOffsetTable = nullptr;
    CCriticalSection::Owner lock(m_ReadCritical);
    if (!m_pSource || ref.uId == 0 || ref.nElemIndex < 0 || ref.nElemIndex >= m_nElemCount ||
        m_Index[size_t(ref.nElemIndex)].uId != ref.uId)
        return nullptr;
    const XPackIndexInfo &e = m_Index[size_t(ref.nElemIndex)];
    // A whole sprite is decoded afresh instead of being shared with the cache, because the caller
    // gets to own the block and its header is written to below.
    if (!(XPackMethod(e) & XPACK_METHOD_FRAME)) {
        unsigned char *buf = ReadElemFile(ref.nElemIndex);
        if (!buf)
            return nullptr;
        if (!SprCheckBlock(buf, size_t(e.lSize))) {
            delete[] buf;
            return nullptr;
        }
        SPRHEAD *h = reinterpret_cast<SPRHEAD *>(buf);
        h->ElemIndex = ref.nElemIndex;
        h->BlockLen = uint32_t(e.lSize);
        pOffsetTable = reinterpret_cast<SPROFFS *>(buf + 32 + h->Colors * 3);
        return h;
    }
    SPRHEAD head;
    if (!DirectRead(&head, e.uOffset, sizeof head) || !SprCheckHeader(&head, sizeof head))
        return nullptr;
    // In a frame-wise sprite the header, palette and frame table are stored uncompressed and can
    // be read directly. For 16 colours and 4 frames, 48 + 32 = 80 bytes follow the header.
    uint32_t rest = uint32_t(head.Colors) * 3 + uint32_t(head.Frames) * 8;
    if (uint64_t(e.uOffset) + sizeof head + rest > m_uPakSize)
        return nullptr;
    unsigned char *buf = new (std::nothrow) unsigned char[sizeof head + rest];
    if (!buf)
        return nullptr;
    if (rest && !DirectRead(buf + sizeof head, e.uOffset + uint32_t(sizeof head), rest)) {
        delete[] buf;
        return nullptr;
    }
    std::memcpy(buf, &head, sizeof head);
    SPRHEAD *h = reinterpret_cast<SPRHEAD *>(buf);
    h->ElemIndex = ref.nElemIndex;
    h->BlockLen = uint32_t(sizeof head) + rest;
    return h;
}

void *XPackFile::GetSprFrame(const SPRHEAD *pSprHeader, int nFrame, unsigned int &uSize) {
    uSize = 0;
    void *frame;
    {
        CCriticalSection::Owner lock(m_ReadCritical);
        frame = GetSprFrameLocked(pSprHeader, nFrame, uSize);
    }
    if (!frame)
        ShowFrameFailure(); // outside the read lock
    return frame;
}

void *XPackFile::GetSprFrameLocked(const SPRHEAD *pSprHeader, int nFrame, unsigned int &uSize) {
    if (!pSprHeader || !m_pSource || nFrame < 0 || nFrame >= pSprHeader->Frames ||
        pSprHeader->Colors > SPR_MAX_COLORS || pSprHeader->ElemIndex < 0 || pSprHeader->ElemIndex >= m_nElemCount)
        return nullptr;
    const XPackIndexInfo &e = m_Index[size_t(pSprHeader->ElemIndex)];
    uint8_t method = XPackMethod(e);
    // For 2 colours and 3 frames the table starts at 32 + 6 = 38 and headLen is 38 + 24 = 62,
    // which is where the data of frame 0 begins.
    uint64_t tableAt = 32 + uint64_t(pSprHeader->Colors) * 3;
    uint64_t headLen = tableAt + uint64_t(pSprHeader->Frames) * 8;
    // GetSprHeader recorded BlockLen; comparing it here keeps the table reads inside the caller's
    // block.
    if (!(method & XPACK_METHOD_FRAME) || pSprHeader->BlockLen < headLen)
        return nullptr;
    const unsigned char *table = reinterpret_cast<const unsigned char *>(pSprHeader) + tableAt;
    uint64_t at = uint64_t(e.uOffset) + headLen;
    // Frames lie back to back, so a frame starts after the sum of the stored sizes before it. With
    // headLen 62 and sizes 100 and 50, frame 2 is 212 bytes into the element. The loop ends early
    // once the sum leaves the pak.
    for (int i = 0; i < nFrame && at <= m_uPakSize; ++i)
        at += Le32(table + size_t(i) * 8);
    uint32_t stored = Le32(table + size_t(nFrame) * 8);
    // A negative length marks raw bytes: -40 copies 40 bytes undecoded. The value is widened
    // before it is negated, since the lowest 32-bit value has no positive counterpart.
    int64_t decoded = int32_t(Le32(table + size_t(nFrame) * 8 + 4));
    uint64_t len = decoded < 0 ? uint64_t(-decoded) : uint64_t(decoded);
    if (at > m_uPakSize || len > XPACK_MAX_ELEM_SIZE)
        return nullptr;
    unsigned char *buf = new (std::nothrow) unsigned char[len ? size_t(len) : 1];
    if (!buf)
        return nullptr;
    bool ok = decoded < 0 ? DirectRead(buf, uint32_t(at), uint32_t(len))
                          : ExtractRead(buf, uint32_t(len), method & 0x0F, uint32_t(at), stored);
    if (!ok) {
        delete[] buf;
        return nullptr;
    }
    uSize = uint32_t(len);
    return buf;
}
