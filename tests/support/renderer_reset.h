#pragma once

#include "render/crowd_labels.h"
#include "render/map_node_root.h"
#include "render/name_text_cache.h"
#include "render/npc_sprite_batch.h"
#include "render/overhead.h"
#include "render/overhead_marks.h"
#include "render/perf.h"
#include "render/sprite_frame_cache.h"
#include "render/visual_batch.h"

// Every process-wide object of the renderer back to its first state between tests: the map node
// root and its list, the sprite batch with its GL objects and flags, the statistics windows. Runs
// while the GL context is still current, before the engine's own reset.
inline void G1ResetRenderer() {
    MapNodeRoot::Reset();
    G1NpcSpriteBatch::ResetShared();
    G1SpriteFrameCachesReset();
    G1PerfReset();
    G1VisualBatchReset();
    G1CrowdLabels::Shared().Reset();
    G1ResetNameText();
    G1OverheadResetGrouping();
    G1OverheadMarksReset();
    G1OverheadFrameEnd();
}
