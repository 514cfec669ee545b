#pragma once

// Sprite-frame textures: the one road from (sprite path, frame, variant) to an engine texture
// and the frame's geometry. Two caches stand in front of the image store's loader: a per-frame
// cache (repeated requests and repeated failures within one drawn frame) and a retained cache
// (frames used in the last 30 drawn frames, up to 32 MiB, least recently used leaving first).
// Outside a drawn frame's window no cache is read or written. Main thread only.
//
// The caches are templates over the texture, the geometry and the slot count so that tests can
// run them on a fake texture; a texture type offers retain(), release(), pixelsWide() and
// pixelsHigh().

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "base/clock.h"
#include "platform/host/log.h"

struct SPRFRAMSINFO;
namespace eng {
class Texture;
}

// A path this long or longer is served but never cached.
constexpr size_t G1_SPR_PATH_CACHE_MAX = 256;
constexpr uint32_t G1_SPRITE_FRAME_CACHE_SLOTS = 8192;
constexpr uint32_t G1_RETAINED_SPRITE_CACHE_SLOTS = 16384;
constexpr uint64_t G1_RETAINED_SPRITE_BUDGET = 33554432; // 32 MiB
// An entry untouched for more drawn frames than this leaves at the ageing step.
constexpr uint32_t G1_RETAINED_SPRITE_MAX_AGE = 30;
constexpr const char *G1_TEXTURE_LOADS_TAG = "G1TextureLoads";
constexpr uint32_t G1_TEXTURE_LOADS_EVERY = 256;
constexpr uint64_t G1_TEXTURE_LOADS_WINDOW_MS = 5000;

constexpr uint32_t G1_FNV_OFFSET = 2166136261u;
constexpr uint32_t G1_FNV_PRIME = 16777619u;

// FNV-1a over the path bytes, then the frame word, then the variant word.
inline uint32_t G1SpriteFrameHash(const char *pPath, size_t nLen, int32_t nFrame, uint32_t uVariant) {
    uint32_t h = G1_FNV_OFFSET;
    for (size_t i = 0; i < nLen; ++i) {
        h ^= static_cast<unsigned char>(pPath[i]);
        h *= G1_FNV_PRIME;
    }
    h ^= static_cast<uint32_t>(nFrame);
    h *= G1_FNV_PRIME;
    h ^= uVariant;
    h *= G1_FNV_PRIME;
    return h;
}

// Direct-mapped by hash & (N - 1); keeps failures as negative entries (no texture).
template <class Tex, class Geo, uint32_t N> class G1SpriteFrameCache {
    static_assert((N & (N - 1)) == 0, "slot count is a power of two");

public:
    struct Slot {
        char path[G1_SPR_PATH_CACHE_MAX];
        int32_t frame;
        uint32_t variant;
        Tex *texture; // one reference held; null: a negative entry
        Geo geometry;
        uint8_t used;
    };

    static constexpr uint32_t kMask = N - 1;

    G1SpriteFrameCache() = default;
    ~G1SpriteFrameCache() {
        m_bActive = false;
        ReleaseUsed();
    }
    G1SpriteFrameCache(const G1SpriteFrameCache &) = delete;
    G1SpriteFrameCache &operator=(const G1SpriteFrameCache &) = delete;

    // The slot of the key when it holds it (path length below the cache maximum).
    Slot *Find(uint32_t uHash, const char *pPath, size_t nLen, int32_t nFrame, uint32_t uVariant) {
        Slot &s = m_Slots[uHash & kMask];
        if (s.used && s.frame == nFrame && s.variant == uVariant && std::memcmp(s.path, pPath, nLen) == 0 &&
            s.path[nLen] == 0)
            return &s;
        return nullptr;
    }

    // Overwrites the key's slot; a null texture makes a negative entry (geometry not copied).
    void Store(uint32_t uHash, const char *pPath, size_t nLen, int32_t nFrame, uint32_t uVariant, Tex *pTexture,
               const Geo *pGeometry) {
        const uint32_t i = uHash & kMask;
        Slot &s = m_Slots[i];
        if (pTexture)
            pTexture->retain();
        if (s.texture)
            s.texture->release();
        if (!s.used)
            m_Used[m_nUsed++] = i;
        std::memcpy(s.path, pPath, nLen);
        s.path[nLen] = 0;
        s.frame = nFrame;
        s.variant = uVariant;
        s.texture = pTexture;
        if (pTexture && pGeometry)
            s.geometry = *pGeometry;
        s.used = 1;
    }

    // Releases and frees every slot used since the last call.
    void ReleaseUsed() {
        for (uint32_t k = 0; k < m_nUsed; ++k) {
            Slot &s = m_Slots[m_Used[k]];
            if (s.texture)
                s.texture->release();
            s.texture = nullptr;
            s.used = 0;
        }
        m_nUsed = 0;
    }

    void BeginFrame() {
        ReleaseUsed();
        m_bActive = true;
        m_uHits = 0;
        m_uMisses = 0;
    }
    void EndFrame() {
        m_bActive = false;
        ReleaseUsed();
    }

    uint32_t UsedCount() const { return m_nUsed; }
    const Slot &SlotAt(uint32_t i) const { return m_Slots[i & kMask]; }

    bool m_bActive = false;
    uint32_t m_uHits = 0;
    uint32_t m_uMisses = 0;

private:
    Slot m_Slots[N] = {};
    uint32_t m_Used[N] = {};
    uint32_t m_nUsed = 0;
};

