/*
 * Keeps one node per NPC in the overhead layer and fills it with the name, guild line, titles,
 * bars, marks and speech. DrawPrimitives_NpcOther finds or makes the node, moves it and sets its
 * name, then skips the other children once two refreshes in a row used an identical stamp of their
 * inputs; otherwise RefreshOverheadChildren branches on the NPC's kind. Player colours depend on
 * team and guild mates found by scanning the NPCs, and between G1OverheadFrameBegin and
 * G1OverheadFrameEnd those scans are shared through Grouping(). A value newly read by a refresh
 * must enter the stamp or make OverheadStampOf return false, or settled nodes keep showing the old
 * one.
 */
#include "render/overhead.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "base/code_page.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/faction.h"
#include "core/player/player.h"
#include "core/player/player_set.h"
#include "core/player/team.h"
#include "core/world/core_option.h"
#include "core/world/core_time.h"
#include "core/world/sub_world.h"
#include "platform/engine/content_epoch.h"
#include "platform/engine/director.h"
#include "render/layout_values.h"
#include "render/map_node.h"
#include "render/name_text_cache.h"
#include "render/overhead_marks.h"
#include "render/sprite_animation.h"
#include "render/sprite_helpers.h"
#include "render/visual_batch.h"
#include "render/world_drawer.h"
#include "render/world_keys.h"
#include "render/world_sprites.h"

