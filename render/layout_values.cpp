/*
 * Serves layout numbers from two maps, one for floats and one for points, and asks the registered
 * reader only when a (section, key) pair is not yet held. Both public lookups go through one
 * template, which differs only in the map and the read function. Registering a reader empties both
 * maps. There is no locking, so callers must stay on one thread.
 */
#include "render/layout_values.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace {

using Key = std::pair<std::string, std::string>;
using KeyView = std::pair<std::string_view, std::string_view>;

// Looked up every frame for every NPC: a lookup compares views and builds no strings.
struct KeyLess {
    using is_transparent = void;
    // Owned and borrowed keys are reduced to the same view pair, so both sort alike; otherwise
    // find could miss an entry that is present.
    static KeyView View(const Key &k) { return KeyView(k.first, k.second); }
    static KeyView View(const KeyView &k) { return k; }
    template <class A, class B> bool operator()(const A &a, const B &b) const { return View(a) < View(b); }
};

iLayoutReader *&Reader() {
    static iLayoutReader *s_pReader = nullptr;
    return s_pReader;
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
    // A string_view must not be built from a null pointer, so null becomes "" here.
    return KeyView(pSection ? pSection : "", pKey ? pKey : "");
}

template <class Map, class Read>
typename Map::mapped_type Cached(Map &m, const char *pSection, const char *pKey, Read read) {
    const KeyView k = MakeKey(pSection, pKey);
    auto it = m.find(k);
    if (it != m.end())
        return it->second;
    // The reader needs terminated strings, which a view does not promise; the copy also becomes
    // the map's key.
    const Key owned(k.first, k.second);
    const typename Map::mapped_type v = read(owned.first.c_str(), owned.second.c_str());
    // A 0 for an absent value is kept as well, so it is not read again each frame.
    m.emplace(owned, v);
    return v;
}

} // namespace

iLayoutReader *g_SetLayoutReader(iLayoutReader *pReader) {
    iLayoutReader *prev = Reader();
    Reader() = pReader;
    // Zeros stored before a reader was registered would otherwise stay. Registering the same
    // reader again also forces a fresh read.
    Floats().clear();
    Points().clear();
    return prev;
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
