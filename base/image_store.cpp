/*
 * Keeps loaded sprites in an array sorted by a hash of their name, so a repeated request costs one
 * comparison or a binary search instead of a load. GetImage is the main path: it finds the id, or
 * loads and inserts the sprite, and marks what it hands out as used. A sprite is held either as
 * one whole block or frame by frame, with frames loaded on demand, and releasing follows that
 * choice. CheckBalance, started from GetImage, frees in small steps what nobody requested since
 * the marks were last cleared.
 */
#include "base/image_store.h"

#include <cstring>
#include <new>

#include "base/clock.h"
#include "base/pak_list.h"
#include "base/spr_texture_cache.h"
#include "platform/engine/content_epoch.h"
#include "platform/engine/engine_log.h"
#include "platform/host/log.h"

namespace {

// One balance state for the process: which store went last, whether its marks were
// cleared (the epoch), and when.
struct KBalanceState {
    const KImageStore2 *pStore = nullptr;
    bool bEpoch = false;
    bool bHaveTime = false;
    uint32_t uLastMs = 0;
};
KBalanceState g_Balance;
// Guards g_Balance; taken inside a store's lock, never the other way round.
CCriticalSection g_BalanceLock;

int64_t NowUs() {
    KClockTime t = g_ClockNow();
    return t.tv_sec * 1000000 + t.tv_usec;
}

const char *const kMemTag = "QV_MEM";

// A frame of a whole sprite, 0 <= nFrame < Frames. The block passed SprCheckBlock
// when it was loaded: header, palette and table lie inside it. The table's size is
// taken in full, not in its 16-bit copy.
inline void *WholeFrame(const SPRHEAD &h, int nFrame, int &nFrameLen) {
    const uint8_t *pBlock = reinterpret_cast<const uint8_t *>(&h);
    // With 256 colours and 10 frames the table starts at 32 + 768 = 800 and the frame data at 880.
    // A table of 8192 frames already takes 65536 bytes, one more than 16 bits hold, hence the size
    // is worked out again here in 64 bits.
    uint64_t nTable = 32ull + uint64_t(h.Colors) * 3;
    uint64_t nData = nTable + uint64_t(h.Frames) * 8;
    SPROFFS e;
    // Copied out because a palette of 3-byte entries can leave the table at an unaligned address.
    std::memcpy(&e, pBlock + nTable + uint64_t(nFrame) * 8, sizeof e);
    if (e.Length < sizeof(SPRFRAME) || nData + e.Offset + e.Length > h.BlockLen)
        return nullptr;
    nFrameLen = int(e.Length);
    return const_cast<uint8_t *>(pBlock + nData + e.Offset);
}

} // namespace

// Defined after g_Balance and g_BalanceLock, so it is destroyed before them and its destructor can
// still use both.
KImageStore2 m_ImageStore;

KImageStore2::KImageStore2() {
    // At library load the engine may not be up yet, and nothing can be cached from
    // an empty store: no drop request here.
    ExpandSpace();
}

KImageStore2::~KImageStore2() {
    // The global store goes at process exit, possibly after the engine.
    FreeAll(this != &m_ImageStore);
    CCriticalSection::Owner lock(g_BalanceLock);
    // Otherwise a later store at the same address would pass for this one and inherit its epoch
    // and cooldown.
    if (g_Balance.pStore == this)
        g_Balance = KBalanceState();
}

// Hashes the name with ASCII capitals folded to lower case, so "A" and "a" give the same id;
// slashes and backslashes stay distinct. The factor 0xFFFFFFEF is -17 modulo 2^32: for "a", 97 *
// -17 gives 0xFFFFF98F, and the final xor makes it 0xEDCBAFF7. 0 is returned for a null or empty
// name and means "no id" to the callers.
uint32_t KImageStore2::ImageNameToId(const char *pszName) {
    if (!pszName || !pszName[0])
        return 0;
    uint32_t h = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(pszName); *p; ++p) {
        uint32_t c = *p;
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        h = ((h + c) % 0x8000000Bu) * 0xFFFFFFEFu;
    }
    return h ^ 0x12345678u;
}

