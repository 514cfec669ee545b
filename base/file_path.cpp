/*
 * Turns game names into disk paths, pak paths and numeric ids, relative to a root folder and a
 * current folder kept in two shared buffers. Functions that read or set those buffers hold
 * s_FolderLock while they do. Most builders collect their pieces in a PathOut, which hands over
 * either the whole text or an empty one. The pak form and the ids must agree on lowering and dot
 * segments, since g_PackPathIdAscii hashes directly what g_GetPackPath would otherwise write
 * first.
 */
#include "base/file_path.h"

#include <cstring>

#include "base/critical_section.h"
#include "base/pak_list.h"
#include "platform/engine/file_utils.h"

std::string m_SDcardDirPath;
std::string m_PreDownloadDirPath;

namespace {

char s_szRootPath[KPATH_BUF_LEN] = "/Android/data/com.zr1.morvandelle";
char s_szCurrPath[KPATH_BUF_LEN] = "/";
// Guards the two folder buffers: map loading sets the current folder on the main
// thread while the loader thread builds full paths. Taken by nothing else.
CCriticalSection s_FolderLock;

inline bool IsSep(char c) {
    return c == '/' || c == '\\';
}

// Bounded builder for a caller's KPATH_BUF_LEN buffer: once a piece does not fit the
// whole result is refused. Built aside, so the output may be one of the inputs.
class PathOut {
public:
    explicit PathOut(char *out) : m_out(out) { m_buf[0] = 0; }
    void Add(const char *s, size_t n) {
        if (!m_ok)
            return;
        // m_len never passes 259, so the subtraction cannot wrap. At 250 bytes a piece of 9 still
        // fits and one of 10 is refused.
        if (n > size_t(KPATH_BUF_LEN - 1) - m_len) {
            m_ok = false;
            return;
        }
        std::memcpy(m_buf + m_len, s, n);
        m_len += n;
        m_buf[m_len] = 0;
    }
    void Add(const char *s) { Add(s, std::strlen(s)); }
    bool Done() {
        // A refused result is cut to length 0, so the caller gets an empty text and never a
        // partial path.
        if (!m_ok)
            m_len = 0;
        std::memcpy(m_out, m_buf, m_len);
        m_out[m_len] = 0;
        return m_ok;
    }

private:
    char *m_out;
    char m_buf[KPATH_BUF_LEN];
    size_t m_len = 0;
    bool m_ok = true;
};

// The frame of every builder into a caller's buffer: no buffer is a failure, no input an empty result.
template <class Build> bool BuildPath(char *pOut, const char *pIn, Build build) {
    if (!pOut)
        return false;
    PathOut out(pOut);
    if (pIn)
        build(out, pIn);
    return out.Done();
}

void ForwardSlashes(char *p) {
    for (; *p; ++p)
        if (*p == '\\')
            *p = '/';
}

// Removes one separator at most; the text "/" becomes empty.
void DropTrailingSep(char *p) {
    size_t n = std::strlen(p);
    if (n && IsSep(p[n - 1]))
        p[n - 1] = 0;
}

// Takes no lock itself: the callers already hold s_FolderLock. The length is checked before the
// copy, so a refused text leaves the old root in place.
bool SetRoot(const char *text) {
    size_t n = std::strlen(text);
    if (n > size_t(KPATH_BUF_LEN - 1))
        return false;
    std::memmove(s_szRootPath, text, n + 1);
    DropTrailingSep(s_szRootPath);
    return true;
}

// Shared id arithmetic: one byte value at a 1-based position.
inline uint32_t IdStep(uint32_t id, uint32_t pos, int value) {
    // A negative value wraps in unsigned arithmetic and so subtracts: -1 at position 3 takes 3
    // from the id.
    id += pos * uint32_t(value);
    // id >= K ? id - K : id without a data-dependent branch (it mispredicts half the
    // time on every lookup): below K the subtraction wraps above id, so the smaller wins.
    uint32_t reduced = id - 0x8000000Bu;
    // For id 5 the subtraction wraps to 0x7FFFFFFA, so 5 stays; for 0x8000000C it gives 1, which
    // is taken. One subtraction is enough, as twice the constant exceeds 32 bits.
    id = reduced < id ? reduced : id;
    return id * 0xFFFFFFEFu;
}

} // namespace

bool g_SetFilePath(const char *lpPathName) {
    if (!lpPathName)
        return false;
    CCriticalSection::Owner lock(s_FolderLock);
    if (IsSep(lpPathName[0]))
        lpPathName++;
    size_t n = std::strlen(lpPathName);
    bool addSep = n && !IsSep(lpPathName[n - 1]);
    // Counts the separator to be added, so a path of 259 bytes is accepted only if it already ends
    // with one. Refusal comes before the first write and keeps the old folder.
    if (n + (addSep ? 1 : 0) > size_t(KPATH_BUF_LEN - 1))
        return false;
    std::memcpy(s_szCurrPath, lpPathName, n);
    if (addSep)
        s_szCurrPath[n++] = '/';
    s_szCurrPath[n] = 0;
    // The count passed includes the terminator. "\maps\city" arrives here as "maps\city/" and
    // leaves the next step as "maps/city/".
    RemoveAllPointPath(s_szCurrPath, int(n) + 1);
    ForwardSlashes(s_szCurrPath);
    return true;
}

