#pragma once

// The missile set. Minimal for now: start-up.
class KMissleSet {
public:
    int Init();
    // Frees live missile nIndex.
    void Remove(int nIndex);
    void Activate();
};

extern KMissleSet MissleSet;