namespace {

// ---- layout values

eng::Vec2 Offset(const char *section) {
    return CachedLayoutPoint(section, "Offset");
}
float Number(const char *section, const char *key) {
    return CachedLayoutFloat(section, key);
}

// Keys of the cached layout lookups. The suffix tells which lookup a key belongs to: _X goes to
// CachedLayoutExpr, _ANCHOR to CachedLayoutAnchor and _BOX to CachedLayoutBoxSize.
enum {
    LAYOUT_NAME_BOX = 7421,
    LAYOUT_NAME_ANCHOR = 7422,
    LAYOUT_NODE_ANCHOR = 7356,
    LAYOUT_GUILD_BOX = 7481,
    LAYOUT_GUILD_ANCHOR = 7482,
    LAYOUT_GUILD_X = 7487,
    LAYOUT_IMAGE_ANCHOR = 7517,
    LAYOUT_TITLE_BOX = 7538,
    LAYOUT_TITLE_ANCHOR = 7539,
    LAYOUT_TITLE_X = 7548,
    LAYOUT_PLAYER_NAME_X = 7562,
    LAYOUT_DIALOG_NAME_X = 7866,
    LAYOUT_MONSTER_NAME_X = 7932,
};
// Section names for Offset and Number, which look values up by text rather than by numeric key.
constexpr const char *kOtherNode = "Npc_OtherNode";
constexpr const char *kNormalName = "Npc_NormalName";
constexpr const char *kPlayerName = "Npc_PlayerName";
constexpr const char *kDialogName = "Npc_DialogName";
constexpr const char *kTongName = "Npc_TongName";
constexpr const char *kTitleLabel = "Npc_TitleLabel";
constexpr const char *kTitleImage = "Npc_TitleImage";

constexpr G1Rgb kWhite{255, 255, 255};
constexpr G1Rgb kOrange{255, 168, 94};
constexpr G1Rgb kPink{255, 146, 255};
constexpr G1Rgb kGreen{85, 255, 145};
constexpr G1Rgb kRed{255, 0, 0};
constexpr G1Rgb kCamp6{238, 18, 137};
constexpr G1Rgb kGuildWar{130, 0, 190};
constexpr G1Rgb kTitleColour{255, 0, 200};

// The texts the name may carry, in TCVN3 as the name itself.
constexpr auto kMysteryName = g_MakeTcvn("Người thần bí");
// BuildNameText appends the four state suffixes in this order and then at most one of the last
// three, chosen by m_Doing. A new suffix must also be added to kNameBufferSize, or the text may
// lose it for lack of room.
constexpr auto kSuffixFrozen = g_MakeTcvn("(Băng)");
constexpr auto kSuffixPoisoned = g_MakeTcvn("(Độc)");
constexpr auto kSuffixStunned = g_MakeTcvn("(Choáng)");
constexpr auto kSuffixHidden = g_MakeTcvn("(ẩn)");
constexpr auto kSuffixHurt = g_MakeTcvn("(Thọ thương)");
constexpr auto kSuffixBack = g_MakeTcvn("(Lui)");
constexpr auto kSuffixPull = g_MakeTcvn("(Kéo)");
constexpr size_t kNameField = 32;
// Room for the longer of the two names and every suffix (one doing-state suffix at most).
constexpr size_t kNameBufferSize =
    (kNameField > static_cast<size_t>(kMysteryName.size()) ? kNameField : static_cast<size_t>(kMysteryName.size())) +
    kSuffixFrozen.size() + kSuffixPoisoned.size() + kSuffixStunned.size() + kSuffixHidden.size() + kSuffixHurt.size() +
    kSuffixBack.size() + kSuffixPull.size() + 1;

eng::Color3B Colour3B(G1Rgb c) {
    return eng::Color3B(c.r, c.g, c.b);
}

// Length of text in a fixed field that may lack a terminator: at most field - 1 is returned, so a
// 32-byte name yields 31 characters at most and the last byte is not counted.
size_t FieldLength(const char *p, size_t field) {
    return strnlen(p, field - 1);
}

// ---- the per-frame team and guild maps

struct KTeamBest {
    // The best member met so far. An index of 0 marks a fresh entry, which works because the scans
    // start at NPC 1.
    int priority = 0;
    int index = 0;
};
struct KGuildBest {
    // A weight of 0 means that no member with a figure of 0 to 3 has been met; camp then stays 0,
    // which callers read as unknown.
    int weight = 0;
    int camp = 0;
};
// Scan results shared by the name colours of one frame. The two built flags are separate from the
// maps because an empty map is a valid result: without them a scene with no teams would be scanned
// again for each name.
struct KOverheadGrouping {
    bool drawing = false;
    bool teamsBuilt = false;
    bool guildsBuilt = false;
    std::unordered_map<int, KTeamBest> teams;
    std::unordered_map<int, KGuildBest> guilds;
};
KOverheadGrouping &Grouping() {
    static KOverheadGrouping s;
    return s;
}

// Camps 1 to 3 are the ones accepted as a guild's camp and the ones that raise a team member's
// priority; other values count as no answer.
bool Camp123(int c) {
    return c >= 1 && c <= 3;
}

// Counts among a team's members: players in view with a team.
bool TeamCandidate(int i) {
    return IsOverheadPlayerNpc(i) && Npc[i].m_TeamServerID >= 0;
}

// Keeps the member of highest priority for its team. The comparison is strict, so on a tie the
// member met first, which has the lowest index, stays; that keeps the choice steady from frame to
// frame.
void ConsiderTeam(std::unordered_map<int, KTeamBest> &teams, int i) {
    KTeamBest &b = teams[Npc[i].m_TeamServerID];
    const int p = OverheadTeamPriority(i);
    if (b.index == 0 || p > b.priority)
        b.priority = p, b.index = i;
}

// Index of the member that stands for the team, or 0 when none is in view. While a frame is drawn,
// the first call scans all NPCs for all teams and later calls are lookups.
int BestTeamMember(int nTeam) {
    KOverheadGrouping &g = Grouping();
    if (nTeam < 0)
        return 0;
    if (g.drawing) {
        if (!g.teamsBuilt) {
            g.teamsBuilt = true;
            for (int i = 1; i <= G1_NPC_INDEX_MAX; ++i)
                if (TeamCandidate(i))
                    ConsiderTeam(g.teams, i);
        }
        auto it = g.teams.find(nTeam);
        return it == g.teams.end() ? 0 : it->second.index;
    }
    // Outside a frame nothing tells when kept results would go stale, so this scans afresh into a
    // local map and leaves the shared one alone.
    std::unordered_map<int, KTeamBest> one;
    for (int i = 1; i <= G1_NPC_INDEX_MAX; ++i)
        if (TeamCandidate(i) && Npc[i].m_TeamServerID == nTeam)
            ConsiderTeam(one, i);
    auto it = one.find(nTeam);
    return it == one.end() ? 0 : it->second.index;
}

// The player's own NPC is left out: GuildCampOf handles its camp separately, together with the
// camp remembered in the player's guild data.
bool GuildCandidate(int i, int nPlayer) {
    return i != nPlayer && IsOverheadPlayerNpc(i) && Npc[i].m_TongId != 0 && Camp123(Npc[i].m_Camp);
}

void ConsiderGuild(std::unordered_map<int, KGuildBest> &guilds, int i) {
    const int f = Npc[i].m_TongFigure;
    // Figures 0 to 3 become weights 1 to 4 and anything else 0. As only a greater weight replaces
    // the entry, a member of figure 3 beats one of figure 1, and a member of weight 0 never
    // supplies the camp.
    const int w = f >= 0 && f <= 3 ? f + 1 : 0;
    KGuildBest &b = guilds[Npc[i].m_TongId];
    if (w > b.weight)
        b.weight = w, b.camp = Npc[i].m_Camp;
}

// Camp of the guild's highest-weighted member in view, or 0 when none qualifies. It follows the
// same pattern as BestTeamMember: one shared scan per frame while drawing, a private scan
// otherwise.
int BestGuildCamp(int nGuild) {
    KOverheadGrouping &g = Grouping();
    const int nPlayer = g_PlayerNpcIndex();
    if (nGuild == 0)
        return 0;
    if (g.drawing) {
        if (!g.guildsBuilt) {
            g.guildsBuilt = true;
            for (int i = 1; i <= G1_NPC_INDEX_MAX; ++i)
                if (GuildCandidate(i, nPlayer))
                    ConsiderGuild(g.guilds, i);
        }
        auto it = g.guilds.find(nGuild);
        return it == g.guilds.end() ? 0 : it->second.camp;
    }
    std::unordered_map<int, KGuildBest> one;
    for (int i = 1; i <= G1_NPC_INDEX_MAX; ++i)
        if (GuildCandidate(i, nPlayer) && Npc[i].m_TongId == nGuild)
            ConsiderGuild(one, i);
    auto it = one.find(nGuild);
    return it == one.end() ? 0 : it->second.camp;
}

// The NPC whose camp colours a player's name.
int DecidingNpc(int i) {
    // The order of the tests matters. An NPC with a faction, or without a team, decides for
    // itself; otherwise the captain decides when in view, then the best team member, and at last
    // the NPC itself, so the result is always a usable index when the argument is.
    const KNpc &n = Npc[i];
    if (n.m_Faction >= 0 && n.m_Faction <= G1_FACTION_MAX)
        return i;
    if (n.m_TeamServerID < 0 || !IsOverheadPlayerNpc(i))
        return i;
    const KTeam &team = g_Team[0];
    if (team.m_nCaptain > 0) {
        // The captain is known by a server id, so it has to be searched for among the NPCs, and
        // the result may be no player in view. The team check keeps the captain of the player's
        // own team from colouring members of another team.
        const int c = NpcSet.SearchID(static_cast<unsigned>(team.m_nCaptain));
        if (IsOverheadPlayerNpc(c) && Npc[c].m_TeamServerID == n.m_TeamServerID)
            return c;
    }
    const int best = BestTeamMember(n.m_TeamServerID);
    return best > 0 ? best : i;
}

// The guild camp of a player in a guild (0 when none is known).
int GuildCampOf(int d) {
    // Candidates are tried from most to least direct. The last resort is the NPC's own camp, which
    // may lie outside 1 to 3; G1NameColour then leaves the colour it had already chosen.
    const KNpc &n = Npc[d];
    if (!IsOverheadPlayerNpc(d) || n.m_TongId == 0)
        return 0;
    const int nPlayer = g_PlayerNpcIndex();
    KPlayerTong *pTong = Player ? &Player[CLIENT_PLAYER_INDEX].m_cTong : nullptr;
    const bool bRemembered = pTong && pTong->IsInTong() && Camp123(pTong->m_nCamp);
    // For the player's own NPC a valid camp is also written to the guild data. That remembered
    // value answers later, when the NPC's camp is not 1 to 3, so this getter has a side effect
    // that other calls rely on.
    if (d == nPlayer) {
        if (Camp123(n.m_Camp)) {
            if (pTong)
                pTong->m_nCamp = n.m_Camp;
            return n.m_Camp;
        }
        if (bRemembered)
            return pTong->m_nCamp;
    }
    const int w = BestGuildCamp(n.m_TongId);
    if (w)
        return w;
    // Guild mates of the player may borrow the remembered camp, but only after the scan found no
    // better member.
    if (nPlayer > 0 && n.m_TongId == Npc[nPlayer].m_TongId && bRemembered)
        return pTong->m_nCamp;
    return n.m_Camp;
}

// Gathers what G1NameColour needs, so that the colour rules themselves read no game state. Needs a
// valid index. Also run while a stamp is built, so a player's colour is worked out before it is
// known whether the children need a refresh.
G1NameColourInput PlayerColourInput(int i) {
    const KNpc &n = Npc[i];
    const int nPlayer = g_PlayerNpcIndex();
    G1NameColourInput in;
    in.nMapId = SubWorld ? SubWorld[0].m_nMapID : 0;
    in.nKind = n.m_Kind;
    in.nFaction = n.m_Faction;
    in.nFactionCamp = g_Faction.GetCamp(n.m_Faction);
    in.nBattleGroup = n.m_BattleGroup;
    in.nCurrentCamp = n.m_CurrentCamp;
    const bool bBattle = in.nMapId == BATTLE_MAP_1 || in.nMapId == BATTLE_MAP_2;
    // On the two battle maps the NPC decides for itself and the guild camp is 0, since
    // G1NameColour colours by battle group there and returns before it looks at the guild.
    const int d = bBattle ? i : DecidingNpc(i);
    const KNpc &dn = Npc[d];
    in.bDecidingIsPlayer = d == nPlayer;
    in.nDecidingCurrentCamp = dn.m_CurrentCamp;
    in.nDecidingBattleGroup = dn.m_BattleGroup;
    in.nPlayerBattleGroup = nPlayer > 0 ? Npc[nPlayer].m_BattleGroup : -1;
    // The relation is asked for only between two different NPCs; with no player, or when the
    // deciding NPC is the player, it stays 0.
    in.nRelationToPlayer = nPlayer > 0 && !in.bDecidingIsPlayer ? NpcSet.GetRelation(d, nPlayer) : 0;
    in.nDecidingPkMode = dn.m_PKState;
    in.nGuildCamp = bBattle ? 0 : GuildCampOf(d);
    return in;
}

// ---- nodes

eng::Label *TitleLabel(eng::Node *pParent, int nTag, const char *pName) {
    // The node's name holds the raw title text and serves as its identity: a label of another
    // title, or a child of another type, is removed and made anew. The exact typeid test also
    // turns away classes derived from Label.
    eng::Node *c = pParent->childByTag(nTag);
    eng::Label *l =
        c && typeid(*c) == typeid(eng::Label) && c->name() == pName ? static_cast<eng::Label *>(c) : nullptr;
    if (!l) {
        if (c)
            pParent->removeChild(c);
        l = eng::Label::create(tcvn2utf8(pName, 1), G1_OVERHEAD_FONT, G1_OVERHEAD_FONT_SIZE,
                               CachedLayoutBoxSize(LAYOUT_TITLE_BOX), eng::TextHAlignment::Center,
                               eng::TextVAlignment::Center);
        if (!l)
            return nullptr;
        l->setName(pName);
        l->setAnchorPoint(CachedLayoutAnchor(LAYOUT_TITLE_ANCHOR));
        pParent->addChild(l, G1_OVERHEAD_Z, nTag);
    }
    // Colour and text are set on reused labels too; the text goes through the comparing setter, so
    // an unchanged title costs no new string.
    l->setColor(Colour3B(kTitleColour));
    SetLabelTcvnIfChanged(l, pName, std::strlen(pName));
    return l;
}

// Reuses the child when its name is the same path. The clip rows are applied only at creation and
// are not compared, so one tag must always be used with the same rows for a given path.
eng::Node *TitleImage(eng::Node *pParent, int nTag, const char *pPath, int nClipTop, int nClipEnd) {
    eng::Node *c = pParent->childByTag(nTag);
    if (c && typeid(*c) != typeid(eng::Label) && c->name() == pPath)
        return c;
    // The old child goes before the new one is made, so when creation fails the tag is left empty
    // rather than showing the former title.
    if (c)
        pParent->removeChild(c);
    eng::Node *a = g_SpriteAnimationFactory().Create(pPath, nClipTop, nClipEnd);
    if (!a)
        return nullptr;
    a->setName(pPath);
    a->setAnchorPoint(CachedLayoutAnchor(LAYOUT_IMAGE_ANCHOR));
    pParent->addChild(a, G1_OVERHEAD_Z, nTag);
    return a;
}

// Accepts a null parent, because the body node of a player may be absent.
void RemoveTag(eng::Node *pParent, int nTag) {
    if (pParent)
        pParent->removeChildByTag(nTag);
}

// Row 0 stands for no title, so callers pass 0 to hide one. With a count of 10, rows 1 to 9 are
// looked up and all others give null.
const KPlayerTitle *TitleRow(int nRow) {
    return nRow >= 1 && nRow < PlayerSet.GetTitleCount() ? PlayerSet.GetTitle(nRow) : nullptr;
}

bool HasImage(const KPlayerTitle *t) {
    return t && t->m_szImage[0] != 0;
}

float Trunc(float v) {
    return std::trunc(v);
}

// The name text in TCVN3: the name or the mystery name, then the state suffixes.
size_t BuildNameText(const KNpc &n, bool bOwn, char *out, size_t cap) {
    size_t len = 0;
    // A piece is added whole or not at all, so no suffix is cut in the middle. The strict
    // comparison keeps one byte for the terminator written at the end: with cap 10 and 6 used, 3
    // more bytes fit and 4 do not.
    auto add = [&](const char *p, size_t l) {
        if (len + l < cap) {
            std::memcpy(out + len, p, l);
            len += l;
        }
    };
    // The player always sees the true name over the own NPC, even while others would see the
    // hidden one.
    if (!bOwn && n.m_NameHidden)
        add(kMysteryName.c_str(), static_cast<size_t>(kMysteryName.size()));
    else
        add(n.m_Name, FieldLength(n.m_Name, kNameField));
    if (n.m_FrozenState > 0)
        add(kSuffixFrozen.c_str(), static_cast<size_t>(kSuffixFrozen.size()));
    if (n.m_PoisonState > 0)
        add(kSuffixPoisoned.c_str(), static_cast<size_t>(kSuffixPoisoned.size()));
    if (n.m_StunState > 0)
        add(kSuffixStunned.c_str(), static_cast<size_t>(kSuffixStunned.size()));
    if (n.m_HiddenState > 0)
        add(kSuffixHidden.c_str(), static_cast<size_t>(kSuffixHidden.size()));
    switch (n.m_Doing) {
    case NPC_DOING_HURT_SUFFIX:
        add(kSuffixHurt.c_str(), static_cast<size_t>(kSuffixHurt.size()));
        break;
    case NPC_DOING_BACK_SUFFIX:
        add(kSuffixBack.c_str(), static_cast<size_t>(kSuffixBack.size()));
        break;
    case NPC_DOING_PULL_SUFFIX:
        add(kSuffixPull.c_str(), static_cast<size_t>(kSuffixPull.size()));
        break;
    default:
        break;
    }
    out[len] = 0;
    return len;
}

// Copies at most the size of the target and adds no terminator; the stamp was zeroed beforehand,
// so the bytes after a shorter text are already 0.
template <size_t N> void CopyField(char (&out)[N], const char *p, size_t n) {
    std::memcpy(out, p, n < N ? n : N);
}

// The stamp of a refresh of the node's children, or false when the refresh reads what a stamp
// does not hold (animated titles and badges, the stall sign, an emote, an unknown kind): such a
// node is refreshed every frame.
bool OverheadStampOf(int nIndex, const eng::Node *pNode, const eng::Node *pBody, float plate, const char *pName,
                     size_t nName, G1OverheadStamp &s) {
    static_assert(sizeof(s.szName) >= kNameBufferSize && sizeof(s.szChat) >= G1_CHAT_TEXT_MAX &&
                      sizeof(s.szTitles[0]) >= TITLE_NAME_SIZE,
                  "a stamp holds every text whole");
    const KNpc &n = Npc[nIndex];
    // Stamps are compared with memcmp, so padding and unused text bytes must be equal too. Zeroing
    // everything first ensures that; a field left unset for one kind also compares equal.
    std::memset(&s, 0, sizeof(s));
    s.pNode = pNode;
    // Both counters take part in the comparison, so a change of either makes the next stamp differ
    // and the children are refreshed, although nothing about the NPC itself changed.
    s.uLayout = g_LayoutGeneration();
    s.uContent = eng::contentEpoch();
    s.fPlate = plate;
    s.nKind = n.m_Kind;
    // Counted before the refresh. When a refresh adds a child, the next stamp differs by that
    // count and a further refresh follows, so a node settles only after its set of children has
    // stopped changing.
    s.nChildren = static_cast<int32_t>(pNode->childCount());
    CopyField(s.szName, pName, nName);
    s.nChatLength = n.m_ChatLength;
    const int nChat = n.m_ChatLength < G1_CHAT_TEXT_MAX ? n.m_ChatLength : G1_CHAT_TEXT_MAX;
    if (nChat > 0)
        CopyField(s.szChat, n.m_ChatText, strnlen(n.m_ChatText, static_cast<size_t>(nChat)));
    if (n.m_Kind == 0) {
        s.nRank = n.m_RankId;
        s.nSeries = n.m_Series;
        s.nLife = static_cast<int32_t>(n.GetLifePercent());
        return true;
    }
    // For these kinds the common fields above suffice: the refresh places the name by the plate
    // height and draws the bubble.
    if (n.m_Kind == 2 || n.m_Kind == 3)
        return true;
    if (n.m_Kind != NPC_KIND_PLAYER)
        return false;
    const bool bHide = GetCoreOption(CORE_OPTION_HIDE_TITLES) != 0;
    // Each of these can show something that the stamp does not describe, so the node is refreshed
    // every frame while one holds. The rank and life badges count only when titles are not hidden.
    if (n.m_TopTenRank != 0 || n.m_StallName[0] != 0 || (!bHide && (n.m_FortuneRank != 0 || n.m_TransLife != 0)) ||
        IR_GetCurrentTime() < n.m_ChatMarkEnd)
        return false;
    const int titles[4] = {n.m_TitleId, n.m_TitleId2, n.m_TitleId3, n.m_TitleId4};
    for (int i = 0; i < 4 && !bHide; ++i) {
        const KPlayerTitle *t = TitleRow(titles[i]);
        if (HasImage(t))
            return false;
        // Both the row and its text are kept, so a title is noticed as changed when the NPC takes
        // another row and also when the text in the same row is replaced.
        s.pTitleRows[i] = t;
        if (t)
            CopyField(s.szTitles[i], t->m_szName, strnlen(t->m_szName, sizeof(t->m_szName)));
    }
    s.pBody = pBody;
    s.bHideTitles = bHide;
    s.nLife = static_cast<int32_t>(n.GetLifePercent());
    // The finished colours are stored instead of their inputs. A change in a team mate, a guild
    // mate or the player thus reaches the stamp without each of those NPCs being listed in it.
    const G1Rgb name = G1NameColour(PlayerColourInput(nIndex)), bar = G1PlayerBarColour(nIndex);
    s.nameColour[0] = name.r, s.nameColour[1] = name.g, s.nameColour[2] = name.b;
    s.barColour[0] = bar.r, s.barColour[1] = bar.g, s.barColour[2] = bar.b;
    s.nTong = n.m_TongId;
    static_assert(sizeof(s.szTong) == sizeof(n.m_TongName) + sizeof(n.m_TongText2), "the guild line's two fields");
    // The second text starts at a fixed offset, not right after the first. Run together, "ab" with
    // "c" and "a" with "bc" would look the same; here they differ.
    std::memcpy(s.szTong, n.m_TongName, FieldLength(n.m_TongName, sizeof(n.m_TongName)));
    std::memcpy(s.szTong + sizeof(n.m_TongName), n.m_TongText2, FieldLength(n.m_TongText2, sizeof(n.m_TongText2)));
    s.nRide = n.m_RideHorse;
    s.nHorse = n.m_HorseType;
    s.nDoing = n.m_Doing;
    s.nDisguise = n.m_ShownDisguise;
    s.nCamp = n.m_CurrentCamp;
    s.bTotalRes = n.m_DataRes.IsTotalRes(n.m_DataRes.m_ArmorRow);
    return true;
}

} // namespace