void g_GetFilePath(char *lpPathName) {
    CCriticalSection::Owner lock(s_FolderLock);
    if (lpPathName)
        std::memcpy(lpPathName, s_szCurrPath, std::strlen(s_szCurrPath) + 1);
}

bool g_SetRootPath(const char *lpPathName, int /*nFlag*/) {
    CCriticalSection::Owner lock(s_FolderLock);
    // An explicit path wins, then the download folder; with neither, the present root only loses
    // its trailing separator.
    if (lpPathName)
        return SetRoot(lpPathName);
    if (!m_PreDownloadDirPath.empty())
        return SetRoot(m_PreDownloadDirPath.c_str());
    DropTrailingSep(s_szRootPath);
    return true;
}

void g_GetRootPath(char *lpPathName) {
    CCriticalSection::Owner lock(s_FolderLock);
    if (lpPathName)
        std::memcpy(lpPathName, s_szRootPath, std::strlen(s_szRootPath) + 1);
}

void initRootPath() {
    CCriticalSection::Owner lock(s_FolderLock);
    // The buffer starts out filled, so this acts only after a setter has emptied it, as
    // g_SetRootPath("/") does.
    if (s_szRootPath[0] == 0)
        SetRoot(eng::FileUtils::instance().writablePath().c_str());
}

bool g_GetFullPath(char *lpPathName, const char *lpFileName) {
    return BuildPath(lpPathName, lpFileName, [](PathOut &out, const char *lpFileName) {
        CCriticalSection::Owner lock(s_FolderLock);
        // The root is taken into a local copy: the shared buffer is only read.
        char root[KPATH_BUF_LEN];
        // A known writable folder takes precedence over the root set by g_SetRootPath. It ends
        // with "/", which is dropped below so that joining does not double the separator.
        const char *src = m_SDcardDirPath.empty() ? s_szRootPath : m_SDcardDirPath.c_str();
        size_t rootLen = std::strlen(src);
        if (rootLen > size_t(KPATH_BUF_LEN - 1)) {
            out.Add(src, rootLen); // refused
            return;
        }
        std::memcpy(root, src, rootLen + 1);
        DropTrailingSep(root);

        // Four cases, in this order: a name with a drive is used as it is; one with a leading
        // separator hangs on the root; a current folder with a drive replaces the root; otherwise
        // root, current folder and name are joined. Root "/data/app", folder "maps/" and name
        // "./a.txt" give "/data/app/maps/a.txt".
        if (lpFileName[0] && lpFileName[1] == ':') {
            out.Add(lpFileName);
        } else if (IsSep(lpFileName[0])) {
            out.Add(root);
            out.Add(lpFileName);
        } else if (s_szCurrPath[0] && s_szCurrPath[1] == ':') {
            out.Add(s_szCurrPath);
            out.Add(lpFileName);
        } else {
            out.Add(root);
            // The current folder starts as "/" and is otherwise stored without a leading
            // separator, so the "/" is added only when it is missing.
            if (!IsSep(s_szCurrPath[0]))
                out.Add("/", 1);
            out.Add(s_szCurrPath);
            if (lpFileName[0] == '.' && IsSep(lpFileName[1]))
                lpFileName += 2;
            out.Add(lpFileName);
        }
    });
}

bool g_GetHalfPath(char *lpPathName, const char *lpFileName) {
    return BuildPath(lpPathName, lpFileName, [](PathOut &out, const char *lpFileName) {
        CCriticalSection::Owner lock(s_FolderLock);
        if (IsSep(lpFileName[0])) {
            out.Add(lpFileName);
        } else {
            out.Add("/", 1);
            out.Add(s_szCurrPath);
            out.Add(lpFileName);
        }
    });
}

