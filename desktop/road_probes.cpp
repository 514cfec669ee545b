/*
 * Answers the scripted player's questions about the running game by reading the core's global
 * arrays, the scene tree and the layout file. A search turns a UTF-8 name into an index, the index
 * gives a map point, and RoadMapPointPixels turns that point into frame pixels for a touch.
 * RoadNoTextOverlap works on the scene alone: it collects the shown texts in drawing order, then
 * compares them in pairs. Where a probe takes a why argument, a false return comes with a sentence
 * for the failure report. The one thing kept between calls is the reconnect source, which must be
 * registered before RoadReconnectState can answer.
 */
#include "desktop/road_probes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/code_page.h"
#include "base/ini_file.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/item_list.h"
#include "core/player/player.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/game_world.h"
#include "core/world/obj.h"
#include "core/world/obj_set.h"
#include "core/world/sub_world.h"
#include "desktop/node_path.h"
#include "desktop/road_coords.h"
#include "net/client_globals.h"
#include "platform/engine/audio_engine.h"
#include "platform/engine/audio_silent.h"
#include "platform/engine/debug_dump.h"
#include "platform/engine/director.h"
#include "platform/engine/font.h"
#include "platform/engine/label.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/utf8.h"
#include "render/world_drawer.h"
#include "scene/game_world.h"
#include "scene/joystick.h"
#include "ui/base/game_globals.h"

namespace {

// A function-local static is built on first use, so registration does not depend on the order in
// which static objects start. It holds an empty function until a source is set, and
// RoadReconnectState tests for that.
std::function<int()> &ReconnectSource() {
    static std::function<int()> s;
    return s;
}

// The player entry holds an index into Npc, and 0 or less means no character yet. On success the
// result points into the core's array and *why stays untouched; on null *why holds the reason.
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

// A text on screen: its node, what it says and its rectangle in the scene's coordinates.
struct ShownText {
    // Points into the live scene, so the list must not outlive the check that collected it.
    const eng::Node *node;
    std::string text;
    // For a label this is the area of its laid-out lines; for a button or an edit box it is the
    // whole content box.
    eng::Rect rect;
    int order = 0; // drawing order
    // Opaque pictures drawn after the text over a part of it, each with its drawing order.
    std::vector<std::pair<eng::Rect, int>> covers;
};

// Overlaps smaller than this (design units) are the touching edges of neighbouring lines.
constexpr float kOverlapSlack = 2.0f;
// Limits the message, not the count: 15 overlapping pairs give 12 descriptions and "3 more".
constexpr int kMaxPairsNamed = 12;

// The world's layers whose children follow the map.
bool IsWorldLayer(const eng::Node &n) {
    // A tag is only a number that other nodes may carry too, so it counts just for direct children
    // of the game world.
    if (!dynamic_cast<const GameWorld *>(n.parent()))
        return false;
    switch (n.tag()) {
    case GW_TAG_MAP_LAYER:
    case GW_TAG_MISSILE_LAYER:
    case GW_TAG_NPC_LAYER:
    case GW_TAG_OBJECT_LAYER:
    case GW_TAG_NPC_STATE_LAYER:
    case GW_TAG_NPC_OVERHEAD_LAYER:
    case GW_TAG_DAMAGE_LAYER:
    case GW_TAG_MISSILE_SPECIAL_LAYER:
        return true;
    default:
        return false;
    }
}

// Transforms all four corners and takes their bounds, so the result stays upright with a positive
// size even when the node is rotated or mirrored. For a rotated node the box is larger than the
// node itself.
eng::Rect ToScene(const eng::Node &n, const eng::Rect &local) {
    const eng::Vec2 corners[4] = {
        n.convertToWorldSpace(eng::Vec2(local.origin.x, local.origin.y)),
        n.convertToWorldSpace(eng::Vec2(local.origin.x + local.size.width, local.origin.y)),
        n.convertToWorldSpace(eng::Vec2(local.origin.x, local.origin.y + local.size.height)),
        n.convertToWorldSpace(eng::Vec2(local.origin.x + local.size.width, local.origin.y + local.size.height))};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const eng::Vec2 &c : corners) {
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    }
    return eng::Rect(x0, y0, x1 - x0, y1 - y0);
}

