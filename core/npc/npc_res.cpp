/*
 * Loads and tracks the sprites of one NPC: body parts with their layers, shadow, state effects,
 * marks and after-images. Init binds a resource node by type name, and the setters then record
 * table rows and reload the parts that depend on them. m_ResAction, which FullReload derives from
 * client action, weapon and riding, selects the animation for the part loaders. Armour changes
 * leave m_ReloadPending set, which makes the later helm, weapon and horse setters reload until
 * SetRideHorse clears it.
 */
#include "core/npc/npc_res.h"

#include <cstring>

#include "base/image_store.h"
#include "core/npc/npc.h"
#include "core/npc/npc_res_list.h"
#include "core/npc/npc_res_node.h"
#include "core/npc/npc_set.h"
#include "core/world/game_world.h"
#include "core/world/scene_place_if.h"

namespace {

// Copies at most nSize - 1 characters and terminates the result; a null name gives an empty
// string. nSize must be at least 1.
void CopyName(char *pOut, size_t nSize, const char *pName) {
    size_t n = pName ? strnlen(pName, nSize - 1) : 0;
    if (n)
        std::memcpy(pOut, pName, n);
    pOut[n] = 0;
}

// A one-shot or mark sprite from its header: interval 100..1000 ms, at least one direction
// and a frame per direction; the cycle in world frames (20 ms each).
void SetTimedSprite(KSprControl &spr, const char *pPath) {
    KImageParam param{};
    // After a failed lookup the zeroed header falls through to the limits below: interval 100, one
    // direction, one frame.
    if (!m_ImageStore.GetImageParam(pPath, ISI_T_SPR, &param))
        param = KImageParam{};
    int nInterval = param.nInterval;
    if (nInterval < 100)
        nInterval = 100;
    else if (nInterval > 1000)
        nInterval = 1000;
    // These two limits keep the division below from dividing by zero and give at least one frame
    // per direction.
    int nDirs = param.nNumFramesGroup < 1 ? 1 : param.nNumFramesGroup;
    int nFrames = param.nNumFrames < nDirs ? nDirs : param.nNumFrames;
    spr.SetSprFile(pPath, nFrames, nDirs, nInterval * (nFrames / nDirs) / 50);
}

} // namespace

KNpcRes::KNpcRes() {
    ResetImages();
}

void KNpcRes::ResetImages() {
    for (auto &r : m_DrawImages) {
        r.Color = 0xFF000000u;
        r.nType = 0;
        r.nPoints = 1;
        r.bRenderFlag = 1;
        r.uImage = 0;
        r.nISPosition = -1;
        r.nColorVariant = 0;
    }
}

// ---- loading

void KNpcRes::LoadPartFrom(const KNpcResNode &node, KSprControl *pParts, KSprControl *pLayers, int nPart, int nAction,
                           int nRow, bool bLayer) {
    // A part the type lacks is released together with its layer, so that nothing from an earlier
    // load stays visible.
    if (!node.CheckPartExist(nPart)) {
        pParts[nPart].Release();
        pLayers[nPart].Release();
        return;
    }
    char name[SPR_NAME_LEN];
    node.GetFileName(nPart, nAction, nRow, "", name, sizeof(name));
    pParts[nPart].SetSprFile(name, node.GetTotalFrames(nPart, nAction, nRow, 20),
                             node.GetTotalDirs(nPart, nAction, nRow, 20), node.GetInterval(nPart, nAction, nRow, 0));
    // Without the flag the layer sprite is left as it was, not released.
    if (!bLayer)
        return;
    node.GetFileName(nPart, nAction, nRow, "", name, sizeof(name), 1);
    pLayers[nPart].SetSprFile(name, node.GetTotalFrames(nPart, nAction, nRow, 20, 1),
                              node.GetTotalDirs(nPart, nAction, nRow, 20, 1),
                              node.GetInterval(nPart, nAction, nRow, 0, 1));
    // Parts 8 to 11 are the ones LoadWeapon fills; their layer also takes a colour from the weapon
    // row.
    if (nPart >= 8 && nPart <= 11)
        pLayers[nPart].SetChangeColor(static_cast<unsigned int>(node.GetChangeColor(nPart, nRow)));
}

