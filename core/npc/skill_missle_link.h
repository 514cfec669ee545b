#pragma once

#include <cstdint>

#include "core/npc/missle.h"
#include "core/world/index_node.h"

// The missile record as skill casting fills it and the missile events read it; the members
// carry the names the missile keeps them under. Until the missile pool holds these members
// itself, the records live here, one per pool slot and one per template, and the pool calls
// a cast makes (add, resources, wait state, position) are stand-ins reported through
// g_StandInCall.
struct KSkillMissle {
    int m_nRangeCenterX = 0, m_nRangeCenterY = 0, m_nRangeRadius = 0;
    KIndexNode m_RegionNode;
    int m_nTemplateId = 0;
    int m_bClientSend = 0;
    int m_bIsMelee = 0, m_bIsPhysical = 0, m_nSeries = -1;
    int m_nMoveKind = 0;
    int m_nHeight = 0; // times 1024
    int m_nZSpeed = 0;
    int m_nLifeTime = 0;
    int m_nSpeed = 0;
    int m_nSkillId = 0;
    int m_bIsRangeDmg = 0;
    int m_nTargetRelation = 0;
    int m_nTargetMissle = 0;
    int m_bByMissle = 0;
    int m_nStopWhenMove = 0;
    int m_bHeelAtParent = 0;
    int m_nLauncherStartX = 0, m_nLauncherStartY = 0;
    int m_nCollidRange = 0;
    int m_nDmgRange = 0;
    int m_bColVanish = 0;
    int m_bFlyEvent = 0, m_nFlyEventTime = 0;
    int m_bStartEvent = 0, m_bCollideEvent = 0, m_bVanishEvent = 0;
    int64_t m_nDmgInterval = 0;
    int m_nStartLifeTime = 0;
    int m_nLaunchX = 0, m_nLaunchY = 0;
    int m_bDoHurt = 0;
    int m_nXFactor = 0, m_nYFactor = 0;
    int m_nSkillLevel = 0;
    int m_nMissRate = 0;
    int m_nHitCount = 0;
    int m_nTargetNpc = 0;
    uint32_t m_dwTargetNpcId = 0;
    int m_nLauncher = 0;
    uint32_t m_dwLauncherId = 0;
    int m_nLauncherPkState = 0;
    int m_nParentMissle = 0;
    int m_nZAcc = 0;
    int m_nIndex = -1; // pool index of a live missile, -1 while free
    int m_nSubWorld = 0;
    int m_nRegion = -1;
    int m_nDir = 0;
    int m_nShowDir = 0;
    int m_nMapFlags = 0; // the sub world's map flags value when made
    int m_bUseAttackRating = 0;
    int m_bNeedShadow = 0;
    int m_nMaxShadowNum = 0;
};

// Live record 1..499, null otherwise.
KSkillMissle *g_SkillMissle(int nIndex);
// Template 1..MAX_MISSLESTYLE - 1, null otherwise.
KSkillMissle *g_SkillMissleTemplate(int nId);
// The record of a missile handed to the events; null for a null missile or one outside 1..499.
KSkillMissle *g_SkillMissleOf(KMissle *pMissle);

// KMissleSet::Add: a free slot at map point (x, y) of the sub world, or a negative value.
// The stand-in hands out the lowest free slot, 1..499, and the observer may refuse with -1.
int g_SkillMissleAdd(int nSubWorld, int nX, int nY);
// KMissleRes::Init and KMissle::DoWait of a new missile.
void g_SkillMissleInitRes(int nIndex);
void g_SkillMissleDoWait(int nIndex);
// KMissle::GetMpsPos.
void g_SkillMissleGetMpsPos(int nIndex, int *pX, int *pY);
// Frees every live record and empties the templates.
void g_SkillMisslesReset();
