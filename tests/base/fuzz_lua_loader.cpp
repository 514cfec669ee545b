// Random bytes through the 4.0 dialect rewrite and the 5.1 compiler, in a fresh state; nothing runs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/lua_compat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    lua_State *L = lua4_Open(128);
    if (!L)
        return 0;
    int code = lua4_LoadBuffer(L, reinterpret_cast<const char *>(data), size, "fuzz");
    if (size > 0 && data[0] == 0x1B) {
        // Refused before the 5.1 loader could see it.
        const char *msg = lua_tostring(L, -1);
        if (code != LUA4_ERRSYNTAX || !msg || !std::strstr(msg, LUA4_PRECOMPILED_MESSAGE))
            std::abort();
    } else if (code == 0 && !lua_isfunction(L, -1)) {
        std::abort();
    } else if (code != 0 && code != LUA4_ERRSYNTAX && code != LUA4_ERRMEM) {
        std::abort();
    }
    lua4_Close(L);
    return 0;
}
