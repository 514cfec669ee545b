#pragma once

// The NPC resource list. Minimal for now: start-up.
class KNpcResList {
public:
    int Init();
};

extern KNpcResList g_NpcResList;