// ---- the stamps

bool G1OverheadStamps::Settled(size_t nSlot, const G1OverheadStamp &s) const {
    // Asks for two equal refreshes before a skip, not one. Example: the first refresh of a new
    // node sets nSame to 1; if the next stamp is equal, its refresh sets 2, and the third frame is
    // skipped. A slot out of range is never settled, so it is simply refreshed.
    return nSlot < m_Slots.size() && m_Slots[nSlot].nSame >= 2 && std::memcmp(&m_Slots[nSlot].last, &s, sizeof(s)) == 0;
}

void G1OverheadStamps::Refreshed(size_t nSlot, const G1OverheadStamp &s) {
    if (nSlot >= m_Slots.size())
        return;
    Slot &slot = m_Slots[nSlot];
    // nSame of 0 means that last holds nothing valid, so it is tested before the bytes are
    // compared. The count stops at 2, as Settled asks for no more.
    if (slot.nSame > 0 && std::memcmp(&slot.last, &s, sizeof(s)) == 0) {
        if (slot.nSame < 2)
            ++slot.nSame;
        return;
    }
    std::memcpy(&slot.last, &s, sizeof(s));
    slot.nSame = 1;
}

void G1OverheadStamps::Forget(size_t nSlot) {
    // Resetting the count is enough: the old bytes stay but are ignored until Refreshed overwrites
    // them.
    if (nSlot < m_Slots.size())
        m_Slots[nSlot].nSame = 0;
}

