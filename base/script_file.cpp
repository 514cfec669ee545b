/*
 * Turns names given by scripts into paths under the data folder and reads script files by them.
 * Each function that takes a name passes it through g_ScriptCanonicalPath first, and both the game
 * path and the disk path are built from its result, so a name refused there reaches neither paks
 * nor disk.
 */
#include "base/script_file.h"

#include <new>

#include "base/file_path.h"
#include "base/pak_file.h"

// Collects one segment at a time and joins the accepted ones: "\script\.\a//b.lua" becomes
// "script/a/b.lua".
bool g_ScriptCanonicalPath(const char *pPath, size_t nLen, std::string &out) {
    out.clear();
    if (!pPath || nLen == 0)
        return false;
    for (size_t i = 0; i < nLen; ++i)
        if (pPath[i] == '\0')
            return false;
    if (nLen >= 2 && pPath[1] == ':')
        return false;
    std::string seg;
    auto flush = [&]() -> bool {
        if (seg.empty() || seg == ".") {
            seg.clear();
            return true;
        }
        // Refused even where it would stay inside the folder, as in "a/../b".
        if (seg == "..")
            return false;
        if (seg.find(':') != std::string::npos)
            return false; // no drive or stream forms anywhere
        if (!out.empty())
            out += '/';
        out += seg;
        seg.clear();
        return true;
    };
    for (size_t i = 0; i < nLen; ++i) {
        char c = pPath[i];
        if (c == '/' || c == '\\') {
            // Earlier segments may already be in out, so a refusal clears it.
            if (!flush())
                return (out.clear(), false);
        } else {
            seg += c;
        }
    }
    // The last segment has no separator after it and still has to be added.
    if (!flush())
        return (out.clear(), false);
    // A name of separators and dots alone, such as "/", leaves nothing and is refused.
    return !out.empty();
}

bool g_ScriptGamePath(const char *pPath, std::string &out) {
    std::string canon;
    out.clear();
    if (!g_ScriptCanonicalPath(pPath, canon))
        return false;
    out.reserve(canon.size() + 1);
    out += '\\';
    for (char c : canon)
        out += c == '/' ? '\\' : c;
    return true;
}

namespace {

bool ReadWhole(const std::string &gamePath, std::vector<unsigned char> &out) {
    KPakFile file;
    if (!file.Open(gamePath.c_str()))
        return false;
    uint32_t size = file.Size();
    try {
        out.resize(size);
    } catch (const std::bad_alloc &) {
        out.clear();
        return false;
    }
    // A short read fails as a whole and leaves out empty; an empty file succeeds.
    if (size && file.Read(out.data(), size) != size) {
        out.clear();
        return false;
    }
    return true;
}

} // namespace

bool g_ScriptReadFile(const char *pPath, std::vector<unsigned char> &out) {
    out.clear();
    std::string game;
    if (!g_ScriptGamePath(pPath, game))
        return false;
    if (ReadWhole(game, out))
        return true;
    // The archives match names without case; the disk copy is usually lower case.
    std::string lower = game;
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    // A second try makes sense only if lowering changed the name.
    return lower != game && ReadWhole(lower, out);
}

bool g_ScriptDiskPath(const char *pPath, size_t nLen, std::string &out) {
    out.clear();
    std::string canon;
    if (!g_ScriptCanonicalPath(pPath, nLen, canon) || m_SDcardDirPath.empty())
        return false;
    char full[KPATH_BUF_LEN];
    if (!g_GetFullPath(full, ("/" + canon).c_str()) || !full[0])
        return false;
    out = full;
    return true;
}

bool g_ScriptDataRoot(std::string &out) {
    out.clear();
    char full[KPATH_BUF_LEN];
    if (m_SDcardDirPath.empty() || !g_GetFullPath(full, "/") || !full[0])
        return false;
    out = full;
    // Stops at one character, so a root of "/" survives.
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return true;
}
