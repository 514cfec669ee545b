/*
 * Turns path names into elements of the open paks and serves file and sprite data from them. A
 * path is brought to its pak form and turned into an id, which is looked up among the remembered
 * hits and misses and then in the paks in slot order, where the first match wins. Lookups and
 * reads share the list lock, replacing the paks takes it exclusively, and the map lock nests
 * inside it. The free functions further down reach the list through g_pPakList and supply the
 * engine's asset hooks.
 */
#include "base/pak_list.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/code_page.h"
#include "base/file_path.h"
#include "base/ini_file.h"
#include "platform/engine/content_epoch.h"
#include "platform/engine/file_utils.h"
#include "platform/host/log.h"

namespace {

const size_t kLookupMax = 256; // "\" + pak form + terminator
// What a lookup text is built in: the pak form is written in place after the separator.
const size_t kLookupBuf = KPATH_BUF_LEN + 1;
const size_t kAssetRestMax = 1023;

std::atomic<PathTextConverter> s_pConverter{g_ConvertPathTextCodePage};

// Path text conversion between UTF-8 and GBK. False when it cannot convert, and
// the caller then uses the text unchanged.
bool ConvertPathText(bool bToGbk, const char *pIn, char *pOut, size_t nOutSize) {
    PathTextConverter convert = s_pConverter.load();
    return convert && convert(bToGbk, pIn, pOut, nOutSize);
}

bool IsAscii(const char *p) {
    for (; *p; ++p)
        if (static_cast<unsigned char>(*p) >= 0x80)
            return false;
    return true;
}

// "\" + the pak form of the path; false when it does not fit in kLookupMax bytes.
bool LookupText(const char *pPath, char *pOut) {
    if (!g_GetPackPath(pOut + 1, pPath))
        return false;
    // The 2 counts the separator and the terminator: a pak form of 254 bytes just fits, 255 is
    // refused.
    if (std::strlen(pOut + 1) + 2 > kLookupMax)
        return false;
    pOut[0] = '\\';
    return true;
}

} // namespace

bool g_ConvertPathTextCodePage(bool bToGbk, const char *pIn, char *pOut, size_t nOutSize) {
    if (!pIn || !pOut || nOutSize == 0)
        return false;
    // Both give the input back when it does not convert: then there is no other form.
    std::string out = bToGbk ? utf2gbk(pIn) : gbk2utf8(pIn, 1);
    // An unchanged text counts as not converted, so the caller falls back to its own copy.
    if (out.size() + 1 > nOutSize || std::strcmp(out.c_str(), pIn) == 0)
        return false;
    std::memcpy(pOut, out.c_str(), out.size() + 1);
    return true;
}

void g_SetPathTextConverter(PathTextConverter pConverter) {
    s_pConverter.store(pConverter ? pConverter : g_ConvertPathTextCodePage);
}

// Null before any constructor runs, so the list defined next can store its own address here and
// keep it.
KPakList *g_pPakList = nullptr;
KPakList g_pcPakList;

KPakList::KPakList() : m_nPakNumber(0) {
    for (auto &p : m_PakFilePtrList)
        p = nullptr;
    g_pPakList = this;
}

KPakList::~KPakList() {
    Close();
    // Another list may have been constructed since and taken the pointer over; that one has to
    // stay.
    if (g_pPakList == this)
        g_pPakList = nullptr;
}

// The caller holds m_ListLock exclusively. The remembered references go together with the
// archives, because their pack index names a slot in the array emptied here. The list owns the
// archives and deletes them.
void KPakList::CloseLocked() {
    {
        std::lock_guard<std::mutex> lock(m_MapMutex);
        m_IdMap.clear();
        m_MissSet.clear();
    }
    for (auto &p : m_PakFilePtrList) {
        delete p;
        p = nullptr;
    }
    m_nPakNumber = 0;
}

void KPakList::Close() {
    std::unique_lock<std::shared_mutex> list(m_ListLock);
    CloseLocked();
    eng::noteContentChanged();
}

