#pragma once

// A small missile world on top of the NPC test world: the 3x3 window of map 5 centred on
// region (5, 7), the missile pool and its set, missile templates made from table cells with
// the tab writer, NPCs at map points, and missiles made by the creation sequence a skill
// uses (add, template copy, resources, wait, direction and factors, delay and life, and the
// launcher, target and skill fields). It owns the recorders: stand-in calls (skill events,
// relations), the scene place (obstacles from a table of points, tree leaves), the main
// scene (missile frames and effects) and the missile sounds.

#include <string>
#include <utility>
#include <vector>

#include "base/file_path.h"
#include "base/tab_file.h"
#include "core/npc/missle.h"
#include "core/npc/missle_set.h"
#include "core/npc/npc_set.h"
#include "core/world/core_option.h"
#include "core/world/direction.h"
#include "core/world/sound.h"
#include "platform/engine/audio_silent.h"
#include "support/npc_world.h"
#include "support/tab_writer.h"

namespace testsupport {

// Every missile sound as "name loop throttle".
inline std::vector<std::string> &MissleSounds() {
    static std::vector<std::string> s_Sounds;
    return s_Sounds;
}

inline unsigned RecordMissleSound(const char *pName, bool bLoop, bool bThrottle) {
    MissleSounds().push_back(std::string(pName) + " " + (bLoop ? "1" : "0") + " " + (bThrottle ? "1" : "0"));
    return 1;
}

// The recorder that sees the missiles' skill events, as "event skill level missile frame".
inline StandInRecorder *&MissleEventRecorder() {
    static StandInRecorder *s_pRec = nullptr;
    return s_pRec;
}

inline void RecordMissleEvent(const char *pEvent, int nSkillId, int nLevel, int nMissle, unsigned dwFrame) {
    if (MissleEventRecorder())
        MissleEventRecorder()->calls.push_back(std::string(pEvent) + " " + std::to_string(nSkillId) + " " +
                                               std::to_string(nLevel) + " " + std::to_string(nMissle) + " " +
                                               std::to_string(dwFrame));
}

// One missile of the creation sequence.
struct MissileLaunch {
    int nTemplate = 1;
    int nLauncher = 1;
    int x = 0, y = 0;  // launch point, map pixels
    int nDir = 48;     // +x
    int nDelay = 0;    // start delay, added to the life time
    int nSkillId = 0, nSkillLevel = 0;
    int nTarget = 0;
    int nRelation = relation_enemy;
};

class MissileWorld : public NpcWorld {
public:
    MissileWorld() {
        MissleSet.Init();
        for (auto &t : g_MisslesLib)
            t.ResetToFresh(), t.m_nIndex = -1;
        MissleSounds().clear();
        g_SetMissleSoundPlayer(RecordMissleSound);
        MissleEventRecorder() = &rec;
        g_SetMissleEventObserver(RecordMissleEvent);
        g_pSound = &audio;
        m_PreDownloadDirPath = dir.path() + "/";
        SetCoreOption(CORE_OPTION_EFFECT_VOLUME, 1);
        NpcSet.Init(); // the relation table
        rec.calls.clear();
    }
    ~MissileWorld() {
        for (int i = 1; i < MAX_MISSLE; ++i)
            MissleSet.Remove(i);
        for (auto &t : g_MisslesLib)
            t.ResetToFresh(), t.m_nIndex = -1;
        g_SetMissleSoundPlayer(nullptr);
        g_SetMissleEventObserver(nullptr);
        MissleEventRecorder() = nullptr;
        g_pSound = nullptr;
        m_PreDownloadDirPath.clear();
        for (int i = 0; i < 18; ++i)
            SetCoreOption(i, 0);
    }

