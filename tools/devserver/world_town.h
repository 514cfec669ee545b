#pragma once

// What the town services remember of one player. Each field holds one thing at most, so a
// client cannot make the server keep more however it asks.

#include <cstdint>

namespace devserver {

// The question a player may answer next (C2S_SELECT_FROM_UI): the charm's town menu, its list of
// places and the level band's training places, or a seller's.
enum class TownQuestion : uint8_t { None, CharmMenu, CharmPlaces, CharmTraining, Seller };

struct TownState {
    TownQuestion question = TownQuestion::None;
    uint32_t guidedTo = 0;  // the seller the charm brought the player to, who asks first; 0 none
    uint32_t askedBy = 0;   // the seller whose question is open
    bool hasReturn = false; // where the last portal scroll was read
    int32_t returnX = 0, returnY = 0;
    uint32_t refA = 0, refB = 0, token = 0; // the money transfer offered at the store box; 0 none
};

} // namespace devserver
