/*
 * Loads the guild rules into g_TongSet: first the per-level table, then the general settings.
 * Without the table KTongSet::Init stops before the settings are read.
 */
#include "core/player/tong_set.h"

#include "base/ini_file.h"
#include "base/tab_file.h"

KTongSet g_TongSet;

int KTongLevelAdd::Init() {
    KTabFile tab;
    if (!tab.Load("\\settings\\tong\\Tong_Level.txt"))
        return 0;
    for (int i = 0; i < TONG_LEVELS; ++i) {
        // Level i + 1 is in row i + 2, so rows 2..11 are read and row 1 is skipped.
        tab.GetInteger(i + 2, 2, 0, &m_nExp[i]);
        tab.GetInteger(i + 2, 3, 1, &m_nEfficiency[i]);
        tab.GetInteger(i + 2, 4, 1, &m_nMember[i]);
    }
    return 1;
}

int KTongSet::Init() {
    if (!m_sLevelAdd.Init())
        return 0;
    KIniFile ini;
    if (!ini.Load("\\settings\\tong\\Tong_Setting.ini"))
        return 1;
    // The fallback numbers here repeat the member initialisers in the header, so a missing key and
    // a missing file give the same rule; change both together.
    ini.GetInteger("Main", "REQLevel", 60, &m_nReqLevel);
    ini.GetInteger("Main", "REQMoney", 20000000, &m_nReqMoney);
    ini.GetInteger2("Main", "REQItem", &m_nReqItem[0], &m_nReqItem[1]);
    ini.GetInteger("Main", "REQRepute", 300, &m_nReqRepute);
    ini.GetInteger("Main", "REQFuYuan", 500, &m_nReqFuYuan);
    ini.GetInteger("Main", "LEAVEMoney", 100000, &m_nLeaveMoney);
    ini.GetInteger("Main", "LEAVERepute", 100, &m_nLeaveRepute);
    ini.GetInteger("Main", "LEAVETime", 86400, &m_nLeaveTime);
    ini.GetInteger("Main", "CHANGECamp", 1000000, &m_nChangeCamp);
    ini.GetInteger("Main", "CHANGEMessage", 10000000, &m_nChangeMessage);
    return 1;
}