namespace {

// The caller keeps the id of a name between calls: it is worked out on the first one only.
bool ResolveId(const char *pszName, uint32_t &uId) {
    if (!pszName)
        return false;
    // A non-zero id is taken as it is, without comparing it to the name, so a caller that changes
    // the name must set its id back to 0.
    if (uId == 0)
        uId = KImageStore2::ImageNameToId(pszName);
    return uId != 0;
}

} // namespace

// Binary search over ascending ids that starts at the hint. A hit returns the index, a miss
// returns -1 - p, where p is the place that keeps the order. For ids 10, 20, 30, id 25 and hint 0,
// the search narrows to index 2, sees 25 < 30 and returns -3, which means insert at 2. An empty
// list gives -1, insert at 0.
int KImageStore2::FindImageIn(const _KISImageObj *pList, int nCount, uint32_t uId, int nPosHint) {
    if (nCount <= 0 || !pList)
        return -1;
    if (nPosHint < 0 || nPosHint >= nCount)
        nPosHint = nCount / 2;
    uint32_t uAtHint = pList[nPosHint].uId;
    if (uAtHint == uId)
        return nPosHint;
    int nLow, nHigh, nProbe;
    if (uId < uAtHint) {
        nLow = 0;
        nHigh = nPosHint - 1;
        // Looks near the hint first, as neighbours are cheap to rule out. With more than 9
        // candidates on this side, a step of 8 cannot leave the range: hint 20 leaves 0 to 19 and
        // probes 12.
        nProbe = nHigh - nLow + 1 > 9 ? nPosHint - 8 : (nLow + nHigh) / 2;
    } else {
        nLow = nPosHint + 1;
        nHigh = nCount - 1;
        nProbe = nHigh - nLow + 1 > 9 ? nPosHint + 8 : (nLow + nHigh) / 2;
    }
    while (nLow < nHigh) {
        uint32_t v = pList[nProbe].uId;
        if (v == uId)
            return nProbe;
        if (uId < v)
            nHigh = nProbe - 1;
        else
            nLow = nProbe + 1;
        nProbe = (nLow + nHigh) / 2;
    }
    // The loop stops with one candidate still unread, so it is compared here. If the range is
    // empty instead, nLow is already the insertion place.
    if (nLow == nHigh) {
        uint32_t v = pList[nLow].uId;
        if (v == uId)
            return nLow;
        return -1 - (uId < v ? nLow : nLow + 1);
    }
    return -1 - nLow;
}

// Takes no lock. The pointer goes stale as soon as an insertion, a release or a balance pass moves
// the records or replaces the array.
const _KISImageObj *KImageStore2::GetRecord(int nPos) const {
    if (nPos < 0 || nPos >= m_nNumImages)
        return nullptr;
    return &m_pObjectList[nPos];
}

bool KImageStore2::ExpandSpace() {
    int nNew = m_nNumReserved + GROW_BY;
    _KISImageObj *pNew = new (std::nothrow) _KISImageObj[nNew];
    if (!pNew)
        return false;
    // Records are copied raw, so the headers and frames they point to change arrays without being
    // reloaded, and deleting the old array does not release them. A failed allocation leaves the
    // old array in use.
    if (m_pObjectList && m_nNumImages > 0)
        std::memcpy(pNew, m_pObjectList, sizeof(_KISImageObj) * size_t(m_nNumImages));
    delete[] m_pObjectList;
    m_pObjectList = pNew;
    m_nNumReserved = nNew;
    return true;
}