// The lines of a label as it lays them out in its box (origin bottom left, y up).
eng::Rect LabelInk(const eng::Label &l) {
    const eng::Size &cs = l.contentSize();
    eng::FontFace *face = l.fontFace();
    // Without a fixed width there is no wrapping or alignment to work out, so the content size
    // serves as the text's area.
    if (!face || l.dimensions().width <= 0)
        return eng::Rect(0, 0, cs.width, cs.height);
    // The layout is repeated in pixels and divided back to design units at the end. At scale 1.5 a
    // font size of 20 becomes 30 px and a box 200 wide becomes 300 px, so lines break at pixel
    // widths.
    const float scale = eng::Director::instance().scaleX() > 0 ? eng::Director::instance().scaleX() : 1.0f;
    const int px = std::max(1, static_cast<int>(std::lround(std::max(1.0f, l.fontSize()) * scale)));
    const int boxW = static_cast<int>(std::lround(l.dimensions().width * scale));
    const int boxH = l.dimensions().height > 0 ? static_cast<int>(std::lround(l.dimensions().height * scale)) : 0;
    const std::vector<eng::TextLine> lines = eng::breakLines(face, px, eng::utf8Decode(l.string()), boxW);
    int textW = 0;
    for (const eng::TextLine &line : lines)
        textW = std::max(textW, line.width);
    // Lines beyond a fixed box height are not counted: three lines of 36 px make 108, cut to 90 in
    // a box 90 px high.
    int textH = static_cast<int>(lines.size()) * std::max(1, face->lineHeight(px));
    if (boxH)
        textH = std::min(textH, boxH);
    // Left and top alignment keep the zeros. Centred text 120 px wide in a 300 px box starts at 90
    // px.
    int left = 0, top = 0;
    if (l.horizontalAlignment() == eng::TextHAlignment::Center)
        left = (boxW - textW) / 2;
    else if (l.horizontalAlignment() == eng::TextHAlignment::Right)
        left = boxW - textW;
    if (boxH && l.verticalAlignment() == eng::TextVAlignment::Center)
        top = (boxH - textH) / 2;
    else if (boxH && l.verticalAlignment() == eng::TextVAlignment::Bottom)
        top = boxH - textH;
    // top counts down from the upper edge while the rectangle starts at its lower one. With a
    // height of 60, scale 1.5, top 30 and textH 30, the lower edge is 60 - 60 / 1.5 = 20 and the
    // height 20.
    return eng::Rect(left / scale, cs.height - (top + textH) / scale, textW / scale, textH / scale);
}

// A node counts as within itself; a null inner node gives false.
bool Within(const eng::Node *inner, const eng::Node *outer) {
    for (const eng::Node *p = inner; p; p = p->parent())
        if (p == outer)
            return true;
    return false;
}

// Shared edges count as contained, so a picture of exactly the text's size hides it.
bool Contains(const eng::Rect &outer, const eng::Rect &inner) {
    return outer.origin.x <= inner.origin.x && outer.origin.y <= inner.origin.y &&
           outer.origin.x + outer.size.width >= inner.origin.x + inner.size.width &&
           outer.origin.y + outer.size.height >= inner.origin.y + inner.size.height;
}

