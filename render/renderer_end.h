#pragma once

// The renderer's end: every process-wide object of the renderer back to its first state and its
// GL objects dropped (the map node root and its list, the sprite batch's program and texture, the
// frame and text caches, the statistics windows). Runs after the scenes end, while the GL context
// is still current, before the engine's own reset.
void G1EndRenderer();
