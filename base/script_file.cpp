#include "base/script_file.h"

#include "platform/engine/file_utils.h"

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
            if (!flush())
                return (out.clear(), false);
        } else {
            seg += c;
        }
    }
    if (!flush())
        return (out.clear(), false);
    return !out.empty();
}

// Stand-in for the pak-or-disk file of the file layer: the engine's reader already asks the pak
// hooks first and falls back to the writable folder and the assets.
bool g_ScriptReadFile(const char *pPath, std::vector<unsigned char> &out) {
    out.clear();
    std::string canon;
    if (!g_ScriptCanonicalPath(pPath, canon))
        return false;
    eng::FileUtils &fu = eng::FileUtils::instance();
    if (fu.getFileData(canon, out))
        return true;
    // The archives match names without case; the disk copy is usually lower case.
    std::string lower = canon;
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower != canon && fu.getFileData(lower, out);
}

bool g_ScriptDiskPath(const char *pPath, size_t nLen, std::string &out) {
    out.clear();
    std::string canon;
    if (!g_ScriptCanonicalPath(pPath, nLen, canon))
        return false;
    const std::string &root = eng::FileUtils::instance().writablePath();
    if (root.empty())
        return false;
    out = root + canon;
    return true;
}
