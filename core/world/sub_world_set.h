#pragma once

#include "core/world/map_music.h"

// The world set: the map music and the world's per-frame step.
class KSubWorldSet {
public:
    int m_nLoopRate = 0; // main-loop calls
    KMapMusic m_cMusic;
    // The player's last measured ping in ms, which the main scene shows.
    unsigned int m_uPingTime = 0;

    void MainLoop();
    void MessageLoop() {}
    // Leaves the world: the map, the NPCs, the player's items and teams, the music.
    void Close();
    // 0 when nWorldId is the sub world's, else -1.
    int SearchWorld(unsigned int nWorldId) const;
    // The "%d_name" value of the map list; true when the list opened.
    bool GetWorldNameFromID(unsigned int nMapId, char *pName, unsigned int nSize) const;
};

extern KSubWorldSet g_SubWorldSet;
