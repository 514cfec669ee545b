#pragma once

// The map music of the world set. Minimal for now: start-up.
class KMapMusic {
public:
    void Init();
};
