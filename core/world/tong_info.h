#pragma once

#include <cstdint>

// Guild records the guild panel reads through CORE_NOTIFY_TONG_INFO and CORE_NOTIFY_TONG_MEMBERS.
// Fields in the order the panel expects them; the raisers zero each record before filling it.

struct KTongInfo {
    char szName[32];
    char szNotice[256]; // last byte always 0
    int nCamp;
    int nMoney;
    uint8_t btLevel;
    int nValue; // the guild's second value, kept beside the money
    char szMasterName[32];
    int nReserved1[2];
    int nInfoMark; // 2 when the guild information came with an NPC's guild
    int nReserved2;
    int nExtra1;
    char szExtra[32];
    int nExtra2;
    int nExtra3;
    int nExtra4;
    int nReserved3[2];
    int nPanelFlag;
    int nListSize[3]; // members, managers, directors (the guild's size is their sum + 1)
};

// The player as seen against the guild shown: fields of a KUiPlayerItem, then the member values.
struct KUiPlayerRelationWithOther {
    char Name[32];
    uint32_t uId;
    int nIndex;
    int nSecondValue;
    int nReserved;
    int nRelation; // the figure; -1 for another player's guild
    int nFirstValue;
};

struct KTongMemberItem {
    char Name[32];
    int nReserved1[2];
    int nListKind;
    int nReserved2;
    int nExtra;
    char szTitle[32];
    int nMemberByte;
    int nValue1; // first member value
    int nValue4; // fourth
    int nValue2; // second
    int nValue3; // third
};