// Fills obj without touching the array. A table returned by SprGetHeader means the whole sprite is
// in one block; without it, just the requested frame is read and the rest follow in GetSprFrame.
// On failure, what was acquired is released and obj receives no pointers.
bool KImageStore2::LoadImage(const char *pszName, _KISImageObj &obj, int nFrame, void *&pFrameData, int &nFrameLen) {
    SPROFFS *pTable = nullptr;
    SPRHEAD *pHeader = SprGetHeader(pszName, pTable);
    if (!pHeader) {
        // Remembered so that InsertImage does not search for the same name again until the content
        // epoch changes. A bad frame number is not recorded, since the sprite itself exists.
        m_Missing.insert(obj.uId);
        eng::log("Brelkow: Image missing: %s", pszName);
        return false;
    }
    if (nFrame < 0 || nFrame >= pHeader->Frames) {
        SprReleaseHeader(pHeader);
        return false;
    }
    if (pTable) {
        uint32_t nLen = 0;
        const SPRFRAME *pFrame = SprFrameInBlock(pHeader, pHeader->BlockLen, nFrame, &nLen);
        _KISFrameObj *pFrames = pFrame ? new (std::nothrow) _KISFrameObj[1] : nullptr;
        if (!pFrames) {
            SprReleaseHeader(pHeader);
            return false;
        }
        // One frame record stands for the whole sprite. Its data pointer is the table, which goes
        // with the header and is not released by itself.
        pFrames[0].bUsed = 1;
        pFrames[0].nTableSize = uint16_t(pHeader->Frames * 8);
        pFrames[0].nFrameLen = 0;
        pFrames[0].pFrameData = pTable;
        obj.bFrameWise = 0;
        obj.pFrames = pFrames;
        obj.pHeader = pHeader;
        pFrameData = const_cast<SPRFRAME *>(pFrame);
        nFrameLen = int(nLen);
        // Lets GetImage answer a repeat of this frame without reading the table.
        obj.nLastFrame = nFrame;
        obj.nLastFrameLen = nLen;
        obj.pLastFrame = pFrameData;
        return true;
    }
    // The parentheses zero the records: a null pFrameData is how GetSprFrame and FreeImageObject
    // recognise a frame that is not loaded.
    _KISFrameObj *pFrames = new (std::nothrow) _KISFrameObj[pHeader->Frames]();
    if (!pFrames) {
        SprReleaseHeader(pHeader);
        return false;
    }
    int nLen = 0;
    void *pData = SprGetFrame(pHeader, nFrame, nLen);
    if (!pData || nLen <= 0) {
        if (pData)
            SprReleaseFrame(pData);
        delete[] pFrames;
        SprReleaseHeader(pHeader);
        return false;
    }
    pFrames[nFrame].bUsed = 1;
    pFrames[nFrame].nFrameLen = uint32_t(nLen);
    pFrames[nFrame].pFrameData = pData;
    obj.bFrameWise = 1;
    obj.pFrames = pFrames;
    obj.pHeader = pHeader;
    pFrameData = pData;
    nFrameLen = nLen;
    return true;
}

// Expects the store's lock to be held, as both callers in the store do. In frame-wise mode a
// missing frame is loaded and kept in its record; in whole mode the pointer leads into the
// sprite's block. Either way the store keeps ownership, and null means a bad frame number or a
// failed read.
void *KImageStore2::GetSprFrame(const char *pszName, _KISImageObj *pObj, int nFrame, int &nFrameLen) {
    nFrameLen = 0;
    if (!pszName || !pObj || nFrame < 0 || !pObj->pHeader || !pObj->pFrames || nFrame >= pObj->pHeader->Frames)
        return nullptr;
    if (pObj->bFrameWise) {
        _KISFrameObj &fr = pObj->pFrames[nFrame];
        fr.bUsed = 1;
        if (!fr.pFrameData) {
            int nLen = 0;
            void *pData = SprGetFrame(pObj->pHeader, nFrame, nLen);
            if (!pData)
                return nullptr;
            if (nLen <= 0) {
                SprReleaseFrame(pData);
                return nullptr;
            }
            fr.pFrameData = pData;
            fr.nFrameLen = uint32_t(nLen);
        }
        nFrameLen = int(fr.nFrameLen);
        return fr.pFrameData;
    }
    pObj->pFrames[0].bUsed = 1;
    void *pFrame = WholeFrame(*pObj->pHeader, nFrame, nFrameLen);
    // A failed lookup leaves the previously remembered frame in place, which is still valid.
    if (pFrame) {
        pObj->nLastFrame = nFrame;
        pObj->nLastFrameLen = uint32_t(nFrameLen);
        pObj->pLastFrame = pFrame;
    }
    return pFrame;
}

