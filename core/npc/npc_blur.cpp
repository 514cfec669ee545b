/*
 * Draws a fading trail behind an NPC from seven stored images of its part sprites. The current
 * image is filled through SetFile and SetMapPos, and SetNextNo then moves on, reusing the oldest
 * image after the seventh. Draw shows the images and lowers their alpha at intervals; the top byte
 * of Color is thus the remaining life of a record. Once a fade pass finds no visible record,
 * m_nActive falls to 0 and the renderer nodes are removed.
 */
#include "core/npc/npc_blur.h"

#include <cstring>

#include "core/npc/npc.h"
#include "core/world/game_world.h"

// The mantle flag matters for part 4 alone. A part of -1, as in unfilled records, or above 19
// gives 0, which makes Draw skip it.
int g_NpcPartDrawKind(int nPart, bool bMantleShown) {
    if (nPart >= 0 && nPart <= 3)
        return 1;
    if (nPart == 4)
        return bMantleShown ? 0 : 5;
    if (nPart >= 5 && nPart <= 7)
        return 2;
    if (nPart >= 8 && nPart <= 11)
        return 3;
    if (nPart >= 12 && nPart <= 15)
        return 4;
    if (nPart >= 16 && nPart <= 19)
        return 5;
    return 0;
}

int g_NpcPartColor(int nNpcIndex, int nPart) {
    if (!Npc || nNpcIndex < 0 || nNpcIndex >= MAX_NPC)
        return 0;
    const KNpc &npc = Npc[nNpcIndex];
    if (nPart >= 0 && nPart <= 3)
        return npc.m_HelmColor;
    if (nPart == 4 || (nPart >= 16 && nPart <= 19))
        return npc.m_MantleColor;
    // Parts 5 to 7 get the armour colour just while no disguise is set, which -1 stands for.
    if (nPart >= 5 && nPart <= 7)
        return npc.m_DisguiseTemplate == -1 ? npc.m_ArmorColor : 0;
    if (nPart >= 8 && nPart <= 11)
        return npc.m_WeaponColor;
    if (nPart >= 12 && nPart <= 15)
        return npc.m_HorseColor;
    return 0;
}

// Resets the records and nothing else: m_nActive, the counter and the map positions keep their
// values.
bool KNpcBlur::Init() {
    for (auto &image : m_Blur) {
        for (auto &r : image) {
            r.Color = 0; // a record never filled stays invisible
            r.nPoints = 1;
            r.bRenderFlag = 1;
            r.uImage = 0;
            r.nISPosition = -1;
        }
    }
    return true;
}

// Clears the alpha of the current image, so slots that SetFile does not refill stay out of the
// fading.
void KNpcBlur::ClearCurNo() {
    for (auto &r : m_Blur[m_nCurNo])
        r.Color &= 0x00FFFFFFu;
}

void KNpcBlur::SetFile(int nNpcIndex, int nSlot, int nPart, const char *pName, uint32_t uId, int nFrame, int x, int y,
                       int z, int nAlpha) {
    if (nSlot < 0 || nSlot >= MAX_SLOT || !pName)
        return;
    KRUImage &r = m_Blur[m_nCurNo][nSlot];
    // The limit leaves one byte for the terminator; a longer name is cut.
    size_t n = strnlen(pName, sizeof(r.szImage) - 1);
    std::memcpy(r.szImage, pName, n);
    r.szImage[n] = 0;
    r.uImage = uId;
    r.nFrame = static_cast<int16_t>(nFrame);
    r.oPosition.nX = x;
    r.oPosition.nY = y;
    r.oPosition.nZ = z;
    // Replaces the alpha byte and keeps the colour bits. Just the low eight bits of nAlpha count,
    // so 256 stores 0.
    r.Color = (r.Color & 0x00FFFFFFu) | (static_cast<uint32_t>(nAlpha & 0xFF) << 24);
    r.nISPosition = static_cast<int16_t>(nPart);
    r.nColorVariant = g_NpcPartColor(nNpcIndex, nPart);
    m_nActive = 1;
}

void KNpcBlur::SetMapPos(int x, int y, int z) {
    m_nMapXpos[m_nCurNo] = x;
    m_nMapYpos[m_nCurNo] = y;
    m_nMapZpos[m_nCurNo] = z;
}

void KNpcBlur::Draw(int nNpcIndex, int x, int y, int z) {
    if (!m_nActive)
        return;
    if (g_pGameWorld) {
        for (int i = 1; i <= MAX_IMAGE; ++i) {
            KRUImage *pImage = m_Blur[i - 1];
            g_pGameWorld->MoveObject(4, nNpcIndex, i, false, x, y, z);
            const bool bMantle = pImage[16].szImage[0] != 0;
            for (int s = 0; s < MAX_SLOT; ++s) {
                int nKind = g_NpcPartDrawKind(pImage[s].nISPosition, bMantle);
                if (nKind)
                    g_pGameWorld->DrawPrimitives_NpcRes(nNpcIndex, i, s, pImage, nKind, pImage[s].nISPosition, s, 0);
            }
        }
    }
    for (int i = 0; i < MAX_IMAGE; ++i) {
        for (auto &r : m_Blur[i]) {
            if (r.Color >> 24) {
                r.oPosition.nX = m_nMapXpos[i];
                r.oPosition.nY = m_nMapYpos[i];
                r.oPosition.nZ = m_nMapZpos[i];
            }
        }
    }
    // An interval below 1 acts as 1, which fades on each call.
    const int nInterval = m_nInterval < 1 ? 1 : m_nInterval;
    if (++m_nCounter < nInterval)
        return;
    m_nCounter = 0;
    m_nActive = 0;
    for (auto &image : m_Blur) {
        for (auto &r : image) {
            uint32_t a = r.Color >> 24;
            if (!a)
                continue;
            // Alpha 40 goes to 24, 8 and 0, which takes nine Draw calls at the default interval of
            // 3. The record that reaches 0 still sets m_nActive, so Remove follows one fade pass
            // later.
            a = a > FADE_STEP ? a - FADE_STEP : 0;
            r.Color = (r.Color & 0x00FFFFFFu) | (a << 24);
            m_nActive = 1;
        }
    }
    if (!m_nActive)
        Remove(nNpcIndex);
}

void KNpcBlur::Remove(int nNpcIndex) {
    if (!g_pGameWorld)
        return;
    for (int i = 1; i <= MAX_IMAGE; ++i)
        g_pGameWorld->MoveObject(4, nNpcIndex, i, true, 0, 0, 0);
}
