/*
 * Binds the cache templates to the image store's loader and offers them as free functions over one
 * process-wide instance, so the window calls, the ageing step and the loads all act on the same
 * state.
 */
#include "render/sprite_frame_cache.h"

#include "base/get_ini_data.h"
#include "platform/engine/texture.h"
#include "render/perf.h"

namespace {

eng::Texture *LoadFromImageStore(const char *pLowerPath, int32_t nFrame, uint32_t uVariant, SPRFRAMSINFO *pGeometry) {
    // Size and frame count are dropped here; a caller gets its geometry through pGeometry alone.
    int w = 0, h = 0, frames = 0;
    return _getinidata.getinidata_one(pLowerPath, nFrame, &w, &h, &frames, pGeometry, 0, uVariant);
}

} // namespace

G1SprFrameTextures &G1SprFrameTexturesShared() {
    static G1SprFrameTextures *s_pShared = new G1SprFrameTextures(&LoadFromImageStore);
    return *s_pShared;
}

eng::Texture *LoadSprFrameTexture(const char *pPath, int nFrame, bool bReload, unsigned uVariant,
                                  SPRFRAMSINFO *pGeometry) {
    return G1SprFrameTexturesShared().Load(pPath, nFrame, bReload, uVariant, pGeometry);
}

void G1SpriteFrameCacheBeginFrame() {
    G1SprFrameTexturesShared().BeginFrame();
}

void G1SpriteFrameCacheEndFrame() {
    uint32_t hits = 0, misses = 0;
    G1SprFrameTexturesShared().EndFrame(&hits, &misses);
    G1PerfRecord &r = G1PerfData();
    // Added rather than assigned, so several windows sum up in one record; each batch flush, for
    // example, opens its own.
    r.cacheHits += hits;
    r.cacheMisses += misses;
}

void G1RetainedSpriteCacheTick() {
    G1SprFrameTexturesShared().Retained().Tick();
}

void G1RetainedSpriteCacheClear() {
    G1SprFrameTexturesShared().Retained().Clear();
}

void G1SpriteFrameCachesReset() {
    G1SprFrameTexturesShared().Reset();
}
