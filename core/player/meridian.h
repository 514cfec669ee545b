#pragma once

// The meridian table. Minimal for now: start-up.
class KMERIDIAN {
public:
    int INIT();
};

extern KMERIDIAN MERIDIANSET;
