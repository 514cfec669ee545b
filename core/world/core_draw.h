#pragma once

#include <cstdint>

// Object kinds of the paint hooks.
enum {
    CORE_OBJ_GROUND = 2, // ground object, 1..255
    CORE_OBJ_NPC = 5,    // NPC, 1..1023
    CORE_OBJ_MISSLE = 7, // missile, 1..499
};

// Draw flags of the paint-order tree.
enum {
    CORE_DRAW_NODE = 1, // ground objects: the object keeps a map node
    CORE_DRAW_BODY = 2,
    CORE_DRAW_ABOVE = 4, // flying texts, overhead parts, object information
};

struct KLightInfo {
    int nMpsX;
    int nMpsY;
    int nMpsZ;
    uint32_t dwColor; // alpha in the highest byte, then red, green, blue
    int nRadius;
};

// The engine's visible size, read by the visibility test of the paint hooks.
void g_SetVisibleSize(float fWidth, float fHeight);

// Draws one entry of the paint order; a and b are ignored. Returns 1.
int CoreDrawGameObj(uint32_t uKind, int nIndex, int x, int y, int a, int b, int nFlags, int z);
// Fills the light of a missile or of the player's NPC; anything else leaves it untouched.
void CoreGetGameObjLightInfo(uint32_t uKind, int nIndex, KLightInfo *pLight);