// Direct-mapped by hash & (N - 1), with a use list whose head is the least recently used.
template <class Tex, class Geo, uint32_t N> class G1RetainedSpriteCache {
    static_assert((N & (N - 1)) == 0, "slot count is a power of two");

public:
    struct Slot {
        char path[G1_SPR_PATH_CACHE_MAX];
        int32_t frame;
        int32_t prev; // -1: none
        int32_t next;
        uint32_t variant;
        uint32_t stamp; // last use
        Tex *texture;   // one reference held; null: a free slot
        Geo geometry;
        uint64_t size;
    };

    static constexpr uint32_t kMask = N - 1;

    G1RetainedSpriteCache() = default;
    ~G1RetainedSpriteCache() { Clear(); }
    G1RetainedSpriteCache(const G1RetainedSpriteCache &) = delete;
    G1RetainedSpriteCache &operator=(const G1RetainedSpriteCache &) = delete;

    static uint64_t SizeOf(const Tex *pTexture) {
        return static_cast<uint64_t>(pTexture->pixelsWide()) * static_cast<uint64_t>(pTexture->pixelsHigh()) * 4u;
    }

    int32_t Find(uint32_t uHash, const char *pPath, size_t nLen, int32_t nFrame, uint32_t uVariant) const {
        if (nLen >= G1_SPR_PATH_CACHE_MAX)
            return -1;
        const uint32_t i = uHash & kMask;
        const Slot &s = m_Slots[i];
        if (s.texture && s.frame == nFrame && s.variant == uVariant && std::memcmp(s.path, pPath, nLen) == 0 &&
            s.path[nLen] == 0)
            return static_cast<int32_t>(i);
        return -1;
    }

    // A hit: the entry becomes the most recently used, stamped now.
    void Touch(int32_t i) {
        if (i != m_nTail) {
            Unlink(i);
            Append(i);
        }
        m_Slots[i].stamp = m_uStamp;
    }

    // Takes a reference, makes room under the budget and fills the key's slot. False (nothing
    // retained) for a size of 0, a size above the budget or a path too long to cache.
    bool Insert(uint32_t uHash, const char *pPath, size_t nLen, int32_t nFrame, uint32_t uVariant, Tex *pTexture,
                const Geo &geometry) {
        const uint64_t size = SizeOf(pTexture);
        if (size == 0 || size > m_uBudget || nLen >= G1_SPR_PATH_CACHE_MAX)
            return false;
        pTexture->retain();
        const int32_t i = static_cast<int32_t>(uHash & kMask);
        Remove(i);
        while (m_nHead != -1 && m_uTotal > m_uBudget - size)
            Remove(m_nHead);
        Slot &s = m_Slots[i];
        std::memcpy(s.path, pPath, nLen);
        s.path[nLen] = 0;
        s.frame = nFrame;
        s.variant = uVariant;
        s.texture = pTexture;
        s.geometry = geometry;
        s.size = size;
        m_uTotal += size;
        Append(i);
        s.stamp = m_uStamp;
        return true;
    }

    void Remove(int32_t i) {
        if (i < 0 || static_cast<uint32_t>(i) >= N)
            return;
        Slot &s = m_Slots[i];
        if (!s.texture)
            return;
        Unlink(i);
        Tex *t = s.texture;
        s.texture = nullptr;
        m_uTotal -= s.size;
        s.size = 0;
        t->release();
    }

    void Clear() {
        while (m_nHead != -1)
            Remove(m_nHead);
    }

    // Once per drawn frame.
    void Tick() {
        if (++m_uStamp == 0) {
            Clear();
            m_uStamp = 1;
        }
        while (m_nHead != -1 && m_uStamp - m_Slots[m_nHead].stamp > G1_RETAINED_SPRITE_MAX_AGE)
            Remove(m_nHead);
    }

    const Slot &SlotAt(int32_t i) const { return m_Slots[static_cast<uint32_t>(i) & kMask]; }
    int32_t Head() const { return m_nHead; }
    int32_t Tail() const { return m_nTail; }
    uint64_t Total() const { return m_uTotal; }

    uint64_t m_uBudget = G1_RETAINED_SPRITE_BUDGET;
    uint32_t m_uStamp = 1;

private:
    void Unlink(int32_t i) {
        Slot &s = m_Slots[i];
        if (s.prev != -1)
            m_Slots[s.prev].next = s.next;
        else
            m_nHead = s.next;
        if (s.next != -1)
            m_Slots[s.next].prev = s.prev;
        else
            m_nTail = s.prev;
        s.prev = s.next = -1;
    }
    void Append(int32_t i) {
        Slot &s = m_Slots[i];
        s.prev = m_nTail;
        s.next = -1;
        if (m_nTail != -1)
            m_Slots[m_nTail].next = i;
        else
            m_nHead = i;
        m_nTail = i;
    }

    Slot m_Slots[N] = {};
    int32_t m_nHead = -1;
    int32_t m_nTail = -1;
    uint64_t m_uTotal = 0;
};