void KNpcRes::ReleasePart(int nPart) {
    m_Parts[nPart].Release();
    m_PartLayers[nPart].Release();
}

// Tells whether the armour replaces the helm, weapon and mantle parts, which the loaders then
// release. It can hold only for a composed type on foot, in client actions 0 to 6 or 12, and is
// read from the interval of part 5: any value but 1 means yes.
bool KNpcRes::IsTotalRes(int nArmorRow) const {
    if (!m_ResNode || m_NormalNpc || m_Riding)
        return false;
    const int a = m_ClientAction;
    if ((a < 0 || a > 6) && a != 12)
        return false;
    // A cell outside the grid counts as an ordinary armour.
    return m_ResNode->GetInterval(5, m_ResAction, nArmorRow, 1) != 1;
}

void KNpcRes::LoadShadow() {
    int nFrames = 0, nDirs = 0, nInterval = 0, nCx = 0, nCy = 0;
    char name[SPR_NAME_LEN];
    if (!m_ResNode->Shadow().GetFile(m_ResAction, &nFrames, &nDirs, &nInterval, &nCx, &nCy, name, sizeof(name))) {
        m_Shadow.Release();
        return;
    }
    m_Shadow.SetSprFile(name, nFrames, nDirs, nInterval);
    m_Shadow.SetCenterPos(nCx, nCy);
}

// Loads parts 0 to 3. The result depends on the armour as well as the helm, through IsTotalRes and
// two fixed row pairs that hide part 1, so a change of armour has to come through here too.
void KNpcRes::LoadHelm() {
    const bool bTotal = IsTotalRes(m_ArmorRow);
    const bool bHide = m_HelmExtra == 0 && m_ArmorExtra == 0 &&
                       ((m_HelmRow == 28 && m_ArmorRow == 22) || (m_HelmRow == 21 && m_ArmorRow == 47));
    for (int p = 0; p <= 3; ++p) {
        if (bTotal || (p == 1 && bHide))
            ReleasePart(p);
        else
            LoadPart(m_Parts, m_PartLayers, p, m_ResAction, m_HelmRow, true);
    }
}

void KNpcRes::LoadArmor() {
    // Part 4 has two sources: the mantle row for a normal mantle, otherwise the armour row. This
    // is why SetArmor takes both rows together.
    if (IsNormalMantle(m_MantleRow)) {
        if (IsTotalRes(m_ArmorRow))
            ReleasePart(4);
        else
            LoadPart(m_Parts, m_PartLayers, 4, m_ResAction, m_MantleRow, true);
    } else {
        LoadPart(m_Parts, m_PartLayers, 4, m_ResAction, m_ArmorRow, true);
    }
    for (int p = 5; p <= 7; ++p)
        LoadPart(m_Parts, m_PartLayers, p, m_ResAction, m_ArmorRow, true);
}

void KNpcRes::LoadWeapon() {
    const bool bRelease = m_WeaponHidden || IsTotalRes(m_ArmorRow);
    for (int p = 8; p <= 11; ++p) {
        if (bRelease)
            ReleasePart(p);
        else
            LoadPart(m_Parts, m_PartLayers, p, m_ResAction, m_WeaponRow, true);
    }
}

void KNpcRes::LoadHorse() {
    for (int p = 12; p <= 15; ++p)
        LoadPart(m_Parts, m_PartLayers, p, m_ResAction, m_HorseRow, true);
}

// Mantle parts are loaded without layers, which matches the p < 16 limit in Init.
void KNpcRes::LoadMantle() {
    const bool bTotal = IsTotalRes(m_ArmorRow);
    for (int p = 16; p <= 19; ++p) {
        if (bTotal)
            ReleasePart(p);
        else
            LoadPart(m_Parts, m_PartLayers, p, m_ResAction, m_MantleRow, false);
    }
}