// Rectangles that do not meet give a zero width or height instead of a negative one, so callers
// test the size and ignore the origin.
eng::Rect Intersection(const eng::Rect &a, const eng::Rect &b) {
    const float x0 = std::max(a.origin.x, b.origin.x), y0 = std::max(a.origin.y, b.origin.y);
    const float x1 = std::min(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const float y1 = std::min(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return eng::Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
}

// Labels are ruled out explicitly, since letters leave gaps that hide nothing. Any opacity below
// 255 lets the texts beneath still count as shown.
bool Opaque(const eng::Node &n) {
    return dynamic_cast<const eng::Sprite *>(&n) && !dynamic_cast<const eng::Label *>(&n) && n.opacity() >= 255;
}

// An opaque picture hides the texts drawn before it that lie wholly inside it (a panel over the
// chat lines, the map-loading screen over the HUD); over a part of one, it hides that part from
// the texts drawn after it (a chat line running out from under a panel, the panel's own labels).
void Cover(const eng::Node &n, const eng::Rect &picture, int order, std::vector<ShownText> *out) {
    // A picture inside the text's own node, such as a button's background, is drawn after the
    // title was recorded for that button. The Within test keeps such a picture from erasing the
    // title.
    out->erase(std::remove_if(out->begin(), out->end(),
                              [&](const ShownText &t) { return !Within(&n, t.node) && Contains(picture, t.rect); }),
               out->end());
    // Texts still listed are at most partly hidden. The whole picture is stored, because which
    // part matters is known only once a second text is compared.
    for (ShownText &t : *out) {
        const eng::Rect part = Intersection(picture, t.rect);
        if (!Within(&n, t.node) && part.size.width > 0 && part.size.height > 0)
            t.covers.emplace_back(picture, order);
    }
}

// The part of the earlier text a that the later text b lies over is under a picture between them.
bool HiddenBetween(const ShownText &a, const ShownText &b, const eng::Rect &both) {
    // The covers of a were all drawn after a, so an order below that of b puts the picture between
    // the two. One picture must hide the whole shared area; two that hide half each do not count.
    for (const auto &c : a.covers)
        if (c.second < b.order && Contains(c.first, both))
            return true;
    return false;
}

// In drawing order: children below zero, the node, the others.
void CollectTexts(const eng::Node &n, std::vector<ShownText> *out, int *order) {
    // Returning here drops the whole subtree, so names and damage numbers that move with the map
    // are never compared.
    if (!n.isVisible() || IsWorldLayer(n))
        return;
    // Sorts a copy and leaves the scene's own child list alone. Equal z orders fall back to
    // arrival.
    std::vector<const eng::Node *> children(n.children().begin(), n.children().end());
    std::stable_sort(children.begin(), children.end(), [](const eng::Node *a, const eng::Node *b) {
        return a->zOrder() != b->zOrder() ? a->zOrder() < b->zOrder() : a->orderOfArrival() < b->orderOfArrival();
    });
    // The index is shared by both loops: the first stops at the first child that is not below
    // zero, the second goes on from there.
    size_t c = 0;
    for (; c < children.size() && children[c]->zOrder() < 0; ++c)
        CollectTexts(*children[c], out, order);
    std::string text;
    const eng::Size &cs = n.contentSize();
    const eng::Rect whole = ToScene(n, eng::Rect(0, 0, cs.width, cs.height));
    // Numbered after the children below zero. A node with children at -1 and 1 gives the first
    // child 1, itself 2 and the other child 3.
    ++*order;
    // Labels come before the general text case so that they get the tighter area of their lines.
    // An empty or fully transparent label ends here and adds nothing.
    if (const auto *l = dynamic_cast<const eng::Label *>(&n)) {
        if (!l->string().empty() && l->opacity() > 0)
            out->push_back({&n, l->string(), ToScene(n, LabelInk(*l)), *order, {}});
    } else if (NodeText(&n, &text) && !text.empty()) {
        out->push_back({&n, text, whole, *order, {}});
    } else if (dynamic_cast<const eng::MenuItemSprite *>(&n) && cs.width > 0 && cs.height > 0) {
        // A picture button without text is listed under its type name, so that a text running
        // across it is reported as well.
        out->push_back({&n, "button " + eng::nodeTypeName(n), whole, *order, {}});
    } else if (Opaque(n)) {
        // Must run before the remaining children are visited: a panel's own labels are then added
        // after it and are not erased by it.
        Cover(n, whole, *order, out);
    }
    for (; c < children.size(); ++c)
        CollectTexts(*children[c], out, order);
}


// Coordinates are rounded to whole design units and give the lower left corner, then the size, as
// in "at 10,20 100x24".
std::string Describe(const ShownText &t) {
    char box[96];
    std::snprintf(box, sizeof(box), " at %.0f,%.0f %.0fx%.0f", t.rect.origin.x, t.rect.origin.y, t.rect.size.width,
                  t.rect.size.height);
    return "\"" + t.text + "\"" + box;
}

} // namespace

// Compares each pair of collected texts once, and passes when no pair shares a visible area. A
// missing scene is a failure, not a pass.
bool RoadNoTextOverlap(std::string *why) {
    const eng::Scene *scene = eng::Director::instance().runningScene();
    if (!scene) {
        *why = "no running scene";
        return false;
    }
    std::vector<ShownText> texts;
    int order = 0;
    CollectTexts(*scene, &texts, &order);
    std::string pairs;
    int found = 0;
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j) {
            const ShownText &a = texts[i], &b = texts[j];
            // A node and its own descendant describe one control, such as a button and the label
            // inside it, so their overlap is intended.
            if (Within(a.node, b.node) || Within(b.node, a.node))
                continue;
            const eng::Rect both = Intersection(a.rect, b.rect);
            // One small side is enough to pass: a shared strip of 50 by 1.5 units is only two
            // lines touching.
            if (both.size.width <= kOverlapSlack || both.size.height <= kOverlapSlack)
                continue;
            // HiddenBetween expects the text drawn earlier as its first argument.
            if (a.order < b.order ? HiddenBetween(a, b, both) : HiddenBetween(b, a, both))
                continue;
            if (++found <= kMaxPairsNamed)
                pairs += (pairs.empty() ? "" : "; ") + Describe(a) + " overlaps " + Describe(b);
        }
    if (!found)
        return true;
    *why = pairs + (found > kMaxPairsNamed ? "; " + std::to_string(found - kMaxPairsNamed) + " more" : "");
    return false;
}

