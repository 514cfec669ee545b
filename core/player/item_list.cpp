#include "core/player/item_list.h"

#include "core/world/stand_in.h"

int KItemList::GetEquipmentMoney() {
    return g_StandInCall(0, "KItemList::GetEquipmentMoney");
}