    // Template nId from (column, cell) pairs, read as the start-up reads a row.
    void SetTemplate(int nId, const std::vector<std::pair<std::string, std::string>> &cells) {
        std::vector<std::string> head{"MissleId"}, row{std::to_string(nId)};
        for (auto &c : cells) {
            head.push_back(c.first);
            row.push_back(c.second);
        }
        KTabFile tab;
        const std::string text = TabText({head, row});
        tab.LoadFromBuffer(text.data(), text.size());
        g_MisslesLib[nId].GetInfoFromTabFile(&tab, 2);
        g_MisslesLib[nId].m_nIndex = nId;
    }

    // NPC slot nIndex at map point (x, y): kind 0, id 1000 + nIndex. Camps differ for enemies,
    // so NPCs of camp 2 are the enemies of the launchers of camp 1.
    KNpc &PlaceNpc(int nIndex, int x, int y, int nHeight = 0, int nCamp = 2) {
        KNpc &n = AddNpc(nIndex, 0, 0, x, y);
        n.m_Height = nHeight;
        n.m_Camp = n.m_CurrentCamp = nCamp;
        return n;
    }

    // Slot of the window region (rx, ry) relative to the centre (5, 7).
    int Slot(int dx, int dy) { return World().FindRegion(g_MakeRegionId(CENTRE_X + dx, CENTRE_Y + dy)); }
    // Map point of cell (cx, cy) of that region, at fine offset (0, 0) plus (ox, oy) units.
    static int MapX(int dx, int cx, int ox = 0) { return (CENTRE_X + dx) * 512 + cx * 32 + ox; }
    static int MapY(int dy, int cy, int oy = 0) { return (CENTRE_Y + dy) * 1024 + cy * 32 + oy; }

    // A missile by the creation sequence; null when the pool refuses it.
    KMissle *Launch(const MissileLaunch &l) {
        const int i = MissleSet.Add(0, l.x, l.y);
        if (i < 1)
            return nullptr;
        KMissle &m = Missle[i];
        g_MisslesLib[l.nTemplate] = m;
        m.m_nTemplateId = l.nTemplate;
        m.m_bClientSend = 0;
        m.m_nSkillId = l.nSkillId;
        m.m_nSkillLevel = l.nSkillLevel;
        m.m_nTargetRelation = l.nRelation;
        m.m_nLauncher = l.nLauncher;
        if (l.nLauncher >= 1 && l.nLauncher < MAX_NPC) {
            m.m_dwLauncherId = Npc[l.nLauncher].m_dwID;
            m.m_nLauncherPkState = Npc[l.nLauncher].m_PKState;
            Npc[l.nLauncher].GetMpsPos(&m.m_nLauncherStartX, &m.m_nLauncherStartY);
        }
        m.m_nTargetNpc = l.nTarget;
        m.m_dwTargetNpcId = (l.nTarget >= 1 && l.nTarget < MAX_NPC) ? Npc[l.nTarget].m_dwID : 0;
        m.m_MissleRes.Init();
        m.DoWait();
        m.m_nDir = m.m_nShowDir = l.nDir;
        if (m.m_nMoveKind == 1 || m.m_nMoveKind == 5 || m.m_nMoveKind == 100) {
            m.m_nXFactor = g_nCos[l.nDir & 63];
            m.m_nYFactor = g_nSin[l.nDir & 63];
        }
        m.m_nLaunchX = l.x;
        m.m_nLaunchY = l.y;
        m.m_nStartLifeTime = l.nDelay;
        m.m_nLifeTime += l.nDelay;
        return &m;
    }

    // The missile's map position.
    static std::pair<int, int> Pos(KMissle &m) {
        int x = 0, y = 0;
        m.GetMpsPos(&x, &y);
        return {x, y};
    }
    // Runs the missile's step once with the world frame advanced first, as the sub world does.
    int Frame(KMissle &m) {
        ++World().m_dwCurrentTime;
        return m.Activate();
    }
    std::vector<std::string> Events() const {
        std::vector<std::string> out;
        for (auto &c : rec.calls)
            if (c.rfind("KSkill::", 0) == 0)
                out.push_back(c);
        return out;
    }

    eng::SilentAudioEngine audio;
};

} // namespace testsupport
