// Random story-script text through the block preprocessor and the line stepping bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/lub_blocker.h"
#include "base/step_lua_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 16)
        return 0;
    KLubCmpl_Blocker b;
    // Any input up to 65536 bytes must load, so a refusal counts as a failure.
    if (!b.LoadText(reinterpret_cast<const char *>(data), static_cast<int>(size)))
        std::abort();
    char *text = nullptr;
    // The text comes back in an array that is released with delete[] below, and its length must
    // agree with its terminator.
    int len = b.GetBuffer(text);
    if (len < 0 || std::strlen(text) != static_cast<size_t>(len))
        std::abort();
    KStepLuaScript s(KLuaScript::NoState{});
    if (s.GetExeBuffer(text, len)) {
        if (s.GetMainStart() > s.GetMainEnd() || s.GetMainEnd() > len)
            std::abort();
        // A line may hold 103 characters plus the terminator, and the step limit ends the loop on
        // long scripts.
        char line[104];
        s.SetPosToMainStart();
        for (int i = 0; i < 10000 && s.GetNextLine(s.GetExeText(), line); ++i)
            if (std::strlen(line) > 103)
                std::abort();
        s.GotoLabel("AutoLabel1");
    }
    delete[] text;
    return 0;
}
