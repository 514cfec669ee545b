/*
 * Gives overhead name labels their text and picture, reusing a texture when the same text was
 * already made with the same label settings. G1RefreshNameText compares the raw text with the
 * label's last one, builds a key from text and settings, then either hands over the cached texture
 * or lets the label make one and stores that. The cache pairs a map with a list of keys in order
 * of use; an entry holds the iterator to its own list node, so map and list must change together.
 */
#include "render/name_text_cache.h"

#include <chrono>
#include <cstring>

#include "base/clock.h"
#include "base/code_page.h"
#include "platform/engine/director.h"
#include "platform/engine/label.h"
#include "platform/engine/texture.h"
#include "platform/host/log.h"
#include "render/overhead.h"

G1TextTextureCache &G1TextTextureCache::Shared() {
    static G1TextTextureCache *const s_pCache = new G1TextTextureCache();
    return *s_pCache;
}

// The list node is erased before the map entry, because the iterator to it lives in that entry.
void G1TextTextureCache::Drop(std::map<std::string, Entry>::iterator it) {
    m_uTotal -= it->second.cost;
    if (it->second.texture)
        it->second.texture->release();
    m_Recency.erase(it->second.recency);
    m_Map.erase(it);
}

void G1TextTextureCache::Put(const std::string &key, eng::Texture *texture, const eng::Rect &rect, uint64_t cost) {
    if (!texture || cost == 0 || cost > kBudgetBytes)
        return;
    // Retained before Drop, which might otherwise free the texture when the same one is stored
    // again under its key.
    texture->retain();
    auto it = m_Map.find(key);
    if (it != m_Map.end())
        Drop(it);
    // This ends with room for the new entry, since a cost above the whole budget was turned away
    // at the top. The front of the list is the entry unused for longest.
    while (!m_Map.empty() && (m_uTotal + cost > kBudgetBytes || m_Map.size() >= kMaxEntries))
        Drop(m_Map.find(m_Recency.front()));
    m_Recency.push_back(key);
    Entry &e = m_Map[key];
    e.texture = texture;
    e.rect = rect;
    e.cost = cost;
    e.recency = std::prev(m_Recency.end());
    m_uTotal += cost;
}

const G1TextTextureCache::Entry *G1TextTextureCache::Lookup(const std::string &key) {
    auto it = m_Map.find(key);
    if (it == m_Map.end())
        return nullptr;
    // splice moves the list node itself, so the stored iterator stays valid. The returned entry
    // may be used until it is dropped.
    m_Recency.splice(m_Recency.end(), m_Recency, it->second.recency);
    return &it->second;
}

void G1TextTextureCache::Clear() {
    while (!m_Map.empty())
        Drop(m_Map.begin());
}

G1NameTextStats &G1NameTextStatsShared() {
    static G1NameTextStats s_Stats;
    return s_Stats;
}

namespace {

template <typename T> void AppendRaw(std::string &key, T value) {
    // The bytes are copied as they are, so floats must match bit for bit: 0.0 and -0.0 give
    // different keys.
    char b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    key.append(b, sizeof(T));
}

void AppendRgb(std::string &key, const eng::Color3B &c) {
    key.push_back(static_cast<char>(c.r));
    key.push_back(static_cast<char>(c.g));
    key.push_back(static_cast<char>(c.b));
}

} // namespace