bool g_GetPackPath(char *lpPathName, const char *lpFileName) {
    if (!lpPathName)
        return false;
    if (!lpFileName) {
        lpPathName[0] = 0;
        return true;
    }
    // One pass copies and lowers (the pak list asks this on every lookup); only a
    // text holding "/." needs the dot-segment walk. Built aside: the output may
    // be the input.
    const char *src = IsSep(lpFileName[0]) ? lpFileName + 1 : lpFileName;
    char buf[KPATH_BUF_LEN];
    size_t n = 0;
    bool dots = false;
    for (; src[n]; ++n) {
        if (n >= size_t(KPATH_BUF_LEN - 1)) {
            lpPathName[0] = 0;
            return false;
        }
        char c = src[n];
        // A cheap hint that may fire too often: "a/.b" sets it too, and the walk then leaves that
        // text unchanged. "/Spr/./A.spr" sets it and ends as "spr/a.spr".
        dots |= c == '.' && n > 0 && src[n - 1] == '/';
        buf[n] = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
    }
    buf[n] = 0;
    if (dots) {
        RemoveAllPointPath(buf, int(n) + 1);
        n = std::strlen(buf);
    }
    std::memcpy(lpPathName, buf, n + 1);
    return true;
}

const char *g_UnitePathAndName(const char *lpPath, const char *lpFile, char *lpGet) {
    if (!lpPath || !lpFile || !lpGet)
        return lpPath;
    PathOut out(lpGet);
    out.Add(lpPath);
    out.Add("\\", 1);
    out.Add(lpFile[0] == '\\' ? lpFile + 1 : lpFile);
    out.Done();
    return lpPath;
}

bool g_ChangeFileExt(char *lpFileName, const char *lpNewExt) {
    if (!lpFileName || !lpNewExt)
        return false;
    size_t n = std::strlen(lpFileName);
    if (n > size_t(KPATH_BUF_LEN - 1))
        return false;
    // The search for the dot starts after the last separator, so a dot in a folder name is not
    // taken for the extension.
    size_t seg = 0;
    for (size_t i = 0; i < n; ++i)
        if (IsSep(lpFileName[i]))
            seg = i + 1;
    const char *dot = static_cast<const char *>(std::memchr(lpFileName + seg, '.', n - seg));
    // keep is the length up to and including the dot. "a.b/c.tar.gz" with "spr" has keep 6 and
    // becomes "a.b/c.spr"; "map" with "txt" has keep 4, and the dot goes over the old terminator.
    size_t keep = dot ? size_t(dot - lpFileName) + 1 : n + 1;
    size_t extLen = std::strlen(lpNewExt);
    if (keep + extLen > size_t(KPATH_BUF_LEN - 1))
        return false;
    lpFileName[keep - 1] = '.';
    std::memmove(lpFileName + keep, lpNewExt, extLen + 1);
    return true;
}

bool g_ExtractFileName(char *lpFileName, const char *lpFilePath) {
    return BuildPath(lpFileName, lpFilePath, [](PathOut &out, const char *lpFilePath) {
        const char *start = lpFilePath;
        for (const char *p = lpFilePath; *p; ++p)
            if (IsSep(*p))
                start = p + 1;
        out.Add(start);
    });
}

bool g_ExtractFilePath(char *lpPathName, const char *lpFilePath) {
    return BuildPath(lpPathName, lpFilePath, [](PathOut &out, const char *lpFilePath) {
        size_t n = std::strlen(lpFilePath), cut = n;
        // The test comes before the decrement, so the last index looked at is 1. A lone leading
        // separator therefore never cuts: "/a" stays "/a", while "maps/a.txt" gives "maps".
        for (size_t i = n; i-- > 1;)
            if (IsSep(lpFilePath[i])) {
                cut = i;
                break;
            }
        out.Add(lpFilePath, cut);
    });
}

bool g_FileExists(const char *lpPathName) {
    if (!lpPathName || !lpPathName[0])
        return false;
    if (g_PakFileExists(lpPathName))
        return true;
    char full[KPATH_BUF_LEN];
    if (!g_GetFullPath(full, lpPathName))
        return false;
    // g_GetFullPath copies the name's separators unchanged, so any "\" has to be turned before the
    // disk is asked.
    ForwardSlashes(full);
    return eng::FileUtils::instance().isFileExist(full);
}

int RemoveTwoPointPath(char *lpPath, int nCount) {
    if (!lpPath || nCount <= 0)
        return nCount;
    // Each pass removes one "/.." with the segment before it and searches again from the start,
    // because a removal can join a new pair: "a/b/../../c" becomes "a/../c", then "/c". Every pass
    // shortens the text, so the loop ends.
    while (char *hit = std::strstr(lpPath, "/../")) {
        char *start = lpPath;
        // Without an earlier separator, start stays at the beginning of the text, so "a/../c"
        // gives "/c" and "/../x" gives "/x".
        for (char *q = hit - 1; q >= lpPath; --q)
            if (IsSep(*q)) {
                start = q;
                break;
            }
        char *rest = hit + 3; // the "/" after the dots stays
        size_t tail = std::strlen(rest) + 1;
        std::memmove(start, rest, tail);
        nCount -= int(rest - start);
    }
    return nCount;
}

