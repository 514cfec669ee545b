#pragma once

// The item generator. Minimal for now: start-up.
class KItemGenerator {
public:
    int Init();
};

extern KItemGenerator ItemGen;
