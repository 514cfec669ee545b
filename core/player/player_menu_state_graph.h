#pragma once

// The menu-state sprites shown above NPCs. Minimal for now: start-up.
class KPlayerMenuStateGraph {
public:
    // True when the sprites loaded.
    bool Init();
};