// Counters of the loader road, reported under "G1TextureLoads" every 5 s.
struct G1TextureLoadStats {
    bool started = false;
    uint64_t windowStartMs = 0;
    uint32_t requests = 0;
    uint32_t negativeHits = 0;
    uint32_t negativeLoads = 0;
    uint32_t positiveLoads = 0;
    uint32_t retainedHits = 0;
};

// Both caches, their switches and the statistics over one loader: the road of every request.
// The loader gets the lower-cased path (the whole of it), the frame and the variant.
template <class Tex, class Geo, uint32_t NFrame, uint32_t NRetained> class G1SpriteFrameTextures {
public:
    using Loader = std::function<Tex *(const char *pLowerPath, int32_t nFrame, uint32_t uVariant, Geo *pGeometry)>;
    using FrameCache = G1SpriteFrameCache<Tex, Geo, NFrame>;
    using RetainedCache = G1RetainedSpriteCache<Tex, Geo, NRetained>;

    explicit G1SpriteFrameTextures(Loader loader = {}) : m_Loader(std::move(loader)) {}
    void SetLoader(Loader loader) { m_Loader = std::move(loader); }

    Tex *Load(const char *pPath, int32_t nFrame, bool bReload, uint32_t uVariant, Geo *pGeometry) {
        CountRequest();
        const size_t nLen = pPath ? std::strlen(pPath) : 0;
        const uint32_t uHash = G1SpriteFrameHash(pPath ? pPath : "", nLen, nFrame, uVariant);
        const bool bCacheable = nLen < G1_SPR_PATH_CACHE_MAX;

        if (bReload) {
            if (pPath)
                m_Retained.Remove(m_Retained.Find(uHash, pPath, nLen, nFrame, uVariant));
            Tex *t = CallLoader(pPath, nLen, nFrame, uVariant, pGeometry);
            ++(t ? m_Stats.positiveLoads : m_Stats.negativeLoads);
            return t;
        }
        if (!pPath) {
            Tex *t = CallLoader(pPath, nLen, nFrame, uVariant, pGeometry);
            ++(t ? m_Stats.positiveLoads : m_Stats.negativeLoads);
            return t;
        }

        if (m_Frame.m_bActive) {
            if (typename FrameCache::Slot *s =
                    bCacheable ? m_Frame.Find(uHash, pPath, nLen, nFrame, uVariant) : nullptr) {
                ++m_Frame.m_uHits;
                if (s->texture) {
                    if (pGeometry)
                        *pGeometry = s->geometry;
                    return s->texture;
                }
                ++m_Stats.negativeHits;
                return nullptr;
            }
            ++m_Frame.m_uMisses;
        }

        if (m_bRetainedOn) {
            const int32_t i = m_Retained.Find(uHash, pPath, nLen, nFrame, uVariant);
            if (i != -1) {
                const typename RetainedCache::Slot &s = m_Retained.SlotAt(i);
                Tex *t = s.texture;
                if (pGeometry)
                    *pGeometry = s.geometry;
                m_Retained.Touch(i);
                ++m_Stats.retainedHits;
                if (m_Frame.m_bActive && bCacheable)
                    m_Frame.Store(uHash, pPath, nLen, nFrame, uVariant, t, &s.geometry);
                return t;
            }
        }

        Geo geometry{};
        Tex *t = CallLoader(pPath, nLen, nFrame, uVariant, &geometry);
        if (t) {
            ++m_Stats.positiveLoads;
            if (pGeometry)
                *pGeometry = geometry;
            if (m_Frame.m_bActive && bCacheable)
                m_Frame.Store(uHash, pPath, nLen, nFrame, uVariant, t, &geometry);
            if (m_bRetainedOn)
                m_Retained.Insert(uHash, pPath, nLen, nFrame, uVariant, t, geometry);
            return t;
        }
        ++m_Stats.negativeLoads;
        if (m_Frame.m_bActive && bCacheable)
            m_Frame.Store(uHash, pPath, nLen, nFrame, uVariant, nullptr, nullptr);
        return nullptr;
    }

    void BeginFrame() {
        m_Frame.BeginFrame();
        m_bRetainedOn = true;
    }
    // The frame's hit and miss counts, then the window closes.
    void EndFrame(uint32_t *pHits, uint32_t *pMisses) {
        if (pHits)
            *pHits = m_Frame.m_uHits;
        if (pMisses)
            *pMisses = m_Frame.m_uMisses;
        m_bRetainedOn = false;
        m_Frame.EndFrame();
    }

    // Everything back to the first state (caches emptied, switches off, statistics zeroed).
    void Reset() {
        m_Frame.m_bActive = false;
        m_Frame.ReleaseUsed();
        m_Frame.m_uHits = m_Frame.m_uMisses = 0;
        m_bRetainedOn = false;
        m_Retained.Clear();
        m_Retained.m_uStamp = 1;
        m_Retained.m_uBudget = G1_RETAINED_SPRITE_BUDGET;
        m_Stats = G1TextureLoadStats{};
    }

    FrameCache &Frame() { return m_Frame; }
    RetainedCache &Retained() { return m_Retained; }
    G1TextureLoadStats &Stats() { return m_Stats; }
    bool RetainedOn() const { return m_bRetainedOn; }

private:
    // The clock is read only at the first request and at every 256th.
    void CountRequest() {
        if (!m_Stats.started) {
            m_Stats.started = true;
            m_Stats.windowStartMs = g_ClockMs();
        }
        if (++m_Stats.requests % G1_TEXTURE_LOADS_EVERY != 0)
            return;
        const uint64_t now = g_ClockMs();
        if (now - m_Stats.windowStartMs >= G1_TEXTURE_LOADS_WINDOW_MS) {
            host::log(host::LogLevel::Info, G1_TEXTURE_LOADS_TAG,
                      "requests=%u negative_hits=%u negative_loads=%u positive_loads=%u retained_hits=%u "
                      "retained_bytes=%u",
                      m_Stats.requests, m_Stats.negativeHits, m_Stats.negativeLoads, m_Stats.positiveLoads,
                      m_Stats.retainedHits, static_cast<uint32_t>(m_Retained.Total()));
            m_Stats.requests = m_Stats.negativeHits = m_Stats.negativeLoads = m_Stats.positiveLoads =
                m_Stats.retainedHits = 0;
            m_Stats.windowStartMs = now;
        }
    }

    // The loader's copy is lower-cased and holds the whole path, however long.
    Tex *CallLoader(const char *pPath, size_t nLen, int32_t nFrame, uint32_t uVariant, Geo *pGeometry) {
        if (!m_Loader)
            return nullptr;
        if (!pPath)
            return m_Loader(nullptr, nFrame, uVariant, pGeometry);
        char small[G1_SPR_PATH_CACHE_MAX];
        std::string big;
        char *p = small;
        if (nLen >= sizeof small) {
            big.assign(pPath, nLen);
            p = &big[0];
        } else {
            std::memcpy(small, pPath, nLen + 1);
        }
        for (size_t i = 0; i < nLen; ++i)
            if (p[i] >= 'A' && p[i] <= 'Z')
                p[i] = static_cast<char>(p[i] - 'A' + 'a');
        return m_Loader(p, nFrame, uVariant, pGeometry);
    }

    Loader m_Loader;
    FrameCache m_Frame;
    RetainedCache m_Retained;
    bool m_bRetainedOn = false;
    G1TextureLoadStats m_Stats;
};

