#pragma once

// The client's copy of the map around the player. Minimal for now: the view origin, the
// world frame and the screen-to-map conversion; the sub world grows it in place.
class KSubWorld {
public:
    int m_nViewOriginX = 0; // the map point shown at the screen's left and top edge
    int m_nViewOriginY = 0;
    unsigned int m_dwCurrentTime = 0; // world frame
    // Read by the script services ("GetWorldPos", "GetWorldName"): the map's key in the map
    // list, -1 while no map is loaded.
    int m_SubWorldID = -1;

    // Screen point to map point at height z.
    void GetMpsByLocalPosition(int &x, int &y, int z) const;
};

// The one sub world, made by the core start-up.
extern KSubWorld *SubWorld;
