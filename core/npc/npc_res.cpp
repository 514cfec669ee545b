#include "core/npc/npc_res.h"

#include "core/world/stand_in.h"

void KNpcRes::DrawCustom(int a, int nTemplateIndex, int b, int c, int d, int e) {
    g_StandInCall(0, "KNpcRes::DrawCustom %d %d %d %d %d %d", a, nTemplateIndex, b, c, d, e);
}
