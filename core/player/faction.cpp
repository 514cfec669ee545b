/*
 * Fills the fixed faction table from an ini file whose sections are named by faction number, "0"
 * to "13". Defaults are written first, by the constructor as well, so lookups work before Init.
 */
#include "core/player/faction.h"

#include <cstring>

#include "base/ini_file.h"
#include "base/sprintf.h"

KFaction g_Faction;

void KFaction::Reset() {
    for (int i = 0; i < MAX_FACTION; ++i) {
        KFactionInfo &f = m_Faction[i];
        std::memset(&f, 0, sizeof(f));
        f.m_nId = i;
        f.m_nSeries = 0;
        f.m_nCamp = 1;
    }
}

int KFaction::Init() {
    // Without this, a repeated Init whose load fails would keep the earlier records.
    Reset();
    KIniFile ini;
    // "\settings\faction\门派设定.ini" in GBK bytes.
    if (!ini.Load("\\settings\\faction\\\xC3\xC5\xC5\xC9\xC9\xE8\xB6\xA8.ini"))
        return 0;
    for (int i = 0; i < MAX_FACTION; ++i) {
        KFactionInfo &f = m_Faction[i];
        char szSection[8];
        t_sprintf(szSection, "%d", i);
        ini.GetString(szSection, "Name", "", f.m_szName, sizeof(f.m_szName));
        // Ends the name even if it fills all 64 bytes.
        f.m_szName[sizeof(f.m_szName) - 1] = 0;
        ini.GetString(szSection, "ShowName", "", f.m_szShowName, sizeof(f.m_szShowName));
        f.m_szShowName[sizeof(f.m_szShowName) - 1] = 0;
        ini.GetInteger(szSection, "Series", 0, &f.m_nSeries);
        ini.GetInteger(szSection, "Camp", 1, &f.m_nCamp);
    }
    return 1;
}
