/*
 * Keeps and paints the mini map: a view rectangle in picture pixels that follows a focus point in
 * map units. Load takes the picture and the map's rectangle from the place's file,
 * SetFocusPosition and SetSize move the view within limits derived from them, and PaintMap draws
 * the picture, the route, the flag markers and the character dots through g_pGameWorld. What is
 * drawn there carries an integer tag, so the code hides tags that fall out of use as well as
 * drawing new ones. All draws share the single request record m_Req, which each draw must refill
 * before handing it over.
 */
#include "core/world/scene_map.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/file_path.h"
#include "base/image_store.h"
#include "base/ini_file.h"
#include "base/pak_list.h"
#include "base/spr_texture_cache.h"
#include "base/sprintf.h"
#include "base/str_base.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/player.h"
#include "core/player/team.h"
#include "core/world/auto_play.h"
#include "core/world/core_globals.h"
#include "core/world/game_world.h"
#include "core/world/net_client.h"
#include "platform/engine/texture.h"

namespace {

// The first value bounds the picture's file size before a buffer is allocated for it. The second
// is the highest region index accepted from a map file: 999 * 1024 = 1022976 map units still fits
// an int easily.
enum { MAP_PICTURE_MAX = 16 * 1024 * 1024, MAP_REGION_LIMIT = 999 };

const char kGeneralPicture[] = "maps/tongyong.jpg";
const char kTargetFlag[] = "\\spr\\ui3\\小地图\\地图小旗帜.spr";

// The own player's team: captain or member. No captain is -1, which no server id matches.
bool IsTeamMember(uint32_t uId)
{
    const KTeam &t = g_Team[0];
    if (t.m_nCaptain >= 0 && static_cast<uint32_t>(t.m_nCaptain) == uId)
        return true;
    // An id above INT32_MAX would turn negative in the cast, so it is ruled out before the member
    // search.
    return uId <= INT32_MAX && t.FindMemberID(static_cast<int>(uId)) >= 0;
}

void StartAutoPath(int nX, int nY)
{
    if (Player)
        Player[CLIENT_PLAYER_INDEX].StartAutoPath(nX, nY, 1);
}

KPlayer *OwnPlayer()
{
    return Player ? &Player[CLIENT_PLAYER_INDEX] : nullptr;
}

// Gives 0 when there is no own NPC, so callers can test the result as a flag; index 0 is never
// returned as a real character.
int OwnNpc()
{
    KPlayer *p = OwnPlayer();
    return p && Npc && p->m_nIndex > 0 && p->m_nIndex < MAX_NPC ? p->m_nIndex : 0;
}

// The picture pixel of an NPC in a region.
void NpcPixel(const KNpc &npc, int &px, int &py)
{
    // Each half of the region id passes through int16_t to keep its sign: a half of 0xFFFF is
    // region -1, not 65535.
    const int rx = static_cast<int16_t>(npc.m_RegionId & 0xFFFF), ry = static_cast<int16_t>(npc.m_RegionId >> 16 & 0xFFFF);
    // A region is 16 cells by 32, and a cell of 32 map units covers two picture pixels across and
    // one down. Cell 5 of region column 100 gives 2 * (5 + 1600) = 3210.
    px = 2 * (npc.m_MapX + 16 * rx);
    py = npc.m_MapY + 32 * ry;
}

// One dot; every character of the map goes through here, so it stays inline.
inline void DrawDot(iGameWorld &world, KRUImage &req, int nTag, int nOrder, uint32_t uColor, int x, int y, int nSize)
{
    // A box reads its corners and colour only; the rest of the record is not reset per dot.
    req.Color = uColor;
    req.oPosition = KRUPoint3{x, y, 0};
    req.oEndPos = KRUPoint3{x + nSize, y + nSize, 0};
    // The record is shared with the text and picture markers, so a string left by one of them is
    // cut off here.
    req.szImage[0] = 0;
    req.nFrame = 0;
    world.DrawPrimitives_RolePoint(&req, 0, nTag, nOrder, true);
}

// A picture marker from chat names a sprite file of the game's own folder, nothing else.
bool IsSafeSpritePath(const char *p)
{
    return g_IsSafeSpritePath(p, strlen(p));
}

} // namespace

