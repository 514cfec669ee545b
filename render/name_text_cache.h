#pragma once

// Rendered overhead name textures shared between labels: a name that comes back (another NPC of
// the same text, a suffix that toggles) takes its texture from here instead of being rasterised.
// Process-wide; main thread only.

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "platform/engine/geometry.h"

namespace eng {
class Label;
class Texture;
} // namespace eng
class G1NpcNameLabel;

constexpr const char *G1_NAME_TEXT_TAG = "G1NameText";
constexpr uint32_t G1_NAME_TEXT_REPORT_EVERY = 128;
constexpr uint64_t G1_NAME_TEXT_WINDOW_MS = 5000;

class G1TextTextureCache {
public:
    static constexpr uint64_t kBudgetBytes = 16777216;
    static constexpr size_t kMaxEntries = 2048;

    struct Entry {
        eng::Texture *texture = nullptr; // a reference held by the cache
        eng::Rect rect;
        uint64_t cost = 0;
        std::list<std::string>::iterator recency;
    };

    // The one instance, made on first use and never destroyed.
    static G1TextTextureCache &Shared();

    // Stores the texture under the key, evicting the least recent entries to fit.
    void Put(const std::string &key, eng::Texture *texture, const eng::Rect &rect, uint64_t cost);
    // The entry of the key moved to the recent end, or null.
    const Entry *Lookup(const std::string &key);
    // Every entry dropped.
    void Clear();

    uint64_t TotalBytes() const { return m_uTotal; }
    size_t Count() const { return m_Map.size(); }
    // Keys from least to most recent.
    const std::list<std::string> &Recency() const { return m_Recency; }

private:
    G1TextTextureCache() = default;
    void Drop(std::map<std::string, Entry>::iterator it);

    std::map<std::string, Entry> m_Map;
    std::list<std::string> m_Recency;
    uint64_t m_uTotal = 0;
};

struct G1NameTextStats {
    uint32_t requests = 0;
    uint32_t changed = 0;
    uint32_t reused = 0;
    double rasterMs = 0;
    uint64_t windowStartMs = 0;
    bool windowStarted = false;
};
G1NameTextStats &G1NameTextStatsShared();

// The cache key of a name on a label: the raw text and every label setting that changes its
// pixels, field by field.
std::string G1NameTextKey(const eng::Label *pLabel, const char *pRaw, size_t nRawLen);

// Gives the name label the raw (TCVN3) text through the cache; the same text as last time does
// nothing beyond counting the request.
void G1RefreshNameText(G1NpcNameLabel *pLabel, const char *pRaw, size_t nRawLen);

// Cache emptied and statistics cleared, between tests.
void G1ResetNameText();
