#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/critical_section.h"
#include "base/spr_file.h"

// Pak archives. Header (32 bytes) and index entries (16 bytes), little-endian.
struct XPackHeader {
    uint8_t cSignature[4]; // "PACK"
    uint32_t uCount;
    uint32_t uIndexTableOffset;
    uint32_t uDataOffset;
    uint8_t cReserved[16];
};
static_assert(sizeof(XPackHeader) == 32, "pak header layout");

struct XPackIndexInfo {
    uint32_t uId;
    uint32_t uOffset;           // from the start of the pak
    int32_t lSize;              // decoded length
    uint32_t uCompressSizeFlag; // low 24 bits stored length, high 8 bits method
};
static_assert(sizeof(XPackIndexInfo) == 16, "pak index layout");

constexpr uint8_t XPACK_METHOD_NONE = 0;            // stored
constexpr uint8_t XPACK_METHOD_FRAME = 0x10;        // frame-wise sprite; low nibble per frame
constexpr uint32_t XPACK_MAX_ELEM_SIZE = 64u << 20; // decoded element or frame
constexpr uint32_t XPACK_CACHE_SLOTS = 10;
// The expansion zip in the download folder holding paks as stored entries.
constexpr const char XPACK_EXPANSION_FILE[] = "main.16.com.pelto.tarnelish.obb";

inline uint32_t XPackStoredLen(const XPackIndexInfo &e) {
    return e.uCompressSizeFlag & 0x00FFFFFFu;
}
inline uint8_t XPackMethod(const XPackIndexInfo &e) {
    return uint8_t(e.uCompressSizeFlag >> 24);
}

// Frame table entry of a frame-wise sprite: stored bytes and decoded length
// (-L: L raw bytes).
struct __attribute__((packed)) XPackSprFrameInfo {
    uint32_t uCompressSize;
    int32_t lSize;
};
static_assert(sizeof(XPackSprFrameInfo) == 8, "frame-wise table layout");

// Handle of a found element.
struct XPackElemFileRef {
    uint32_t uId = 0;
    int nPackIndex = -1;
    int nElemIndex = -1;  // -1: not found
    int nCacheIndex = -1; // hint
    int nOffset = 0;      // read position
    int nSize = 0;        // decoded length
};

// What tells one state of an opened pak's bytes from another, taken at Open (all zeros for a
// pak in memory): for a plain file its size (LE32), modification time in seconds (LE64) and
// nanoseconds (LE32); for a pak in the expansion zip its size (LE32), the entry's CRC-32
// (LE32) and 8 zero bytes.
struct XPackIdentity {
    uint8_t bytes[16] = {};
};

// Where a reader's bytes come from: a file, or a memory block (tests, fuzzing).
class iPackSource {
public:
    virtual ~iPackSource() = default;
    virtual uint64_t Size() const = 0;
    // Exactly nLen bytes at an absolute position, or false.
    virtual bool ReadAt(uint64_t uPos, void *pBuf, size_t nLen) = 0;
};

using KPakIndexLookup = std::vector<uint32_t>;

// Reader of one pak. Every public operation holds m_ReadCritical for its whole run
// (decoding included) and calls nothing that takes another lock under it.
// Buffers handed out (ReadElemFile, GetSprHeader, GetSprFrame) are new[] arrays of
// unsigned char: release them with delete[].
class XPackFile {
public:
    XPackFile();
    ~XPackFile();
    XPackFile(const XPackFile &) = delete;
    XPackFile &operator=(const XPackFile &) = delete;

    // pszPath relative to the writable folder (e.g. "data/x.pak"); else the stored
    // entry of that name in the expansion zip.
    bool Open(const char *pszPath, int nPakNum);
    // A pak image in memory; the bytes must outlive the reader.
    bool OpenMemory(const void *pData, size_t nLen, int nPakNum);
    void Close();

    bool XFindElemFile(uint32_t uId, XPackElemFileRef &ref);
    size_t XElemFileRead(XPackElemFileRef &ref, void *pBuffer, size_t uSize);
    // Sprite header block. For a whole sprite *ppOffsetTable points at its frame
    // table; for a frame-wise one it stays null and frames come from GetSprFrame.
    // ElemIndex and BlockLen are set in the block's header.
    SPRHEAD *GetSprHeader(XPackElemFileRef &ref, SPROFFS *&pOffsetTable);
    // One decoded frame of a frame-wise sprite; every failure shows the message box
    // "pFrame IS NULL" titled "GetSprFrame".
    void *GetSprFrame(const SPRHEAD *pSprHeader, int nFrame, unsigned int &uSize);

    int GetPakNum() const { return m_nPakNum; }
    int GetElemCount() const { return m_nElemCount; }
    uint64_t GetBaseOffset() const { return m_uBaseOffset; }
    bool HasLookup() const { return !m_Lookup.empty(); }
    bool IsOpen() const { return m_pSource != nullptr; }
    const XPackIdentity &GetIdentity() const { return m_Identity; }

    static CCriticalSection m_ReadCritical;

    // Cache introspection for tests: slot i's (pak number, id), or false when unused.
    static bool CacheSlotInfo(int nSlot, int &nPakNum, uint32_t &uId);

private:
    struct XPackElemFileCache {
        unsigned char *pBuffer = nullptr;
        uint64_t uId = 0;
        int64_t lSize = 0;
        int nPackIndex = -1;
        int nElemIndex = -1;
        uint64_t uCacheSerial = 0;
    };

    bool OpenSource(std::unique_ptr<iPackSource> source, uint64_t uBase, uint64_t uPakSize);
    void CloseLocked();
    int XFindElemFileA(uint32_t uId) const;
    unsigned char *ReadElemFile(int nElemIndex);
    bool ExtractRead(void *pBuffer, uint32_t uSize, uint8_t byMethod, uint32_t uOffset, uint32_t uStoredLen);
    bool DirectRead(void *pBuffer, uint32_t uOffset, uint32_t uLen);
    int FindElemFileInCache(uint32_t uId, int nDesireCacheIndex);
    int AddElemFileToCache(unsigned char *pBuffer, int nElemIndex);
    static void FreeElemCache(int nCacheIndex);
    void *GetSprFrameLocked(const SPRHEAD *pSprHeader, int nFrame, unsigned int &uSize);

    std::unique_ptr<iPackSource> m_pSource;
    uint32_t m_uPakSize = 0;
    int m_nElemCount = 0;
    int m_nPakNum = -1;
    std::vector<XPackIndexInfo> m_Index;
    KPakIndexLookup m_Lookup;
    uint64_t m_uBaseOffset = 0;
    XPackIdentity m_Identity;
    std::string m_szExpansionPath; // download folder + XPACK_EXPANSION_FILE, at construction

    static XPackElemFileCache ms_ElemFileCache[XPACK_CACHE_SLOTS];
    static int ms_nNumElemFileCache;
    static uint64_t ms_uElemCacheAccessSerial;
};