// The action number has to be computed first, because the loaders below read m_ResAction. Changes
// of client action, weapon or riding come here since they can alter that number; a new helm or
// horse row reloads its own parts alone.
void KNpcRes::FullReload() {
    m_ResAction = m_ResNode->GetActNo(m_ClientAction, m_WeaponRow, m_Riding);
    LoadShadow();
    LoadHelm();
    LoadArmor();
    LoadWeapon();
    LoadHorse();
    LoadMantle();
}

// Binds the type and resets the equipment rows, then loads its parts with action 0 and row 0.
// False comes from an empty name, a null list or a failed AddNpcRes; the name has already been
// copied by then. With bClear 0 the state effects, marks and blur survive the change of type.
bool KNpcRes::Init(const char *pTypeName, KNpcResList *pList, int bClear) {
    CopyName(m_szTypeName, sizeof(m_szTypeName), pTypeName);
    if (!pTypeName || !*pTypeName || !pList) {
        m_ResNode = nullptr;
        return false;
    }
    m_ResNode = pList->AddNpcRes(pTypeName);
    if (!m_ResNode)
        return false;
    m_NormalNpc = m_ResNode->GetKind() != KNpcResNode::KIND_COMPOSED ? 1 : 0;
    m_ResAction = 0;
    m_HelmRow = m_ArmorRow = m_WeaponRow = 0;
    m_HelmExtra = m_ArmorExtra = m_HorseRow = m_MantleRow = -1;
    m_WeaponHidden = m_Riding = m_ReloadPending = m_BlurOn = 0;
    m_ClientAction = 14;
    m_SoundName[0] = 0;
    std::memset(m_SortOrder, 0, sizeof(m_SortOrder));
    m_NpcIndex = 0;
    m_SceneLeaf = 0;
    for (int p = 0; p < MAX_NPC_PART; ++p)
        LoadPart(m_Parts, m_PartLayers, p, 0, 0, p < 16);
    LoadShadow();
    if (bClear) {
        for (auto &s : m_States)
            s.Release();
        m_TargetMark.Release();
        m_TargetNpc = 0;
        m_SpecialSpr.Release();
        m_MenuStateSpr.Release();
        m_MenuState = m_PrevMenuState = 0;
        ResetImages();
        m_Blur.Init();
    }
    return true;
}

// ---- setters

bool KNpcRes::SetAction(int nClientAction) {
    if (nClientAction < 0 || !m_ResNode)
        return false;
    // Asking for the current action does nothing, which also keeps the running sprites from being
    // loaded again.
    if (nClientAction == m_ClientAction)
        return true;
    m_ClientAction = nClientAction;
    FullReload();
    return true;
}

bool KNpcRes::SetArmor(int nArmorRow, int nMantleRow, int nArmorExtra) {
    if (nArmorRow < 0 || !m_ResNode)
        return false;
    if (nArmorRow == m_ArmorRow && nMantleRow == m_MantleRow && nArmorExtra == m_ArmorExtra)
        return true;
    m_ArmorRow = nArmorRow;
    m_MantleRow = nMantleRow;
    m_ArmorExtra = nArmorExtra;
    // Makes SetHelm below reload even for unchanged rows, because the helm parts depend on the new
    // armour. The flag stays set for the weapon and horse setters as well.
    m_ReloadPending = 1;
    LoadArmor();
    LoadMantle();
    return SetHelm(m_HelmRow, m_HelmExtra);
}

bool KNpcRes::SetHelm(int nHelmRow, int nHelmExtra) {
    if (nHelmRow < 0 || !m_ResNode)
        return false;
    if (!m_ReloadPending && nHelmRow == m_HelmRow && nHelmExtra == m_HelmExtra)
        return true;
    m_HelmRow = nHelmRow;
    m_HelmExtra = nHelmExtra;
    LoadHelm();
    return true;
}

