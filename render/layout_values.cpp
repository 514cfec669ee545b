/*
 * Serves layout values through up to three levels of cache. Numbered rows are looked up by integer
 * first; on a miss they build a section name and go through the same text-keyed path as the other
 * values. That path tries a small table indexed by text addresses, then an ordered map, and only
 * then calls the registered reader. Changing the reader empties the text caches at once and raises
 * the generation, which makes each by-number cache empty itself at its next use.
 */
#include "render/layout_values.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

using Key = std::pair<std::string, std::string>;
using KeyView = std::pair<std::string_view, std::string_view>;

// Looked up every frame for every NPC: a lookup compares views and builds no strings.
struct KeyLess {
    using is_transparent = void;
    static KeyView View(const Key &k) { return KeyView(k.first, k.second); }
    static KeyView View(const KeyView &k) { return k; }
    template <class A, class B> bool operator()(const A &a, const B &b) const { return View(a) < View(b); }
};

iLayoutReader *&Reader() {
    static iLayoutReader *s_pReader = nullptr;
    return s_pReader;
}

// Starts at 1 while the by-number caches start at 0, so their first use counts as a change.
uint64_t &Generation() {
    static uint64_t s_uGeneration = 1;
    return s_uGeneration;
}

std::map<Key, float, KeyLess> &Floats() {
    static std::map<Key, float, KeyLess> s_Values;
    return s_Values;
}

std::map<Key, eng::Vec2, KeyLess> &Points() {
    static std::map<Key, eng::Vec2, KeyLess> s_Values;
    return s_Values;
}

KeyView MakeKey(const char *pSection, const char *pKey) {
    return KeyView(pSection ? pSection : "", pKey ? pKey : "");
}

// In front of a map: the last entry found by each pair of text addresses (callers pass literals),
// checked against the entry's own texts, so that a caller's reused buffer still finds its own.
template <class Map> struct Front {
    static constexpr size_t kSlots = 256;
    struct Slot {
        const char *pSection = nullptr, *pKey = nullptr;
        const typename Map::value_type *pEntry = nullptr;
    } slots[kSlots];
    static size_t Index(const char *pSection, const char *pKey) {
        // Section address 0x1000 and key address 0x2000 give h = 0x21000; xor with h >> 9 (0x108)
        // gives 0x21108, so slot 8. Colliding pairs simply overwrite each other.
        const uintptr_t h = reinterpret_cast<uintptr_t>(pSection) * 31 + reinterpret_cast<uintptr_t>(pKey);
        return (h ^ (h >> 9)) % kSlots;
    }
    void Clear() {
        for (Slot &s : slots)
            s = Slot();
    }
};

// One table per map type, not per map object: a second map of the same type would share its slots.
template <class Map> Front<Map> &FrontOf(Map &) {
    static Front<Map> s_Front;
    return s_Front;
}

template <class Map, class Read>
typename Map::mapped_type Cached(Map &m, const char *pSection, const char *pKey, Read read) {
    typename Front<Map>::Slot &slot = FrontOf(m).slots[Front<Map>::Index(pSection, pKey)];
    // Null texts never match here and take the map path, where they count as "".
    if (slot.pEntry && slot.pSection == pSection && slot.pKey == pKey && pSection && pKey &&
        std::strcmp(slot.pEntry->first.first.c_str(), pSection) == 0 &&
        std::strcmp(slot.pEntry->first.second.c_str(), pKey) == 0)
        return slot.pEntry->second;
    const KeyView k = MakeKey(pSection, pKey);
    auto it = m.find(k);
    if (it == m.end()) {
        // The strings are built only on a miss; they give the reader terminated texts and become
        // the map's key.
        const Key owned(k.first, k.second);
        // A 0 returned for want of a reader is cached like any other value, until the reader
        // changes.
        const typename Map::mapped_type v = read(owned.first.c_str(), owned.second.c_str());
        it = m.emplace(owned, v).first;
    }
    // A map's entries stay where they are until it is cleared, which clears the front too.
    slot.pSection = pSection, slot.pKey = pKey, slot.pEntry = &*it;
    return it->second;
}

} // namespace

iLayoutReader *g_SetLayoutReader(iLayoutReader *pReader) {
    iLayoutReader *prev = Reader();
    Reader() = pReader;
    Floats().clear();
    Points().clear();
    // The slots point into the maps just emptied, so they must be cleared before the next look-up
    // compares their texts.
    FrontOf(Floats()).Clear();
    FrontOf(Points()).Clear();
    ++Generation();
    return prev;
}

uint64_t g_LayoutGeneration() {
    return Generation();
}

iLayoutReader *g_GetLayoutReader() {
    return Reader();
}

float CachedLayoutFloat(const char *pSection, const char *pKey) {
    return Cached(Floats(), pSection, pKey, [](const char *pS, const char *pK) {
        iLayoutReader *r = Reader();
        return r ? static_cast<float>(r->Float(G1_GAME_WORLD_LAYOUT, pS, pK)) : 0.0f;
    });
}

eng::Vec2 CachedLayoutPoint(const char *pSection, const char *pKey) {
    return Cached(Points(), pSection, pKey, [](const char *pS, const char *pK) {
        iLayoutReader *r = Reader();
        return r ? r->Point(G1_GAME_WORLD_LAYOUT, pS, pK) : eng::Vec2(0, 0);
    });
}

eng::Vec2 RenderOriginAnchor() {
    return CachedLayoutPoint("Render_OriginAnchor", "AnchorPoint");
}

eng::Vec2 RenderOrigin() {
    return CachedLayoutPoint("Render_Origin", "Position");
}

namespace {

// A numbered row's value, read once per generation of the reader.
template <class T, class Read> T ByNumber(int n, Read read) {
    // Each instantiation has its own statics, so row 3 of one kind never answers for row 3 of
    // another.
    static std::unordered_map<int, T> s_Values;
    static uint64_t s_uGeneration = 0;
    if (s_uGeneration != Generation()) {
        s_Values.clear();
        s_uGeneration = Generation();
    }
    auto it = s_Values.find(n);
    if (it == s_Values.end())
        it = s_Values.emplace(n, read(n)).first;
    return it->second;
}

template <size_t N> void RowSection(char (&section)[N], const char *pKind, int n) {
    // Kind "Anchor" with n = 7 gives "GameWorld.AutoLayout.Anchor.7.0". The longest kind used,
    // "PositionExpr", needs at most 48 bytes with any 32-bit n, so 64 is enough.
    std::snprintf(section, N, "GameWorld.AutoLayout.%s.%d.0", pKind, n);
}

} // namespace

float CachedLayoutExpr(int n) {
    return ByNumber<float>(n, [](int k) {
        char section[64];
        RowSection(section, "PositionExpr", k);
        // The buffer dies on return, but the map keeps its own copy of the text.
        return CachedLayoutFloat(section, "N0");
    });
}

eng::Vec2 CachedLayoutAnchor(int n) {
    return ByNumber<eng::Vec2>(n, [](int k) {
        char section[64];
        RowSection(section, "Anchor", k);
        return CachedLayoutPoint(section, "AnchorPoint");
    });
}

eng::Size CachedLayoutBoxSize(int n) {
    return ByNumber<eng::Size>(n, [](int k) {
        char section[64];
        RowSection(section, "Size", k);
        // The size is read as a point, x being the width and y the height.
        const eng::Vec2 p = CachedLayoutPoint(section, "Size");
        return eng::Size(p.x, p.y);
    });
}
