/*
 * Starts and releases the game core. g_InitCore allocates the object pools, installs the script
 * services, initialises the sets, loads the setting tables and then runs the steps that fill the
 * libraries from them. The order matters: a step such as InitMissleSetting reads a table that must
 * already be loaded. A failed step does not stop the start; many failures are shown in a message
 * box and the next step runs. g_ReleaseCore stops the sound preload, deletes the NPC templates and
 * closes the world and the scene.
 */
#include "core/world/core_init.h"

#include <cstdlib>
#include <ctime>

#include "base/script_services.h"
#include "base/script_set.h"
#include "base/sprintf.h"
#include "core/npc/magic_desc.h"
#include "core/npc/missle.h"
#include "core/npc/missle_set.h"
#include "core/npc/npc.h"
#include "core/npc/npc_res_list.h"
#include "core/npc/npc_set.h"
#include "core/npc/npc_template.h"
#include "core/npc/skill_manager.h"
#include "core/player/buy_sell.h"
#include "core/player/faction.h"
#include "core/player/item.h"
#include "core/player/item_generator.h"
#include "core/player/item_set.h"
#include "core/player/meridian.h"
#include "core/player/player.h"
#include "core/player/player_set.h"
#include "core/player/tong_set.h"
#include "core/world/auto_play.h"
#include "core/world/core_script_services.h"
#include "core/world/net_client.h"
#include "core/world/obj.h"
#include "core/world/obj_set.h"
#include "core/world/scene_place_if.h"
#include "core/world/sound_preload.h"
#include "core/world/sub_world.h"
#include "core/world/sub_world_set.h"
#include "platform/engine/message_box.h"

KTimer g_cTimer;

KTabFile g_OrdinSkillsSetting;
KTabFile g_MisslesSetting;
KTabFile g_NpcSetting;
KTabFile g_NpcKindFile;
KTabFile g_StringResourseTabFile;
KTabFile g_RankTabSetting;

// 人物类型 in GBK; the sources are UTF-8, so the archive bytes are spelt out.
const char g_szNpcKindFile[] = "\\settings\\npcres\\\xC8\xCB\xCE\xEF\xC0\xE0\xD0\xCD.txt";

// Both arrays are indexed by the weapon's ParticularType; 0 means that no row of the table has set
// a skill.
int g_nMeleeWeaponSkill[WEAPON_PARTICULAR_COUNT] = {};
int g_nRangeWeaponSkill[WEAPON_PARTICULAR_COUNT] = {};
int g_nHandSkill = 0;

int g_nAccrueSeries[SERIES_COUNT] = {};
int g_nAccruedSeries[SERIES_COUNT] = {};
int g_nConquerSeries[SERIES_COUNT] = {};
int g_nConqueredSeries[SERIES_COUNT] = {};

namespace {

bool s_bCoreStarted = false;

template <typename T> T *MakePool(int nCount) {
    // The trailing () value-initialises the slots, so a type without a constructor of its own
    // starts zeroed instead of with indeterminate contents.
    return new T[nCount]();
}

// Fills the weapon skills from the table. DetailType 0 selects the melee array, 1 the range array
// and -1 g_nHandSkill, which ignores ParticularType. A row with 1, 2 and skill 50 sets
// g_nRangeWeaponSkill[2] to 50 if both numbers are in range. When two rows name the same slot, the
// later one wins.
void InitWeaponSkills() {
    // Cleared before the load, so a failed load leaves no skills from an earlier run in the
    // arrays.
    for (int i = 0; i < WEAPON_PARTICULAR_COUNT; ++i) {
        g_nMeleeWeaponSkill[i] = 0;
        g_nRangeWeaponSkill[i] = 0;
    }
    KTabFile tab;
    if (!tab.Load("\\settings\\ClientWeaponSkill.txt")) {
        g_ShowLoadFailure("PHYSICSSKILL");
        return;
    }
    // A missing column gives -1 for every row, so every row is skipped.
    int nDetailCol = tab.FindColumn("DetailType");
    int nParticularCol = tab.FindColumn("ParticularType");
    int nSkillCol = tab.FindColumn("PhysicsSkillID");
    int nHeight = tab.GetHeight();
    for (int r = 2; r <= nHeight; ++r) {
        int nDetail = -1, nParticular = -1, nSkill = -1;
        tab.GetInteger(r, nDetailCol, -1, &nDetail);
        tab.GetInteger(r, nParticularCol, -1, &nParticular);
        tab.GetInteger(r, nSkillCol, -1, &nSkill);
        if (!g_IsValidSkillId(nSkill))
            continue;
        bool bParticular = nParticular >= 0 && nParticular < WEAPON_PARTICULAR_COUNT;
        if (nDetail == 0 && bParticular)
            g_nMeleeWeaponSkill[nParticular] = nSkill;
        else if (nDetail == 1 && bParticular)
            g_nRangeWeaponSkill[nParticular] = nSkill;
        else if (nDetail == -1)
            g_nHandSkill = nSkill;
    }
}

} // namespace

// Only reports the failure and returns; whether to go on is up to the caller.
void g_ShowLoadFailure(const char *pName) {
    char szText[64];
    t_snprintf(szText, sizeof(szText), "[%s]CAN NOT LOAD.", pName);
    eng::messageBox(szText, pName);
}

