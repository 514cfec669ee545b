/*
 * Fills a KNpcTemplate from its row of the shared NPC settings table, one named column at a time,
 * and defines the array that caches templates by index.
 */
#include "core/npc/npc_template.h"

#include "core/world/core_init.h"

KNpcTemplate *g_pNpcTemplate[MAX_NPC_TEMPLATE] = {};

void KNpcTemplate::Init(int nTemplateIndex) {
    if (!g_ValidNpcTemplate(nTemplateIndex))
        return;
    m_nTemplateIndex = nTemplateIndex;
    // Index 0 reads row 2 and the last valid index, 2999, reads row 3001.
    const int nRow = nTemplateIndex + 2; // row 1 is the header line
    struct Column {
        const char *pName;
        int nDefault;
        int *pField;
    };
    // Each default equals the member's initialiser in the class, so a field has the same value
    // whether its column fell back or Init never ran; change both together.
    const Column columns[] = {
        {"Kind", 0, &m_Kind},
        {"Camp", 0, &m_Camp},
        {"Series", 0, &m_Series},
        {"HeadImage", 0, &m_HeadImage},
        {"ClientOnly", 0, &m_ClientOnly},
        {"CorpseIdx", 0, &m_CorpseIdx},
        {"DeathFrame", 12, &m_DeathFrame},
        {"WalkFrame", 15, &m_WalkFrame},
        {"StandFrame", 15, &m_StandFrame},
        {"StandFrame1", 15, &m_StandFrame1},
        {"RunFrame", 15, &m_RunFrame},
        {"HurtFrame", 10, &m_HurtFrame},
        {"WalkSpeed", 5, &m_WalkSpeed},
        {"AttackSpeed", 20, &m_AttackSpeed},
        {"CastSpeed", 20, &m_CastSpeed},
        {"RunSpeed", 10, &m_RunSpeed},
        {"ArmorType", 0, &m_ArmorType},
        {"HelmType", 0, &m_HelmType},
        {"WeaponType", 0, &m_WeaponType},
        {"HorseType", -1, &m_HorseType},
        {"RideHorse", 0, &m_RideHorse},
        {"Stature", 0, &m_Stature},
    };
    for (const Column &c : columns)
        g_NpcSetting.GetInteger(nRow, c.pName, c.nDefault, c.pField);
}