// The absent case of GetImage, under its lock; kept out of the repeated request's path.
SPRHEAD *KImageStore2::InsertImage(const char *pszName, uint32_t uId, int nPos, int16_t &nPosHint, int nFrame,
                                   int nType, void *&pFrameData, void *&pFrameObjData, int &bFrameWise,
                                   int &nFrameLen) {
    // Undoes the encoding of FindImageIn: -3 becomes position 2.
    int nAt = -1 - nPos;
    // A negative hint stays with the caller if the insertion fails, which sends its next request
    // through the full search.
    nPosHint = int16_t(nPos);
    if (m_nNumImages >= MAX_IMAGES) {
        eng::log("Brelkow: Image missing: %s", pszName);
        return nullptr;
    }
    if (nType != ISI_T_SPR)
        return nullptr;
    _KISImageObj fresh{};
    fresh.uId = uId;
    fresh.nType = int8_t(nType);
    fresh.bUsed = 1;
    fresh.nLastFrame = -1;
    void *pData = nullptr;
    int nLen = 0;
    const uint64_t uEpoch = eng::contentEpoch();
    // A new epoch means the content may have changed, so names that were missing get another try.
    if (uEpoch != m_uMissingEpoch) {
        m_Missing.clear();
        m_uMissingEpoch = uEpoch;
    }
    if (m_Missing.count(uId))
        return nullptr;
    // Loaded before it is inserted: a failed load leaves the array untouched.
    if (!LoadImage(pszName, fresh, nFrame, pData, nLen))
        return nullptr;
    // Also the way back after FreeAll, which leaves no array and a reserve of 0. If growing fails,
    // the freshly loaded sprite has no owner yet and must be freed here.
    if (m_nNumImages >= m_nNumReserved && !ExpandSpace()) {
        FreeImageObject(fresh, -1);
        return nullptr;
    }
    // Opens a gap at nAt to keep ids ascending, which the search depends on. With 5 records and
    // nAt 2, three records move up.
    std::memmove(&m_pObjectList[nAt + 1], &m_pObjectList[nAt], sizeof(_KISImageObj) * size_t(m_nNumImages - nAt));
    m_pObjectList[nAt] = fresh;
    ++m_nNumImages;
    nPosHint = int16_t(nAt);
    pFrameObjData = fresh.pFrames ? fresh.pFrames[0].pFrameData : nullptr;
    bFrameWise = fresh.bFrameWise;
    pFrameData = pData;
    nFrameLen = nLen;
    return fresh.pHeader;
}

// Returns the header, with the frame in pFrameData, or null when either is unavailable. The
// pointers remain the store's property and hold until the frame or sprite is released. uId and
// nPosHint are the caller's own cache, updated here to make the next call quick.
SPRHEAD *KImageStore2::GetImage(const char *pszName, uint32_t &uId, int16_t &nPosHint, int nFrame, int nType,
                                void *&pFrameData, void *&pFrameObjData, int &bFrameWise, int &nFrameLen) {
    pFrameData = nullptr;
    if (!ResolveId(pszName, uId))
        return nullptr;

    CCriticalSection::Owner lock(m_Lock);
    // The caller's hint usually holds: one comparison.
    int nPos = nPosHint >= 0 && nPosHint < m_nNumImages && m_pObjectList[nPosHint].uId == uId
                   ? nPosHint
                   : FindImage(uId, nPosHint);
    SPRHEAD *pResult = nullptr;
    if (nPos >= 0) {
        nPosHint = int16_t(nPos);
        _KISImageObj &obj = m_pObjectList[nPos];
        if (obj.nType != nType) {
            eng::log("BrelKOW: miss Image");
        } else if (obj.nType == ISI_T_SPR && obj.pHeader) {
            pFrameObjData = obj.pFrames ? obj.pFrames[0].pFrameData : nullptr;
            bFrameWise = obj.bFrameWise;
            // The block does not move while the record holds it, so the remembered pointer and
            // length can be reused.
            if (!obj.bFrameWise && obj.pLastFrame && nFrame == obj.nLastFrame) {
                obj.pFrames[0].bUsed = 1;
                nFrameLen = int(obj.nLastFrameLen);
                pFrameData = obj.pLastFrame;
            } else {
                pFrameData = GetSprFrame(pszName, &obj, nFrame, nFrameLen);
            }
            if (pFrameData)
                pResult = obj.pHeader;
            obj.bUsed = 1;
        }
    } else {
        pResult =
            InsertImage(pszName, uId, nPos, nPosHint, nFrame, nType, pFrameData, pFrameObjData, bFrameWise, nFrameLen);
        if (!pResult)
            return nullptr;
    }

    // Runs after the request is served: the frame about to be returned is already marked, so this
    // pass keeps it. The pass may still shift records, in which case the caller's hint fails its
    // comparison and is searched again.
    if (m_nNumImages > m_nCheckBalanceThreshold) {
        ++m_uCheckBalanceCount;
        // With an interval of 100, the 101st counted request triggers the check, which resets the
        // count.
        if (m_uCheckBalanceCount > m_uCheckBalanceInterval)
            CheckBalance();
    }
    return pResult;
}

