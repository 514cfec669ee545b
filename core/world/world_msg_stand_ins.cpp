#include "core/world/world_msg_stand_ins.h"

#include "core/world/stand_in.h"

void g_ScenePlaceRaiseRefresh() {
    g_StandInCall(0, "KScenePlace::RaiseRefresh");
}
