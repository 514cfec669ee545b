// The composition's drawing: frames, level of detail, draw records, the preview, the after-
// image line and the action sounds.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "base/file_path.h"
#include "base/tab_file.h"
#include "core/npc/npc.h"
#include "core/npc/npc_res.h"
#include "core/npc/npc_res_list.h"
#include "core/npc/npc_res_node.h"
#include "core/world/core_init.h"
#include "core/world/game_world.h"
#include "core/world/scene_place_if.h"
#include "core/world/sound.h"
#include "core/world/sub_world.h"
#include "platform/engine/director.h"

namespace {

// The modes thin an action's frames: LOD_HALF keeps about half of a direction's frames, LOD_DEATH
// keeps just the first and the last, and LOD_NONE keeps them all.
enum { LOD_NONE = 0, LOD_HALF = 1, LOD_DEATH = 2 };

unsigned int WorldFrame() {
    return SubWorld ? SubWorld[0].m_dwCurrentTime : 0;
}

// The picture direction of a 64-step direction for D directions; 0 when 64 / D is 0.
int PictureDir(int nDir64, int D) {
    const int nStep = 64 / D;
    // Half a step is added so that a direction rounds to the nearest picture, and the top end
    // wraps to picture 0. With D = 8 the step is 8: direction 3 gives 0, direction 4 gives 1, and
    // direction 60 gives 8, which wraps to 0.
    int p = nStep ? (nDir64 + 32 / D) / nStep : 0;
    return p >= D ? p - D : p;
}

// The progress frame k of f in c for P frames per direction, capped inside the direction,
// then thinned by the combat level of detail.
int Progress(int f, int c, int P, int nMode) {
    // c must be above 0 whenever P is; Draw comes here only with nAllFrame > 0. With f = 5, c = 20
    // and P = 8, k is 2.
    long long k = P > 0 ? static_cast<long long>(f) * P / c : 0;
    if (k > P - 1)
        k = P - 1;
    // Also covers P = 0, where the cap above has just turned k into -1.
    if (k < 0)
        k = 0;
    if (P > 1 && nMode == LOD_DEATH)
        return k < P / 2 ? 0 : P - 1;
    if (P > 1 && nMode == LOD_HALF) {
        // Keeps n evenly spread frames, with both ends among them. For P = 8, n is 4 and m is 3,
        // so k = 0..7 yields 0, 0, 2, 2, 4, 4, 7, 7.
        const int n = (P + 1) / 2;
        // P = 2 would leave a single frame and make m zero, a division by zero below; R = 2 and m
        // = 1 keep both frames instead.
        const int R = n <= 1 ? 2 : n;
        const int m = n <= 1 ? 1 : n - 1;
        long long v = ((k * R) / P) * (P - 1) / m;
        return v < 0 ? 0 : static_cast<int>(v);
    }
    return static_cast<int>(k);
}

// The direction and the absolute frame number that GetSort needs to choose the drawing order.
struct KFrameOut {
    int nDir = 0;
    int nFrame = 0;
};

// Sets the sprite to the frame matching the action's progress. Frames are stored direction after
// direction: with 64 frames in 8 directions, direction 16 is picture 2, and step 5 of 20 is frame
// 2 within it, so the sprite gets 2 * 8 + 2 = 18. Each call overwrites out, so the last sprite set
// decides the sort.
void SetProgressFrame(KSprControl &s, int nDir64, int f, int c, int nMode, KFrameOut &out) {
    const int D = s.m_nTotalDir < 1 ? 1 : s.m_nTotalDir;
    const int P = s.m_nTotalFrame / D;
    const int p = PictureDir(nDir64, D);
    const int nFrame = p * P + Progress(f, c, P, nMode);
    s.SetCurFrame(nFrame);
    out.nDir = p;
    out.nFrame = nFrame;
}

// Thinning applies only while the global switch is on and for an index inside the NPC table;
// actions not listed keep all their frames.
int LodMode(int nNpcIndex, int nClientAction) {
    if (!g_G1CombatFrameLodActive || nNpcIndex < 1 || nNpcIndex >= MAX_NPC)
        return LOD_NONE;
    switch (nClientAction) {
    case 8:
        return LOD_DEATH;
    case 7:
    case 15:
    case 9:
    case 10:
    case 11:
        return LOD_HALF;
    default:
        return LOD_NONE;
    }
}

// Draw divides by this value, so a zero, negative or non-finite scale falls back to 1.
float MapZoom() {
    const float z = g_nMapScale;
    return std::isfinite(z) && z > 0 ? z : 1.0f;
}

// Parts 8 to 11 take the weapon row and 12 to 15 the horse row. Only these eight parts have their
// second layer drawn.
bool IsWeaponOrHorse(int nPart) {
    return nPart >= 8 && nPart <= 15;
}

// Effect ids of the action sounds, by name; looked up without building a string.
std::map<std::string, unsigned, std::less<>> &SoundIds() {
    // One map serves all compositions, and a name holds just the id of its latest start; 0 marks a
    // sound already stopped.
    static std::map<std::string, unsigned, std::less<>> s_Ids;
    return s_Ids;
}

// PlaySound and StopSound both check this first, which is what lets StopSound use g_pSound without
// a test of its own.
bool SoundReady(const char *pName) {
    return pName[0] && g_pSound && !m_PreDownloadDirPath.empty();
}

// The preview's own controllers: parts 0..19, then their layers.
KSprControl s_CustomParts[KNpcRes::MAX_NPC_PART];
// Separate from m_Parts, so a preview leaves the NPC's own sprites alone. Being static, they keep
// the last preview's content until the next one reloads or releases it.
KSprControl s_CustomLayers[KNpcRes::MAX_NPC_PART];

} // namespace