// The flag alone is not enough: the other probes need the character's index, so both must hold.
bool RoadInWorld() {
    return m_bIsPlayerInGame.load() == 1 && Player && Player[CLIENT_PLAYER_INDEX].m_nIndex > 0;
}

bool RoadInGuild() {
    return g_pCoreShell && g_pCoreShell->TongOperation(CORE_TONG_IS_MEMBER, 0, 0) != 0;
}

// Takes the first match in the order of the used list, a dying NPC included; RoadFindNpcNear is
// the one that weighs distance and state. *npcIndex is written only on success.
bool RoadFindNpc(const std::string &utf8Name, int *npcIndex, std::string *why) {
    if (!Npc) {
        *why = "no NPC named \"" + utf8Name + "\": the core has not started";
        return false;
    }
    // The core's names are not UTF-8, so the wanted name is converted first and then compared byte
    // by byte.
    std::string name = g_Utf8ToTcvn(utf8Name.c_str());
    const KLinkArray &used = NpcSet.GetUsedList();
    // Index 0 ends the list; the guard ends the walk even if the links should form a loop.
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

// Squares are taken in 64 bits: a difference of 100000 already gives 10000000000, too large for
// 32. Comparing squares also saves the root.
int64_t Dist2(int ax, int ay, int bx, int by) {
    const int64_t dx = ax - bx, dy = ay - by;
    return dx * dx + dy * dy;
}

} // namespace

// Finds a living NPC of the name. The one with preferId wins at any distance, so repeated taps
// stay on one target; 0 means no preference. If that one is dying, gone or named differently, the
// nearest to the map point is taken.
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
        // The first candidate is taken whatever its distance, as bestD holds nothing yet. A tie
        // keeps the earlier one: squares of 400, 100 and 100 select the second.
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

// Looks at the id alone, not at name or state, so a dying NPC is still found. Id 0 is refused at
// once, since the name searches treat entries with it as unused.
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

// Gives 0 when there is no NPC, the value RoadFindNpcNear reads as no preference. The index must
// come from a search, as its upper end is not checked.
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
    // Starting from the limit makes the range test and the search for the nearest one comparison.
    // The limit itself is included: for 192 it is 36864, so an object exactly 192 away is taken.
    // On a tie the later entry wins.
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

// Has no distance limit and takes the first match in list order; RoadFindObjectNear is for a place
// that matters.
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