bool KNpcRes::SetWeapon(int nWeaponRow) {
    if (nWeaponRow < 0 || !m_ResNode)
        return false;
    // A weapon hidden by ClearWeapon is loaded again even if its row is the same.
    if (!m_ReloadPending && nWeaponRow == m_WeaponRow && !m_WeaponHidden)
        return true;
    m_WeaponRow = nWeaponRow;
    m_WeaponHidden = 0;
    FullReload();
    return true;
}

bool KNpcRes::SetHorse(int nHorseRow) {
    if (!m_ResNode)
        return false;
    if (!m_ReloadPending && nHorseRow == m_HorseRow)
        return true;
    m_HorseRow = nHorseRow;
    LoadHorse();
    return true;
}

bool KNpcRes::SetRideHorse(int bRiding) {
    if (!m_ResNode)
        return false;
    const int bRide = bRiding ? 1 : 0;
    // Mounting needs a horse row; this refusal leaves a pending reload pending.
    if (bRide && m_HorseRow < 0)
        return false;
    // A pending reload is carried out even if the riding state does not change, and this is where
    // the flag ends.
    if (m_ReloadPending) {
        m_ReloadPending = 0;
    } else if (bRide == m_Riding) {
        return true;
    }
    m_Riding = bRide;
    FullReload();
    return true;
}

// Releases the weapon parts but keeps the row. The hidden flag stops later reloads from bringing
// them back until SetWeapon is called.
void KNpcRes::ClearWeapon() {
    m_WeaponHidden = 1;
    for (int p = 8; p <= 11; ++p)
        ReleasePart(p);
}

// ---- states and marks

void KNpcRes::RemoveState(int nNpcIndex, KStateSpr &state) {
    // The world is told before Release, while the id that names the sprite is still there.
    if (state.m_nID && g_pGameWorld)
        g_pGameWorld->RemoveSpriteByIdx(nNpcIndex, static_cast<int>(state.m_nID));
    state.Release();
}

void KNpcRes::FillState(KStateSpr &state, int nId, KNpcResList *pList) {
    char name[CStateMagicTable::NAME_LEN];
    int nPos = 0, nOnce = 0, nBegin = 0, nEnd = 0, nFrames = 1, nDirs = 1, nInterval = 1, nOffset = 0;
    pList->StateMagicTable().GetInfo(nId, name, sizeof(name), &nPos, &nOnce, &nBegin, &nEnd, &nFrames, &nDirs,
                                     &nInterval, &nOffset);
    state.Release();
    state.m_nID = static_cast<uint32_t>(nId);
    state.m_nType = nPos;
    state.m_nPlayType = nOnce;
    state.m_nBackStart = nBegin;
    state.m_nBackEnd = nEnd;
    state.m_nOffset = nOffset;
    state.m_SprContrul.SetSprFile(name, nFrames, nDirs, nInterval);
}