// Runs in a fixed order: cull by distance, advance the frames, start the action sound, get the
// sort order for the chosen frame, then submit the records group by group. With nAllFrame > 0 the
// body follows the action's progress; with 0 the sprites advance on their own.
void KNpcRes::Draw(int nNpcIndex, int nDir64, int nAllFrame, int nCurFrame) {
    if (nDir64 < 0 || nDir64 > 63 || nAllFrame < 0 || nCurFrame < 0 || !m_ResNode || !g_pGameWorld)
        return;
    // Each controller's name sits on its own cache line and the records of a crowd do not stay
    // in cache between frames: ask for all of them at once rather than one miss after another.
    for (int i = 0; i < MAX_NPC_PART; ++i) {
        __builtin_prefetch(&m_Parts[i].m_szName[0]);
        __builtin_prefetch(&m_PartLayers[i].m_szName[0]);
    }
    for (const KStateSpr &s : m_States)
        __builtin_prefetch(&s.m_nID);
    __builtin_prefetch(&m_Shadow.m_szName[0]);
    __builtin_prefetch(&m_SpecialSpr.m_szName[0]);
    iGameWorld &world = *g_pGameWorld;
    const int nMode = LodMode(nNpcIndex, m_ClientAction);

    int nId = 0, fx = 0, fy = 0;
    g_pScenePlace->GetSceneFocus(nId, fx, fy);
    const eng::Size &vs = eng::Director::instance().visibleSize();
    const float fZoom = MapZoom();
    // The focus is taken as the screen's middle, so X allows half the width, while Y allows the
    // whole height; both get a margin of 60. At 1280 by 720 and zoom 2 the limits are 350 and 390.
    const long long nLimX = static_cast<long long>((vs.width * 0.5f + 60) / fZoom);
    const long long nLimY = static_cast<long long>((vs.height + 60) / fZoom);
    if (std::llabs(static_cast<long long>(m_PosX) - fx) > nLimX ||
        std::llabs(static_cast<long long>(m_PosY) - fy) > nLimY) {
        // Out of view, the renderer gets a null record list and the rest is skipped: no sprite
        // advances, no sound starts and no after-image is captured.
        world.DrawPrimitives_NpcRes(nNpcIndex, 0, 0, nullptr, 0, 0, 0, 0);
        return;
    }

    // Stays at direction 0, frame 0 when no sprite is loaded.
    KFrameOut sortAt;
    if (nAllFrame > 0) {
        if (m_Shadow.m_szName[0])
            SetProgressFrame(m_Shadow, nDir64, nCurFrame, nAllFrame, nMode, sortAt);
        for (int i = 0; i < MAX_NPC_PART; ++i) {
            if (m_Parts[i].m_szName[0])
                SetProgressFrame(m_Parts[i], nDir64, nCurFrame, nAllFrame, nMode, sortAt);
            KSprControl &layer = m_PartLayers[i];
            if (!layer.m_szName[0])
                continue;
            // A layer with a single direction cannot turn with the body, so it advances by itself,
            // independent of the action, and leaves sortAt untouched.
            if (layer.m_nTotalDir < 2)
                layer.GetNextFrame(true);
            else
                SetProgressFrame(layer, nDir64, nCurFrame, nAllFrame, nMode, sortAt);
        }
    } else {
        // The frame advances only if the sprite accepted the direction. sortAt is read back
        // afterwards, so it holds the frame really shown.
        auto turn = [&](KSprControl &s) {
            if (!s.m_szName[0])
                return;
            if (s.SetCurDir64(nDir64))
                s.GetNextFrame(true);
            sortAt.nDir = s.m_nCurDir;
            sortAt.nFrame = s.m_nCurFrame;
        };
        turn(m_Shadow);
        for (int i = 0; i < MAX_NPC_PART; ++i)
            turn(m_Parts[i]);
        // Layers follow their parts so that a drawn layer never faces elsewhere.
        for (auto &layer : m_PartLayers) {
            if (layer.m_szName[0] && layer.SetCurDir64(nDir64))
                layer.GetNextFrame(true);
        }
    }

    for (auto &s : m_States)
        if (s.m_nID)
            s.m_SprContrul.GetNextFrame(true);
    if (m_TargetMark.m_nID)
        m_TargetMark.m_SprContrul.GetNextFrame(true);
    if (m_SpecialSpr.m_szName[0]) {
        // Unlike the state sprites, this one is advanced with false, and once CheckEnd reports its
        // end it is released and the renderer gets a null list for it.
        m_SpecialSpr.GetNextFrame(false);
        if (m_SpecialSpr.CheckEnd()) {
            m_SpecialSpr.Release();
            world.DrawPrimitives_SpecialSpr(nNpcIndex, 0, nullptr);
        }
    }
    // Sounds start only in the first quarter of an action: frames 0 to 4 of 20. Below 4 frames the
    // quarter is 0 and nothing plays, which also covers nAllFrame = 0. The name must be fetched
    // first because PlaySound reads m_SoundName.
    if (nCurFrame < nAllFrame / 4) {
        GetSoundName();
        PlaySound();
    }

    // Needs the frames set above, since the order depends on direction and frame. On failure no
    // record is submitted for this call, though sprites have advanced and a sound may have
    // started.
    if (!m_ResNode->GetSort(m_ResAction, sortAt.nDir, sortAt.nFrame, m_SortOrder, MAX_NPC_PART))
        return;

    const bool bNpc = Npc && nNpcIndex > 0 && nNpcIndex < MAX_NPC;
    // Riding lifts the state sprites, the special sprite and the target mark by 38, unless the NPC
    // has a disguise template other than -1.
    const int m = m_Riding && (!bNpc || Npc[nNpcIndex].m_DisguiseTemplate == -1) ? 38 : 0;
    const int nPlate = bNpc ? Npc[nNpcIndex].GetNpcPatePeopleInfo() : 0;

    // Every group refills m_DrawImages, so a record lasts only until a later group overwrites it.
    // Slots 6 to 11 go first.
    int nRec = 0;
    for (int i = STATE_GROUP_SLOTS; i < 2 * STATE_GROUP_SLOTS; ++i) {
        KStateSpr &s = m_States[i];
        if (!s.m_nID || !s.m_SprContrul.m_szName[0])
            continue;
        FillRecord(m_DrawImages[nRec], s.m_SprContrul, m_PosZ + s.m_nOffset + m);
        const int nFrame = s.m_SprContrul.m_nCurFrame;
        // The back range includes its start and excludes its end: with 4 and 8, frames 4 to 7 use
        // layer 3 and frame 8 uses layer 2.
        const int nLayer = s.m_nBackStart <= nFrame && nFrame < s.m_nBackEnd ? 3 : 2;
        world.DrawPrimitives_State(nNpcIndex, static_cast<int>(s.m_nID), nRec, m_DrawImages, nLayer, nLayer, 0, 0);
        ++nRec;
    }
    if (m_SpecialSpr.m_szName[0]) {
        KRUImage &r = m_DrawImages[nRec];
        FillRecord(r, m_SpecialSpr, m_PosZ + m);
        // This sprite ignores the usual placing and climbs 50 per frame: at frame 3 it sits at
        // m_PosY - 370.
        if (std::strcmp(m_SpecialSpr.m_szName, "\\spr\\use_item.spr") == 0) {
            r.oPosition.nX = m_PosX - 18;
            r.oPosition.nY = m_PosY - m_SpecialSpr.m_nCurFrame * 50 - 220;
        }
        world.DrawPrimitives_SpecialSpr(nNpcIndex, nRec, m_DrawImages);
    }
    nRec = 0;
    for (int i = 0; i < STATE_GROUP_SLOTS; ++i) {
        KStateSpr &s = m_States[i];
        if (!s.m_nID || !s.m_SprContrul.m_szName[0])
            continue;
        // Slots 0 to 5 are raised by nPlate as well, which the group before was not.
        FillRecord(m_DrawImages[nRec], s.m_SprContrul, m_PosZ + s.m_nOffset + m + nPlate);
        world.DrawPrimitives_State(nNpcIndex, static_cast<int>(s.m_nID), nRec, m_DrawImages, 1, 1, 0, 0);
        ++nRec;
    }

    const bool bTotal = IsTotalRes(m_ArmorRow);
    // The shadow's z is 0 instead of m_PosZ, so it does not rise with the NPC.
    FillRecord(m_DrawImages[0], m_Shadow, 0);
    // Must follow FillRecord, which fills the record in. The shadow is still submitted for such
    // armor, but with an empty name.
    if (bTotal)
        m_DrawImages[0].szImage[0] = 0;
    world.DrawPrimitives_Shadow(nNpcIndex, 0, m_DrawImages);

    const bool bMantle = m_Parts[16].m_szName[0] != 0;
    // Record 0 belongs to the shadow. With 20 parts and 8 layers after it the total is 29, exactly
    // MAX_DRAW_IMAGE, so adding a part or a layer means raising that limit.
    nRec = 1;
    for (int i = 0; i < MAX_NPC_PART && nRec < MAX_DRAW_IMAGE; ++i) {
        const int nPart = m_SortOrder[i];
        // A sort entry outside 0..19 counts as kind 0 and is skipped before it can index m_Parts.
        const int nKind = nPart >= 0 && nPart < MAX_NPC_PART ? g_NpcPartDrawKind(nPart, bMantle) : 0;
        if (!nKind)
            continue;
        KRUImage &r = m_DrawImages[nRec];
        FillRecord(r, m_Parts[nPart], m_PosZ);
        r.nColorVariant = g_NpcPartColor(nNpcIndex, nPart);
        world.DrawPrimitives_NpcRes(nNpcIndex, 0, nRec, m_DrawImages, nKind, nPart, i, 0);
        ++nRec;
        if (!IsWeaponOrHorse(nPart) || nRec >= MAX_DRAW_IMAGE)
            continue;
        const KSprControl &layer = m_PartLayers[nPart];
        KRUImage &l = m_DrawImages[nRec];
        FillRecord(l, layer, m_PosZ);
        l.nType = 7;
        l.nColorVariant = static_cast<int32_t>(layer.m_dwChangeColor);
        world.DrawPrimitives_NpcRes(nNpcIndex, 0, nRec, m_DrawImages, nPart < 12 ? 6 : 7, nPart, i, 0);
        ++nRec;
    }

    nRec = 0;
    for (int i = 2 * STATE_GROUP_SLOTS; i < MAX_STATE_SPR; ++i) {
        KStateSpr &s = m_States[i];
        if (!s.m_nID || !s.m_SprContrul.m_szName[0])
            continue;
        // Slots 12 to 17 use their offset alone as z: neither m_PosZ nor the riding lift is added.
        FillRecord(m_DrawImages[nRec], s.m_SprContrul, s.m_nOffset);
        world.DrawPrimitives_State(nNpcIndex, static_cast<int>(s.m_nID), nRec, m_DrawImages, 4, 4, 0, 0);
        ++nRec;
    }
    if (m_TargetMark.m_nID && m_TargetMark.m_SprContrul.m_szName[0]) {
        // The mark sits 48 above the height used for slots 0 to 5, so it clears them at equal
        // offsets.
        FillRecord(m_DrawImages[nRec], m_TargetMark.m_SprContrul, m_PosZ + m_TargetMark.m_nOffset + m + nPlate + 48);
        world.DrawPrimitives_State(nNpcIndex, static_cast<int>(m_TargetMark.m_nID), nRec, m_DrawImages, 1, 1, 0, 0);
    }

    if (m_BlurOn == 1 && m_Blur.NowGetBlur())
        CaptureBlur(nNpcIndex, m_PosX, m_PosY, m_PosZ, 128);
    // Called even with m_BlurOn off, so after-images captured earlier are still drawn.
    m_Blur.Draw(nNpcIndex, m_PosX, m_PosY, m_PosZ);
}

