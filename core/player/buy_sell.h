#pragma once

// The NPC shop tables. Minimal for now: start-up.
class KBuySell {
public:
    int Init();
};

extern KBuySell BuySell;
