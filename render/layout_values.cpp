#include "render/layout_values.h"

#include <map>
#include <string>
#include <utility>

namespace {

using Key = std::pair<std::string, std::string>;

iLayoutReader *&Reader() {
    static iLayoutReader *s_pReader = nullptr;
    return s_pReader;
}

std::map<Key, float> &Floats() {
    static std::map<Key, float> s_Values;
    return s_Values;
}

std::map<Key, eng::Vec2> &Points() {
    static std::map<Key, eng::Vec2> s_Values;
    return s_Values;
}

Key MakeKey(const char *pSection, const char *pKey) {
    return Key(pSection ? pSection : "", pKey ? pKey : "");
}

} // namespace

iLayoutReader *g_SetLayoutReader(iLayoutReader *pReader) {
    iLayoutReader *prev = Reader();
    Reader() = pReader;
    Floats().clear();
    Points().clear();
    return prev;
}

iLayoutReader *g_GetLayoutReader() {
    return Reader();
}

float CachedLayoutFloat(const char *pSection, const char *pKey) {
    Key k = MakeKey(pSection, pKey);
    auto it = Floats().find(k);
    if (it != Floats().end())
        return it->second;
    iLayoutReader *r = Reader();
    const float v = r ? static_cast<float>(r->Float(G1_GAME_WORLD_LAYOUT, k.first.c_str(), k.second.c_str())) : 0.0f;
    Floats().emplace(std::move(k), v);
    return v;
}

eng::Vec2 CachedLayoutPoint(const char *pSection, const char *pKey) {
    Key k = MakeKey(pSection, pKey);
    auto it = Points().find(k);
    if (it != Points().end())
        return it->second;
    iLayoutReader *r = Reader();
    const eng::Vec2 v = r ? r->Point(G1_GAME_WORLD_LAYOUT, k.first.c_str(), k.second.c_str()) : eng::Vec2(0, 0);
    Points().emplace(std::move(k), v);
    return v;
}

eng::Vec2 RenderOriginAnchor() {
    return CachedLayoutPoint("Render_OriginAnchor", "AnchorPoint");
}

eng::Vec2 RenderOrigin() {
    return CachedLayoutPoint("Render_Origin", "Position");
}