// ---- public helpers

G1NpcNameLabel *G1NpcNameLabel::create() {
    // Returns null when the text cannot be set up, deleting the half-made label. On success the
    // label is autoreleased, so the caller must add it to a parent to keep it.
    G1NpcNameLabel *l = new G1NpcNameLabel();
    if (!l->initWithText("", G1_OVERHEAD_FONT, G1_OVERHEAD_FONT_SIZE, CachedLayoutBoxSize(LAYOUT_NAME_BOX),
                         eng::TextHAlignment::Center, eng::TextVAlignment::Center)) {
        delete l;
        return nullptr;
    }
    l->setAnchorPoint(CachedLayoutAnchor(LAYOUT_NAME_ANCHOR));
    l->autorelease();
    return l;
}

// Camps without a colour of their own, such as 0 and 5, give back the colour passed in, which lets
// callers chain rules without a special case.
G1Rgb G1CampColour(int nCamp, G1Rgb current) {
    switch (nCamp) {
    case 1:
        return kOrange;
    case 2:
        return kPink;
    case 3:
        return kGreen;
    case 4:
        return kRed;
    case 6:
        return kCamp6;
    default:
        return current;
    }
}

// Later rules override earlier ones. Off the battle maps, a player of faction camp 2 starts pink,
// guild-war mode turns that to kGuildWar, and a guild camp of 3 makes it green in the end.
G1Rgb G1NameColour(const G1NameColourInput &in) {
    G1Rgb c = kWhite;
    if (in.nKind == 0) {
        switch (in.nRank) {
        case 0:
            return kWhite;
        case 1:
            return G1Rgb{101, 105, 215};
        case 2:
            return G1Rgb{255, 217, 78};
        case 3:
            return G1Rgb{255, 0, 200};
        default:
            return G1Rgb{0, 0, 0};
        }
    }
    if (in.nKind != NPC_KIND_PLAYER)
        return c;
    auto campColour = [&](int camp, G1Rgb cur) {
        if (camp != G1_NPC_CAMP_CONTESTED)
            return G1CampColour(camp, cur);
        // On the contested camp the colour is relative to the viewer: red for an enemy by relation
        // or by a different battle group, green otherwise. Groups count only when both are known
        // (0 or more), so -1 against 2 is no enmity.
        const bool bEnemy = !in.bDecidingIsPlayer && (in.nRelationToPlayer == G1_NPC_RELATION_ENEMY ||
                                                      (in.nDecidingBattleGroup >= 0 && in.nPlayerBattleGroup >= 0 &&
                                                       in.nDecidingBattleGroup != in.nPlayerBattleGroup));
        return bEnemy ? kRed : kGreen;
    };
    if (in.nMapId == BATTLE_MAP_1 || in.nMapId == BATTLE_MAP_2) {
        // The sign is tested first because in C++ the remainder of a negative number is zero or
        // negative: -2 % 2 is 0 and would pass for the first side. A group matching neither
        // remainder falls to the camp colour.
        if (in.nBattleGroup >= 0 && in.nBattleGroup % G1_BATTLE_GROUP_DIVISOR == 0)
            return kOrange;
        if (in.nBattleGroup >= 0 && in.nBattleGroup % G1_BATTLE_GROUP_DIVISOR == 1)
            return kGreen;
        return campColour(in.nCurrentCamp, c);
    }
    const bool bFaction = in.nFaction >= 0 && in.nFaction <= G1_FACTION_MAX;
    // nFactionCamp is used only for a faction in range; otherwise the camp of the deciding NPC
    // counts, which may be a team mate rather than the NPC itself.
    c = campColour(bFaction ? in.nFactionCamp : in.nDecidingCurrentCamp, c);
    if (in.nDecidingPkMode == NPC_PK_MODE_GUILD_WAR)
        c = kGuildWar;
    switch (in.nGuildCamp) {
    case 1:
        return kOrange;
    case 2:
        return kPink;
    case 3:
        return kGreen;
    default:
        return c;
    }
}