std::string G1NameTextKey(const eng::Label *pLabel, const char *pRaw, size_t nRawLen) {
    std::string key;
    // The parts other than text and font name take at most 59 bytes, which leaves 37 for the font
    // name before the string has to grow.
    key.reserve(nRawLen + 96);
    key.append(pRaw, nRawLen);
    // The zero marks where the text ends. Without it, text "ab" with font "c" would start the key
    // with the same bytes as text "a" with font "bc".
    key.push_back(0);
    key.append(pLabel->fontName());
    key.push_back(0);
    AppendRaw<float>(key, pLabel->fontSize());
    AppendRaw<float>(key, pLabel->dimensions().width);
    AppendRaw<float>(key, pLabel->dimensions().height);
    AppendRaw<int32_t>(key, static_cast<int32_t>(pLabel->horizontalAlignment()));
    AppendRaw<int32_t>(key, static_cast<int32_t>(pLabel->verticalAlignment()));
    key.push_back(pLabel->hasStroke() ? 1 : 0);
    if (pLabel->hasStroke()) {
        AppendRgb(key, pLabel->strokeColor());
        AppendRaw<float>(key, pLabel->strokeWidth());
    }
    key.push_back(pLabel->hasShadow() ? 1 : 0);
    if (pLabel->hasShadow()) {
        AppendRaw<float>(key, pLabel->shadowOffset().width);
        AppendRaw<float>(key, pLabel->shadowOffset().height);
        AppendRaw<float>(key, pLabel->shadowOpacity());
        AppendRaw<float>(key, pLabel->shadowBlur());
    }
    // The fill colour and the byte the system keeps after it (always 0 here).
    AppendRgb(key, pLabel->fillColor());
    key.push_back(0);
    AppendRaw<float>(key, eng::Director::instance().scaleX());
    AppendRaw<float>(key, eng::Director::instance().scaleY());
    return key;
}

void G1RefreshNameText(G1NpcNameLabel *pLabel, const char *pRaw, size_t nRawLen) {
    if (!pLabel || !pRaw)
        return;
    G1NameTextStats &st = G1NameTextStatsShared();
    if (!st.windowStarted) {
        st.windowStarted = true;
        st.windowStartMs = g_ClockMs();
    }
    ++st.requests;
    const std::string &last = pLabel->rawText();
    if (!(last.size() == nRawLen && std::memcmp(last.data(), pRaw, nRawLen) == 0)) {
        const auto t0 = std::chrono::steady_clock::now();
        pLabel->setRawText(pRaw, nRawLen);
        const std::string key = G1NameTextKey(pLabel, pRaw, nRawLen);
        G1TextTextureCache &cache = G1TextTextureCache::Shared();
        const std::string utf8 = tcvn2utf8(pRaw, nRawLen, 1);
        if (const G1TextTextureCache::Entry *e = cache.Lookup(key)) {
            pLabel->setStringOnly(utf8);
            pLabel->setTexture(e->texture);
            pLabel->setTextureRect(e->rect, false, e->rect.size);
            ++st.reused;
        } else {
            pLabel->setString(utf8);
            // The cost counts 4 bytes a pixel: a texture of 128 by 32 costs 16384, and 1024 of
            // those fill the budget.
            if (eng::Texture *t = pLabel->texture())
                cache.Put(key, t, pLabel->textureRect(),
                          static_cast<uint64_t>(t->pixelsWide()) * 4 * static_cast<uint64_t>(t->pixelsHigh()));
        }
        ++st.changed;
        st.rasterMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    // The window's age is tested on each 128th request. If it is still too young, the count runs
    // on and the next test comes at 256.
    if (st.requests % G1_NAME_TEXT_REPORT_EVERY == 0 && g_ClockMs() - st.windowStartMs >= G1_NAME_TEXT_WINDOW_MS) {
        const G1TextTextureCache &cache = G1TextTextureCache::Shared();
        host::log(host::LogLevel::Info, G1_NAME_TEXT_TAG,
                  "requests=%u changed=%u reused=%u raster_ms=%.3f cache_bytes=%u entries=%u full_names=1", st.requests,
                  st.changed, st.reused, st.rasterMs, static_cast<unsigned>(cache.TotalBytes()),
                  static_cast<unsigned>(cache.Count()));
        st.requests = st.changed = st.reused = 0;
        st.rasterMs = 0;
        st.windowStartMs = g_ClockMs();
    }
}

void G1ResetNameText() {
    G1TextTextureCache::Shared().Clear();
    G1NameTextStatsShared() = G1NameTextStats();
}
