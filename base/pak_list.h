#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>

#include "base/pak_archive.h"

// Every open pak of the process, and the path lookups over them. Hits and misses
// are remembered by file-name id, so a repeated lookup costs one map search.
class KPakList {
public:
    enum { MAX_PAK = 50, PAK_NAME_MAX = 31, ID_CACHE_LIMIT = 0x1FFFF };

    KPakList();
    ~KPakList();
    KPakList(const KPakList &) = delete;
    KPakList &operator=(const KPakList &) = delete;

    // Opens the paks named by the package list; returns how many opened.
    int Open(const char *pPakListFile, int nUnused = 0);
    void Close();

    // By the GBK, the UTF-8 and the unconverted form of the path.
    bool pGetFilePath(const char *pPath, XPackElemFileRef &ref);
    // By g_FileName2Id of "\" + the pak form of the path.
    bool pFindElemFile(const char *pPath, XPackElemFileRef &ref);
    bool pFindElemFileA(uint32_t uId, XPackElemFileRef &ref);

    int ElemFileRead(XPackElemFileRef &ref, void *pBuffer, int nLen);
    // The identity of pak nPak's bytes (zeros for an unknown pak).
    XPackIdentity GetPakIdentity(int nPak);
    SPRHEAD *GetSprHeader(XPackElemFileRef &ref, SPROFFS *&pFrameTable);
    void *GetSprFrame(int nPak, const SPRHEAD *pHeader, int nFrame, int &nLen);

    // g_FileName2Id arithmetic over unsigned bytes, 'A'..'Z' counted as 'a'..'z'.
    static uint32_t FileNameToId(const char *pName);

    int GetPakCount();
    size_t GetIdMapSize();
    size_t GetMissSetSize();

private:
    bool FindIdLocked(uint32_t uId, XPackElemFileRef &ref);
    bool FindPathLocked(const char *pPath, XPackElemFileRef &ref);
    void CloseLocked();

    iPakArchive *m_PakFilePtrList[MAX_PAK];
    int64_t m_nPakNumber;
    // Hashed: every path lookup of a drawn frame asks these.
    std::unordered_map<uint32_t, XPackElemFileRef> m_IdMap;
    std::unordered_set<uint32_t> m_MissSet;
    // Guards the id map and the miss set only; never held while a pak is asked.
    std::mutex m_MapMutex;
    // Shared by lookups and reads, exclusive while the paks are replaced; taken
    // before any lock of the archives.
    std::shared_mutex m_ListLock;
};

// Code-page conversion of lookup texts: UTF-8 to GBK when bToGbk, else GBK to
// UTF-8; false when the text does not convert (the lookup then uses it unchanged).
// utf2gbk / gbk2utf8 by default; null restores them.
using PathTextConverter = bool (*)(bool bToGbk, const char *pIn, char *pOut, size_t nOutSize);
void g_SetPathTextConverter(PathTextConverter pConverter);
bool g_ConvertPathTextCodePage(bool bToGbk, const char *pIn, char *pOut, size_t nOutSize);

extern KPakList *g_pPakList;
extern KPakList g_pcPakList;

// Engine asset hooks: "assets/", "data/" and folders up to "/data/" or "/assets/"
// are dropped before the rest is looked up.
bool g_FindPakAsset(const char *pAssetPath, XPackElemFileRef &ref);
bool g_PakFileExistsForAssets(const char *pAssetPath);
// The caller owns *ppBuffer (delete[]) when the result is true.
bool g_ReadPakFileForAssets(const char *pAssetPath, unsigned char **ppBuffer, uint64_t *pSize);
// Registers the two hooks with the engine's file utilities.
void g_InstallPakAssetHooks();

// True when the paks hold the path (the pak half of g_FileExists).
bool g_PakFileExists(const char *pPath);

// Pak half of SprGetHeader: the header block of a sprite found in the paks, with
// the pak number written into its offset-20 field; null when not in a pak.
SPRHEAD *g_PakSprGetHeader(const char *pPath, SPROFFS *&pFrameTable);
// Frames of sprites taken from a pak (pak-number field 0 or more); null otherwise.
void *SprGetFrame(const SPRHEAD *pHeader, int nFrame, int &nLen);
// Header blocks (SprGetHeader) and frames (SprGetFrame) are new[] arrays of unsigned char.
void SprReleaseHeader(void *pHeader);
void SprReleaseFrame(void *pFrame);

struct ZEFImageContent;
ZEFImageContent *get_jpg_image(const char *pName, int nFlag);
void release_image(ZEFImageContent *pImage);
