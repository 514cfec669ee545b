#pragma once

#include <cstdint>
#include <unordered_set>

#include "base/critical_section.h"
#include "base/spr_file.h"

enum { ISI_T_SPR = 1 };

struct KImageParam {
    uint16_t nNumFrames;
    uint16_t nInterval;
    uint16_t nWidth;
    uint16_t nHeight;
    uint16_t nReferenceSpotX;
    uint16_t nReferenceSpotY;
    uint16_t nNumFramesGroup; // directions
};

struct KRPosition2 {
    int nX;
    int nY;
};

// A frame-wise sprite owns pFrameData; a whole sprite's single record points at the
// frame table inside the header block.
struct _KISFrameObj {
    uint8_t bUsed;
    uint16_t nTableSize;
    uint32_t nFrameLen;
    void *pFrameData;
};

struct _KISImageObj {
    uint32_t uId;
    uint8_t bPinned;
    uint8_t bFrameWise;
    uint8_t bUsed;
    int8_t nType;
    SPRHEAD *pHeader;
    _KISFrameObj *pFrames;
    // Whole sprites: the frame served last, so that a repeated request reads no table.
    int32_t nLastFrame;
    uint32_t nLastFrameLen;
    void *pLastFrame;
};

// Sprite headers and frames in memory, sorted by id, with a balance step that frees
// what no request touched between two steps at least 2 s apart.
class KImageStore2 {
public:
    enum {
        GROW_BY = 128,
        DEFAULT_BALANCE = 384,
        MAX_IMAGES = 32767, // positions go back to callers in 16 bits
        BALANCE_MIN_IMAGES = 1024,
        BALANCE_COOLDOWN_MS = 2000,
        BALANCE_UNITS = 32,
        BALANCE_BUDGET_MS = 3,
    };

    KImageStore2();
    ~KImageStore2();
    KImageStore2(const KImageStore2 &) = delete;
    KImageStore2 &operator=(const KImageStore2 &) = delete;

    static uint32_t ImageNameToId(const char *pszName);
    int FindImage(uint32_t uId, int nPosHint) const { return FindImageIn(m_pObjectList, m_nNumImages, uId, nPosHint); }
    // The search over any array sorted by id: the position, or -1 - the insertion position.
    static int FindImageIn(const _KISImageObj *pList, int nCount, uint32_t uId, int nPosHint);

    SPRHEAD *GetImage(const char *pszName, uint32_t &uId, int16_t &nPosHint, int nFrame, int nType, void *&pFrameData,
                      void *&pFrameObjData, int &bFrameWise, int &nFrameLen);
    void *GetSprFrameData(const char *pszName, uint32_t &uId, int16_t &nPosHint, int nFrame, int &nFrameLen);
    void *GetSprFrame(const char *pszName, _KISImageObj *pObj, int nFrame, int &nFrameLen);
    bool GetImageParam(const char *pszName, int nType, KImageParam *pParam);
    bool GetImageFrameParam(const char *pszName, int nType, int nFrame, KRPosition2 *pOffset, KRPosition2 *pSize);

    void FreeImage(const char *pszName);
    void Free();
    bool Init();
    bool ExpandSpace();
    void FreeImageObject(_KISImageObj &obj, int nFrame);
    void SetBalanceParam(int nThreshold, unsigned nInterval);
    void CheckBalance();
    int SaveImage(const char *, const char *, int) { return 0; }

    int GetCount() const { return m_nNumImages; }
    int GetCapacity() const { return m_nNumReserved; }
    unsigned GetBalanceCounter() const { return m_uCheckBalanceCount; }
    // Record at a position (tests, diagnostics); null outside 0..count-1.
    const _KISImageObj *GetRecord(int nPos) const;

private:
    void FreeAll(bool bDropTextures);
    __attribute__((noinline)) SPRHEAD *InsertImage(const char *pszName, uint32_t uId, int nPos, int16_t &nPosHint,
                                                   int nFrame, int nType, void *&pFrameData, void *&pFrameObjData,
                                                   int &bFrameWise, int &nFrameLen);
    bool LoadImage(const char *pszName, _KISImageObj &obj, int nFrame, void *&pFrameData, int &nFrameLen);
    void ClearUsedMarks();

    _KISImageObj *m_pObjectList = nullptr;
    int m_nNumReserved = 0;
    int m_nNumImages = 0;
    unsigned m_uCheckBalanceCount = 0;
    unsigned m_uCheckBalanceInterval = DEFAULT_BALANCE;
    int m_nCheckBalanceThreshold = DEFAULT_BALANCE;
    mutable CCriticalSection m_Lock;
    // Ids of sprites that were not found, looked up and logged once until the content changes
    // (freeing the images keeps them: a miss stays a miss).
    std::unordered_set<uint32_t> m_Missing;
    uint64_t m_uMissingEpoch = 0;
};

extern KImageStore2 m_ImageStore;
