#pragma once

// The magic attribute descriptions. Minimal for now: start-up.
class KMagicDesc {
public:
    int Init();
};

extern KMagicDesc g_MagicDesc;