// Counts item entries placed in the bag, not quantities within an entry. An empty bag is a success
// with 0.
bool RoadBagCount(int *count, std::string *why) {
    if (!Player) {
        *why = "the core has not started";
        return false;
    }
    KItemList &list = Player[CLIENT_PLAYER_INDEX].m_ItemList;
    int n = 0, guard = 0;
    // GetNextItem takes no position, so the list itself remembers where the walk stands; starting
    // another walk of this list inside the loop would disturb it.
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

// Describes for a failure report why the character may not be moving towards the given map point.
// Without a character the reason from OwnNpc becomes the result.
std::string RoadOwnMotion(int towardX, int towardY) {
    std::string why;
    KNpc *n = OwnNpc(&why);
    if (!n)
        return why;
    const unsigned hold = Player ? Player[CLIENT_PLAYER_INDEX].m_nPendingReportFrame : 0;
    const unsigned frame = SubWorld ? SubWorld->m_dwCurrentTime : 0;
    int x = 0, y = 0;
    n->GetMpsPos(&x, &y);
    const double dx = towardX - x, dy = towardY - y, d = std::sqrt(dx * dx + dy * dy);
    // Scales the way to the target to a vector of run speed times 1024. For 30,40 (distance 50) at
    // speed 10 the factor is 204.8 and the vector 6144,8192. The lower bound of 1 on the distance
    // avoids dividing by zero when standing on the point.
    const double step = 1024.0 * std::max(1, static_cast<int>(n->m_CurrentRunSpeed)) / std::max(d, 1.0);
    const int barrier = n->m_PathFinder.CheckBarrier(static_cast<int>(dx * step), static_cast<int>(dy * step));
    // Stays as it is when no main scene runs or the scene has no joystick.
    std::string stick = ", no stick";
    if (const auto *w = dynamic_cast<const GameWorld *>(g_pGameWorld))
        if (const Joystick *j = w->getJoyStick())
            stick = std::string(", stick ") + (j->isActive() ? "on" : "off") + (j->isMoving() ? " steering" : "") +
                    ", modal " + std::to_string(w->m_nModalCount);
    return "doing " + std::to_string(n->m_Doing) + ", command " + std::to_string(n->m_Command) +
           (n->CheckCanMove() ? "" : ", held by a state") + ", random moves " + std::to_string(n->m_RandMoveFrames) +
           ", report hold " + std::to_string(hold) + " at frame " + std::to_string(frame) + ", barrier ahead " +
           std::to_string(barrier) + stick;
}

bool RoadLife(int *life, int *lifeMax, std::string *why) {
    KNpc *n = OwnNpc(why);
    if (!n)
        return false;
    *life = n->m_CurrentLife;
    *lifeMax = n->m_CurrentLifeMax;
    return true;
}

// Works only while the audio engine is the recording one; any other engine is a failure, not a
// count of 0.
bool RoadSoundCount(const std::string &path, int *count, std::string *why) {
    auto *silent = dynamic_cast<eng::SilentAudioEngine *>(eng::AudioEngine::instance());
    if (!silent) {
        *why = "no sound record (a window plays sound)";
        return false;
    }
    // The closing space makes the path match as a whole: "playEffect hit " does not count a line
    // for "hit2".
    std::string prefix = "playEffect " + path + " ";
    int n = 0;
    for (const std::string &c : silent->calls())
        n += c.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    *count = n;
    return true;
}

// Goes from map point to world layer, through the zoom about the screen centre, to frame pixels.
// Layer point 200,100 at zoom 0.5 in a 1280x720 view shows at 420,230, and view scales of 1.5 make
// that 630,345. The result may lie outside the frame, so a caller must check before touching.
bool RoadMapPointPixels(int mapX, int mapY, eng::Vec2 *pixels, std::string *why) {
    if (!SubWorld) {
        *why = "the core has not started";
        return false;
    }
    int x = mapX, y = mapY;
    // Replaces x and y in place with the position in the layer, hence the copies of the arguments.
    SubWorld[0].GetLocalPositionByMps(x, y, 0);
    RoadView v = CurrentRoadView();
    eng::Vec2 view = ZoomToView(eng::Vec2(static_cast<float>(x), static_cast<float>(y)), g_nMapScale, v.visibleWidth,
                                v.visibleHeight);
    *pixels = ViewToPixels(v, view);
    return true;
}

// Leaves the outputs untouched on false, and gives no reason; RoadNpcPixels adds one.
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

// The pixels belong to the NPC's map position, not to the middle of its drawn picture.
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

// Replaces an earlier source. The function is called anew on every read, so whatever it captures
// must live as long as it is registered; an empty function takes the source away.
void SetRoadReconnectStateSource(std::function<int()> source) {
    ReconnectSource() = std::move(source);
}

// Fails only without a source. The launcher's source gives -1 while no main scene runs, and that
// is passed on as a successful answer.
bool RoadReconnectState(int *state, std::string *why) {
    if (!ReconnectSource()) {
        *why = "no reconnect state: no scene registered its automatic reconnect";
        return false;
    }
    *state = ReconnectSource()();
    return true;
}

// Works out the stick's place from the layout file on every call, not from the joystick on screen.
// The centre is in design units, not frame pixels.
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
    // With ParentAlign, Position is an offset from a fraction of the visible area: align 1,0 and
    // position -200,150 in a view 1280 wide with origin 0 give 1080,150. Without it, Position is
    // used as it stands and the origin is not added.
    if (ini.GetFloat2(section.c_str(), "ParentAlign", &fx, &fy)) {
        RoadView v = CurrentRoadView();
        x += v.visibleWidth * fx + v.originX;
        y += v.visibleHeight * fy + v.originY;
    }
    ini.GetFloat(section.c_str(), "Radius", 0, &r);
    // A missing radius reads as the default 0 and fails here, so callers always get a positive
    // one.
    if (r <= 0) {
        *why = "no joystick radius in " + section;
        return false;
    }
    *centre = eng::Vec2(x, y);
    *radius = r;
    return true;
}
