#include "desktop/road_probes.h"

#include <cstring>

#include "base/code_page.h"
#include "base/ini_file.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/item_list.h"
#include "core/player/player.h"
#include "core/world/game_world.h"
#include "core/world/obj.h"
#include "core/world/obj_set.h"
#include "core/world/sub_world.h"
#include "desktop/road_coords.h"
#include "net/client_globals.h"
#include "platform/engine/audio_engine.h"
#include "platform/engine/audio_silent.h"

namespace {

std::function<int()> &ReconnectSource() {
    static std::function<int()> s;
    return s;
}

KNpc *OwnNpc(std::string *why) {
    if (!Player || !Npc) {
        *why = "the core has not started";
        return nullptr;
    }
    int n = Player[CLIENT_PLAYER_INDEX].m_nIndex;
    if (n <= 0) {
        *why = "the client player has no NPC yet";
        return nullptr;
    }
    return &Npc[n];
}

} // namespace

bool RoadInWorld() {
    return m_bIsPlayerInGame.load() == 1 && Player && Player[CLIENT_PLAYER_INDEX].m_nIndex > 0;
}

bool RoadFindNpc(const std::string &utf8Name, int *npcIndex, std::string *why) {
    if (!Npc) {
        *why = "no NPC named \"" + utf8Name + "\": the core has not started";
        return false;
    }
    std::string name = g_Utf8ToTcvn(utf8Name.c_str());
    const KLinkArray &used = NpcSet.GetUsedList();
    int guard = 0;
    for (int i = used.GetFirst(); i && guard < 100000; i = used.GetNext(i), ++guard) {
        const KNpc &n = Npc[i];
        if (n.m_dwID != 0 && std::strncmp(n.m_Name, name.c_str(), sizeof(n.m_Name)) == 0) {
            *npcIndex = i;
            return true;
        }
    }
    *why = "no NPC named \"" + utf8Name + "\"";
    return false;
}

namespace {

int64_t Dist2(int ax, int ay, int bx, int by) {
    const int64_t dx = ax - bx, dy = ay - by;
    return dx * dx + dy * dy;
}

} // namespace

bool RoadFindNpcNear(const std::string &utf8Name, uint32_t preferId, int mapX, int mapY, int *npcIndex,
                     std::string *why) {
    if (!Npc) {
        *why = "no NPC named \"" + utf8Name + "\": the core has not started";
        return false;
    }
    std::string name = g_Utf8ToTcvn(utf8Name.c_str());
    const KLinkArray &used = NpcSet.GetUsedList();
    int best = 0, guard = 0;
    int64_t bestD = 0;
    for (int i = used.GetFirst(); i && guard < 100000; i = used.GetNext(i), ++guard) {
        const KNpc &n = Npc[i];
        if (n.m_dwID == 0 || n.m_Doing == do_death || std::strncmp(n.m_Name, name.c_str(), sizeof(n.m_Name)) != 0)
            continue;
        if (preferId && n.m_dwID == preferId) {
            *npcIndex = i;
            return true;
        }
        int x = 0, y = 0;
        n.GetMpsPos(&x, &y);
        const int64_t d = Dist2(x, y, mapX, mapY);
        if (!best || d < bestD) {
            best = i;
            bestD = d;
        }
    }
    if (!best) {
        *why = "no live NPC named \"" + utf8Name + "\"";
        return false;
    }
    *npcIndex = best;
    return true;
}

bool RoadFindNpcById(uint32_t id, int *npcIndex) {
    if (!Npc || !id)
        return false;
    const KLinkArray &used = NpcSet.GetUsedList();
    int guard = 0;
    for (int i = used.GetFirst(); i && guard < 100000; i = used.GetNext(i), ++guard)
        if (Npc[i].m_dwID == id) {
            *npcIndex = i;
            return true;
        }
    return false;
}

uint32_t RoadNpcId(int npcIndex) {
    return Npc && npcIndex > 0 ? Npc[npcIndex].m_dwID : 0;
}

bool RoadFindObjectNear(const std::string &utf8Name, int mapX, int mapY, int maxDistance, int *objIndex,
                        std::string *why) {
    const std::string where =
        " within " + std::to_string(maxDistance) + " of " + std::to_string(mapX) + " " + std::to_string(mapY);
    if (!Object) {
        *why = "no ground object named \"" + utf8Name + "\": the core has not started";
        return false;
    }
    std::string name = g_Utf8ToTcvn(utf8Name.c_str());
    int best = 0, guard = 0;
    int64_t bestD = int64_t(maxDistance) * maxDistance;
    for (int i = ObjSet.m_UseIdx.GetFirst(); i && guard < 100000; i = ObjSet.m_UseIdx.GetNext(i), ++guard) {
        const KObj &o = Object[i];
        if (o.m_nIndex <= 0 || std::strncmp(o.m_szName, name.c_str(), sizeof(o.m_szName)) != 0)
            continue;
        int x = 0, y = 0;
        o.GetMpsPos(&x, &y);
        const int64_t d = Dist2(x, y, mapX, mapY);
        if (d <= bestD) {
            best = i;
            bestD = d;
        }
    }
    if (!best) {
        *why = "no ground object named \"" + utf8Name + "\"" + where;
        return false;
    }
    *objIndex = best;
    return true;
}

