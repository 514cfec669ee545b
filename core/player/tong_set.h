#pragma once

enum { TONG_LEVELS = 10 };

// Experience, efficiency and member count of guild levels 1..10.
struct KTongLevelAdd {
    int m_nExp[TONG_LEVELS] = {};
    int m_nEfficiency[TONG_LEVELS] = {};
    int m_nMember[TONG_LEVELS] = {};
    // "\settings\tong\Tong_Level.txt"; 0 when missing.
    int Init();
};

// The guild rules.
class KTongSet {
public:
    // The level table, then "\settings\tong\Tong_Setting.ini" (a missing file keeps the
    // defaults); 0 when the level table is missing.
    int Init();

    int m_nReqLevel = 60;
    int m_nReqMoney = 20000000;
    int m_nReqItem[2] = {};
    int m_nReqRepute = 300;
    int m_nReqFuYuan = 500;
    int m_nLeaveMoney = 100000;
    int m_nLeaveRepute = 100;
    int m_nLeaveTime = 86400;
    int m_nChangeCamp = 1000000;
    int m_nChangeMessage = 10000000;
    KTongLevelAdd m_sLevelAdd;
};

extern KTongSet g_TongSet;