int RemoveOnePointPath(char *lpPath, int nCount) {
    if (!lpPath || nCount <= 0)
        return nCount;
    while (char *hit = std::strstr(lpPath, "/./")) {
        // Moves from the second "/" on, so that one remains and can begin the next match:
        // "a/././b" becomes "a/./b", then "a/b".
        std::memmove(hit, hit + 2, std::strlen(hit + 2) + 1);
        nCount -= 2;
    }
    return nCount;
}

int RemoveAllPointPath(char *lpPath, int nCount) {
    nCount = RemoveTwoPointPath(lpPath, nCount);
    return RemoveOnePointPath(lpPath, nCount);
}

uint32_t g_FileName2Id(const char *lpFileName) {
    if (!lpFileName)
        return 0xFFFFFFFFu;
    uint32_t id = 0;
    // Bytes from 0x80 up count as negative, so 0xFF adds -1 times its position. For plain ASCII
    // the result equals that of g_CheckFileExist.
    for (uint32_t i = 0; lpFileName[i]; ++i)
        id = IdStep(id, i + 1, static_cast<signed char>(lpFileName[i]));
    return id ^ 0x12345678u;
}

bool g_PackPathIdAscii(const char *lpFileName, size_t nMaxText, uint32_t &id) {
    if (!lpFileName)
        return false;
    const char *src = IsSep(lpFileName[0]) ? lpFileName + 1 : lpFileName;
    // The separator "\\" first, at position 1; then each lowered byte. The checks ride beside the
    // hash's dependency chain and cost next to nothing.
    uint32_t h = IdStep(0, 1, '\\');
    unsigned char high = 0;
    bool dots = false;
    size_t n = 0;
    for (; src[n]; ++n) {
        // n + 3 counts the separator in front, the n + 1 characters so far and a terminator; a
        // limit of 5 allows three characters.
        if (n >= size_t(KPATH_BUF_LEN - 1) || n + 3 > nMaxText)
            return false;
        const unsigned char c = static_cast<unsigned char>(src[n]);
        high |= c;
        dots |= c == '.' && n > 0 && src[n - 1] == '/';
        // Position 1 belongs to the separator, so the first character is hashed at position 2.
        h = IdStep(h, uint32_t(n + 2), c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    // high holds the OR of all bytes, so a single test after the loop finds a non-ASCII byte
    // anywhere. id is written only once both checks have passed.
    if ((high & 0x80) || dots)
        return false;
    id = h ^ 0x12345678u;
    return true;
}

uint32_t g_CheckFileExist(const char *lpFileName) {
    if (!lpFileName)
        return 0xFFFFFFFFu;
    uint32_t id = 0;
    for (uint32_t i = 0; lpFileName[i];) {
        unsigned char b = static_cast<unsigned char>(lpFileName[i]);
        if (b < 0x80) {
            id = IdStep(id, i + 1, b);
            i += 1;
            continue;
        }
        // A byte from 0x80 up starts a pair, and both halves are hashed as value - 256: 0xC4
        // counts as -60, and a following 'A' (65) as -191.
        id = IdStep(id, i + 1, int(b) - 256);
        // The second byte counts as a high byte whatever its value; the terminator too.
        unsigned char b2 = static_cast<unsigned char>(lpFileName[i + 1]);
        id = IdStep(id, i + 2, int(b2) - 256);
        // A lone high byte at the end has the terminator as its partner, hashed as -256. Stopping
        // here keeps the step of 2 from jumping over the terminator.
        if (!b2)
            break;
        i += 2;
    }
    return id ^ 0x12345678u;
}

bool g_IsSafeGamePath(const char *p, size_t nLen) {
    if (!p || nLen == 0 || std::memchr(p, 0, nLen))
        return false;
    const std::string path(p, nLen);
    // One leading "\" is the game's root; a leading "/" is the disk's.
    const size_t nFrom = path[0] == '\\' ? 1 : 0;
    // Refuses a lone "\" and a second separator after it, as well as a leading "/".
    if (nFrom == nLen || path[nFrom] == '\\' || path[nFrom] == '/')
        return false;
    // The dots are refused anywhere, even inside a name such as "a..b", and so is a colon at any
    // position.
    return path.find("..") == std::string::npos && path.find(':') == std::string::npos;
}

bool g_IsSafeSpritePath(const char *p, size_t nLen) {
    if (!g_IsSafeGamePath(p, nLen))
        return false;
    if (p[0] == '\\') {
        ++p;
        --nLen;
    }
    auto lower = [](const char *s) {
        // Copies exactly four bytes, since the text is given by length and need not have a
        // terminator.
        std::string out(s, 4);
        for (char &c : out)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return out;
    };
    // Head and tail are four bytes each; from 8 bytes on they cannot overlap and both stay inside
    // the text. "spr/.spr" is the shortest name accepted.
    if (nLen < 8)
        return false;
    const std::string head = lower(p), tail = lower(p + nLen - 4);
    return (head == "spr\\" || head == "spr/") && tail == ".spr";
}