// Lays after-images along the end of the path from point 0 to point 1, covering at most its last
// 400 units. Length is measured in x and y only, and z is scaled by the same ratio.
void KNpcRes::MakeBlurLine(int nNpcIndex, int x0, int y0, int z0, int x1, int y1, int z1) {
    long long dx = static_cast<long long>(x1) - x0;
    long long dy = static_cast<long long>(y1) - y0;
    long long dz = static_cast<long long>(z1) - z0;
    // The squares of two int differences can pass 2^63: taken as doubles.
    const double d2 =
        static_cast<double>(dx) * static_cast<double>(dx) + static_cast<double>(dy) * static_cast<double>(dy);
    // 160000 is 400 squared. A move of 600 by 800 has length 1000 and is cut to 240 by 320,
    // keeping its direction.
    if (d2 > 160000.0) {
        const double d = std::sqrt(d2);
        dx = static_cast<long long>(static_cast<double>(dx) * 400.0 / d);
        dy = static_cast<long long>(static_cast<double>(dy) * 400.0 / d);
        dz = static_cast<long long>(static_cast<double>(dz) * 400.0 / d);
    }
    long long x = x1 - dx, y = y1 - dy, z = z1 - dz;
    for (int i = 0; i < KNpcBlur::MAX_IMAGE; ++i) {
        // Integer steps: 240 / 7 moves 34 at a time, and a difference below 7 does not move at
        // all. The first image lies one step past the start, and alpha grows from 64 by 16 per
        // image toward the end point.
        x += dx / 7;
        y += dy / 7;
        z += dz / 7;
        CaptureBlur(nNpcIndex, static_cast<int>(x), static_cast<int>(y), static_cast<int>(z), 64 + 16 * i);
    }
}

