/*
 * Converts the name in a local string first, so that the length check counts the final UTF-8
 * bytes.
 */
#include "core/npc/sound_name.h"

#include <cstring>
#include <string>

#include "base/code_page.h"

bool g_SoundNameFromTable(const char *pName, char *pOut, size_t nSize) {
    if (!pOut || nSize == 0)
        return false;
    pOut[0] = 0;
    if (!pName || !*pName)
        return true;
    std::string s = gbk2utf8(pName, 1);
    for (char &c : s) {
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    size_t from = (!s.empty() && s[0] == '/') ? 1 : 0;
    size_t n = s.size() - from;
    // One byte is kept for the terminator: nSize 8 takes at most 7 bytes.
    if (n > nSize - 1)
        return false;
    std::memcpy(pOut, s.data() + from, n);
    pOut[n] = 0;
    return true;
}
