// The guild member cache reader: any file bytes give at most "Count" entries per kind, each with
// terminated texts and 0/1 flags.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/ini_file.h"
#include "ui/social/tong_member_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    KIniFile ini;
    if (!ini.LoadFromBuffer(data, size))
        return 0;
    for (int k = 0; k < KTongMemberCache::KIND_COUNT; ++k) {
        KTongMemberList list;
        const int n = KTongMemberCache::ReadSection(ini, "Bang A", k, list);
        if (n < 0 || list.GetCount() > n)
            std::abort();
        for (KPilgarlicItem *e = list.Reset(); e; e = list.Next()) {
            if (!e->Name[0] || std::memchr(e->Name, 0, sizeof e->Name) == nullptr ||
                std::memchr(e->szTitle, 0, sizeof e->szTitle) == nullptr)
                std::abort();
            if (e->nMemberByte > 1 || e->nMemberByte < 0 || e->nExtra > 1 || e->nExtra < 0 || e->nListKind != k)
                std::abort();
        }
    }
    return 0;
}