// Draws a preview figure wearing one chosen item, or a whole NPC for nKind 99. It does not need
// m_ResNode, but it uses this object's m_DrawImages and m_SortOrder as working space and
// overwrites them.
void KNpcRes::DrawCustom(int nTag, int nBody, int nKind, int nRow, int nFade, int nColor) {
    if (!g_pGameWorld)
        return;
    const uint8_t btAlpha = static_cast<uint8_t>(255 - nFade);
    const unsigned int n = WorldFrame();
    KNpcResList &list = g_NpcResList;

    if (nKind == 99) {
        char type[NPC_RES_NAME_LEN];
        // nRow counts from 0 while the row read is nRow + 2, so the bound is checked with the same
        // shift.
        if (nRow < 0 || nRow + 2 > g_NpcSetting.GetHeight())
            return;
        g_NpcSetting.GetString(nRow + 2, "NpcResType", "", type, sizeof(type));
        KNpcResNode *pNode = list.AddNpcRes(type);
        if (!pNode || !pNode->CheckPartExist(5))
            return;
        KRUImage &r = m_DrawImages[0];
        r.Color = (r.Color & 0x00FFFFFFu) | (static_cast<uint32_t>(btAlpha) << 24);
        r.nType = 0;
        pNode->GetFileName(5, 0, 0, "", r.szImage, sizeof(r.szImage));
        r.uImage = 0;
        r.oPosition = KRUPoint3{};
        const int D = pNode->GetTotalDirs(5, 0, 0, 20);
        const int P = D > 0 ? pNode->GetTotalFrames(5, 0, 0, 20) / D : 0;
        // Staying below P keeps the figure in direction 0. The frame changes every second world
        // frame: at n = 25 with P = 8 it is 12 % 8 = 4.
        r.nFrame = static_cast<int16_t>(P > 0 ? (n / 2) % static_cast<unsigned int>(P) : 0);
        r.nColorVariant = nColor;
        g_pGameWorld->DrawPrimitives_Custom(nTag, 0, m_DrawImages, 2, 5, 0, 0);
        return;
    }

    // Any other nBody yields no type, and nothing is drawn.
    const char *pType = nBody == -1 ? "MainMan" : nBody == -2 ? "MainLady" : nullptr;
    KNpcResNode *pNode = pType ? list.AddNpcRes(pType) : nullptr;
    if (!pNode)
        return;
    const bool bMantleRow = IsNormalMantle(nRow);
    const bool bRide = nKind == 10 || (nKind == 12 && bMantleRow);
    const int nAction = list.ActionTable().GetActionNo(bRide ? "RideStand" : "FreeStand1");
    // -1 already stands for no row, so part 4 needs -2 to say that it has no row of its own and
    // follows the armor.
    int nHelm = 18, nArmor = 18, nWeapon = 0, nHorse = -1, nMantle = -1, nPart4 = -2;
    bool bNoHelm = false, bNoMantle = false;
    switch (nKind) {
    case 0:
        nHelm = nRow;
        break;
    case 1:
        nArmor = nRow;
        bNoHelm = bNoMantle = nRow >= 42 && nRow <= 45;
        break;
    case 3:
        nWeapon = nRow;
        break;
    case 10:
        nHorse = nRow;
        break;
    case 12:
        nMantle = nRow;
        // Mantle rows 39 to 41 also take over part 4 and are shown mounted, hence horse row 0 and
        // the RideStand action chosen above.
        if (bMantleRow) {
            nPart4 = nRow;
            nHorse = 0;
        }
        break;
    default:
        break;
    }
    // Tells which parts belong to the previewed item; only these get nColor, the others get 0.
    auto inKind = [&](int p) {
        return (nKind == 0 && p <= 3) || (nKind == 1 && p >= 4 && p <= 7) || (nKind == 3 && p >= 8 && p <= 11) ||
               (nKind == 10 && p >= 12 && p <= 15) || (nKind == 12 && (p >= 16 || (p == 4 && bMantleRow)));
    };
    for (int p = 0; p < MAX_NPC_PART; ++p) {
        int nPartRow;
        if (p <= 3)
            nPartRow = bNoHelm ? -1 : nHelm;
        else if (p == 4)
            nPartRow = nPart4 != -2 ? nPart4 : nArmor;
        else if (p <= 7)
            nPartRow = nArmor;
        else if (p <= 11)
            nPartRow = nWeapon;
        else if (p <= 15)
            nPartRow = nHorse;
        else
            nPartRow = bNoMantle ? -1 : nMantle;
        const bool bLayer = (nKind == 3 && p >= 8 && p <= 11) || (nKind == 10 && p >= 12 && p <= 15);
        // The controllers outlive the call, so a weapon or horse layer from an earlier preview
        // would otherwise still be drawn here.
        if (!bLayer)
            s_CustomLayers[p].Release();
        LoadPartFrom(*pNode, s_CustomParts, s_CustomLayers, p, nAction, nPartRow, bLayer);
    }

    // The figure turns one step every 2 world frames, a full circle in 128.
    const int nDir64 = static_cast<int>((n / 2) % 64);
    int nSortDir = 0, nSortFrame = 0;
    auto turn = [&](KSprControl &s) {
        const int D = s.m_nTotalDir < 1 ? 1 : s.m_nTotalDir;
        const int P = s.m_nTotalFrame / D;
        const int p = PictureDir(nDir64, D);
        // One animation cycle takes 45 world frames whatever the sprite's length: with P = 8 and n
        // % 45 = 20 the frame is 160 / 45 = 3, plus the direction's start.
        const int nFrame = static_cast<int>(static_cast<unsigned int>(P) * (n % 45) / 45) + P * p;
        s.SetCurFrame(nFrame);
        nSortDir = p;
        nSortFrame = nFrame;
    };
    for (int p = 0; p < MAX_NPC_PART; ++p) {
        if (s_CustomParts[p].m_szName[0])
            turn(s_CustomParts[p]);
        KSprControl &layer = s_CustomLayers[p];
        if (!layer.m_szName[0])
            continue;
        if (layer.m_nTotalDir < 2)
            layer.GetNextFrame(true);
        else
            turn(layer);
    }
    if (!pNode->GetSort(nAction, nSortDir, nSortFrame, m_SortOrder, MAX_NPC_PART))
        return;

    const bool bMantle = s_CustomParts[16].m_szName[0] != 0;
    int nRec = 0;
    auto fill = [&](KRUImage &r, const KSprControl &s, int nType, int nVariant) {
        r.Color = (r.Color & 0x00FFFFFFu) | (static_cast<uint32_t>(btAlpha) << 24);
        r.nType = static_cast<uint8_t>(nType);
        // Copies the full size of szImage, so m_szName must never be the smaller array.
        std::memcpy(r.szImage, s.m_szName, sizeof(r.szImage));
        r.uImage = s.m_dwNameID;
        r.nFrame = static_cast<int16_t>(s.m_nCurFrame);
        r.oPosition = KRUPoint3{};
        r.nColorVariant = nVariant;
    };
    for (int i = 0; i < MAX_NPC_PART && nRec < MAX_DRAW_IMAGE; ++i) {
        const int nPart = m_SortOrder[i];
        const int nDrawKind = nPart >= 0 && nPart < MAX_NPC_PART ? g_NpcPartDrawKind(nPart, bMantle) : 0;
        // Unlike Draw, the preview skips a part without a sprite, and below a layer without one.
        if (!nDrawKind || !s_CustomParts[nPart].m_szName[0])
            continue;
        fill(m_DrawImages[nRec], s_CustomParts[nPart], 0, inKind(nPart) ? nColor : 0);
        g_pGameWorld->DrawPrimitives_Custom(nTag, nRec, m_DrawImages, nDrawKind, nPart, i, 0);
        ++nRec;
        const KSprControl &layer = s_CustomLayers[nPart];
        if (!IsWeaponOrHorse(nPart) || !layer.m_szName[0] || nRec >= MAX_DRAW_IMAGE)
            continue;
        fill(m_DrawImages[nRec], layer, 7, static_cast<int32_t>(layer.m_dwChangeColor));
        g_pGameWorld->DrawPrimitives_Custom(nTag, nRec, m_DrawImages, nPart < 12 ? 6 : 7, nPart, i, 0);
        ++nRec;
    }
}

