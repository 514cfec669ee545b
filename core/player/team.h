#pragma once

enum { MAX_TEAM_MEMBER = 7 }; // besides the captain

// The team the client player belongs to. Only the server ids so far; the team code adds the
// rest of the record.
class KTeam {
public:
    int m_nIndex = 0;
    int m_nTeamMode = 0;
    int m_nCaptain = -1;                                           // captain's NPC server id, -1 no team
    int m_nMember[MAX_TEAM_MEMBER] = {-1, -1, -1, -1, -1, -1, -1}; // -1 free slot
};

// Two records; only element 0 is used.
extern KTeam g_Team[2];
