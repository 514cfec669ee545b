/*
 * Holds the per-series growth, starting attributes, stamina settings and titles that player code
 * reads through the global PlayerSet. The tables are filled from settings files by their Init
 * methods and read through getters; those that take a series answer 0 when it is out of range, and
 * GetTitle answers null. Until Init has run the tables hold their member defaults.
 */
#pragma once

#include "base/link_array.h"
#include "core/player/player_stamina.h"

enum {
    PLAYER_SERIES = 5, // metal, wood, water, fire, earth
    PLAYER_RESIST_LEVELS = 200,
    TITLE_NAME_SIZE = 80,
    TITLE_IMAGE_SIZE = 260,
    TITLE_DEFAULT_COLOR = 16711880, // red 255, green 0, blue 200
};

// Growth per series ("\settings\npc\player\level_add.txt").
class KLevelAdd {
public:
    // 0 when the file is missing.
    int Init();
    int GetLifePerLevel(int nSeries) const { return Get(LIFE_PER_LEVEL, nSeries); }
    int GetStaminaPerLevel(int nSex, int nSeries) const;
    int GetManaPerLevel(int nSeries) const { return Get(MANA_PER_LEVEL, nSeries); }
    int GetLifePerVitality(int nSeries) const { return Get(LIFE_PER_VITALITY, nSeries); }
    int GetStaminaPerVitality(int nSeries) const { return Get(STAMINA_PER_VITALITY, nSeries); }
    int GetManaPerEnergy(int nSeries) const { return Get(MANA_PER_ENERGY, nSeries); }
    // The resist getters scale with level: value * level / 100, and 0 outside levels 1..200.
    int GetFireResist(int nSeries, int nLevel) const { return Resist(FIRE_RESIST, nSeries, nLevel); }
    int GetColdResist(int nSeries, int nLevel) const { return Resist(COLD_RESIST, nSeries, nLevel); }
    int GetPoisonResist(int nSeries, int nLevel) const { return Resist(POISON_RESIST, nSeries, nLevel); }
    int GetLightResist(int nSeries, int nLevel) const { return Resist(LIGHT_RESIST, nSeries, nLevel); }
    int GetPhysicsResist(int nSeries, int nLevel) const { return Resist(PHYSICS_RESIST, nSeries, nLevel); }
    int GetAttributePointsPerLevel(int nSeries) const { return Get(ATTRIB_POINTS, nSeries); }
    int GetSkillPointsPerLevel(int nSeries) const { return Get(SKILL_POINTS, nSeries); }

    // The order is tied to kColumn in KLevelAdd::Init: group n is filled from kColumn[n], so a new
    // group needs its column at the same place. GROUPS is the count and sizes the table.
    enum {
        LIFE_PER_LEVEL,
        STAMINA_PER_LEVEL_MALE,
        STAMINA_PER_LEVEL_FEMALE,
        MANA_PER_LEVEL,
        LIFE_PER_VITALITY,
        STAMINA_PER_VITALITY,
        MANA_PER_ENERGY,
        FIRE_RESIST,
        COLD_RESIST,
        POISON_RESIST,
        LIGHT_RESIST,
        PHYSICS_RESIST,
        ATTRIB_POINTS,
        SKILL_POINTS,
        GROUPS,
    };

private:
    int Get(int nGroup, int nSeries) const {
        // Only the series is checked; nGroup must come from the enum. A series of -1, which
        // s2cGetCurAttribute uses when there is no NPC, gives 0.
        return nSeries >= 0 && nSeries < PLAYER_SERIES ? m_nValue[nGroup][nSeries] : 0;
    }
    int Resist(int nGroup, int nSeries, int nLevel) const;
    int m_nValue[GROUPS][PLAYER_SERIES] = {};
};

// Starting attributes per series ("\settings\npc\player\NewPlayerBaseAttribute.ini").
class KNewPlayerAttribute {
public:
    // 0 when the file is missing.
    int Init();
    // The numbers 0..4 follow the order of kKey in Init.
    int GetStrength(int nSeries) const { return Get(0, nSeries); }
    int GetDexterity(int nSeries) const { return Get(1, nSeries); }
    int GetVitality(int nSeries) const { return Get(2, nSeries); }
    int GetEngergy(int nSeries) const { return Get(3, nSeries); }
    int GetLucky(int nSeries) const { return Get(4, nSeries); }

private:
    int Get(int nKind, int nSeries) const {
        return nSeries >= 0 && nSeries < PLAYER_SERIES ? m_nValue[nKind][nSeries] : 0;
    }
    int m_nValue[5][PLAYER_SERIES] = {};
};

// One title record of "\settings\PlayerTitle.txt".
struct KPlayerTitle {
    char m_szName[TITLE_NAME_SIZE];
    char m_szImage[TITLE_IMAGE_SIZE];
    int m_nColor;
    int m_nX;
    int m_nY;
};
// 80 + 260 + three 4-byte ints = 352, with no padding.
static_assert(sizeof(KPlayerTitle) == 352, "the title record");

// The player set: both player records, the growth tables, the stamina settings and the titles.
class KPlayerSet {
public:
    KPlayerSet();
    ~KPlayerSet();
    // Not copyable: m_pTitles is owned and deleted by the destructor, so a copy would delete it
    // twice.
    KPlayerSet(const KPlayerSet &) = delete;
    KPlayerSet &operator=(const KPlayerSet &) = delete;

    // 0 on a missing table.
    int Init();
    // Reads the title table; false when it cannot be loaded or has no rows.
    bool InitTitles();
    // Includes the empty record 0, so the titles read from the file are 1..count - 1.
    int GetTitleCount() const { return m_nTitleCount; }
    // Null outside 0..count - 1.
    const KPlayerTitle *GetTitle(int n) const {
        return m_pTitles && n >= 0 && n < m_nTitleCount ? &m_pTitles[n] : nullptr;
    }

    KLevelAdd m_cLevelAdd;
    KNewPlayerAttribute m_cNewPlayerAttribute;
    KPlayerStamina m_cPlayerStamina;

private:
    void FreeTitles();

    KLinkArray m_FreeIdx;
    KLinkArray m_UseIdx;
    int m_nListCurIdx = 0;
    // Array of m_nTitleCount records; InitTitles replaces both together, so a pointer from
    // GetTitle does not outlast the next load.
    KPlayerTitle *m_pTitles = nullptr;
    int m_nTitleCount = 0;
};

extern KPlayerSet PlayerSet;
