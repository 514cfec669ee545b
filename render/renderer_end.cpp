/*
 * Calls the renderer parts' own reset functions one after another, keeping no state itself and
 * checking no result.
 */
#include "render/renderer_end.h"

#include "render/crowd_labels.h"
#include "render/map_node_root.h"
#include "render/name_text_cache.h"
#include "render/npc_sprite_batch.h"
#include "render/overhead.h"
#include "render/overhead_marks.h"
#include "render/perf.h"
#include "render/sprite_frame_cache.h"
#include "render/visual_batch.h"

void G1EndRenderer() {
    MapNodeRoot::Reset();
    G1NpcSpriteBatch::ResetShared();
    G1SpriteFrameCachesReset();
    // Puts the property counter back to 0, so the next G1CoarseProfileStep reads the switch again.
    G1PerfReset();
    G1VisualBatchReset();
    G1CrowdLabels::Shared().Reset();
    G1ResetNameText();
    G1OverheadResetGrouping();
    G1OverheadMarksReset();
    G1OverheadFrameEnd();
}