bool KScenePlaceMapC::Initialize()
{
    if (!m_bInitialised) {
        // The order must follow the COLOR_ enum, which indexes this table.
        static const uint32_t kColors[COLORS] = {0xFFFFFF00u, 0xFF00FF00u, 0xFFFF4800u, 0xFFA530FFu, 0xFFA530FFu,
                                                 0xFF9BFF9Bu, 0xFFFF9B9Bu, 0xFF00FF00u, 0xFFFF0000u};
        memcpy(m_Colors, kColors, sizeof(m_Colors));
        m_bInitialised = true;
    }
    return true;
}

void KScenePlaceMapC::Free()
{
    m_ImageStore.Free();
}

void KScenePlaceMapC::Terminate()
{
    m_ImageStore.Free();
}

// Marks the map loaded once a picture path is settled, even if that is the general picture, and
// withdraws the mark if the rectangle proves unusable. The view size set earlier by SetSize goes
// into the focus limits, so the two may come in either order.
void KScenePlaceMapC::Load(KIniFile *pMapFile, int nMapId, const char *pPlaceFolder)
{
    Initialize();
    m_ImageStore.Free();
    m_nLoaded = 0;
    if (!pMapFile || nMapId < 0)
        return;
    t_snprintf(m_szPicPath, sizeof(m_szPicPath), "%s%s", pPlaceFolder ? pPlaceFolder : "", "24.jpg");
    char szKey[32];
    // The cache key is built from the path's id, so a picture already decoded is found without
    // reading the pack again.
    t_snprintf(szKey, sizeof(szKey), "%u-%d", g_FileName2Id(m_szPicPath), 0);
    iSprTextureCache *pCache = g_GetSprTextureCache();
    eng::Texture *pTexture = pCache ? pCache->Find(szKey) : nullptr;
    if (!pTexture && pCache && g_pPakList) {
        XPackElemFileRef ref;
        if (g_pPakList->pGetFilePath(m_szPicPath, ref) && ref.nSize > 0 && ref.nSize <= MAP_PICTURE_MAX) {
            std::vector<unsigned char> bytes(static_cast<size_t>(ref.nSize));
            // A short read is not decoded; the texture stays null and the general picture takes
            // over.
            if (g_pPakList->ElemFileRead(ref, bytes.data(), ref.nSize) == ref.nSize)
                pTexture = pCache->AddEncoded(szKey, bytes.data(), bytes.size());
        }
    }
    m_nLoaded = 1;
    if (pTexture) {
        m_nPicWidth = pTexture->pixelsWide();
        m_nPicHeight = pTexture->pixelsHigh();
    } else {
        // The general picture; the size of the last one stays.
        g_StrCpy(m_szPicPath, kGeneralPicture);
    }

    char szValue[64] = {};
    pMapFile->GetString("MAIN", "MapLTRegionIndex", "", szValue, sizeof(szValue));
    // A file with this pair sets just the map's corner and ends here, still loaded. The region
    // rectangle, grid and focus limits keep their former values.
    if (strchr(szValue, ',')) {
        const char *p = szValue;
        m_nMapLeft = ZEF_StringGetInt(&p, -1);
        ZEF_StringSkipSymbol(&p, ',');
        m_nMapTop = ZEF_StringGetInt(&p, 0);
        return;
    }
    szValue[0] = 0;
    pMapFile->GetString("MAIN", "rect", "-1", szValue, sizeof(szValue));
    const char *p = szValue;
    int r[4];
    for (int i = 0; i < 4; ++i) {
        // A missing first number reads as -1, which the range check below rejects; the other three
        // default to 0.
        r[i] = ZEF_StringGetInt(&p, i == 0 ? -1 : 0);
        ZEF_StringSkipSymbol(&p, ',');
    }
    m_nRegionLeft = r[0];
    m_nRegionTop = r[1];
    m_nRegionRight = r[2];
    m_nRegionBottom = r[3];
    // Beyond the obstacle bitmaps' limits the map units would overflow.
    if (r[0] < 0 || r[0] > r[2] || r[2] > MAP_REGION_LIMIT || r[1] < 0 || r[1] > r[3] || r[3] > MAP_REGION_LIMIT) {
        m_nLoaded = 0;
        return;
    }
    m_nMapLeft = r[0] * 512;
    m_nMapTop = r[1] * 1024;
    m_nMapRight = r[2] * 512;
    m_nMapBottom = r[3] * 1024;
    m_nGridX = m_nGridY = 0;
    // Half a view in map units: width / 2 * 16 and height / 2 * 32. With the map's left at 51200
    // and a view 128 wide, the lowest focus is 52224, whose view starts at 3264 - 64 = 3200,
    // exactly the picture's left edge.
    m_nFocusMinX = m_nMapLeft + m_nViewWidth * 8;
    m_nFocusMinY = m_nMapTop + m_nViewHeight * 16;
    // The upper limits need the picture size and are worked out when SetFocusPosition moves the
    // grid; INT_MAX means not known yet.
    m_nFocusMaxX = m_nFocusMaxY = INT_MAX;
    m_nLoaded = 1;
}

