// The scene place's paint pass: background pictures, the ground of the process area, the
// paint-order tree's layers and the above-head scenery, handed to the main scene.

#include "core/world/core_option.h"
#include "core/world/game_world.h"
#include "core/world/scene_place.h"

namespace {
using Lock = CCriticalSection::Owner;
} // namespace

RECT KScenePlaceC::PaintRect(const RECT &rc, float fScale)
{
    // A scale below 1 shows more of the map, so the rectangle grows around its centre. At 0.5, (0,
    // 0, 1000, 800) grows by 250 and 200 on each side to (-250, -200, 1250, 1000).
    if (!(fScale < 1.0f))
        return rc;
    const double k = 1.0 - static_cast<double>(fScale);
    const double dx = k * (static_cast<double>(rc.right) - rc.left) / 2;
    const double dy = k * (static_cast<double>(rc.bottom) - rc.top) / 2;
    return RECT{static_cast<int>(rc.left - dx), static_cast<int>(rc.top - dy), static_cast<int>(rc.right + dx),
                static_cast<int>(rc.bottom + dy)};
}

bool KScenePlaceC::PaintPlaceMultiScroll()
{
    bool bDrawn = false;
    const int rx = m_nFocusRegionX, ry = m_nFocusRegionY;
    for (tagSCROLL_INFO *p = m_ScrollList.Reset(); p; p = m_ScrollList.Next()) {
        // The bounds are exclusive region indices, and 0 means no bound on that side. Left 10 and
        // right 14 show the picture while the focus region x is 11 to 13.
        if ((p->nAreaLeft == 0 || p->nAreaLeft < rx) && (p->nAreaRight == 0 || p->nAreaRight > rx) &&
            (p->nAreaTop == 0 || p->nAreaTop < ry) && (p->nAreaBottom == 0 || p->nAreaBottom > ry)) {
            g_pGameWorld->DrawPrimitives_MapBackground(&p->Image);
            bDrawn = true;
        }
    }
    return bDrawn;
}

void KScenePlaceC::Paint()
{
    iGameWorld *pWorld = g_pGameWorld;
    if (!pWorld)
        return;
    if (!m_bPaintEnabled) {
        pWorld->ClearMapLayers();
        return;
    }
    if (!m_bReady.load() || m_nMapId < 0 || !m_szPlaceFolder[0])
        return;
    // Paint hooks may remove or move their own leaves: BeginPaint queues that until EndPaint.
    BeginPaint();
    PaintPlaceMultiScroll();
    const bool bNoGround = GetCoreOption(CORE_OPTION_HIDE_SCENERY) != 0;
    if (!bNoGround) {
        for (int i = 0; i < PROCESS_AREA; ++i) {
            KScenePlaceRegionC *p = m_pProcessArea[i];
            if (p && p->GetStatus() == KScenePlaceRegionC::STATUS_LOADED) {
                // The ground is handed over first; ResetRegion then hides the region's building
                // sprites before the tree's layers are painted below.
                p->PaintGround(i, true);
                p->ResetRegion();
            }
        }
    }
    pWorld->ResetBigMapSpriteCounters();
    const RECT rc = PaintRect(RECT{m_nRepLeft, m_nRepTop, m_nRepRight, m_nRepBottom}, g_nMapScale);
    pWorld->BeginIpotBuildinPaint();
    // The calls run from back to front: ground layer, object layer, above-head scenery, top layer.
    m_Tree.Paint(rc, IPOT_RL_GROUND);
    m_Tree.Paint(rc, IPOT_RL_OBJECT);
    if (!bNoGround && !m_AboveHead.empty()) {
        // Main thread only: the batch is kept between frames.
        static KAboveHeadBatch s_Batch;
        for (size_t i = 0; i < m_AboveHead.size(); ++i) {
            KRUImage4 *pReq = s_Batch.Next();
            // Returns true just for objects left to the batch. Without Commit the count does not
            // move, and the next Next hands out the same slot again.
            if (KScenePlaceRegionC::PaintAboveHeadObj(m_AboveHead[i], &rc, static_cast<int>(i), pReq))
                s_Batch.Commit();
        }
        // Sends the partly filled batch now, so the above-head scenery is handed over before the
        // top layer.
        s_Batch.Flush();
    }
    m_Tree.Paint(rc, IPOT_RL_TOP);
    EndPaint();
}

void KScenePlaceC::SetMapParam(uint32_t uFlags, uint32_t uSize)
{
    m_Map.SetShowElemsFlag(uFlags);
    // Two 16-bit values packed in one word, first in the low half: 0x01000200 becomes SetSize(512,
    // 256). With no flags set the old size stays.
    if (uFlags)
        m_Map.SetSize(static_cast<int>(uSize & 0xFFFF), static_cast<int>(uSize >> 16));
}

void KScenePlaceC::SetCurrentTime(int nTime)
{
    // Scaled down by 100 and wrapped at 1440: 150000 gives 1500, which wraps to 60.
    m_nCurrentTime = (nTime / 100) % 1440;
    Lock tree(m_TreeLock);
    m_Tree.SetTime(m_nCurrentTime);
}

void KScenePlaceC::SetAmbient(uint32_t uColor)
{
    Lock tree(m_TreeLock);
    m_Tree.SetAmbient(uColor);
}

void KScenePlaceC::EnableBioLights(bool b)
{
    Lock tree(m_TreeLock);
    m_Tree.EnableBioLights(b);
}

void KScenePlaceC::EnableDynamicLights(bool b)
{
    Lock tree(m_TreeLock);
    m_Tree.EnableDynamicLights(b);
}

void KScenePlaceC::EnableWeather(int bOn)
{
    m_bWeather = bOn != 0;
    if (!m_bWeather)
        ChangeWeather(255);
}