// The results form bands that must not overlap: 100 for the two menu states, 51 to 54 for guild
// figures 0 to 3 with a valid camp, 20 for a current camp, 10 for a camp and 1 for the rest. A
// guild member with such a figure but no valid camp gets 1 at once.
int OverheadTeamPriority(int nNpcIndex) {
    if (nNpcIndex < 1 || nNpcIndex > G1_NPC_INDEX_MAX || !Npc)
        return 1;
    const KNpc &n = Npc[nNpcIndex];
    const int m = n.GetMenuState();
    if (m == NPC_MENU_STATE_OPEN_TEAM || m == NPC_MENU_STATE_PRIORITY)
        return 100;
    if (n.m_TongId != 0 && n.m_TongFigure >= 0 && n.m_TongFigure <= 3)
        return Camp123(n.m_Camp) || Camp123(n.m_CurrentCamp) ? n.m_TongFigure + 1 + 50 : 1;
    if (Camp123(n.m_CurrentCamp))
        return 20;
    if (Camp123(n.m_Camp))
        return 10;
    return 1;
}

// Raises the node just enough to leave 4 units above y and returns its top edge, ready for the
// next node in the stack. With y = 50 and a bottom of 48 it moves up by 6, to 54. A node already
// high enough stays, and null passes y through.
float StackAboveY(eng::Node *pNode, float y) {
    if (!pNode)
        return y;
    const eng::Rect box = pNode->boundingBox();
    const float bottom = box.origin.y;
    if (y + 4 > bottom)
        pNode->setPosition(pNode->position().x, pNode->position().y + (y + 4 - bottom));
    // The box is read again because the move above made the first one out of date.
    const eng::Rect after = pNode->boundingBox();
    return after.origin.y + after.size.height;
}

void SetLabelTextIfChanged(eng::Label *pLabel, std::string_view text) {
    if (pLabel && pLabel->string() != text)
        pLabel->setString(std::string(text));
}