// Serves sprites already in the store and does not insert an absent one; a miss leaves a negative
// hint. Frames of a present sprite are still loaded on demand.
void *KImageStore2::GetSprFrameData(const char *pszName, uint32_t &uId, int16_t &nPosHint, int nFrame, int &nFrameLen) {
    nFrameLen = 0;
    if (!ResolveId(pszName, uId))
        return nullptr;
    CCriticalSection::Owner lock(m_Lock);
    int nPos = FindImage(uId, nPosHint);
    nPosHint = int16_t(nPos);
    if (nPos < 0)
        return nullptr;
    _KISImageObj &obj = m_pObjectList[nPos];
    if (obj.nType != ISI_T_SPR || !obj.pHeader)
        return nullptr;
    obj.bUsed = 1;
    return GetSprFrame(pszName, &obj, nFrame, nFrameLen);
}

bool KImageStore2::GetImageParam(const char *pszName, int nType, KImageParam *pParam) {
    uint32_t uId = ImageNameToId(pszName);
    if (!uId)
        return false;
    int nPos;
    {
        // The lock is dropped before GetImage, which takes it itself.
        CCriticalSection::Owner lock(m_Lock);
        nPos = FindImage(uId, 0);
    }
    if (nPos < 0) {
        int16_t nHint = 0;
        void *pFrame = nullptr, *pObjData = nullptr;
        int bFrameWise = 0, nLen = 0;
        if (!GetImage(pszName, uId, nHint, 0, nType, pFrame, pObjData, bFrameWise, nLen))
            return false;
    }
    CCriticalSection::Owner lock(m_Lock);
    // Searched again because the array may have changed while the lock was free. With a null
    // pParam the call just reports whether the image is available.
    nPos = FindImage(uId, 0);
    if (nPos < 0)
        return false;
    const _KISImageObj &obj = m_pObjectList[nPos];
    if (!obj.pHeader || obj.nType != nType)
        return false;
    if (nType == ISI_T_SPR && pParam) {
        const SPRHEAD &h = *obj.pHeader;
        pParam->nNumFrames = h.Frames;
        pParam->nInterval = h.Interval;
        pParam->nWidth = h.Width;
        pParam->nHeight = h.Height;
        pParam->nReferenceSpotX = h.CenterX;
        pParam->nReferenceSpotY = h.CenterY;
        pParam->nNumFramesGroup = h.Directions;
    }
    return true;
}

bool KImageStore2::GetImageFrameParam(const char *pszName, int nType, int nFrame, KRPosition2 *pOffset,
                                      KRPosition2 *pSize) {
    (void)nFrame; // frame 0 is what is reported
    uint32_t uId = 0;
    int16_t nHint = 0;
    void *pFrame = nullptr, *pObjData = nullptr;
    int bFrameWise = 0, nLen = 0;
    if (!GetImage(pszName, uId, nHint, 0, nType, pFrame, pObjData, bFrameWise, nLen) || !pFrame)
        return false;
    // A frame shorter than its header leaves the outputs as they were, though the call still
    // returns true.
    if (nType == ISI_T_SPR && size_t(nLen) >= sizeof(SPRFRAME)) {
        SPRFRAME f;
        std::memcpy(&f, pFrame, sizeof f);
        if (pOffset) {
            pOffset->nX = f.OffsetX;
            pOffset->nY = f.OffsetY;
        }
        if (pSize) {
            pSize->nX = f.Width;
            pSize->nY = f.Height;
        }
    }
    return true;
}

