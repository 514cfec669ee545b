#pragma once

// Stamina settings of the player ("\settings\npc\player\stamina.ini").
class KPlayerStamina {
public:
    // 0 when the file is missing (the defaults stay).
    int Init();
    int GetNormalAdd() const { return m_nNormalAdd; }
    int GetKillWalkSub() const { return m_nKillWalkSub; }
    int GetKillRunSub() const { return m_nKillRunSub; }
    int GetKillHorseWalkSub() const { return m_nKillHorseWalkSub; }
    int GetKillHorseRunSub() const { return m_nKillHorseRunSub; }
    int GetSitAdd() const { return m_nSitAdd; }

    // Below this stamina a player in PK mode 2 or 3 cannot run (the player set's value).
    static int KillRunSub();

    int m_nNormalAdd = 1;
    int m_nKillWalkSub = 18;
    int m_nKillRunSub = 18;
    int m_nKillHorseWalkSub = 18;
    int m_nKillHorseRunSub = 18;
    int m_nSitAdd = 10;
};
