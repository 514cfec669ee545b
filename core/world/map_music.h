#pragma once

// The map music of the world set. Minimal for now: the calls of start-up and the world set.
class KMapMusic {
public:
    void Init();
    void Play(int nWorldId, unsigned int uWorldFrame, int nFightMode);
    void Stop();
};
