#pragma once

// The fixed data of one row of the NPC template table.
class KNpcTemplate {
public:
    int m_Kind = 0;
    int m_Camp = 0;
    int m_Series = 0;
    int m_HeadImage = 0;
    int m_ClientOnly = 0;
    int m_CorpseIdx = 0;
    int m_DeathFrame = 12;
    int m_WalkFrame = 15;
    int m_StandFrame = 15;
    int m_StandFrame1 = 15;
    int m_RunFrame = 15;
    int m_HurtFrame = 10;
    int m_WalkSpeed = 5;
    int m_AttackSpeed = 20;
    int m_CastSpeed = 20;
    int m_RunSpeed = 10;
    int m_ArmorType = 0;
    int m_HelmType = 0;
    int m_WeaponType = 0;
    int m_HorseType = -1;
    int m_RideHorse = 0;
    int m_nTemplateIndex = 0;
    int m_bLoaded = 0;
    int m_Stature = 0;

    // Reads row nTemplateIndex + 2 of g_NpcSetting; an index outside the cache does nothing.
    void Init(int nTemplateIndex);
};

enum { MAX_NPC_TEMPLATE = 3000 };

inline bool g_ValidNpcTemplate(int n) {
    return n >= 0 && n < MAX_NPC_TEMPLATE;
}

// Templates read on first use and kept until the core release frees them.
extern KNpcTemplate *g_pNpcTemplate[MAX_NPC_TEMPLATE];