void SetLabelTcvnIfChanged(eng::Label *pLabel, const char *pRaw, size_t nRaw) {
    // A Vietnamese letter can take three bytes in UTF-8, hence the factor. The stack buffer spares
    // a heap string per label and frame; when the conversion reports failure, the overload
    // returning a string takes over.
    char szUtf8[3 * G1_OVERHEAD_TEXT_MAX];
    size_t n = 0;
    if (tcvn2utf8(pRaw, nRaw, 1, szUtf8, sizeof(szUtf8), &n))
        SetLabelTextIfChanged(pLabel, std::string_view(szUtf8, n));
    else
        SetLabelTextIfChanged(pLabel, tcvn2utf8(pRaw, nRaw, 1));
}

eng::Node *UpdateTitleNode(KWorldDrawer *, eng::Node *pParent, int nTag, int nRow, int nLastRow) {
    if (!pParent)
        return nullptr;
    const KPlayerTitle *t = TitleRow(nRow);
    // Without a row the child is removed and null returned, so a non-null result tells the caller
    // that the row exists.
    if (!t) {
        RemoveTag(pParent, nTag);
        return nullptr;
    }
    // The table's fields may lack a terminator, so the copy is bounded by strnlen and terminated
    // by snprintf before it is used as a C string.
    char szName[TITLE_NAME_SIZE];
    std::snprintf(szName, sizeof(szName), "%.*s", static_cast<int>(strnlen(t->m_szName, sizeof(t->m_szName))),
                  t->m_szName);
    if (HasImage(t)) {
        char szPath[TITLE_IMAGE_SIZE];
        std::snprintf(szPath, sizeof(szPath), "%.*s", static_cast<int>(strnlen(t->m_szImage, sizeof(t->m_szImage))),
                      t->m_szImage);
        eng::Node *a = TitleImage(pParent, nTag, szPath, 0, nLastRow >= 1 ? nLastRow : 0);
        if (!a)
            RemoveTag(pParent, nTag);
        return a;
    }
    return TitleLabel(pParent, nTag, szName);
}

void G1OverheadFrameBegin() {
    // The maps are emptied before drawing starts, as they may still hold the last frame's NPCs;
    // they fill again when a name first asks.
    G1OverheadResetGrouping();
    Grouping().drawing = true;
}

void G1OverheadFrameEnd() {
    // The maps keep their contents, but lookups go past them from now on.
    Grouping().drawing = false;
}

void G1OverheadResetGrouping() {
    KOverheadGrouping &g = Grouping();
    g.teams.clear();
    g.guilds.clear();
    g.teamsBuilt = g.guildsBuilt = false;
}

// ---- the entry

void KWorldDrawer::DrawPrimitives_NpcOther(int nIndex, int nKind, bool bRemove) {
    // The visual batch's flush empties the per-frame maps.
    static const bool s_bHooked = (G1SetVisualBatchFrameHook(G1OverheadResetGrouping), true);
    (void)s_bHooked;
    (void)nKind;
    // Nothing can be drawn or removed without the layer and the NPC array, so this check precedes
    // both paths.
    if (!m_pNpcOverheadLayer || !g_pGameWorld || !G1ValidNpcIndex(nIndex) || !Npc)
        return;
    const int64_t key = G1NpcOverheadKey(nIndex);
    eng::Node *pNode = m_OverheadNodes.Find(m_pNpcOverheadLayer, static_cast<size_t>(nIndex), key);
    if (bRemove) {
        // The cached node and its stamp are dropped along with the child, so the slot cannot lead
        // to a removed node when the index is used again.
        m_OverheadNodes.Forget(static_cast<size_t>(nIndex));
        m_OverheadStamps.Forget(static_cast<size_t>(nIndex));
        if (pNode)
            m_pNpcOverheadLayer->removeChild(pNode);
        return;
    }
    if (!pNode) {
        pNode = eng::Node::create();
        if (!pNode)
            return;
        pNode->setTag64(key);
        char szName[32];
        std::snprintf(szName, sizeof(szName), "other_%d", nIndex);
        pNode->setName(szName);
        pNode->setAnchorPoint(CachedLayoutAnchor(LAYOUT_NODE_ANCHOR));
        m_pNpcOverheadLayer->addChild(pNode, G1_OVERHEAD_Z);
        // A new node has no children yet. It might also get the address of an earlier one, so the
        // slot is reset rather than trusting the pointer in the stamp to differ.
        m_OverheadStamps.Forget(static_cast<size_t>(nIndex));
    }
    KNpc &npc = Npc[nIndex];
    const int nPlayer = g_PlayerNpcIndex();
    const bool bOwn = nIndex == nPlayer;
    // Hidden NPCs of these kinds keep their node and children and only turn invisible; the
    // player's own stays in view. The node is made visible again further down once the state ends.
    if (!bOwn && (npc.m_Kind == 1 || npc.m_Kind == 2) && npc.m_HiddenState > 0) {
        pNode->setVisible(false);
        return;
    }
    int mx = 0, my = 0;
    npc.GetMpsPos(&mx, &my);
    if (SubWorld)
        SubWorld[0].GetLocalPositionByMps(mx, my, 0);
    const eng::Vec2 nodeOff = Offset(kOtherNode);
    // The map's y grows downwards and the engine's upwards, hence the subtraction from the visible
    // height. Done before the stamp check: the stamp holds no position, so a walking NPC moves its
    // node without a refresh of the children.
    pNode->setPosition(static_cast<float>(mx) + nodeOff.x, G1VisibleHeight() - static_cast<float>(my) + nodeOff.y);
    pNode->setVisible(true);
    const float plate = static_cast<float>(npc.GetNpcPate());

    char szText[kNameBufferSize];
    const size_t nText = BuildNameText(npc, bOwn, szText, sizeof(szText));
    // A child under this tag that is not a G1NpcNameLabel is removed first, so the tag never holds
    // two nodes.
    G1NpcNameLabel *pName = dynamic_cast<G1NpcNameLabel *>(pNode->childByTag(OVERHEAD_TAG_NAME));
    if (!pName) {
        pNode->removeChildByTag(OVERHEAD_TAG_NAME);
        pName = G1NpcNameLabel::create();
        if (pName)
            pNode->addChild(pName, G1_OVERHEAD_Z, OVERHEAD_TAG_NAME);
    }
    if (pName)
        G1RefreshNameText(pName, szText, nText);

    G1OverheadStamp stamp;
    // The player's own node is never stamped and so is refreshed every frame. When this is false
    // the stamp may be only partly filled and must not be used.
    const bool bStamped =
        !bOwn && pName && OverheadStampOf(nIndex, pNode, NpcNode(nIndex), plate, szText, nText, stamp);
    if (bStamped && m_OverheadStamps.Settled(static_cast<size_t>(nIndex), stamp))
        return;
    RefreshOverheadChildren(nIndex, pNode, pName, plate);
    if (bStamped)
        m_OverheadStamps.Refreshed(static_cast<size_t>(nIndex), stamp);
    else
        m_OverheadStamps.Forget(static_cast<size_t>(nIndex));
}

