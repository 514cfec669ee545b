#pragma once

// The player's item list. Minimal for now: the bag money.
class KItemList {
public:
    int GetEquipmentMoney();
};