// Clamps the focus and derives the view from it in every case. The grid and the upper limits
// change only when the picture is shown, recentring is asked for and a map is loaded.
void KScenePlaceMapC::SetFocusPosition(int nX, int nY, bool bRecentre)
{
    nX = std::min(std::max(nX, m_nFocusMinX), m_nFocusMaxX);
    nY = std::min(std::max(nY, m_nFocusMinY), m_nFocusMaxY);
    m_nFocusX = nX;
    m_nFocusY = nY;
    m_nViewLeft = nX / 16 - m_nViewWidth / 2;
    m_nViewTop = nY / 32 - m_nViewHeight / 2;
    m_nViewRight = m_nViewLeft + m_nViewWidth;
    m_nViewBottom = m_nViewTop + m_nViewHeight;
    if (!(m_uShowElems & 1) || !bRecentre || !m_nLoaded)
        return;
    // The grid origin is kept so that the focus falls in step 2 of both axes, and nothing more is
    // done while it does. From origin 0, a focus of 52224 is in step 25, so the origin moves by 23
    // * 2048 to 47104, and (52224 - 47104) / 2048 is 2.
    const long long t = (static_cast<long long>(nX) - m_nGridX) / 2048;
    const long long u = (static_cast<long long>(nY) - m_nGridY) / 4096;
    if (t == 2 && u == 2)
        return;
    if (!m_szPicPath[0]) {
        m_nLoaded = 0;
        return;
    }
    m_nGridX = static_cast<int>(m_nGridX + (t - 2) * 2048);
    m_nGridY = static_cast<int>(m_nGridY + (u - 2) * 4096);
    // The furthest focus puts the view's right edge on the picture's. A picture 1024 wide with a
    // view of 128 allows 896 * 16 = 14336 map units beyond the minimum. A picture smaller than the
    // view would give a maximum below the minimum, so it is raised to it and the focus is pinned.
    m_nFocusMaxX = static_cast<int>(std::max<long long>(
        m_nFocusMinX, m_nFocusMinX + static_cast<long long>(m_nPicWidth - m_nViewWidth) * 16));
    m_nFocusMaxY = static_cast<int>(std::max<long long>(
        m_nFocusMinY, m_nFocusMinY + static_cast<long long>(m_nPicHeight - m_nViewHeight) * 32));
}

void KScenePlaceMapC::SetShowElemsFlag(uint32_t uFlags)
{
    m_uShowElems = uFlags;
    // While the picture bit was off the grid was not followed, so it is brought up to date with
    // the unchanged focus.
    if (uFlags & 1)
        SetFocusPosition(m_nFocusX, m_nFocusY, true);
}

void KScenePlaceMapC::SetSize(int nWidth, int nHeight)
{
    if (nWidth == m_nViewWidth && nHeight == m_nViewHeight)
        return;
    nWidth = std::min(std::max(nWidth, 0), static_cast<int>(VIEW_MAX));
    nHeight = std::min(std::max(nHeight, 0), static_cast<int>(VIEW_MAX));
    // Half the change in map units, taken before the new size is stored: growing from 128 to 160
    // across raises the minimum by 256 and lowers the maximum by as much.
    const int dx = (nWidth - m_nViewWidth) * 8, dy = (nHeight - m_nViewHeight) * 16;
    m_nFocusMinX += dx;
    // INT_MAX is the mark for no limit yet and must survive. The minimum is moved first because
    // the maximum may not fall below it.
    if (m_nFocusMaxX != INT_MAX)
        m_nFocusMaxX = std::max(m_nFocusMaxX - dx, m_nFocusMinX);
    m_nFocusMinY += dy;
    if (m_nFocusMaxY != INT_MAX)
        m_nFocusMaxY = std::max(m_nFocusMaxY - dy, m_nFocusMinY);
    m_nViewWidth = nWidth;
    m_nViewHeight = nHeight;
    SetFocusPosition(m_nFocusX, m_nFocusY, true);
}