// ---- sounds and lookups

void KNpcRes::GetSoundName() {
    // The lookup goes by m_ResAction, not m_ClientAction. An empty name makes PlaySound and
    // StopSound return at once.
    if (m_ResNode)
        m_ResNode->GetActionSoundName(m_ResAction, m_SoundName, sizeof(m_SoundName));
    else
        m_SoundName[0] = 0;
}

void KNpcRes::PlaySound(int, int) {
    if (!SoundReady(m_SoundName))
        return;
    const unsigned uId = g_PlayEffect(m_SoundName, false, false);
    // An id of 0 means nothing started, so the id stored earlier for this name is kept.
    if (!uId)
        return;
    auto &ids = SoundIds();
    auto it = ids.find(std::string_view(m_SoundName));
    if (it == ids.end())
        ids.emplace(m_SoundName, uId);
    else
        it->second = uId;
}

// Works on the name now in m_SoundName: once GetSoundName has run for another action, the earlier
// action's sound is no longer reached from here.
void KNpcRes::StopSound() {
    if (!SoundReady(m_SoundName))
        return;
    auto &ids = SoundIds();
    auto it = ids.find(std::string_view(m_SoundName));
    if (it == ids.end() || !it->second)
        return;
    g_pSound->stopEffect(it->second);
    // Clearing the id keeps a second call from stopping the same id again.
    it->second = 0;
}

