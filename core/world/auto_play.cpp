#include "core/world/auto_play.h"

#include "core/world/stand_in.h"

namespace {

KAutoPlayMarks s_StandIn;

} // namespace

void KAutoPlayMarks::InitAStar() {
    g_StandInCall(0, "AutoRobotMgr::InitAStar");
}

iAutoPlay *g_pAutoPlay = &s_StandIn;

void g_SetAutoPlay(iAutoPlay *pAutoPlay) {
    g_pAutoPlay = pAutoPlay ? pAutoPlay : &s_StandIn;
}
