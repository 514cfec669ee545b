#pragma once

// The ground object set. Minimal for now: start-up.
class KObjSet {
public:
    int Init();
};

extern KObjSet ObjSet;
