#pragma once

// Stamina settings of the player. Stand-in: the default until the settings table is read.
class KPlayerStamina {
public:
    // Below this stamina a player in PK state 2 or 3 cannot run.
    static int KillRunSub() { return s_nKillRunSub; }
    static inline int s_nKillRunSub = 18;
};