// In frame-wise mode nFrame >= 0 releases that frame alone and keeps the record usable, while -1
// releases the sprite. In whole mode nFrame is ignored, as the frames share one block. The record
// itself stays in the array; removing it is the caller's task.
void KImageStore2::FreeImageObject(_KISImageObj &obj, int nFrame) {
    if (!obj.pHeader)
        return;
    if (obj.bFrameWise) {
        int nFrames = obj.pHeader->Frames;
        if (nFrame >= 0) {
            if (nFrame < nFrames && obj.pFrames && obj.pFrames[nFrame].pFrameData) {
                SprReleaseFrame(obj.pFrames[nFrame].pFrameData);
                obj.pFrames[nFrame].pFrameData = nullptr;
                obj.pFrames[nFrame].nFrameLen = 0;
            }
            return;
        }
        if (obj.pFrames) {
            for (int i = 0; i < nFrames; ++i)
                if (obj.pFrames[i].pFrameData)
                    SprReleaseFrame(obj.pFrames[i].pFrameData);
        }
    }
    delete[] obj.pFrames;
    obj.pFrames = nullptr;
    // The remembered frame points into the block released next, so it has to be forgotten too.
    obj.nLastFrame = -1;
    obj.pLastFrame = nullptr;
    SprReleaseHeader(obj.pHeader);
    obj.pHeader = nullptr;
}

void KImageStore2::FreeImage(const char *pszName) {
    uint32_t uId = ImageNameToId(pszName);
    if (uId) {
        CCriticalSection::Owner lock(m_Lock);
        int nPos = FindImage(uId, 0);
        if (nPos >= 0) {
            FreeImageObject(m_pObjectList[nPos], -1);
            // Reduced first, so the count minus nPos is the number of records behind the removed
            // one: of 5 records with nPos 1, three move down.
            --m_nNumImages;
            std::memmove(&m_pObjectList[nPos], &m_pObjectList[nPos + 1],
                         sizeof(_KISImageObj) * size_t(m_nNumImages - nPos));
        }
    }
    // Called after the store's lock is released, and also when the name was not found.
    g_GetSprTextureCache()->RemoveUnused();
}

// Leaves an empty store that grows again on the next insertion. The list of missing names is kept;
// it is tied to the content epoch.
void KImageStore2::FreeAll(bool bDropTextures) {
    {
        CCriticalSection::Owner lock(m_Lock);
        for (int i = 0; i < m_nNumImages; ++i)
            FreeImageObject(m_pObjectList[i], -1);
        delete[] m_pObjectList;
        m_pObjectList = nullptr;
        m_nNumImages = 0;
        m_nNumReserved = 0;
        m_uCheckBalanceCount = 0;
    }
    if (bDropTextures)
        g_GetSprTextureCache()->RemoveUnused();
}

void KImageStore2::Free() {
    FreeAll(true);
}

bool KImageStore2::Init() {
    Free();
    CCriticalSection::Owner lock(m_Lock);
    return ExpandSpace();
}

// The threshold is the image count above which requests are counted. CheckBalance still does
// nothing below BALANCE_MIN_IMAGES, however low the threshold is.
void KImageStore2::SetBalanceParam(int nThreshold, unsigned nInterval) {
    m_nCheckBalanceThreshold = nThreshold;
    m_uCheckBalanceInterval = nInterval;
}

void KImageStore2::ClearUsedMarks() {
    for (int i = 0; i < m_nNumImages; ++i) {
        _KISImageObj &obj = m_pObjectList[i];
        obj.bUsed = 0;
        // The frame mark of a whole sprite is left alone, since CheckBalance judges such a sprite
        // by the object's mark.
        if (obj.bFrameWise && obj.pHeader && obj.pFrames)
            for (int f = 0; f < obj.pHeader->Frames; ++f)
                obj.pFrames[f].bUsed = 0;
    }
}