// Updates the target mark, then matches the shown effects to the zero-terminated id list. The mark
// belongs to the NPC that the player's NPC has locked and differs for enemies. A null list updates
// the mark alone, and a list starting with 0 removes the effects.
void KNpcRes::SetState(int nNpcIndex, const uint16_t *pIds, KNpcResList *pList) {
    if (!pList)
        pList = &g_NpcResList;
    const int nPlayer = g_PlayerNpcIndex();
    if (Npc && nNpcIndex > 0 && nPlayer > 0 && nPlayer < MAX_NPC && Npc[nPlayer].m_LockedNpc == nNpcIndex) {
        const int nMark =
            NpcSet.GetRelation(nPlayer, nNpcIndex) == relation_enemy ? TARGET_MARK_ENEMY : TARGET_MARK_OTHER;
        // Refilled only when the NPC or the kind of mark changes, so repeated calls leave the
        // running mark sprite alone.
        if (m_TargetNpc != nNpcIndex || m_TargetMark.m_nID != static_cast<uint32_t>(nMark)) {
            FillState(m_TargetMark, nMark, pList);
            m_TargetNpc = nNpcIndex;
        }
    } else if (m_TargetMark.m_nID || m_TargetNpc) {
        RemoveState(nNpcIndex, m_TargetMark);
        m_TargetNpc = 0;
    }

    if (!pIds)
        return;
    if (pIds[0] == 0) {
        for (auto &s : m_States)
            if (s.m_nID)
                RemoveState(nNpcIndex, s);
        return;
    }
    int nCount = 0;
    while (nCount < MAX_STATE_SPR && pIds[nCount])
        ++nCount;
    // Unlisted effects go first, so that their slots are free for new ones below. Effects that
    // remain listed are not touched and keep their frame.
    for (auto &s : m_States) {
        if (!s.m_nID)
            continue;
        bool bListed = false;
        for (int i = 0; i < nCount && !bListed; ++i)
            bListed = pIds[i] == s.m_nID;
        if (!bListed)
            RemoveState(nNpcIndex, s);
    }
    for (int i = 0; i < nCount; ++i) {
        const uint32_t id = pIds[i];
        bool bShown = false;
        for (auto &s : m_States)
            bShown = bShown || s.m_nID == id;
        if (bShown)
            continue;
        char name[CStateMagicTable::NAME_LEN];
        int nPos = 0, v = 0;
        // Only name and position are wanted here; the other outputs share one throwaway variable.
        pList->StateMagicTable().GetInfo(static_cast<int>(id), name, sizeof(name), &nPos, &v, &v, &v, &v, &v, &v, &v);
        if (!name[0] || nPos < 0 || nPos > 2)
            continue;
        // Position 0, 1 or 2 owns its own run of STATE_GROUP_SLOTS entries. If the group is full,
        // the new effect is not shown.
        for (int k = nPos * STATE_GROUP_SLOTS; k < (nPos + 1) * STATE_GROUP_SLOTS; ++k) {
            if (!m_States[k].m_nID) {
                FillState(m_States[k], static_cast<int>(id), pList);
                break;
            }
        }
    }
}

void KNpcRes::SetSpecialSpr(const char *pPath) {
    if (!pPath || !*pPath) {
        m_SpecialSpr.Release();
        return;
    }
    SetTimedSprite(m_SpecialSpr, pPath);
}

void KNpcRes::ClearSpecialSpr(int nNpcIndex) {
    m_SpecialSpr.Release();
    if (nNpcIndex > 0 && nNpcIndex < MAX_NPC && g_pGameWorld)
        g_pGameWorld->DrawPrimitives_SpecialSpr(nNpcIndex, 0, nullptr);
}

void KNpcRes::SetMarkSprite(int nState) {
    static_assert(static_cast<int>(SPR_NAME_LEN) >= static_cast<int>(MENU_STATE_SPR_SIZE), "a whole entry is copied");
    char name[SPR_NAME_LEN];
    // The marks are the process's, whatever list the type came from.
    g_NpcResList.MenuStateGraph().GetStateSpr(nState, name);
    if (!name[0]) {
        m_MenuStateSpr.Release();
        return;
    }
    SetTimedSprite(m_MenuStateSpr, name);
}

void KNpcRes::SetMenuState(int nState) {
    if (nState < 0 || nState > MAX_MENU_STATE)
        return;
    if (nState != m_MenuState) {
        m_PrevMenuState = m_MenuState;
        m_MenuState = nState;
    }
    // During sleep the new state is recorded but the sleep mark stays; SetSleepState(0) then shows
    // the recorded state.
    if (m_SleepState != SLEEP_MENU_STATE)
        SetMarkSprite(m_MenuState);
}

void KNpcRes::SetSleepState(int bAsleep) {
    m_SleepState = bAsleep ? SLEEP_MENU_STATE : 0;
    SetMarkSprite(bAsleep ? SLEEP_MENU_STATE : m_MenuState);
}

