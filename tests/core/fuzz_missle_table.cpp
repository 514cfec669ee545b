// Any bytes as the missile table: every row read as a template and copied into a live record,
// whose names stay terminated and whose flight frame is drawn without a finding.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/tab_file.h"
#include "core/npc/missle.h"

namespace {

void Terminated(const char *p, size_t nCap) {
    if (!std::memchr(p, 0, nCap))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static KMissle s_Template, s_Live;
    KTabFile tab;
    if (!tab.LoadFromBuffer(reinterpret_cast<const char *>(data), static_cast<unsigned>(size)))
        return 0;
    const int nRows = tab.GetHeight() < 9 ? tab.GetHeight() : 9;
    for (int r = 2; r <= nRows; ++r) {
        if (s_Template.GetInfoFromTabFile(&tab, r) != 1)
            std::abort();
        s_Template = s_Live;
        for (int s = 0; s < MISSLE_STATUS_COUNT; ++s) {
            Terminated(s_Template.m_MissleRes.m_StateRes[s].szFile, 128);
            Terminated(s_Template.m_MissleRes.m_StateRes[s].szSound, 128);
            Terminated(s_Template.m_MissleRes.m_StateResB[s].szSound, 128);
            Terminated(s_Live.m_MissleRes.m_StateRes[s].szFile, 128);
            Terminated(s_Live.m_MissleRes.m_StateRes[s].szSound, 128);
        }
        for (int cur : {-1, 0, 1, 7, 1000, INT32_MAX})
            for (int dir : {0, 5, 63})
                s_Live.m_MissleRes.Draw(MISSLE_STATUS_FLY, 0, 0, 0, dir, s_Live.m_nLifeTime, cur);
    }
    return 0;
}