bool RoadFindObject(const std::string &utf8Name, int *objIndex, std::string *why) {
    if (!Object) {
        *why = "no ground object named \"" + utf8Name + "\": the core has not started";
        return false;
    }
    std::string name = g_Utf8ToTcvn(utf8Name.c_str());
    int guard = 0;
    for (int i = ObjSet.m_UseIdx.GetFirst(); i && guard < 100000; i = ObjSet.m_UseIdx.GetNext(i), ++guard) {
        const KObj &o = Object[i];
        if (o.m_nIndex > 0 && std::strncmp(o.m_szName, name.c_str(), sizeof(o.m_szName)) == 0) {
            *objIndex = i;
            return true;
        }
    }
    *why = "no ground object named \"" + utf8Name + "\"";
    return false;
}

bool RoadBagCount(int *count, std::string *why) {
    if (!Player) {
        *why = "the core has not started";
        return false;
    }
    KItemList &list = Player[CLIENT_PLAYER_INDEX].m_ItemList;
    int n = 0, guard = 0;
    for (PlayerItem *e = list.GetFirstItem(); e && guard < 100000; e = list.GetNextItem(), ++guard)
        if (e->nIdx > 0 && e->nPlace == ITEM_PLACE_BAG)
            ++n;
    *count = n;
    return true;
}

bool RoadOwnPosition(int *mapX, int *mapY, std::string *why) {
    KNpc *n = OwnNpc(why);
    if (!n)
        return false;
    n->GetMpsPos(mapX, mapY);
    return true;
}

bool RoadLife(int *life, int *lifeMax, std::string *why) {
    KNpc *n = OwnNpc(why);
    if (!n)
        return false;
    *life = n->m_CurrentLife;
    *lifeMax = n->m_CurrentLifeMax;
    return true;
}

bool RoadSoundCount(const std::string &path, int *count, std::string *why) {
    auto *silent = dynamic_cast<eng::SilentAudioEngine *>(eng::AudioEngine::instance());
    if (!silent) {
        *why = "no sound record (a window plays sound)";
        return false;
    }
    std::string prefix = "playEffect " + path + " ";
    int n = 0;
    for (const std::string &c : silent->calls())
        n += c.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    *count = n;
    return true;
}

bool RoadMapPointPixels(int mapX, int mapY, eng::Vec2 *pixels, std::string *why) {
    if (!SubWorld) {
        *why = "the core has not started";
        return false;
    }
    int x = mapX, y = mapY;
    SubWorld[0].GetLocalPositionByMps(x, y, 0);
    RoadView v = CurrentRoadView();
    eng::Vec2 view = ZoomToView(eng::Vec2(static_cast<float>(x), static_cast<float>(y)), g_nMapScale, v.visibleWidth,
                                v.visibleHeight);
    *pixels = ViewToPixels(v, view);
    return true;
}

bool RoadNpcPosition(int npcIndex, int *mapX, int *mapY) {
    if (!Npc || npcIndex <= 0)
        return false;
    Npc[npcIndex].GetMpsPos(mapX, mapY);
    return true;
}

bool RoadObjectPosition(int objIndex, int *mapX, int *mapY) {
    if (!Object || objIndex <= 0)
        return false;
    Object[objIndex].GetMpsPos(mapX, mapY);
    return true;
}

bool RoadNpcPixels(int npcIndex, eng::Vec2 *pixels, std::string *why) {
    int x = 0, y = 0;
    if (!RoadNpcPosition(npcIndex, &x, &y)) {
        *why = "no such NPC";
        return false;
    }
    return RoadMapPointPixels(x, y, pixels, why);
}

bool RoadObjectPixels(int objIndex, eng::Vec2 *pixels, std::string *why) {
    int x = 0, y = 0;
    if (!RoadObjectPosition(objIndex, &x, &y)) {
        *why = "no such ground object";
        return false;
    }
    return RoadMapPointPixels(x, y, pixels, why);
}

void SetRoadReconnectStateSource(std::function<int()> source) {
    ReconnectSource() = std::move(source);
}

bool RoadReconnectState(int *state, std::string *why) {
    if (!ReconnectSource()) {
        *why = "no reconnect state: no scene registered its automatic reconnect";
        return false;
    }
    *state = ReconnectSource()();
    return true;
}

bool RoadJoystick(eng::Vec2 *centre, float *radius, std::string *why) {
    KIniFile ini;
    if (!ini.Load(kRoadLayoutFile)) {
        *why = std::string("no layout file ") + kRoadLayoutFile;
        return false;
    }
    std::string section = std::string(kRoadLayoutSectionPrefix) + "Joystick";
    if (!ini.IsSectionExist(section.c_str())) {
        *why = "no section " + section + " in " + kRoadLayoutFile;
        return false;
    }
    float x = 0, y = 0, fx = 0, fy = 0, r = 0;
    ini.GetFloat2(section.c_str(), "Position", &x, &y);
    if (ini.GetFloat2(section.c_str(), "ParentAlign", &fx, &fy)) {
        RoadView v = CurrentRoadView();
        x += v.visibleWidth * fx + v.originX;
        y += v.visibleHeight * fy + v.originY;
    }
    ini.GetFloat(section.c_str(), "Radius", 0, &r);
    if (r <= 0) {
        *why = "no joystick radius in " + section;
        return false;
    }
    *centre = eng::Vec2(x, y);
    *radius = r;
    return true;
}