int KPakList::Open(const char *pPakListFile, int) {
    Close();
    // No pak is open, so the list comes from the disk; no list lock is held here
    // because loading it goes through the lookups.
    KIniFile ini;
    if (!pPakListFile || !ini.Load(pPakListFile))
        return 0;
    char value[256];
    if (!ini.GetString("Package", "Path", "", value, sizeof(value)))
        return 0;
    PakArchiveOpener opener = g_GetPakArchiveOpener();

    std::unique_lock<std::shared_mutex> list(m_ListLock);
    // The lock was free while the list file was loading, so another Open may have filled the slots
    // meanwhile. Without this second emptying its archives would stay in front of the new ones.
    CloseLocked();
    for (int i = 0; i < MAX_PAK; ++i) {
        char key[16];
        std::snprintf(key, sizeof(key), "%d", i);
        if (!ini.GetString("Package", key, "", value, sizeof(value)) || !value[0])
            continue;
        if (std::strlen(value) > PAK_NAME_MAX) {
            host::log(host::LogLevel::Warn, "PakList", "pak name of key %d is longer than %d bytes, skipped", i,
                      PAK_NAME_MAX);
            continue;
        }
        char path[sizeof(value) + 8];
        std::snprintf(path, sizeof(path), "data/%s", value);
        // The opener gets the slot the archive will take, not the key. Gaps close up: with only
        // keys 0 and 2 present, key 2 becomes pak 1. A failed open uses no slot.
        iPakArchive *pak = opener ? opener(path, static_cast<int>(m_nPakNumber)) : nullptr;
        if (!pak)
            continue;
        m_PakFilePtrList[m_nPakNumber++] = pak;
    }
    if (ini.GetString("Package", "50", "", value, sizeof(value)))
        host::log(host::LogLevel::Warn, "PakList", "paks past key 49 are not opened");
    {
        // Misses remembered while the list was being reopened are stale now.
        std::lock_guard<std::mutex> lock(m_MapMutex);
        m_IdMap.clear();
        m_MissSet.clear();
    }
    eng::noteContentChanged();
    return static_cast<int>(m_nPakNumber);
}

// The caller holds m_ListLock, shared or exclusive, so the archives stay in place during the
// search. On a miss only nElemIndex of ref is changed, to -1.
bool KPakList::FindIdLocked(uint32_t uId, XPackElemFileRef &ref) {
    ref.nElemIndex = -1;
    if (uId == 0)
        return false;
    {
        std::lock_guard<std::mutex> lock(m_MapMutex);
        auto hit = m_IdMap.find(uId);
        if (hit != m_IdMap.end()) {
            ref = hit->second;
            // Position and cache index belong to one reader, so every hit starts at offset 0 with
            // no cache index.
            ref.nOffset = 0;
            ref.nCacheIndex = -1;
            return true;
        }
        if (m_MissSet.count(uId))
            return false;
    }
    XPackElemFileRef found;
    bool ok = false;
    // The map lock is released here, so two threads may search for the same id at once; the later
    // one simply stores its answer over the first.
    for (int64_t i = 0; i < m_nPakNumber && !ok; ++i) {
        found = XPackElemFileRef();
        ok = m_PakFilePtrList[i] && m_PakFilePtrList[i]->FindElemFile(uId, found);
    }
    std::lock_guard<std::mutex> lock(m_MapMutex);
    // Hits and misses share one limit, and misses are given up first. With 100000 misses and 31072
    // hits the sum is 131072, one over the limit: the misses go and the hits stay. The hits are
    // dropped only when they exceed the limit by themselves.
    if (m_MissSet.size() + m_IdMap.size() > ID_CACHE_LIMIT) {
        m_MissSet.clear();
        if (m_IdMap.size() > ID_CACHE_LIMIT)
            m_IdMap.clear();
    }
    if (!ok) {
        m_MissSet.insert(uId);
        ref.nElemIndex = -1;
        return false;
    }
    found.nOffset = 0;
    found.nCacheIndex = -1;
    m_IdMap[uId] = found;
    ref = found;
    return true;
}

bool KPakList::pFindElemFileA(uint32_t uId, XPackElemFileRef &ref) {
    std::shared_lock<std::shared_mutex> list(m_ListLock);
    return FindIdLocked(uId, ref);
}

// Needs m_ListLock held by the caller. The first form of the path that finds an element wins, in
// the order GBK, UTF-8, unconverted.
bool KPakList::FindPathLocked(const char *pPath, XPackElemFileRef &ref) {
    if (!pPath || !pPath[0])
        return false;
    uint32_t uId;
    // When the id can be had straight from the path, no lookup text has to be built.
    if (g_PackPathIdAscii(pPath, kLookupMax, uId))
        return FindIdLocked(uId, ref);
    char text[kLookupBuf];
    if (!LookupText(pPath, text))
        return false;
    // For plain ASCII the three forms are one text: one lookup answers all three.
    if (IsAscii(text))
        return FindIdLocked(g_CheckFileExist(text), ref);
    // Three times the lookup size, because a text can grow when it is converted to UTF-8.
    char converted[kLookupMax * 3];
    const char *form = ConvertPathText(true, text, converted, sizeof(converted)) ? converted : text;
    if (FindIdLocked(g_CheckFileExist(form), ref))
        return true;
    form = ConvertPathText(false, text, converted, sizeof(converted)) ? converted : text;
    if (FindIdLocked(g_CheckFileExist(form), ref))
        return true;
    // If a conversion failed, this form has already been tried; the miss set then answers without
    // asking the paks again.
    return FindIdLocked(g_CheckFileExist(text), ref);
}

