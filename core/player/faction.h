#pragma once

// The faction records. Minimal for now: start-up.
class KFaction {
public:
    int Init();
};

extern KFaction g_Faction;
