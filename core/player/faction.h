#pragma once

enum {
    MAX_FACTION = 14,
    FACTION_NAME_SIZE = 64,
};

// One faction record.
struct KFactionInfo {
    int m_nId;
    int m_nSeries;
    int m_nCamp;
    char m_szName[FACTION_NAME_SIZE];
    char m_szShowName[FACTION_NAME_SIZE];
};

// The faction table: 14 records, defaults first, then the faction ini.
class KFaction {
public:
    KFaction() { Reset(); }
    // 1 when the ini was read; without it the defaults stay (0).
    int Init();
    int GetCamp(int n) const { return Valid(n) ? m_Faction[n].m_nCamp : -1; }
    int GetSeries(int n) const { return Valid(n) ? m_Faction[n].m_nSeries : -1; }
    // Null outside 0..13.
    const KFactionInfo *Get(int n) const { return Valid(n) ? &m_Faction[n] : nullptr; }

private:
    static bool Valid(int n) { return n >= 0 && n < MAX_FACTION; }
    void Reset();
    KFactionInfo m_Faction[MAX_FACTION];
};

extern KFaction g_Faction;