bool KPakList::pGetFilePath(const char *pPath, XPackElemFileRef &ref) {
    std::shared_lock<std::shared_mutex> list(m_ListLock);
    return FindPathLocked(pPath, ref);
}

bool KPakList::pFindElemFile(const char *pPath, XPackElemFileRef &ref) {
    if (!pPath || !pPath[0])
        return false;
    // The text is built before the lock is taken, since it needs nothing from the list. Unlike
    // pGetFilePath, this tries a single id and no code-page forms.
    char text[kLookupBuf];
    if (!LookupText(pPath, text))
        return false;
    std::shared_lock<std::shared_mutex> list(m_ListLock);
    return FindIdLocked(g_FileName2Id(text), ref);
}

int KPakList::ElemFileRead(XPackElemFileRef &ref, void *pBuffer, int nLen) {
    std::shared_lock<std::shared_mutex> list(m_ListLock);
    // A reference can come from before a Close or a new Open, so its slot is checked against the
    // present list under the lock.
    if (ref.nPackIndex < 0 || ref.nPackIndex >= m_nPakNumber || !m_PakFilePtrList[ref.nPackIndex])
        return 0;
    return m_PakFilePtrList[ref.nPackIndex]->ElemFileRead(ref, pBuffer, nLen);
}

XPackIdentity KPakList::GetPakIdentity(int nPak) {
    std::shared_lock<std::shared_mutex> list(m_ListLock);
    if (nPak < 0 || nPak >= m_nPakNumber || !m_PakFilePtrList[nPak])
        return XPackIdentity();
    return m_PakFilePtrList[nPak]->GetIdentity();
}

SPRHEAD *KPakList::GetSprHeader(XPackElemFileRef &ref, SPROFFS *&pFrameTable) {
    // Cleared before the checks, so the caller never sees an old table after a failure.
    pFrameTable = nullptr;
    std::shared_lock<std::shared_mutex> list(m_ListLock);
    if (ref.nPackIndex < 0 || ref.nPackIndex >= m_nPakNumber || !m_PakFilePtrList[ref.nPackIndex])
        return nullptr;
    return m_PakFilePtrList[ref.nPackIndex]->GetSprHeader(ref, pFrameTable);
}

void *KPakList::GetSprFrame(int nPak, const SPRHEAD *pHeader, int nFrame, int &nLen) {
    nLen = 0;
    std::shared_lock<std::shared_mutex> list(m_ListLock);
    if (nPak < 0 || nPak >= m_nPakNumber || !m_PakFilePtrList[nPak])
        return nullptr;
    return m_PakFilePtrList[nPak]->GetSprFrame(pHeader, nFrame, nLen);
}

// Each byte is weighted by its position, so the same letters in another order give another sum.
// For "a": 1 * 97 times 0xFFFFFFEF wraps to 0xFFFFF98F, and the final xor gives 0xEDCBAFF7. An
// empty name gives 0x12345678, null gives 0xFFFFFFFF. Separators are hashed as they stand.
uint32_t KPakList::FileNameToId(const char *pName) {
    if (!pName)
        return 0xFFFFFFFFu;
    uint32_t id = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(pName);
    for (uint32_t i = 0; p[i]; ++i) {
        uint32_t b = p[i] >= 'A' && p[i] <= 'Z' ? p[i] - 'A' + 'a' : p[i];
        id += (i + 1) * b;
        // One subtraction is a full remainder, as twice this modulus is already more than 32 bits
        // can hold.
        if (id >= 0x8000000Bu)
            id -= 0x8000000Bu;
        id *= 0xFFFFFFEFu;
    }
    return id ^ 0x12345678u;
}

int KPakList::GetPakCount() {
    std::shared_lock<std::shared_mutex> list(m_ListLock);
    return static_cast<int>(m_nPakNumber);
}

size_t KPakList::GetIdMapSize() {
    std::lock_guard<std::mutex> lock(m_MapMutex);
    return m_IdMap.size();
}

size_t KPakList::GetMissSetSize() {
    std::lock_guard<std::mutex> lock(m_MapMutex);
    return m_MissSet.size();
}