void KScenePlaceMapC::Hide(int nTag)
{
    if (g_pGameWorld)
        g_pGameWorld->DrawPrimitives_RolePoint(nullptr, 0, nTag, 0, false);
}

// Tags come from positions in the list, so this has to run before the list is cleared or
// shortened; afterwards the tags of the lost entries could no longer be worked out.
void KScenePlaceMapC::HideMarkers()
{
    for (int n = 0; n < static_cast<int>(m_mapFlagMap.size()); ++n)
        Hide(MARKER_TAG + n);
}

// Needs g_pGameWorld to be set; PaintMap checks it before any path that leads here.
void KScenePlaceMapC::Dot(int nTag, int nOrder, uint32_t uColor, int x, int y, int nSize)
{
    DrawDot(*g_pGameWorld, m_Req, nTag, nOrder, uColor, x, y, nSize);
}

bool KScenePlaceMapC::AddMarker(int nId, int nType, const char *pContent, int nX, int nY)
{
    if (m_mapFlagMap.size() >= MARKERS_MAX)
        return false; // tags beyond 3999 would reach the coordinates text
    KFlagMap f{};
    f.nId = nId;
    f.nType = nType;
    g_StrCpyLen(f.szContent, pContent, sizeof(f.szContent) - 1);
    f.szContent[sizeof(f.szContent) - 1] = 0;
    f.nX = nX;
    f.nY = nY;
    m_mapFlagMap.push_back(f);
    return true;
}

// The old markers go first, so a map without a settings file ends up with none. Entries are
// numbered from 1 and reading stops at the first number without a type, so a gap hides all later
// ones.
void KScenePlaceMapC::LoadMap(int nMapId)
{
    HideMarkers();
    m_mapFlagMap.clear();
    KIniFile ini;
    if (!ini.Load("\\settings\\minimap.ini"))
        return;
    char szSection[16];
    t_sprintf(szSection, "%d", nMapId);
    for (int n = 1;; ++n) {
        char szKey[32];
        int nType = -1;
        t_sprintf(szKey, "%d_Type", n);
        if (!ini.GetInteger(szSection, szKey, -1, &nType))
            break;
        int x = 0, y = 0;
        char szPoint[64] = {};
        t_sprintf(szKey, "%d_Point", n);
        ini.GetString(szSection, szKey, "", szPoint, sizeof(szPoint));
        const char *p = szPoint;
        x = ZEF_StringGetInt(&p, 0);
        if (ZEF_StringSkipSymbol(&p, ','))
            y = ZEF_StringGetInt(&p, 0);
        else
            x = 0;
        char szContent[80] = {};
        t_sprintf(szKey, "%d_Content", n);
        ini.GetString(szSection, szKey, "", szContent, sizeof(szContent));
        szContent[sizeof(szContent) - 1] = 0;
        // Id -1 marks an entry that no single-id command can replace; a full list ends the
        // reading.
        if (!AddMarker(-1, nType, szContent, x, y))
            break;
    }
}