// Sets up the children that belong to the NPC's kind. For players the order matters:
// DrawOverheadPlayer places the name first, and the later steps that take pName then find it in
// its place for this frame.
void KWorldDrawer::RefreshOverheadChildren(int nIndex, eng::Node *pNode, G1NpcNameLabel *pName, float plate) {
    const KNpc &npc = Npc[nIndex];
    if (npc.m_Kind == 0) {
        G1NameColourInput in;
        in.nKind = 0;
        in.nRank = npc.m_RankId;
        if (pName) {
            pName->setColor(Colour3B(G1NameColour(in)));
            const eng::Vec2 o = Offset(kNormalName);
            pName->setPosition(CachedLayoutExpr(LAYOUT_MONSTER_NAME_X) + o.x, plate + o.y);
        }
        DrawOverheadMonsterBar(nIndex, pNode, plate);
        DrawOverheadBubble(nIndex, pNode, pName, 0);
        return;
    }
    if (npc.m_Kind == 2 || npc.m_Kind == 3) {
        if (pName) {
            const eng::Vec2 o = Offset(kDialogName);
            // Here the plate height is scaled before the offset is added: a height of 80 with a
            // scale of 0.5 and an offset of 10 gives 50.
            pName->setPosition(CachedLayoutExpr(LAYOUT_DIALOG_NAME_X) + o.x,
                               plate * Number(kDialogName, "PateScaleY") + o.y);
        }
        DrawOverheadBubble(nIndex, pNode, pName, 2);
        return;
    }
    if (npc.m_Kind != NPC_KIND_PLAYER)
        return;
    DrawOverheadPlayer(nIndex, pNode, pName, plate);
    DrawOverheadPlayerBar(nIndex, pNode, plate);
    DrawOverheadActionIcon(nIndex, pNode, plate);
    DrawOverheadBadges(nIndex, pNode, pName);
    DrawOverheadStall(nIndex, pNode, pName);
    DrawOverheadBubble(nIndex, pNode, pName, 1);
    DrawOverheadEmote(nIndex, pNode, pName);
}

