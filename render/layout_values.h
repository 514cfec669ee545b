#pragma once

// The main scene's layout numbers for the renderer, read once per (section, key) from the main
// scene's layout file and kept for the process. The game layer registers the layout reader at
// start-up; before that (and without one) every value reads as 0.

#include <cstdint>

#include "platform/engine/geometry.h"

constexpr const char *G1_GAME_WORLD_LAYOUT = "spr/uigiaodien/game_world.ini";

// Reads one number or one "a,b" pair of a layout file; absent or malformed gives 0 or (0, 0).
class iLayoutReader {
public:
    virtual double Float(const char *pFile, const char *pSection, const char *pKey) = 0;
    virtual eng::Vec2 Point(const char *pFile, const char *pSection, const char *pKey) = 0;

protected:
    ~iLayoutReader() = default;
};

// Registers the reader (null: none) and drops every cached value. Returns the previous one.
iLayoutReader *g_SetLayoutReader(iLayoutReader *pReader);
iLayoutReader *g_GetLayoutReader();
// Raised by every change of reader: what was placed by the values of another reader is stale.
uint64_t g_LayoutGeneration();

// Read through the reader at the first call for each (section, key); null counts as "".
float CachedLayoutFloat(const char *pSection, const char *pKey);
eng::Vec2 CachedLayoutPoint(const char *pSection, const char *pKey);
// The numbered auto-layout rows ("GameWorld.AutoLayout.PositionExpr.<n>.0" / "N0",
// "GameWorld.AutoLayout.Anchor.<n>.0" / "AnchorPoint", "GameWorld.AutoLayout.Size.<n>.0" / "Size"),
// kept by number: callers ask for them every frame for every NPC.
float CachedLayoutExpr(int n);
eng::Vec2 CachedLayoutAnchor(int n);
eng::Size CachedLayoutBoxSize(int n);

// The anchor of every world sprite ("Render_OriginAnchor" / "AnchorPoint").
eng::Vec2 RenderOriginAnchor();
// "Render_Origin" / "Position".
eng::Vec2 RenderOrigin();
