#pragma once

#include <cstdint>

#include "core/npc/npc_blur.h"
#include "core/world/ru_image.h"
#include "core/world/spr_control.h"

class KNpcResList;
class KNpcResNode;

// The sprite composition of one NPC: up to 20 body parts with their second layers, a
// shadow, 18 state sprites, a one-shot special sprite, the target and menu-state marks and
// the after-images. The NPC's step pushes its look every logic frame (the setters return
// at once when nothing changed); Draw picks the frames and hands the records to the world
// renderer. Main thread only.
class KNpcRes {
public:
    enum {
        MAX_NPC_PART = 20,
        MAX_STATE_SPR = 18,
        STATE_GROUP_SLOTS = 6,
        MAX_DRAW_IMAGE = 29,
        SOUND_NAME_LEN = 80,
        SPR_NAME_LEN = 256,
        MAX_MENU_STATE = 8,
        SLEEP_MENU_STATE = 4,
        TARGET_MARK_ENEMY = 233,
        TARGET_MARK_OTHER = 232,
        CUSTOM_PARTS = 40,
    };

    int m_ClientAction = 14;
    int m_ResAction = 0;
    int m_NormalNpc = 1;
    int m_PosX = 0, m_PosY = 0, m_PosZ = 0;
    int m_NpcIndex = 0;
    uint64_t m_SceneLeaf = 0;
    int m_HelmRow = 0;
    int m_ArmorRow = 0;
    int m_HelmExtra = -1;
    int m_ArmorExtra = -1;
    int m_WeaponRow = 0;
    int m_WeaponHidden = 0;
    int m_HorseRow = -1;
    int m_MantleRow = -1;
    int m_Riding = 0;
    int m_ReloadPending = 0;
    int m_BlurOn = 0;
    char m_SoundName[SOUND_NAME_LEN] = {};
    KSprControl m_Parts[MAX_NPC_PART];
    KSprControl m_PartLayers[MAX_NPC_PART];
    KSprControl m_Shadow;
    KStateSpr m_States[MAX_STATE_SPR];
    KSprControl m_SpecialSpr;
    KStateSpr m_TargetMark;
    int m_TargetNpc = 0;
    KSprControl m_MenuStateSpr;
    int m_MenuState = 0;
    int m_PrevMenuState = 0;
    int m_SleepState = 0;
    int m_SortOrder[MAX_NPC_PART] = {};
    uint8_t m_Alpha = 255;
    KRUImage m_DrawImages[MAX_DRAW_IMAGE];
    KNpcBlur m_Blur;
    KNpcResNode *m_ResNode = nullptr;
    char m_szTypeName[SOUND_NAME_LEN] = {}; // the name of the last Init, loaded or not

    KNpcRes();
    KNpcRes(const KNpcRes &) = delete;
    KNpcRes &operator=(const KNpcRes &) = delete;

    bool Init(const char *pTypeName, KNpcResList *pList, int bClear);
    bool SetAction(int nClientAction);
    bool SetArmor(int nArmorRow, int nMantleRow, int nArmorExtra);
    bool SetHelm(int nHelmRow, int nHelmExtra);
    bool SetWeapon(int nWeaponRow);
    bool SetHorse(int nHorseRow);
    bool SetRideHorse(int bRiding);
    void ClearWeapon();
    bool IsTotalRes(int nArmorRow) const;
    static bool IsNormalMantle(int nRow) { return nRow >= 39 && nRow <= 41; }
    // Ids end at the first 0; null: only the target mark is updated.
    void SetState(int nNpcIndex, const uint16_t *pIds, KNpcResList *pList);
    void SetSpecialSpr(const char *pPath);
    void ClearSpecialSpr(int nNpcIndex);
    // States outside 0..8 are ignored.
    void SetMenuState(int nState);
    int GetMenuState() const { return m_SleepState == SLEEP_MENU_STATE ? SLEEP_MENU_STATE : m_MenuState; }
    void SetSleepState(int bAsleep);
    bool GetSleepState() const { return m_SleepState == SLEEP_MENU_STATE; }
    int DrawMenuState(int nHeight, int nNpcIndex);
    void SetPos(int nNpcIndex, int x, int y, int z, int bFocus);
    void Remove(int nNpcIndex, int bBlur);
    void Draw(int nNpcIndex, int nDir64, int nAllFrame, int nCurFrame);
    void DrawCustom(int nTag, int nBody, int nKind, int nRow, int nFade, int nColor);
    void GetSoundName();
    void PlaySound(int = 0, int = 0);
    void StopSound();
    int GetNormalNpcStandDir(int nFrame) const;
    static int GetNormalNpcActionSpr(const char *pTypeName, int nAction, char *pOut, int nSize, KNpcResList *pList);
    void SetBlur(int bOn, int nInterval);
    void MakeBlurLine(int nNpcIndex, int x0, int y0, int z0, int x1, int y1, int z1);
    int GetSndVolume() const { return 0; }
    void DrawBorder() {}

private:
    void LoadPart(KSprControl *pParts, KSprControl *pLayers, int nPart, int nAction, int nRow, bool bLayer) const {
        LoadPartFrom(*m_ResNode, pParts, pLayers, nPart, nAction, nRow, bLayer);
    }
    static void LoadPartFrom(const KNpcResNode &node, KSprControl *pParts, KSprControl *pLayers, int nPart, int nAction,
                             int nRow, bool bLayer);
    void LoadShadow();
    void LoadHelm();
    void LoadArmor();
    void LoadWeapon();
    void LoadHorse();
    void LoadMantle();
    void FullReload();
    void ReleasePart(int nPart);
    void ResetImages();
    void SetMarkSprite(int nState);
    void RemoveState(int nNpcIndex, KStateSpr &state);
    void FillState(KStateSpr &state, int nId, KNpcResList *pList);
    int Visible(float fZoom) const;
    // One record of a part or state; z and the variant are the caller's.
    void FillRecord(KRUImage &r, const KSprControl &spr, int z) const;
    void CaptureBlur(int nNpcIndex, int x, int y, int z, int nAlpha);
};