// Lays out the guild line, up to four titles and the name. h is the height the titles start from:
// the plate, raised by the guild step and by a first title that is plain text. The name hangs on
// the plate itself, so it does not move when those lines appear.
void KWorldDrawer::DrawOverheadPlayer(int nIndex, eng::Node *pNode, G1NpcNameLabel *pName, float plate) {
    KNpc &npc = Npc[nIndex];
    const G1Rgb colour = G1NameColour(PlayerColourInput(nIndex));
    const eng::Color3B c3 = Colour3B(colour);

    // Guild line.
    float h = plate;
    eng::Label *pGuild = nullptr;
    if (npc.m_TongId != 0) {
        // Spelt on the stack every frame; the label is told only when the text changes.
        char szRaw[sizeof(npc.m_TongName) + 1 + sizeof(npc.m_TongText2)];
        // Each field gives at most its size less one, so both texts and the space fit the buffer.
        // The result has no terminator, which is why its length is passed on.
        size_t nRaw = FieldLength(npc.m_TongName, sizeof(npc.m_TongName));
        std::memcpy(szRaw, npc.m_TongName, nRaw);
        const size_t nTitle = FieldLength(npc.m_TongText2, sizeof(npc.m_TongText2));
        if (nTitle) {
            szRaw[nRaw++] = ' ';
            std::memcpy(szRaw + nRaw, npc.m_TongText2, nTitle);
            nRaw += nTitle;
        }
        pGuild = dynamic_cast<eng::Label *>(pNode->childByTag(OVERHEAD_TAG_GUILD));
        if (!pGuild) {
            pNode->removeChildByTag(OVERHEAD_TAG_GUILD);
            pGuild =
                eng::Label::create("", G1_OVERHEAD_FONT, G1_OVERHEAD_FONT_SIZE, CachedLayoutBoxSize(LAYOUT_GUILD_BOX),
                                   eng::TextHAlignment::Center, eng::TextVAlignment::Center);
            if (pGuild) {
                pGuild->setAnchorPoint(CachedLayoutAnchor(LAYOUT_GUILD_ANCHOR));
                pNode->addChild(pGuild, G1_OVERHEAD_Z, OVERHEAD_TAG_GUILD);
            }
        }
        if (pGuild) {
            pGuild->setColor(c3);
            SetLabelTcvnIfChanged(pGuild, szRaw, nRaw);
            const eng::Vec2 o = Offset(kTongName);
            pGuild->setPosition(CachedLayoutExpr(LAYOUT_GUILD_X) + o.x, plate + o.y);
        }
        // The step is taken for any guild member, even when no label could be made, so the titles
        // keep their height.
        h = Trunc(plate + Number(kTongName, "StepY"));
    } else {
        pNode->removeChildByTag(OVERHEAD_TAG_GUILD);
    }

    const bool bHide = GetCoreOption(CORE_OPTION_HIDE_TITLES) != 0;
    MapContainerNode *pBody = NpcNode(nIndex);
    const eng::Vec2 imgOff = Offset(kTitleImage);
    const float fCenter = Number(kTitleImage, "CenterFactorX");
    const bool bRiding = npc.m_RideHorse != 0;

    // First title.
    const int t1 = bHide ? 0 : npc.m_TitleId;
    const KPlayerTitle *pT1 = TitleRow(t1);
    // Two image titles hang on the body node instead of the overhead node, and only when a body
    // exists; otherwise they are drawn like any other first title.
    const bool bOnBody = pBody && HasImage(pT1) && (t1 == PLAYER_TITLE_BODY_FIRST || t1 == PLAYER_TITLE_SPLIT);
    // A title that changed its kind or its parent would leave its old node behind, so each place
    // not in use now is cleared before the new node is made.
    if (!(bOnBody && t1 == PLAYER_TITLE_BODY_FIRST))
        RemoveTag(pBody, BODY_TAG_TITLE_465);
    if (!(bOnBody && t1 == PLAYER_TITLE_SPLIT))
        RemoveTag(pBody, BODY_TAG_TITLE_489_LOWER);
    bool bSplit = false;
    if (!pT1 || bOnBody)
        pNode->removeChildByTag(OVERHEAD_TAG_TITLE_1);
    if (pT1) {
        eng::Node *pParent = bOnBody ? static_cast<eng::Node *>(pBody) : pNode;
        // On the body the tag is the title id times 1000, so an id of 465 gives 465000. The body
        // tags removed above have to equal this product, or an old title would stay on the body.
        const int nTag = bOnBody ? t1 * 1000 : OVERHEAD_TAG_TITLE_1;
        if (!HasImage(pT1)) {
            char szName[TITLE_NAME_SIZE];
            std::snprintf(szName, sizeof(szName), "%.*s",
                          static_cast<int>(strnlen(pT1->m_szName, sizeof(pT1->m_szName))), pT1->m_szName);
            if (eng::Label *l = TitleLabel(pParent, nTag, szName)) {
                const eng::Vec2 o = Offset(kTitleLabel);
                l->setPosition(CachedLayoutExpr(LAYOUT_TITLE_X) + o.x, h + o.y);
            }
            h = Trunc(h + Number(kTitleLabel, "StepY"));
        } else {
            char szPath[TITLE_IMAGE_SIZE];
            std::snprintf(szPath, sizeof(szPath), "%.*s",
                          static_cast<int>(strnlen(pT1->m_szImage, sizeof(pT1->m_szImage))), pT1->m_szImage);
            const bool bLower = bOnBody && t1 == PLAYER_TITLE_SPLIT;
            if (eng::Node *a = TitleImage(pParent, nTag, szPath, bLower ? G1_TITLE_SPLIT_ROW : 0, 0)) {
                const eng::Size sz = a->contentSize();
                // Only an image taller than the split row has a part left for the overhead node;
                // the flag makes the last step of this method draw it.
                bSplit = bLower && sz.height > G1_TITLE_SPLIT_ROW;
                // The split title stands at a fixed height and ignores h. For others, h = 100 and
                // m_nY = 5 give 105, or 137 on the body of a player on foot, before the image
                // offset.
                float y = t1 == PLAYER_TITLE_SPLIT
                              ? static_cast<float>(pT1->m_nY + 84)
                              : h + static_cast<float>(pT1->m_nY) + (bOnBody && !bRiding ? 32.0f : 0.0f);
                // The width times the centre factor shifts the image left: a width of 60 and a
                // factor of 0.5 move it by 30.
                a->setPosition(static_cast<float>(pT1->m_nX) - sz.width * fCenter + imgOff.x, y + imgOff.y);
            }
        }
    }

    // The name.
    float nameX = 0, nameY = 0;
    if (pName) {
        pName->setColor(c3);
        const eng::Vec2 o = Offset(kPlayerName);
        nameX = CachedLayoutExpr(LAYOUT_PLAYER_NAME_X) + o.x;
        nameY = plate + o.y;
        pName->setPosition(nameX, nameY);
    }

    // Second title.
    const int t2 = bHide ? 0 : npc.m_TitleId2;
    const KPlayerTitle *pT2 = TitleRow(t2);
    const bool b466 = pBody && HasImage(pT2) && t2 == PLAYER_TITLE_BODY_SECOND;
    eng::Node *pSecond = nullptr;
    if (b466) {
        // The overhead copy is removed when the title moves to the body, and the other branch
        // removes the body copy, so the title is shown in one place at a time.
        pNode->removeChildByTag(OVERHEAD_TAG_TITLE_2);
        char szPath[TITLE_IMAGE_SIZE];
        std::snprintf(szPath, sizeof(szPath), "%.*s", static_cast<int>(strnlen(pT2->m_szImage, sizeof(pT2->m_szImage))),
                      pT2->m_szImage);
        if (eng::Node *a = TitleImage(pBody, BODY_TAG_TITLE_466, szPath, 0, 0))
            a->setPosition(static_cast<float>(pT2->m_nX) - a->contentSize().width * fCenter + imgOff.x,
                           h + static_cast<float>(pT2->m_nY) + (bRiding ? 0.0f : 32.0f) + imgOff.y);
    } else {
        RemoveTag(pBody, BODY_TAG_TITLE_466);
        pSecond = UpdateTitleNode(this, pNode, OVERHEAD_TAG_TITLE_2, t2, 0);
        // pT2 is non-null here, since UpdateTitleNode returns a node only for an existing row.
        if (pSecond)
            pSecond->setPosition(nameX, h + static_cast<float>(pT2->m_nY) + 18);
    }

    // Third title, left of the name.
    const int t3 = bHide ? 0 : npc.m_TitleId3;
    if (eng::Node *p3 = UpdateTitleNode(this, pNode, OVERHEAD_TAG_TITLE_3, t3, 0)) {
        // Read after the name was placed above, as the box follows its position. With a left edge
        // of 40 and a title 30 wide, the title starts at 4, leaving a gap of 6.
        const float left = pName ? pName->boundingBox().origin.x : nameX;
        p3->setPosition(left - p3->contentSize().width - 6, nameY);
    }

    // Fourth title.
    const int t4 = bHide ? 0 : npc.m_TitleId4;
    if (eng::Node *p4 = UpdateTitleNode(this, pNode, OVERHEAD_TAG_TITLE_4, t4, 0))
        p4->setPosition(nameX, h + 36);

    // The upper part of title 489.
    if (bSplit) {
        char szPath[TITLE_IMAGE_SIZE];
        std::snprintf(szPath, sizeof(szPath), "%.*s", static_cast<int>(strnlen(pT1->m_szImage, sizeof(pT1->m_szImage))),
                      pT1->m_szImage);
        if (eng::Node *a = TitleImage(pNode, OVERHEAD_TAG_TITLE_489_UPPER, szPath, 0, G1_TITLE_SPLIT_ROW)) {
            const float nameTop = pName ? pName->boundingBox().origin.y + pName->boundingBox().size.height : nameY;
            // Stacks from the top of the name: the guild line is pushed clear first, then the
            // second title, and the image goes over both. The earlier steps set their positions
            // afresh in each refresh, so the pushes do not add up.
            float base = StackAboveY(pGuild, nameTop);
            if (!b466)
                base = StackAboveY(pSecond, base);
            const eng::Size sz = a->contentSize();
            // The height less the split row is the part drawn on the body, not here. Subtracting
            // it lowers the node by that much, so the visible part, not the whole image, sits 6
            // above the stack.
            a->setPosition(nameX + static_cast<float>(pT1->m_nX) - sz.width * fCenter,
                           base + 6 - (sz.height - G1_TITLE_SPLIT_ROW));
        }
    } else {
        pNode->removeChildByTag(OVERHEAD_TAG_TITLE_489_UPPER);
    }
}