using G1SprFrameTextures =
    G1SpriteFrameTextures<eng::Texture, SPRFRAMSINFO, G1_SPRITE_FRAME_CACHE_SLOTS, G1_RETAINED_SPRITE_CACHE_SLOTS>;

// The process's caches over the image store (never destroyed: the engine may be gone at exit;
// the renderer's reset and G1RetainedSpriteCacheClear empty them).
G1SprFrameTextures &G1SprFrameTexturesShared();

// A texture (borrowed: valid until the end of the current frame at least) or null; fills the
// geometry. Reload bypasses both caches and drops the key's retained entry.
eng::Texture *LoadSprFrameTexture(const char *pPath, int nFrame, bool bReload, unsigned uVariant,
                                  SPRFRAMSINFO *pGeometry);

// The drawn frame's window: the per-frame cache emptied and active, the retained cache on.
void G1SpriteFrameCacheBeginFrame();
// Adds the frame's hits and misses to the profiler (also while it is off), closes the window.
void G1SpriteFrameCacheEndFrame();
// Once per drawn frame: ages the retained cache.
void G1RetainedSpriteCacheTick();
void G1RetainedSpriteCacheClear();
// The renderer's reset: caches emptied, switches off, statistics zeroed.
void G1SpriteFrameCachesReset();