// Returns the height at which drawing above the NPC continues: 40 more than given, whether or not
// a mark is set, but unchanged if no type is loaded.
int KNpcRes::DrawMenuState(int nHeight, int nNpcIndex) {
    if (!m_ResNode) {
        if (g_pGameWorld)
            g_pGameWorld->RemoveMenuByIdx(nNpcIndex, 0);
        return nHeight;
    }
    nHeight += 40;
    if (m_MenuStateSpr.m_szName[0] && g_pGameWorld) {
        m_MenuStateSpr.GetNextFrame(true);
        FillRecord(m_DrawImages[0], m_MenuStateSpr, nHeight);
        g_pGameWorld->DrawPrimitives_MenuState(nNpcIndex, 0, 0, m_DrawImages, 3, 0, 0, 0);
    }
    return nHeight;
}

// ---- placing

void KNpcRes::SetPos(int nNpcIndex, int x, int y, int z, int bFocus) {
    m_PosX = x;
    m_PosY = y;
    m_PosZ = z;
    m_NpcIndex = nNpcIndex;
    if (bFocus)
        g_pScenePlace->SetFocusPosition(x, y, z, false);
    // The returned leaf is kept and handed back at the next move, and Remove needs it to take the
    // object out.
    m_SceneLeaf = g_pScenePlace->MoveObject(5, nNpcIndex, x, y, z, m_SceneLeaf, 14);
}

void KNpcRes::Remove(int nNpcIndex, int bBlur) {
    g_pScenePlace->RemoveObject(5, nNpcIndex, m_SceneLeaf);
    m_SceneLeaf = 0;
    if (g_pGameWorld)
        g_pGameWorld->MoveObject(4, nNpcIndex, 0, true, 0, 0, 0);
    // The player's own NPC keeps its after-images even if bBlur is set.
    if (bBlur && nNpcIndex != g_PlayerNpcIndex())
        m_Blur.Remove(nNpcIndex);
}

void KNpcRes::FillRecord(KRUImage &r, const KSprControl &spr, int z) const {
    // Replaces the top byte with the current alpha and keeps the rest: 0xFF123456 with alpha 0x80
    // becomes 0x80123456.
    r.Color = (r.Color & 0x00FFFFFFu) | (static_cast<uint32_t>(m_Alpha) << 24);
    r.nType = 0;
    // The length is limited to the record's buffer; the extra byte copies the terminator, and the
    // next line cuts off a name that was too long.
    std::memcpy(r.szImage, spr.m_szName, strnlen(spr.m_szName, sizeof(r.szImage) - 1) + 1);
    r.szImage[sizeof(r.szImage) - 1] = 0;
    r.uImage = spr.m_dwNameID;
    r.nFrame = static_cast<int16_t>(spr.m_nCurFrame);
    r.oPosition.nX = m_PosX;
    r.oPosition.nY = m_PosY;
    r.oPosition.nZ = z;
    r.nColorVariant = 0;
}

// ---- after-images

void KNpcRes::SetBlur(int bOn, int nInterval) {
    m_Blur.m_nInterval = nInterval;
    if (bOn != m_BlurOn)
        m_BlurOn = bOn;
}

// Stores the current look as one after-image: the current entry is cleared, filled in drawing
// order, given its position, and only then is the next one selected. Invalid entries of the order
// are skipped without shifting the others.
void KNpcRes::CaptureBlur(int nNpcIndex, int x, int y, int z, int nAlpha) {
    m_Blur.ClearCurNo();
    for (int i = 0; i < MAX_NPC_PART; ++i) {
        const int nPart = m_SortOrder[i];
        if (nPart < 0 || nPart >= MAX_NPC_PART)
            continue;
        const KSprControl &spr = m_Parts[nPart];
        m_Blur.SetFile(nNpcIndex, i, nPart, spr.m_szName, spr.m_dwNameID, spr.m_nCurFrame, x, y, z, nAlpha);
    }
    m_Blur.SetMapPos(x, y, z);
    m_Blur.SetNextNo();
}