// Id -2 clears every marker, -1 adds one beside the others, and any other id replaces the markers
// that carry it. A command lacking one of the first four commas is dropped before anything
// changes.
void KScenePlaceMapC::SetFlagMap(const char *pText)
{
    if (!pText)
        return;
    const char *p = pText;
    int nId = ZEF_StringGetInt(&p, 0);
    if (!ZEF_StringSkipSymbol(&p, ','))
        return;
    int nType = ZEF_StringGetInt(&p, 0);
    if (!ZEF_StringSkipSymbol(&p, ','))
        return;
    int x = ZEF_StringGetInt(&p, 0);
    if (!ZEF_StringSkipSymbol(&p, ','))
        return;
    int y = ZEF_StringGetInt(&p, 0);
    if (!ZEF_StringSkipSymbol(&p, ','))
        return;
    char szContent[80];
    ZEF_StringGetStr(&p, szContent, sizeof(szContent) - 1);
    if (nId == -2) {
        HideMarkers();
        m_mapFlagMap.clear();
        return;
    }
    if (nId != -1) {
        // Removing an entry shifts the tags of those after it, so all are hidden and the next
        // paint draws the remaining ones under their new tags.
        HideMarkers();
        m_mapFlagMap.remove_if([nId](const KFlagMap &f) { return f.nId == nId; });
    }
    if (nType == FLAG_MAP_PICTURE && !IsSafeSpritePath(szContent))
        return;
    // Markers are stored relative to the map's corner. A cell is two pixels across, so x = 1650
    // with the map's left at 51200 becomes 3300 - 3200 = 100. The sum is made in 64 bits because x
    // comes from text and may be any int.
    const long long fx = 2LL * x - m_nMapLeft / 16, fy = static_cast<long long>(y) - m_nMapTop / 32 + m_nScreenTop;
    AddMarker(nId, nType, szContent, static_cast<int>(std::clamp<long long>(fx, INT_MIN, INT_MAX)),
              static_cast<int>(std::clamp<long long>(fy, INT_MIN, INT_MAX)));
}

void KScenePlaceMapC::PaintMapPic(int nX, int nY)
{
    if (g_pGameWorld && m_szPicPath[0])
        g_pGameWorld->DrawPrimitives_MiniMap(nX, nY, m_nRegionLeft, m_nRegionTop, m_nRegionRight, m_nRegionBottom,
                                             m_szPicPath, nullptr);
}

void KScenePlaceMapC::PaintMap(int nX, int nY)
{
    // The screen rectangle is recorded first, since PaintCharacters tests routes and markers
    // against it.
    m_nScreenLeft = nX;
    m_nScreenTop = nY;
    m_nScreenRight = nX + m_nViewWidth;
    m_nScreenBottom = nY + m_nViewHeight;
    if (!m_nLoaded) {
        if (m_uShowElems & 1)
            PaintMapPic(nX, nY);
        return;
    }
    if (m_uShowElems & 1)
        PaintMapPic(nX, nY);
    if (!g_pGameWorld)
        return;
    PaintCharacters(nX, nY);
    const int nOwn = OwnNpc();
    if (nOwn && Npc[nOwn].m_RegionIndex >= 0) {
        int px, py;
        NpcPixel(Npc[nOwn], px, py);
        if (px >= m_nViewLeft && px < m_nViewRight && py >= m_nViewTop && py < m_nViewBottom)
            Dot(nOwn, 4, m_Colors[COLOR_OWN], nX + px - m_nViewLeft, nY + py - m_nViewTop, 5);
    }
}

