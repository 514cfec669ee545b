#pragma once

// The missile set. Minimal for now: start-up.
class KMissleSet {
public:
    int Init();
};

extern KMissleSet MissleSet;
