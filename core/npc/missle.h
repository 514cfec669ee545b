#pragma once

#include "core/world/index_node.h"

class KITabFile;
struct KLightInfo;

enum {
    MAX_MISSLE = 500,      // live pool; slots 1..499 hold missiles
    MAX_MISSLESTYLE = 650, // templates; ids 1..649
};

// A missile: a template of g_MisslesLib or a live record of Missle. Minimal for now: the
// fields and calls the start-up and the paint hooks use.
class KMissle {
public:
    int m_nTemplateId = 0;
    int m_nIndex = -1; // pool index of a live missile, MissleId of a template

    // Reads a template from a row of the missile table; 0 for a row below 1.
    // Region membership and cell, kept by the sub world and its regions.
    KIndexNode m_RegionNode;
    int m_nRegion = -1; // window slot
    int m_nMapX = 0;    // cell in the region
    int m_nMapY = 0;
    int m_nLauncher = 0; // NPC index of the launcher
    void Activate();

    int GetInfoFromTabFile(KITabFile *pTab, int nRow);
    void Paint();
    void GetLightInfo(KLightInfo *pLight);
};

extern KMissle g_MisslesLib[MAX_MISSLESTYLE];
// The live pool: MAX_MISSLE records made once by the core start-up.
extern KMissle *Missle;
