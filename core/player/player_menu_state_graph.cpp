#include "core/player/player_menu_state_graph.h"

#include "core/world/stand_in.h"

bool KPlayerMenuStateGraph::Init() {
    return g_StandInCall(1, "KPlayerMenuStateGraph::Init") != 0;
}
