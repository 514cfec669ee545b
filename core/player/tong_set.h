#pragma once

// The guild rules. Minimal for now: start-up.
class KTongSet {
public:
    int Init();
};

extern KTongSet g_TongSet;
