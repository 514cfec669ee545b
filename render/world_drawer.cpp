#include "render/world_drawer.h"

#include "render/map_node_root.h"
#include "render/npc_sprite_batch.h"

void G1ResetRenderer() {
    MapNodeRoot::Reset();
    G1NpcSpriteBatch::ResetShared();
}