void KScenePlaceMapC::PaintCharacters(int nX, int nY)
{
    // Both bits are needed; with either one off, no route, marker or character is handled here.
    if ((m_uShowElems & 6) != 6)
        return;
    iGameWorld *pWorld = g_pGameWorld;
    auto inScreen = [this](int x, int y) {
        return x >= m_nScreenLeft && x <= m_nScreenRight && y >= m_nScreenTop && y <= m_nScreenBottom;
    };

    // Route of the auto robot.
    const std::vector<std::pair<int, int>> &route = g_pAutoPlay->GetWalkingPos();
    const int nPoints = static_cast<int>(route.size());
    // A shorter route would leave the dots of its former tail, so a new length hides the whole tag
    // range. With an equal length each point redraws or hides its own tag. The initial -1 forces
    // this on the first paint.
    if (nPoints != m_nRoutePoints) {
        for (int tag = ROUTE_TAG; tag <= TARGET_TAG; ++tag)
            Hide(tag);
        m_nRoutePoints = nPoints;
    }
    bool bTarget = false;
    for (int n = 0; n < nPoints; ++n) {
        const int x = route[n].first, y = route[n].second;
        const int l = nX + x / 16 - m_nViewLeft, c = nY + y / 32 - m_nViewTop;
        const bool bIn = inScreen(l - 1, c - 1);
        if (n < ROUTE_DOTS) {
            if (bIn)
                Dot(ROUTE_TAG + n, 0, 0x0000FF00u, l - 1, c - 1, 3);
            else
                Hide(ROUTE_TAG + n);
        }
        // The end point gets the flag and the coordinates even when it lies beyond the last
        // numbered dot.
        if (n == nPoints - 1 && bIn) {
            m_Req = KRUImage();
            m_Req.oPosition.nX = l - 1;
            m_Req.oPosition.nY = c - 1;
            g_StrCpy(m_Req.szImage, kTargetFlag);
            m_Req.nFrame = 0;
            pWorld->DrawPrimitives_RolePoint(&m_Req, 3, TARGET_TAG, 0, true);
            m_Req = KRUImage();
            const int nLen = t_snprintf(m_Req.szImage, sizeof(m_Req.szImage), "(%d, %d)", x / 256, y / 512);
            // The label is kept w pixels from both side edges. "(204, 200)" has 10 characters, so
            // w is 44; with the dot at 300 and the right edge at 320, min(360, 276) places it at
            // 276. The left bound is applied last and wins in a narrow window.
            const int w = 4 * (nLen + 1);
            m_Req.Color = 0xFFFFFF00u;
            m_Req.oPosition.nX = std::max(std::min(l - 1 + w + 16, m_nScreenRight - w), m_nScreenLeft + w);
            m_Req.oPosition.nY = std::max(std::min(c - 11, m_nScreenBottom - 8), m_nScreenTop + 8);
            pWorld->DrawPrimitives_RolePoint(&m_Req, 2, COORD_TAG, 5, true);
            bTarget = true;
        }
    }
    if (!bTarget) {
        Hide(COORD_TAG);
        Hide(TARGET_TAG);
    }

    // Flag markers.
    int n = 0;
    for (const KFlagMap &f : m_mapFlagMap) {
        // The number advances for each entry whatever its type, which keeps the tags in step with
        // HideMarkers.
        const int nTag = MARKER_TAG + n++;
        const int v = nX + f.nX + m_nMapLeft / 16 - m_nViewLeft, u = nY + f.nY + m_nMapTop / 32 - m_nViewTop;
        if (f.nType == FLAG_MAP_TEXT) {
            // Text is pulled inward at the edges and hidden once its anchor is too far out. With
            // hw = 30 and the right edge at 320, an anchor at 310 gives X = 310 - 20 - 6 = 284,
            // within 280..310, so it is drawn; an anchor at 330 also gives 284, but that is below
            // 300 and the text is hidden.
            const int hw = 3 * static_cast<int>(strlen(f.szContent));
            int X = std::max(v, m_nScreenLeft);
            if (v + hw >= m_nScreenRight - 5)
                X += m_nScreenRight - (v + hw) - 6;
            int Y = std::max(u, m_nScreenTop);
            if (u + 13 > m_nScreenBottom)
                Y += m_nScreenBottom - (u + 13);
            if (v - hw <= X && X <= v && u - 13 <= Y && Y <= u + 13) {
                m_Req = KRUImage();
                m_Req.Color = 0xFFFFFF00u;
                m_Req.oPosition.nX = X;
                m_Req.oPosition.nY = Y;
                g_StrCpyLen(m_Req.szImage, f.szContent, sizeof(m_Req.szImage) - 1);
                pWorld->DrawPrimitives_RolePoint(&m_Req, 2, nTag, 1, true);
            } else {
                Hide(nTag);
            }
        } else if (f.nType == FLAG_MAP_PICTURE) {
            // A picture is treated as 5 pixels wide and high and pushed back inside: with the
            // right edge at 320, an anchor at 318 is drawn at 315. It is hidden when the anchor
            // itself is past the right or bottom edge, or more than 5 pixels before the left or
            // top.
            int X = v, Y = u;
            if (m_nScreenLeft >= v + 1)
                X = m_nScreenLeft;
            if (m_nScreenTop >= u + 1)
                Y = m_nScreenTop;
            if (m_nScreenBottom < u + 5)
                Y += m_nScreenBottom - (u + 5);
            if (v + 4 >= m_nScreenRight)
                X += m_nScreenRight - v - 5;
            if (m_nScreenLeft - 5 <= v && v <= m_nScreenRight && m_nScreenTop - 5 <= u && u <= m_nScreenBottom) {
                m_Req = KRUImage();
                m_Req.oPosition.nX = X;
                m_Req.oPosition.nY = Y;
                g_StrCpyLen(m_Req.szImage, f.szContent, sizeof(m_Req.szImage) - 1);
                pWorld->DrawPrimitives_RolePoint(&m_Req, 3, nTag, 1, true);
            } else {
                Hide(nTag);
            }
        }
    }

    // Characters.
    if (!Npc)
        return;
    const int nOwn = OwnNpc();
    KPlayer *pOwn = OwnPlayer();
    const bool bInTeam = pOwn && pOwn->m_cTeam.m_nFlag;
    int nTeamDots = 0;
    // The used list as GetNextIdx walks it, without its per-step membership test: nothing
    // here adds or removes NPCs.
    const KLinkArray &used = NpcSet.GetUsedList();
    // Drawing moves neither the view nor the NPCs: read once, not again after every draw call.
    const KNpc *const pNpc = Npc;
    const int nLeft = m_nViewLeft, nRight = m_nViewRight, nTop = m_nViewTop, nBottom = m_nViewBottom;
    const int nDx = nX - nLeft, nDy = nY - nTop;
    const bool bOwnGroup = nOwn && pNpc[nOwn].m_BattleGroup != -1;
    const bool bTeamDots = (m_uShowElems & 4) && bInTeam;
    for (int i = used.GetFirst(); i > 0 && i < MAX_NPC; i = used.GetNext(i)) {
        if (i == nOwn)
            continue; // drawn by PaintMap itself
        const KNpc &npc = pNpc[i];
        int px = 0, py = 0;
        if (npc.m_RegionIndex >= 0)
            NpcPixel(npc, px, py);
        // The region test comes first because the pixel stays 0, 0 for an NPC without a region,
        // and that could fall inside the view.
        if (npc.m_RegionIndex < 0 || npc.m_HiddenState > 0 || npc.m_CurrentCamp == 7 || px < nLeft || px >= nRight ||
            py < nTop || py >= nBottom) {
            Hide(i);
            continue;
        }
        const bool bGroups = bOwnGroup && npc.m_BattleGroup != -1;
        // A lambda, so the relation is looked up only in the branches that need it; without an own
        // NPC nobody counts as an ally.
        auto ally = [&] { return nOwn && NpcSet.GetRelation(nOwn, i) == relation_ally; };
        uint32_t uColor;
        int nOrder = 2;
        switch (npc.m_Kind) {
        case 0:
            uColor = bGroups ? m_Colors[ally() ? COLOR_ALLY : COLOR_BG_FIGHTER] : m_Colors[COLOR_FIGHTER];
            break;
        case 3:
            uColor = m_Colors[COLOR_DIALOG];
            break;
        case 1:
            // Team colour takes precedence over battle group colours. Once TEAM_DOTS_MAX team dots
            // are drawn in a paint, further members are coloured like other players.
            if (bTeamDots && nTeamDots < TEAM_DOTS_MAX && IsTeamMember(npc.m_dwID)) {
                uColor = m_Colors[COLOR_TEAM];
                nOrder = 3;
                ++nTeamDots;
            } else if (bGroups) {
                uColor = m_Colors[ally() ? COLOR_BG_ALLY_PLAYER : COLOR_BG_PLAYER];
            } else {
                uColor = m_Colors[ally() ? COLOR_ALLY : COLOR_PLAYER];
            }
            break;
        default:
            continue;
        }
        DrawDot(*pWorld, m_Req, i, nOrder, uColor, nDx + px, nDy + py, 5);
    }
}

// The walk starts in any case; the target is sent to the server only when the player's task value
// 239 is above 0.
void KScenePlaceMapC::SetPathFinder(int nX, int nY)
{
    StartAutoPath(nX, nY);
    KPlayer *p = OwnPlayer();
    if (!p || p->m_cTask.GetSaveVal(239) <= 0)
        return;
    // Unsigned: y may be negative or large.
    const uint32_t uValue = static_cast<uint32_t>(nY) << 16 | (static_cast<uint32_t>(nX / 2) & 0xFFFFu);
    g_pNetClient->SendClientCmdNotify(CLIENT_NOTIFY_AUTO_PATH_TARGET, static_cast<int>(uValue));
}
