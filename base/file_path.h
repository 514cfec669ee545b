#pragma once

#include <cstdint>
#include <string>

// Folders, path texts and file-name ids. Texts are null-terminated bytes; every
// output buffer holds KPATH_BUF_LEN bytes. A result that would not fit is refused:
// the function returns false and leaves an empty text, never writing past the buffer.
constexpr int KPATH_BUF_LEN = 260; // 259 bytes and a terminator

// The application's writable folder and the download folder, each ending with "/"
// as the engine gives them; empty until the storage permission is granted.
extern std::string m_SDcardDirPath;
extern std::string m_PreDownloadDirPath;

// Current folder (relative to the root): empty or of the form "maps/".
bool g_SetFilePath(const char *lpPathName);
void g_GetFilePath(char *lpPathName);
// Root folder; every setter leaves it without a trailing separator. A null path
// takes the download folder when it is known. The flag is not used.
bool g_SetRootPath(const char *lpPathName = nullptr, int nFlag = 0);
void g_GetRootPath(char *lpPathName);
// Fills an empty root with the engine's writable path.
void initRootPath();

// Absolute disk path of a name. Reads the shared folders but never writes them,
// so any thread may call it.
bool g_GetFullPath(char *lpPathName, const char *lpFileName);
// A name starting with a separator as it is; any other "/" + current folder + name.
bool g_GetHalfPath(char *lpPathName, const char *lpFileName);
// Pak form: one leading separator dropped, "/../" and "/./" removed, 'A'..'Z' lowered.
bool g_GetPackPath(char *lpPathName, const char *lpFileName);
// lpGet = folder + "\" + name without one leading "\"; returns the folder. With a null
// pointer nothing is written; a result too long leaves lpGet empty.
const char *g_UnitePathAndName(const char *lpPath, const char *lpFile, char *lpGet);
// In place (the buffer holds KPATH_BUF_LEN bytes): replaces what follows the first '.'
// of the last path segment, or appends "." and the extension when that segment has none.
bool g_ChangeFileExt(char *lpFileName, const char *lpNewExt);
// The part after the last separator (the whole text without one).
bool g_ExtractFileName(char *lpFileName, const char *lpFilePath);
// The part before the last separator not in byte 0 (the whole text without one).
bool g_ExtractFilePath(char *lpPathName, const char *lpFilePath);
// True when the paks hold the path, else when the engine reports writable folder +
// path as an existing file.
bool g_FileExists(const char *lpPathName);

// Dot segments, in place; nCount is the byte count with the terminator and the
// count after the edit is returned. Only the forward-slash forms are recognised.
int RemoveAllPointPath(char *lpPath, int nCount);
int RemoveTwoPointPath(char *lpPath, int nCount);
int RemoveOnePointPath(char *lpPath, int nCount);

// File-name id over signed bytes (textures, sprites, settings folders).
uint32_t g_FileName2Id(const char *lpFileName);
// File-name id over two-byte characters (pak entries, client scripts); a hash, not a test.
uint32_t g_CheckFileExist(const char *lpFileName);
// g_CheckFileExist of "\\" + the pak form of lpFileName in one pass, for the common case: plain
// ASCII with no dot segment. False (id untouched) for anything else, which takes the long way.
bool g_PackPathIdAscii(const char *lpFileName, size_t nMaxText, uint32_t &id);

// A file name from outside (server text, chat) that stays inside the game's folders: not empty,
// no NUL among its nLen bytes, no "..", no drive or other absolute form (one leading "\" is the
// game's root; a leading "/" or two separators are not).
bool g_IsSafeGamePath(const char *p, size_t nLen);
// The same for a sprite: also "spr" + separator first and ".spr" last (case ignored).
bool g_IsSafeSpritePath(const char *p, size_t nLen);
