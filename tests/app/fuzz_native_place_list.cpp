// Any bytes as the native place list: the walk ends within the sections the file holds, only
// known ids are kept, and every record field stays terminated inside its size.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/native_place_list.h"
#include "base/ini_file.h"
#include "net/account_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    KIniFile ini;
    if (!ini.LoadFromBuffer(data, size))
        return 0;
    KNativePlaceList list;
    list.LoadFromIni(ini, "\\Settings\\NativePlaceList.ini", NATIVE_PLACE_DEFAULT);
    if (list.validCount() > ini.GetSectionCount())
        __builtin_trap();
    for (const KNativePlaceInfo &p : list.places()) {
        if (!g_IsNativePlaceId(p.nId) || !std::memchr(p.szName, 0, sizeof(p.szName)) ||
            !std::memchr(p.szImage, 0, sizeof(p.szImage)) || !std::memchr(p.szDesc, 0, sizeof(p.szDesc)) ||
            std::strlen(p.szDesc) != p.nDescLen)
            __builtin_trap();
    }
    if (list.validCount() > 0 && !list.at(list.selected()))
        __builtin_trap();
    return 0;
}
