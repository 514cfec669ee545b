#pragma once

// The item pool's set. Minimal for now: start-up.
class KItemSet {
public:
    int Init();
};

extern KItemSet ItemSet;
