// Sealed secrets: any stored text for either secret reads as absent or as a terminated value
// inside the buffer; a plain remembered digest is read only when it is 32 hexadecimal digits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <stdlib.h>

#include "base/ini_file.h"
#include "platform/host/settings.h"
#include "ui/base/ui_base.h"

namespace {

bool IsHexDigest(const char *p) {
    size_t n = std::strlen(p);
    if (n != 32)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (!std::strchr("0123456789abcdefABCDEF", p[i]))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    static char folder[] = "/tmp/fuzz_sealed_XXXXXX";
    if (mkdtemp(folder))
        host::setSetting(host::kSettingKeystoreDir, folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.substr(0, text.find('\0'));
    static const char *const kKeys[][2] = {{"LastLogin", "Y"}, {"AutoConfig", "SavePw"}};
    for (auto &k : kKeys) {
        KIniFile ini;
        if (!ini.WriteString(k[0], k[1], text.c_str()))
            continue;
        char out[40];
        std::memset(out, 'z', sizeof out);
        if (!KUiBase::ReadSealedValue(&ini, k[0], k[1], out, sizeof out))
            continue;
        size_t n = strnlen(out, sizeof out);
        if (n == sizeof out || n == 0)
            std::abort();
        bool sealed = text.rfind(KUiBase::kSealedPrefix, 0) == 0;
        if (!sealed && std::strcmp(k[1], "Y") == 0 && !IsHexDigest(out))
            std::abort();
    }
    return 0;
}