// Reduces an engine path to the part below the data folder. "assets/data/ui/a.png" and
// "/x/data/y/data/ui/a.png" both become "ui/a.png". ref is reset first, so a failed call leaves
// nothing of an earlier result.
bool g_FindPakAsset(const char *pAssetPath, XPackElemFileRef &ref) {
    ref = XPackElemFileRef();
    if (!pAssetPath || !g_pPakList)
        return false;
    const char *p = pAssetPath;
    if (std::strncmp(p, "assets/", 7) == 0) {
        p += 7;
    } else if (std::strncmp(p, "data/", 5) != 0) {
        const char *last = nullptr;
        // The last "/data/" counts. The search moves on by one character because the closing slash
        // of one match can open the next, as in "/data/data/".
        for (const char *at = std::strstr(p, "/data/"); at; at = std::strstr(at + 1, "/data/"))
            last = at;
        if (last) {
            p = last + 6;
        } else if (const char *assets = std::strstr(p, "/assets/")) {
            p = assets + 8;
        }
    }
    // Reached by plain "data/" paths and by those that still carry it after an assets prefix was
    // dropped.
    if (std::strncmp(p, "data/", 5) == 0)
        p += 5;
    if (!*p || std::strlen(p) > kAssetRestMax)
        return false;
    // An element with no bytes counts as absent, which also lets g_ReadPakFileForAssets use nSize
    // as an allocation size.
    return g_pPakList->pFindElemFile(p, ref) && ref.nSize > 0;
}

bool g_PakFileExistsForAssets(const char *pAssetPath) {
    if (!pAssetPath || !g_pPakList || !pAssetPath[0])
        return false;
    XPackElemFileRef ref;
    return g_FindPakAsset(pAssetPath, ref);
}

// The outputs are set to null and 0 before anything can fail, and the buffer is handed over only
// after a successful read. On a short read *pSize is the number of bytes read, not the element's
// size.
bool g_ReadPakFileForAssets(const char *pAssetPath, unsigned char **ppBuffer, uint64_t *pSize) {
    if (!ppBuffer) {
        if (pSize)
            *pSize = 0;
        return false;
    }
    *ppBuffer = nullptr;
    if (pSize)
        *pSize = 0;
    XPackElemFileRef ref;
    if (!pAssetPath || !pAssetPath[0] || !g_pPakList || !g_FindPakAsset(pAssetPath, ref))
        return false;
    // Running out of memory is reported as false here instead of as an exception.
    auto *buffer = new (std::nothrow) unsigned char[static_cast<size_t>(ref.nSize)];
    if (!buffer)
        return false;
    int got = g_pPakList->ElemFileRead(ref, buffer, ref.nSize);
    if (got <= 0) {
        delete[] buffer;
        return false;
    }
    *ppBuffer = buffer;
    if (pSize)
        *pSize = static_cast<uint64_t>(got);
    return true;
}

namespace {

bool EngineExistsHook(const char *pName) { return g_PakFileExistsForAssets(pName); }

// The array passes to the engine as a new[] block; null with size 0 means that nothing was read.
unsigned char *EngineReadHook(const char *pName, size_t *pSize) {
    unsigned char *buffer = nullptr;
    uint64_t size = 0;
    bool ok = g_ReadPakFileForAssets(pName, &buffer, &size);
    if (pSize)
        *pSize = ok ? static_cast<size_t>(size) : 0;
    return ok ? buffer : nullptr;
}

} // namespace

void g_InstallPakAssetHooks() { eng::FileUtils::instance().setPakHooks(EngineExistsHook, EngineReadHook); }

bool g_PakFileExists(const char *pPath) {
    if (!pPath || !pPath[0] || !g_pPakList)
        return false;
    XPackElemFileRef ref;
    return g_pPakList->pGetFilePath(pPath, ref);
}

SPRHEAD *g_PakSprGetHeader(const char *pPath, SPROFFS *&pFrameTable) {
    pFrameTable = nullptr;
    XPackElemFileRef ref;
    if (!pPath || !pPath[0] || !g_pPakList || !g_pPakList->pGetFilePath(pPath, ref))
        return nullptr;
    SPRHEAD *header = g_pPakList->GetSprHeader(ref, pFrameTable);
    if (!header)
        return nullptr;
    // SprGetFrame gets only the header, so the header has to carry its pak number. MAX_PAK keeps
    // that number well inside 16 bits.
    header->PakIndex = static_cast<int16_t>(ref.nPackIndex);
    return header;
}

void *SprGetFrame(const SPRHEAD *pHeader, int nFrame, int &nLen) {
    nLen = 0;
    // A negative pak number marks a sprite that did not come from a pak.
    if (!pHeader || !g_pPakList || pHeader->PakIndex < 0)
        return nullptr;
    return g_pPakList->GetSprFrame(pHeader->PakIndex, pHeader, nFrame, nLen);
}

// The cast back to unsigned char matters: delete[] needs the type the block was allocated with.
// Null is accepted.
void SprReleaseHeader(void *pHeader) { delete[] static_cast<unsigned char *>(pHeader); }

void SprReleaseFrame(void *pFrame) { delete[] static_cast<unsigned char *>(pFrame); }

ZEFImageContent *get_jpg_image(const char *, int) { return nullptr; }

// Uses free, unlike the sprite blocks, so an image passed here must come from malloc.
void release_image(ZEFImageContent *pImage) { std::free(pImage); }
