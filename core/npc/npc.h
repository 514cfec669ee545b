#pragma once

#include <cstdint>

#include "core/npc/magic_attrib.h"
#include "core/npc/npc_res.h"
#include "core/npc/skill_list.h"
#include "core/world/index_node.h"

enum { MAX_NPC = 1024 }; // pool size; slots 1..1023 hold NPCs

// Doing states the core facade tests (the full NPCCMD set belongs to the NPC commands).
class KNpc;

// Watches every attribute handed to KNpc::ModifyAttrib (tests); null in production.
class KAttribRecorder {
public:
    virtual ~KAttribRecorder() = default;
    virtual void OnModifyAttrib(const KNpc &npc, const KMagicAttrib &attrib) = 0;
};

enum NPCCMD { do_none = 0, do_stand = 1, do_walk = 2, do_run = 3 };

// One character in view. Minimal for now: the fields and calls the core start-up, the
// facade and the paint hooks use; the NPC subsystem grows the record in place.
class KNpc {
public:
    uint32_t m_dwID = 0; // server id; 0 marks an empty slot
    int m_Index = 0;
    uint8_t m_Kind = 0; // 1 player character
    int m_Height = 0;
    int m_RandMoveFrames = 0;
    int m_CurrentCamp = 0;
    int m_Doing = do_none;
    KSkillList m_SkillList;
    int m_SubWorldIndex = 0;
    int m_RegionIndex = -1; // slot 0..8 in the 3x3 window, -1 in no region
    int m_ActiveSkill = 0;
    float m_CurrentWalkSpeed = 0;
    float m_CurrentRunSpeed = 0;
    int m_CurrentVisionRadius = 0;
    int m_LightRed = 0;
    int m_LightGreen = 0;
    int m_LightBlue = 0;
    int m_GroupValue = 0;
    char m_StallName[32] = {};
    char m_Name[32] = {};
    int m_TemplateIndex = 0; // -1 male player body, -2 female player body
    int m_LockedNpc = 0;
    int m_LockedObject = 0;
    int m_FollowNpc = 0;
    int m_SelectedNpc = 0;
    int m_DeferredSkill = 0;
    int m_DeferredX = 0;
    int m_DeferredY = 0;
    int m_DeferredTarget = -1;
    KNpcRes m_DataRes;

    // Read by the script services ("GetLevel").
    int m_Level = 0;

    // Stand-in for the map position that the sub world's regions will give.
    int m_StandInMpsX = 0;
    int m_StandInMpsY = 0;

    // Region membership and window position, kept by the sub world and its regions.
    KIndexNode m_RegionNode;
    int m_RegionId = -1;
    int m_MapX = 0; // cell in the region
    int m_MapY = 0;
    int m_OffX = 0; // fine offset in the cell, 1/1024 map unit
    int m_OffY = 0;
    int m_FightMode = 0;
    // Stand-in per-frame step; a steered result of 1 makes the NPC leave its region list, as
    // an NPC that dies or is removed in its step does.
    void Activate();
    void RemoveRes();
    bool IsPlayer();

    void GetMpsPos(int *pX, int *pY) const;
    void ClientGotoPos(int nX, int nY, int nMode);
    void SendCommand(int nCmd, int nX = 0, int nY = 0, int nZ = 0);
    void ProcNetCommand(int nCmd, int nX = 0, int nY = 0, int nZ = 0);
    void SetProcessAI();
    int CheckCanSkill();
    int SetActiveSkill(int nSkillId);
    void SetChatInfo(const char *pText, int nLength);
    int GetMenuState();
    void Paint();
    void PaintFlyChar();
    void PaintOther();

    // Item attributes: the modifier path and its recorder; the riding flag until the NPC
    // record brings its own.
    int m_RideHorse = 0; // non-zero while riding
    void ModifyAttrib(void *pAttrib);
    static void SetAttribRecorder(KAttribRecorder *pRecorder) { s_pAttribRecorder = pRecorder; }
    static KAttribRecorder *GetAttribRecorder() { return s_pAttribRecorder; }

    // Read and set by the item list until the NPC record brings its own.
    int m_Series = 0;              // five-element series 0..4
    int m_nSex = 0;                // 0 male, 1 female
    uint8_t m_TransLife = 0;       // trans-life (rebirth) count
    int m_ResourcesPendingSync = 0; // resources changed, the server's values not yet back
    int m_ResourceRecalcDepth = 0; // open KResourceRecalcScope guards
    int m_nResourceRecalcOpens = 0;
    int m_nResourceRecalcCloses = 0;
    enum { DOING_SIT = 8 }; // the sit doing state (NPCCMD_SIT)

private:
    static KAttribRecorder *s_pAttribRecorder;
};

// Guards attribute changes of one NPC. Until the timed-state code arrives it only keeps the
// nesting depth and counts opens and closes.
class KResourceRecalcScope {
public:
    explicit KResourceRecalcScope(KNpc *pNpc) : m_pNpc(pNpc) {
        if (m_pNpc) {
            ++m_pNpc->m_ResourceRecalcDepth;
            ++m_pNpc->m_nResourceRecalcOpens;
        }
    }
    ~KResourceRecalcScope() { Finish(); }
    KResourceRecalcScope(const KResourceRecalcScope &) = delete;
    KResourceRecalcScope &operator=(const KResourceRecalcScope &) = delete;
    void Finish() {
        if (!m_pNpc)
            return;
        --m_pNpc->m_ResourceRecalcDepth;
        ++m_pNpc->m_nResourceRecalcCloses;
        m_pNpc = nullptr;
    }

private:
    KNpc *m_pNpc;
};

// The NPC pool: MAX_NPC records made once by the core start-up.
extern KNpc *Npc;
