#pragma once

#include <cstdint>

// Plain records through which the core hands game data to the interface. The interface
// allocates them and the core fills them; little-endian fields in the order given.

// An object placed in a grid (also read as KUiDraggedObject by the item windows).
struct KUiObjAtRegion {
    int nKind;  // 0 empty, 4 item of the pool, 9 shop goods, 11 viewed equipment
    int nIndex; // item pool index or goods index
    int nX;
    int nY;
    int nWidth;  // in cells
    int nHeight; // in cells
};

struct KUiObjAtContRegion : KUiObjAtRegion {
    int nContainer; // the interface container code (page number in paged goods lists)
};

// A player or NPC seen by the interface.
struct KUiPlayerItem {
    char Name[32];
    uint32_t uId;    // server id
    int nIndex;      // NPC pool index, 0 when not known
    int nData;       // menu-state mark where the filler has it
    int nGroupValue; // only FindSpecialNPC fills it
};
static_assert(sizeof(KUiPlayerItem) == 48, "a system message gives 48 as the size of this record");

struct KUiSkillData {
    uint32_t uGenre; // 65539 for an entry of the skill lists
    int nId;
    int nLevel;
};

struct KUiNpcSummary {
    char Name[32];
    char TongName[32];
    char RankTitle[128];
    int nFaction; // the own player's faction number; -1 for any other NPC
    int nDisplayValues[4];
    int nTransLife;
};

struct KUiPlayerTeam {
    uint8_t bCaptain;
    uint8_t cNumMember;
    uint8_t cNumApply;
    uint8_t cTeamMode;
    int bPKFollow;
    int nTeamValue;
};

// Records that only pass through the notification dispatcher; their raisers and the main
// scene agree on their fields.
struct KUiQuestionAndAnswer;
struct KUiInformationParam;
struct KNewsMessage;
struct _SYSTEMTIME;
struct KRankIndex;
struct KRankMessage;
struct KUiPlayerRelationWithOther;
struct KTongInfo;
struct KUiGameObjectWithName;
struct KTongMemberItem;
struct KTaskIndex;
struct KTaskInfo;
struct KUiPlayerParade;
