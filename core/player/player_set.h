#pragma once

// The player set. Minimal for now: start-up.
class KPlayerSet {
public:
    int Init();
};

extern KPlayerSet PlayerSet;
