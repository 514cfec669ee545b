/*
 * Paints NPCs, ground objects and missiles by pool index and reports the light they cast.
 * CoreDrawGameObj checks the index and passes the entry to the helper for its kind, which paints
 * it and moves its map node through MoveObject. The fourth argument of MoveObject is true for an
 * entry outside the visible range.
 */
#include "core/world/core_draw.h"

#include "core/npc/missle.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/game_world.h"
#include "core/world/obj.h"
#include "core/world/scene_place_if.h"

namespace {

float s_fVisibleWidth = 0;
float s_fVisibleHeight = 0;

enum {
    NODE_MISSLE = 3,
    NODE_NPC = 4,
    NODE_OBJECT = 6,
};

// Tests a map point against the scene focus with a margin of 160. A visible size of 800 by 600
// gives hw = 560 and vh = 760: the width counts half to each side, the height in full both up and
// down.
bool Visible(int px, int py) {
    int nId = 0, fx = 0, fy = 0;
    g_pScenePlace->GetSceneFocus(nId, fx, fy);
    int hw = static_cast<int>(s_fVisibleWidth * 0.5f + 160);
    int vh = static_cast<int>(s_fVisibleHeight + 160);
    return fx - hw <= px && px <= fx + hw && fy - vh <= py && py <= fy + vh;
}

void DrawNpc(int i, int x, int y, int nFlags, int z) {
    KNpc &npc = Npc[i];
    if (Visible(x, y)) {
        // CORE_DRAW_ABOVE wins if both flags are set, so one call paints either the overhead parts
        // or the body.
        if (nFlags & CORE_DRAW_ABOVE) {
            npc.PaintFlyChar();
            npc.PaintOther();
        } else if (nFlags & CORE_DRAW_BODY) {
            if (g_pGameWorld)
                g_pGameWorld->MoveObject(NODE_NPC, i, 0, false, x, y, z);
            npc.Paint();
        }
    } else if ((nFlags & CORE_DRAW_BODY) && g_pGameWorld) {
        // Out of range, only the body pass updates the node, so the pass for overhead parts does
        // not repeat it.
        g_pGameWorld->MoveObject(NODE_NPC, i, 0, true, x, y, z);
        g_pGameWorld->DrawPrimitives_NpcOther(i, 0, true);
    }
}

void DrawObject(int i, int nFlags, int z) {
    KObj &obj = Object[i];
    int x = 0, y = 0;
    // The object's own position is used; the x and y given to CoreDrawGameObj are not passed here.
    obj.GetMpsPos(&x, &y);
    bool bNode = (nFlags & (CORE_DRAW_NODE | CORE_DRAW_BODY)) != 0;
    if (Visible(x, y)) {
        if (nFlags & CORE_DRAW_ABOVE) {
            obj.DrawInfo();
        } else if (bNode) {
            if (g_pGameWorld)
                g_pGameWorld->MoveObject(NODE_OBJECT, i, 0, false, x, y, z);
            obj.Draw();
        }
    } else if (bNode && g_pGameWorld) {
        g_pGameWorld->MoveObject(NODE_OBJECT, i, 0, true, x, y, z);
    }
}

void DrawMissle(int i, int x, int y, int z) {
    // Missiles are painted without a visibility test and whatever the draw flags say.
    Missle[i].Paint();
    if (g_pGameWorld)
        g_pGameWorld->MoveObject(NODE_MISSLE, i, 0, false, x, y, z);
}

// Lowers the caller's variable itself: an NPC light of 300 stays at 255 in the NPC afterwards.
int Limit255(int &n) {
    if (n > 255)
        n = 255;
    return n;
}

} // namespace

void g_SetVisibleSize(float fWidth, float fHeight) {
    s_fVisibleWidth = fWidth;
    s_fVisibleHeight = fHeight;
}

int CoreDrawGameObj(uint32_t uKind, int nIndex, int x, int y, int, int, int nFlags, int z) {
    // Every kind reaches only its pool's own slots.
    switch (uKind) {
    case CORE_OBJ_NPC:
        if (Npc && nIndex >= 1 && nIndex < MAX_NPC)
            DrawNpc(nIndex, x, y, nFlags, z);
        break;
    case CORE_OBJ_GROUND:
        if (Object && nIndex >= 1 && nIndex < MAX_OBJECT)
            DrawObject(nIndex, nFlags, z);
        break;
    case CORE_OBJ_MISSLE:
        if (Missle && nIndex >= 1 && nIndex < MAX_MISSLE)
            DrawMissle(nIndex, x, y, z);
        break;
    default:
        break;
    }
    return 1;
}

void CoreGetGameObjLightInfo(uint32_t uKind, int nIndex, KLightInfo *pLight) {
    if (!pLight)
        return;
    if (uKind == CORE_OBJ_MISSLE) {
        if (Missle && nIndex >= 1 && nIndex < MAX_MISSLE && Missle[nIndex].m_nTemplateId > 0)
            Missle[nIndex].GetLightInfo(pLight);
        return;
    }
    if (uKind != CORE_OBJ_NPC || !Npc || !Player || nIndex < 1 || nIndex >= MAX_NPC ||
        Player[CLIENT_PLAYER_INDEX].m_nIndex != nIndex)
        return;
    KNpc &npc = Npc[nIndex];
    npc.GetMpsPos(&pLight->nMpsX, &pLight->nMpsY);
    pLight->nMpsZ = npc.m_Height;
    pLight->nRadius = npc.m_CurrentVisionRadius;
    uint32_t r = static_cast<uint32_t>(Limit255(npc.m_LightRed)) & 0xFF;
    uint32_t g = static_cast<uint32_t>(Limit255(npc.m_LightGreen)) & 0xFF;
    uint32_t b = static_cast<uint32_t>(Limit255(npc.m_LightBlue)) & 0xFF;
    // Red 300, green 128 and blue 0 give 0xFFFF8000, with red capped at 255 and alpha full.
    pLight->dwColor = 0xFF000000u | r << 16 | g << 8 | b;
}
