/*
 * Reads the popup's numbers and points from the panel layout file and produces the texts it draws.
 * The section helpers build names, and the readers pass a section and key on to KuiLayout.
 * Converted literals stay in a table for the whole run, while script answers go into a cache that
 * the caller owns and passes in.
 */
#include "ui/items/desc_layout.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "base/code_page.h"
#include "base/lua_script.h"
#include "base/sprintf.h"
#include "core/player/item.h"
#include "ui/base/dialog_callback.h"
#include "ui/base/layout.h"
#include "ui/items/desc.h"

namespace DescLayout {

double Float(const char *pSection, const char *pKey) {
    return KuiLayout::Float(kPanelsLayoutFile, pSection, pKey);
}

eng::Vec2 Point(const char *pSection, const char *pKey) {
    return KuiLayout::Point(kPanelsLayoutFile, pSection, pKey);
}

std::string SizeSection(int n) {
    char s[64];
    t_snprintf(s, sizeof s, "KuiDesc.AutoLayout.Size.%d.0", n);
    return s;
}

std::string AnchorSection(int n) {
    char s[64];
    t_snprintf(s, sizeof s, "KuiDesc.AutoLayout.Anchor.%d.0", n);
    return s;
}

// Generated("BE", 2) reads key "N2" of section "Desc.Generated.BE". The key buffer holds "N", two
// digits and the terminator, so nKey must stay within 0 to 99.
double Generated(const char *pLetters, int nKey) {
    char section[32], key[4];
    t_snprintf(section, sizeof section, "Desc.Generated.%s", pLetters);
    t_snprintf(key, sizeof key, "N%d", nKey);
    return Float(section, key);
}

} // namespace DescLayout

const std::string &DescText(const char *pUtf8) {
    // Keyed by the literal's address: each literal converts once.
    static std::unordered_map<const char *, std::string> s;
    auto it = s.find(pUtf8);
    if (it == s.end())
        it = s.emplace(pUtf8, g_Utf8ToTcvn(pUtf8)).first;
    // References to unordered_map elements survive a rehash, so a returned text stays valid while
    // later literals are added.
    return it->second;
}

std::string g_DescScriptLine(const KItem &item, std::map<std::pair<std::string, int>, std::string> &cache) {
    char path[ITEM_SCRIPT_LEN + 1] = {};
    std::memcpy(path, item.m_szScript, sizeof item.m_szScript);
    path[ITEM_SCRIPT_LEN] = 0;
    if (!path[0])
        return std::string();
    const std::pair<std::string, int> key(path, item.m_nExtraValue);
    auto it = cache.find(key);
    if (it != cache.end())
        return it->second;
    std::string result;
    // Only the 4.0 standard library: viewing an item can start no request.
    KLuaScript script;
    if (script.Init() && script.Load(path)) {
        lua_State *L = script.GetLuaState();
        const int nTop = script.SafeCallBegin();
        // The type is tested first because lua_tolstring would also turn a number into text.
        if (script.CallFunction("GetDesc", 1, "d", item.m_nExtraValue) && lua_gettop(L) > nTop &&
            lua_type(L, -1) == LUA_TSTRING) {
            size_t n = 0;
            // The text belongs to the Lua state, so it is copied before the stack is reset and the
            // script closed.
            const char *p = lua_tolstring(L, -1, &n);
            if (p)
                result.assign(p, std::min<size_t>(n, KuiDesc::SCRIPT_TEXT_MAX));
        }
        script.SafeCallEnd(nTop);
        lua_settop(L, nTop);
    }
    script.Exit();
    // Empty results are stored too, so a script that fails is not run again for the same path and
    // value.
    cache.emplace(key, result);
    return result;
}