// Runs under the store's lock (from GetImage).
void KImageStore2::CheckBalance() {
    // Works in two phases: one pass clears the marks, and a later one, after the cooldown, frees
    // what was not marked again in between. A sprite requested after the clearing therefore
    // survives the next pass, and one nobody asked for is released.
    m_uCheckBalanceCount = 0;
    if (m_nNumImages < BALANCE_MIN_IMAGES)
        return;
    CCriticalSection::Owner balanceLock(g_BalanceLock);
    uint32_t uNow = uint32_t(g_ClockMs());
    if (g_Balance.pStore == this) {
        // Unsigned subtraction survives the wrap of the 32-bit clock: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        if (g_Balance.bHaveTime && uint32_t(uNow - g_Balance.uLastMs) < uint32_t(BALANCE_COOLDOWN_MS))
            return;
    } else {
        // This store's marks have not been cleared for the current state, so a change of store
        // skips the cooldown but frees nothing in this pass.
        g_Balance.bEpoch = false;
        g_Balance.pStore = this;
    }
    g_Balance.uLastMs = uNow;
    g_Balance.bHaveTime = true;
    int64_t nStartUs = NowUs();

    if (!g_Balance.bEpoch) {
        ClearUsedMarks();
        g_Balance.bEpoch = true;
        host::log(host::LogLevel::Info, kMemTag, "SPR balance epoch count=%d cooldownMs=%u elapsedUs=%lld",
                  m_nNumImages, unsigned(BALANCE_COOLDOWN_MS), static_cast<long long>(NowUs() - nStartUs));
        return;
    }

    int nBefore = m_nNumImages;
    int nUnits = 0, nImagesFreed = 0, nFramesFreed = 0;
    bool bDeferred = false;
    auto budgetSpent = [&]() {
        // A released frame costs 1 unit and a released sprite 2. The time limit counts only once
        // something was freed, so a slow clock cannot keep a pass from making progress.
        return nUnits >= BALANCE_UNITS || (nUnits > 0 && NowUs() - nStartUs >= BALANCE_BUDGET_MS * 1000);
    };
    int nKept = 0;
    for (int i = 0; i < nBefore; ++i) {
        _KISImageObj &obj = m_pObjectList[i];
        bool bKeep = true;
        // Once the budget is gone the remaining records are kept unexamined, but the loop goes on
        // so that they close up behind the freed ones. Pinned records are kept with their frames
        // whatever their marks say.
        if (bDeferred || budgetSpent()) {
            bDeferred = true;
        } else if (obj.bPinned) {
        } else if (obj.bFrameWise && obj.pHeader && obj.pFrames) {
            bool bUsedFrame = false, bRemain = false;
            for (int f = 0; f < obj.pHeader->Frames; ++f) {
                _KISFrameObj &fr = obj.pFrames[f];
                if (!fr.pFrameData)
                    continue;
                if (fr.bUsed) {
                    bUsedFrame = true;
                    bRemain = true;
                    continue;
                }
                if (budgetSpent()) {
                    // The frames not reached may still be loaded, so the record must stay for a
                    // later pass.
                    bRemain = true;
                    bDeferred = true;
                    break;
                }
                FreeImageObject(obj, f);
                ++nUnits;
                ++nFramesFreed;
            }
            if (bUsedFrame)
                obj.bUsed = 1;
            if (bRemain) {
                if (!obj.bUsed)
                    bDeferred = true;
            } else if (!obj.bUsed) {
                // Frames released just above may have used up the units, so room for the 2 of the
                // sprite is checked again.
                if (nUnits > BALANCE_UNITS - 2) {
                    bDeferred = true;
                } else {
                    FreeImageObject(obj, -1);
                    nUnits += 2;
                    ++nImagesFreed;
                    bKeep = false;
                }
            }
        } else if (!obj.bUsed) {
            // The budget test above already ruled out a full count, which leaves one remaining
            // unit as the only case where 2 do not fit.
            if (nUnits == BALANCE_UNITS - 1) {
                bDeferred = true;
            } else {
                FreeImageObject(obj, -1);
                nUnits += 2;
                ++nImagesFreed;
                bKeep = false;
            }
        }
        // Kept records slide down in their old order, so the array stays sorted by id without a
        // new sort.
        if (bKeep) {
            if (nKept != i)
                m_pObjectList[nKept] = obj;
            ++nKept;
        }
    }
    m_nNumImages = nKept;

    bool bEpochReset = false;
    // A small store ends the epoch, so the next pass that gets through starts by clearing marks. A
    // completed pass clears them at once and begins a new period. A deferred pass leaves them,
    // letting the next one continue with the same evidence plus any requests made meanwhile.
    if (m_nNumImages < BALANCE_MIN_IMAGES) {
        g_Balance.bEpoch = false;
    } else if (!bDeferred) {
        ClearUsedMarks();
        bEpochReset = true;
    }
    host::log(host::LogLevel::Info, kMemTag,
              "SPR balance batch %d -> %d images=%d frames=%d units=%d deferred=%d epochReset=%d elapsedUs=%lld",
              nBefore, m_nNumImages, nImagesFreed, nFramesFreed, nUnits, bDeferred ? 1 : 0, bEpochReset ? 1 : 0,
              static_cast<long long>(NowUs() - nStartUs));
}
