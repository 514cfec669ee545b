// Any bytes as the downloaded server list: the numbering walk, the lookup and the
// registration address's cut and strip stay inside what the file holds.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/server_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    KServerList list;
    if (!list.LoadFromBuffer(data, size))
        return 0;
    int last = -1;
    int n = list.Walk([&](const KServerEntry &e) {
        if (e.nIndex != last + 1 || !e.szTitle[0] || !e.szAddress[0])
            __builtin_trap();
        last = e.nIndex;
        return true;
    });
    KServerEntry entry;
    if (n > 0 && !list.Find(n - 1, &entry))
        __builtin_trap();
    char url[KServerList::ACCOUNT_API_URL_MAX + 1];
    int len = list.ReadAccountApiUrl(url, sizeof(url));
    if (len < 0 || len > KServerList::ACCOUNT_API_URL_MAX || std::strlen(url) != static_cast<size_t>(len))
        __builtin_trap();
    return 0;
}
