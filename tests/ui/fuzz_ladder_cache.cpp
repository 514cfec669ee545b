// The ladder cache reader: any file bytes give either nothing or 1..10 records, each with its name
// terminated inside its field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/ini_file.h"
#include "ui/social/ladder_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    KIniFile ini;
    if (!ini.LoadFromBuffer(data, size))
        return 0;
    for (int id : {0, 7, 65535}) {
        std::vector<KRankMessage> out;
        const bool bFound = KLadderCache::Read(ini, id, out);
        if (bFound ? (out.empty() || out.size() > KLadderCache::MAX_RECORDS) : !out.empty())
            std::abort();
        for (const KRankMessage &r : out)
            if (!std::memchr(r.szMsg, 0, sizeof r.szMsg))
                std::abort();
    }
    return 0;
}
