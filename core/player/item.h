#pragma once

#include <cstdint>

enum { MAX_ITEM = 512 }; // pool size; slots 1..511 hold items

// One item of the pool. Minimal for now: its server id; the item subsystem grows it.
class KItem {
public:
    uint32_t m_dwID = 0;
};

// The item pool: MAX_ITEM records made once by the core start-up.
extern KItem *Item;