// Builds the two series relations and their inverses. accrue[0] = 2 gives g_nAccruedSeries[2] = 0,
// and conquer[0] = 1 gives g_nConqueredSeries[1] = 0. Each list must name every series exactly
// once, or the inverse would overwrite one slot and leave another unset.
void g_InitSeries() {
    static const int accrue[SERIES_COUNT] = {2, 3, 1, 4, 0};
    static const int conquer[SERIES_COUNT] = {1, 4, 3, 0, 2};
    for (int s = 0; s < SERIES_COUNT; ++s) {
        g_nAccrueSeries[s] = accrue[s];
        g_nConquerSeries[s] = conquer[s];
    }
    for (int s = 0; s < SERIES_COUNT; ++s) {
        g_nAccruedSeries[accrue[s]] = s;
        g_nConqueredSeries[conquer[s]] = s;
    }
}

int g_InitMath() {
    return 1;
}

int g_UnInitMath() {
    return 1;
}

int InitGameSetting() {
    return 1;
}

// g_InitCore ignores the result, so the message box is the only sign of a failure.
int InitSkillSetting() {
    if (g_SkillManager.Init())
        return 1;
    g_ShowLoadFailure("SKILLMANAGER");
    return 0;
}

// Reads the rows of g_MisslesSetting, which must be loaded before. The result tells only whether
// the table has rows, not whether a template was accepted.
int InitMissleSetting() {
    int nHeight = g_MisslesSetting.GetHeight();
    for (int r = 2; r <= nHeight; ++r) {
        int nId = -1;
        g_MisslesSetting.GetInteger(r, "MissleId", -1, &nId);
        // The id indexes g_MisslesLib below, so a row with a missing or invalid id must be
        // skipped. A repeated id loads into the same slot again.
        if (!g_IsValidMissleTemplate(nId))
            continue;
        g_MisslesLib[nId].GetInfoFromTabFile(&g_MisslesSetting, r);
        // Set after the row is read, so the slot holds its own id whatever GetInfoFromTabFile did
        // to the field.
        g_MisslesLib[nId].m_nIndex = nId;
    }
    return nHeight > 0;
}

int InitNpcSetting() {
    // The pointers are overwritten without a delete, so this must run before templates are
    // created. Null entries are harmless to the delete in g_ReleaseCore.
    for (int i = 0; i < MAX_NPC_TEMPLATE; ++i)
        g_pNpcTemplate[i] = nullptr;
    // Both results are stored before they are combined; joining the calls with && would skip the
    // second load when the first fails.
    bool bKinds = g_NpcKindFile.Load(g_szNpcKindFile) != 0;
    bool bRes = g_NpcResList.Init() != 0;
    return bKinds && bRes;
}

int InitTaskSetting() {
    bool bStrings = g_StringResourseTabFile.Load("\\settings\\StringResource.txt") != 0;
    if (!bStrings)
        g_ShowLoadFailure("TASK");
    bool bRanks = g_RankTabSetting.Load("\\settings\\RankSetting.txt") != 0;
    if (!bRanks)
        g_ShowLoadFailure("RANK");
    return bStrings && bRanks;
}

void g_InitCore() {
    if (s_bCoreStarted)
        return;
    // Set before the work begins, so a call made while the start is still running also returns at
    // once.
    s_bCoreStarted = true;
    // The two server connections are made later by the login flow.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    g_cTimer.Start();

    // The pool has a single slot, so 0 is the only valid index into SubWorld.
    SubWorld = MakePool<KSubWorld>(1);
    Player = MakePool<KPlayer>(MAX_PLAYER);
    Npc = MakePool<KNpc>(MAX_NPC);
    Item = MakePool<KItem>(MAX_ITEM);
    Object = MakePool<KObj>(MAX_OBJECT);
    Missle = MakePool<KMissle>(MAX_MISSLE);

    // The scripts loaded below reach the game through these from their first line on.
    g_SetScriptServices(&g_CoreScriptServices);

    g_pNetClient->InitProtocol();
    g_SubWorldSet.m_cMusic.Init();
    g_InitSeries();
    if (!g_InitMath())
        g_ShowLoadFailure("MATH");

    ItemSet.Init();
    ItemGen.Init();
    g_MagicDesc.Init();
    NpcSet.Init();
    ObjSet.Init();
    MissleSet.Init();

    g_IniScriptEngine("\\Ui", 0, 1);

    if (!g_OrdinSkillsSetting.Load("\\settings\\Skills.txt"))
        g_ShowLoadFailure("SKILLSET");
    // The results of these two loads are not checked and no message is shown for them here.
    g_MisslesSetting.Load("\\settings\\Missles.txt");
    g_NpcSetting.Load("\\settings\\NpcS.txt");

    // The return values are dropped: each step reports its own failures, if at all, and the later
    // steps run regardless.
    InitGameSetting();
    InitSkillSetting();
    InitMissleSetting();
    InitNpcSetting();
    InitTaskSetting();

    if (!PlayerSet.Init())
        g_ShowLoadFailure("PLAYER");
    if (!g_TongSet.Init())
        g_ShowLoadFailure("TONG");
    if (!MERIDIANSET.INIT())
        g_ShowLoadFailure("MERIDIAN");
    if (!g_pScenePlace->Initialize())
        g_ShowLoadFailure("SCENEPLACE");

    g_Faction.Init();

    InitWeaponSkills();

    if (!BuySell.Init())
        g_ShowLoadFailure("BUYSELL");

    g_pAutoPlay->InitAStar();
}

int g_ReleaseCore() {
    // The preload is stopped first, so the releases below do not begin while it is still marked as
    // running.
    if (g_IsSoundPreloadRunning())
        g_StopSoundPreload();
    for (int i = 0; i < MAX_NPC_TEMPLATE; ++i) {
        delete g_pNpcTemplate[i];
        // Reset to null so that a second release does not delete the same template twice.
        g_pNpcTemplate[i] = nullptr;
    }
    g_SubWorldSet.Close();
    g_pScenePlace->ClosePlace();
    return g_UnInitMath();
}