// Spreads the frames of one turn over the 64 directions: with F = 16, frame 20 wraps to 4 and
// gives direction 16. Without a node, 16 frames are assumed.
int KNpcRes::GetNormalNpcStandDir(int nFrame) const {
    if (nFrame < 0)
        return 0;
    const int F = m_ResNode ? m_ResNode->GetTotalFrames(5, 1, m_HelmRow, 16) : 16;
    if (F <= 0)
        return 0;
    return static_cast<int>((static_cast<long long>(nFrame % F) * 64) / F);
}

// Returns the frames per direction of the first part that exists and has a file name for the
// action, with that name in pOut. A null pList means the global list.
int KNpcRes::GetNormalNpcActionSpr(const char *pTypeName, int nAction, char *pOut, int nSize, KNpcResList *pList) {
    if (pOut && nSize > 0)
        pOut[0] = 0;
    if (!pTypeName || !*pTypeName || !pOut || nSize <= 0)
        return 0;
    KNpcResNode *pNode = (pList ? pList : &g_NpcResList)->AddNpcRes(pTypeName);
    if (!pNode)
        return 0;
    for (int p = 0; p < MAX_NPC_PART; ++p) {
        if (!pNode->CheckPartExist(p) || !pNode->GetFileName(p, nAction, 0, "", pOut, nSize) || !pOut[0])
            continue;
        const int D = pNode->GetTotalDirs(p, nAction, 0, 20);
        // 64 frames in 8 directions give 8. Without directions the result is 0 although pOut holds
        // a name, so callers must not take 0 to mean an empty pOut.
        return D > 0 ? pNode->GetTotalFrames(p, nAction, 0, 20) / D : 0;
    }
    // A rejected part may have left text in pOut, so it is emptied again.
    pOut[0] = 0;
    return 0;
}
