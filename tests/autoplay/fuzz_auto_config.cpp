// Settings files of any bytes: after a load every field lies in its range, and loading what was
// saved gives the same fields again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <stdlib.h>

#include "autoplay/auto_settings.h"
#include "autoplay/player_ai_brain.h"
#include "base/ini_file.h"
#include "platform/host/settings.h"
#include "support/npc_world.h"

namespace {

// Built once at start-up and shared by all inputs, so each run has to release the settings of the
// one before.
testsupport::NpcWorld *g_pWorld = nullptr;
KPlayerAIBrain *g_pBrain = nullptr;

// Aborts on the first value out of range, which is how the fuzzer learns of a failure.
void CheckRanges(const KAutoSettings &m, const KAutoPlaySettings &s) {
    static const int kPercent[] = {3, 6, 9, 28, 30};
    for (int t : kPercent)
        if (m.Value(t) < 0 || m.Value(t) > 100)
            abort();
    if (s.m_nLifePotionInterval < 1000 || s.m_nManaPotionInterval < 1000 || s.m_nFightRadius < 0 ||
        s.m_nFightRadius > 2000 || s.m_nRoamRange < 0 || s.m_nRoamRange > 300 || s.m_nHealSelfLife < 1 ||
        s.m_nHealSelfLife > 100 || s.m_byLifePotionKind > 5 || s.m_byManaPotionKind > 4 ||
        s.m_byTrainPlace >= m.TrainPlaceCount() || s.m_nTargetPriority < 0 || s.m_nTargetPriority > 2)
        abort();
    // Each count is held against the limit on its own; their sum is not checked here.
    const int nLimit = m.PotionLimit();
    if (s.m_byLifePotionBuyCount > nLimit || s.m_byManaPotionBuyCount > nLimit)
        abort();
    for (int v : s.m_nAttackSkill)
        if (v < 0 || v > 2500)
            abort();
    // A filter slot is either wholly empty or wholly filled: (0, 0) and (85, 5) pass, (90, 0)
    // aborts.
    for (const auto &p : s.m_MagicFilter)
        if ((p[0] == 0) != (p[1] == 0) || p[1] < 0)
            abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    static char folder[] = "/tmp/fuzz_auto_config_XXXXXX";
    if (mkdtemp(folder))
        host::setSetting(host::kSettingKeystoreDir, folder);
    g_pWorld = new testsupport::NpcWorld;
    g_pWorld->AddPlayer(5 * 512 + 100, 7 * 1024 + 200);
    g_pBrain = new KPlayerAIBrain;
    g_pBrain->Register();
    g_pBrain->Init(CLIENT_PLAYER_INDEX);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    KAutoSettings model(*g_pBrain);
    g_pBrain->Release();
    KIniFile ini;
    // Bytes the ini parser rejects are skipped; once parsed, a file must load whatever its values
    // are.
    if (!ini.LoadFromBuffer(data, size))
        return 0;
    if (!model.Load(&ini))
        abort();
    CheckRanges(model, g_pBrain->m_Set);
    int shown[KAutoSettings::TAG_LIMIT];
    for (int t = 0; t < KAutoSettings::TAG_LIMIT; ++t)
        shown[t] = model.Value(t);
    // A full copy, because the release and second load below overwrite m_Set; again can be a
    // reference as it is read only after them.
    const KAutoPlaySettings first = g_pBrain->m_Set;
    char szCode[KPlayerAIBrain::LOCK_CODE_SIZE];
    // The lock code lives in the brain outside m_Set, so the copy above does not include it.
    std::memcpy(szCode, g_pBrain->m_szSavePw, sizeof szCode);
    KIniFile saved;
    model.Save(&saved);
    g_pBrain->Release();
    // The reload starts from a released brain, so equal values must have come through the saved
    // file and not from memory.
    if (!model.Load(&saved))
        abort();
    const KAutoPlaySettings &again = g_pBrain->m_Set;
    for (int t = 0; t < KAutoSettings::TAG_LIMIT; ++t)
        if (model.Value(t) != shown[t])
            abort();
    // The filter, position and quest tables are compared byte for byte, so a save that reordered
    // already compacted entries would abort too.
    if (std::memcmp(first.m_MagicFilter, again.m_MagicFilter, sizeof first.m_MagicFilter) != 0 ||
        std::memcmp(first.m_Positions, again.m_Positions, sizeof first.m_Positions) != 0 ||
        std::memcmp(first.m_QuestOrder, again.m_QuestOrder, sizeof first.m_QuestOrder) != 0 ||
        first.m_nFightPointMap != again.m_nFightPointMap || first.m_nFightPointX != again.m_nFightPointX ||
        first.m_nFightPointY != again.m_nFightPointY || std::strcmp(szCode, g_pBrain->m_szSavePw) != 0)
        abort();
    // Unlike a plain memset before return, this clearing of the code may not be optimised away.
    explicit_bzero(szCode, sizeof szCode);
    return 0;
}
