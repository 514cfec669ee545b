#pragma once

#include "core/world/map_music.h"

// The world set. Minimal for now: the calls of the core start-up, teardown and frame.
class KSubWorldSet {
public:
    KMapMusic m_cMusic;

    void MainLoop();
    void Close();
    // Stand-in for the map list's display names, read by the script services: an empty name.
    bool GetWorldNameFromID(unsigned int uMapId, char *pName, unsigned int uSize);
};

extern KSubWorldSet g_SubWorldSet;
