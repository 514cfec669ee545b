#pragma once

#include <cstdint>

struct KUiPlayerItem;
struct KUiPlayerTeamInfo;

enum {
    MAX_TEAM_MEMBER = 7, // besides the captain
    TEAM_NAME_LEN = 32,
};

// One member as the server sends it (S2C_TEAM_MEMBER_INFO copies these raw).
struct KTeamMember {
    char Name[TEAM_NAME_LEN];
    int nFaction; // -1 none
    uint8_t byState;
    uint8_t byPercent1;
    uint8_t byPercent2;
    uint8_t byPad;
    int nValue1;
    int nValue2;
};
static_assert(sizeof(KTeamMember) == 48, "the server's member record");

// The team itself: captain, seven member slots and the records the team panels show.
class KTeam {
public:
    KTeam() { Release(); }

    void Release();
    void SetIndex(int nIndex);
    // First member slot with a negative id, -1 when full.
    int FindFree() const;
    // The slot holding that positive id, -1 otherwise; the captain is not searched.
    int FindMemberID(int nId) const;
    int SetTeamOpen();
    int SetTeamClose();
    int SetTeamMode(int nMode);
    void CreateTeam(int nCaptainId, const char *pCaptainName, int nTeamValue);
    int AddMember(int nId, const char *pName);
    void DeleteMember(int nId);
    // Captain first, then members; the number written, or member count + 1 without writing
    // when the array is null or too small, 0 outside a team.
    int GetMemberInfo(KUiPlayerItem *pList, int nCount) const;
    // Two meanings: with a null array the number of people, otherwise the name id
    // (g_FileName2Id) of the captain's name, which the team panel uses as the team's key.
    // Never writes more than nCount records.
    int GetMemberInfo2(KUiPlayerTeamInfo *pList, int nCount) const;

    static void EmptyRecord(KTeamMember &m);

    int m_nIndex = 0;
    int m_nTeamMode = 0; // 0 or 1
    int m_nCaptain = -1;
    int m_nMember[MAX_TEAM_MEMBER];
    int m_nMemNum = 0;
    KTeamMember m_sMember[MAX_TEAM_MEMBER + 1]; // 0 the captain, k + 1 member slot k
    int m_nTeamValue = -1;
};

enum { MAX_TEAM = 2 };
// Two records; only element 0 is used.
extern KTeam g_Team[MAX_TEAM];
