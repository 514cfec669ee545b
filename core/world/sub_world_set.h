#pragma once

#include "core/world/map_music.h"

// The world set. Minimal for now: the calls of the core start-up, teardown and frame.
class KSubWorldSet {
public:
    KMapMusic m_cMusic;

    void MainLoop();
    void Close();
};

extern KSubWorldSet g_SubWorldSet;
