#include "core/player/buy_sell.h"

#include "core/world/stand_in.h"

KBuySell BuySell;

int KBuySell::Init() {
    return g_StandInCall(1, "KBuySell::Init");
}
