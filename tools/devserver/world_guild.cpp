// The guild rules: one guild per player, founded under a checked name, joined by asking its
// master, who answers once; a member's leaving or dropping takes it off, the master's ends it.

#include <algorithm>

#include "base/code_page.h"
#include "core/player/player_tong.h"
#include "support/guild_msg_writer.h"
#include "tools/devserver/event_log.h"
#include "tools/devserver/world.h"

namespace devserver {

namespace ts = testsupport;

namespace {

// C2S_NEW_TONG sub-kinds the server reads, with the totals the client sends.
enum KGuildAsk : uint8_t {
    GUILD_ASK_CREATE = 1,   // 197: name at 4, title at 36
    GUILD_ASK_PAGE = 3,     // 10: list kind at 4, first index (u16) at 6, count (u16) at 8
    GUILD_ASK_LIST = 6,     // 9: list kind at 4
    GUILD_ASK_JOIN = 7,     // 8: the master's id at 4
    GUILD_ASK_ANSWER = 8,   // 12: the applicant's id at 4, accept at 8
    GUILD_ASK_LEAVE = 10,   // 4
    GUILD_ASK_REFRESH = 27, // 4
};
constexpr size_t kGuildHead = 4; // id, length word, sub-kind

size_t GuildAskTotal(uint8_t sub) {
    switch (sub) {
    case GUILD_ASK_CREATE:
        return 197;
    case GUILD_ASK_PAGE:
        return 10;
    case GUILD_ASK_LIST:
        return 9;
    case GUILD_ASK_JOIN:
        return 8;
    case GUILD_ASK_ANSWER:
        return 12;
    case GUILD_ASK_LEAVE:
    case GUILD_ASK_REFRESH:
        return 4;
    default:
        return 0;
    }
}

// S2C_NEW_TONG sub-kinds the server sends, with their totals.
enum KGuildTell : uint8_t {
    GUILD_TELL_REFUSED = 1,  // 7: the request at 4, the reason (u16) at 5
    GUILD_TELL_CREATED = 2,  // 85: level at 8, head count at 12, name at 21
    GUILD_TELL_OWN = 3,      // 176: level at 21, head count at 25, name at 34, one duty at 131
    GUILD_TELL_PAGE = 5,     // 16 + 91 a member: kind at 4, data length at 6, last-page at 8, count at 14
    GUILD_TELL_LIST = 8,     // 9: the list kind at 4 is ready, the client asks for its page
    GUILD_TELL_JOINED = 9,   // 87: level at 8, head count at 12, name at 21
    GUILD_TELL_CHANGED = 11, // 36: the members changed, the panel asks again
    GUILD_TELL_LEFT = 12,    // 4: the receiver is out of its guild
    GUILD_TELL_SHEET = 18,   // 4: the founding sheet opens
    GUILD_TELL_MONEY = 31,   // 236: money at 8 (64 bits), contribution at 224, head count at 228
    GUILD_TELL_APPLIES = 39, // 40: the applicant's name at 4, its id at 36
};
constexpr size_t kCreatedTotal = 85, kOwnTotal = 176, kJoinedTotal = 87, kChangedTotal = 36, kLeftTotal = 4,
                 kAppliesTotal = 40, kRefusedTotal = 7, kPageHead = 16, kMemberRecord = 91, kListTotal = 9,
                 kSheetTotal = 4, kMoneyTotal = 236;
// The request a refusal answers, and the client's reasons for a refused founding.
constexpr uint8_t kRefusedCreate = 2, kRefusedJoin = 5;
constexpr int kReasonBadName = 4, kReasonExists = 6, kReasonMember = 34;
// The client's list kinds: the master's, the elders', the captains' (two), the members'.
constexpr int kListMaster = 1, kListElders = 3, kListCaptains = 4, kListCaptains2 = 5, kListMembers = 6;
// Duty ranks: the master's, and a member's (outside the ranked duties).
constexpr int32_t kRankMaster = 1, kRankMember = 6;
constexpr int32_t kGuildLevel = 1;
// One page holds every member: the client reads at most 30 records a page.
constexpr size_t kMaxGuildMembers = 30;
constexpr size_t kNameField = 32;

uint32_t U32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::string Field(const uint8_t *p, size_t n) {
    size_t k = 0;
    while (k < n && p[k])
        ++k;
    return std::string(reinterpret_cast<const char *>(p), k);
}

// A name the client can hold and show: 1 to TONG_NAME_MAX bytes, none of them a control byte.
bool GoodName(const std::string &tcvn) {
    return !tcvn.empty() && tcvn.size() <= size_t(TONG_NAME_MAX) &&
           std::none_of(tcvn.begin(), tcvn.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::string Tcvn(const std::string &utf8) {
    return g_Utf8ToTcvn(utf8.c_str());
}

Bytes Refused(uint8_t request, int reason) {
    return ts::NewTongMsg(GUILD_TELL_REFUSED, kRefusedTotal).U8(4, request).U16(5, reason).bytes();
}

} // namespace

void World::OnGuild(Player &p, const uint8_t *msg, size_t n) {
    if (!p.entered || n < kGuildHead)
        return;
    const uint8_t sub = msg[3];
    const size_t want = GuildAskTotal(sub);
    if (!want || n < want)
        return;
    auto g = m_guilds.find(p.guild);
    switch (sub) {
    case GUILD_ASK_CREATE:
        GuildCreate(p, Field(msg + 4, kNameField));
        break;
    case GUILD_ASK_JOIN:
        GuildAsk(p, U32(msg + 4));
        break;
    case GUILD_ASK_ANSWER:
        GuildAnswer(p, U32(msg + 4), U32(msg + 8) != 0);
        break;
    case GUILD_ASK_LEAVE:
        LeaveGuild(p);
        break;
    case GUILD_ASK_REFRESH:
        // The own record, then the guild's figures, which the panel answers by asking its lists.
        if (g != m_guilds.end()) {
            Queue(p, GuildOwnInfo(p, g->second));
            Queue(
                p,
                ts::NewTongMsg(GUILD_TELL_MONEY, kMoneyTotal).I32(228, int32_t(g->second.members.size() + 1)).bytes());
        }
        break;
    case GUILD_ASK_LIST:
        // A list is asked for, then its page: the client asks for the page once however often
        // it asked for the list.
        if (g != m_guilds.end() && msg[4] >= kListMaster && msg[4] <= kListMembers)
            Queue(p, ts::NewTongMsg(GUILD_TELL_LIST, kListTotal).U8(4, msg[4]).bytes());
        break;
    case GUILD_ASK_PAGE:
        // Every list fits one page: asked from its start, the whole of it; past it, nothing.
        if (g != m_guilds.end() && (msg[6] | msg[7] << 8) == 0)
            if (Bytes page = GuildPage(g->second, msg[4]); !page.empty())
                Queue(p, std::move(page));
        break;
    default:
        break;
    }
}

void World::GuildSheet(Player &p) {
    if (p.guild)
        return;
    m_events.Add("guild-sheet role=" + p.role);
    Queue(p, ts::NewTongMsg(GUILD_TELL_SHEET, kSheetTotal).bytes());
}

void World::GuildCreate(Player &p, const std::string &nameTcvn) {
    int reason = 0;
    if (p.guild)
        reason = kReasonMember;
    else if (!GoodName(nameTcvn))
        reason = kReasonBadName;
    else if (std::any_of(m_guilds.begin(), m_guilds.end(), [&](const auto &kv) { return kv.second.name == nameTcvn; }))
        reason = kReasonExists;
    if (reason) {
        m_events.Add("guild-refuse role=" + p.role + " reason=" + std::to_string(reason));
        Queue(p, Refused(kRefusedCreate, reason));
        return;
    }
    // A founder's own request to join elsewhere is void now.
    p.guildAsked = 0;
    const uint32_t number = m_nextGuild++;
    Guild &g = m_guilds[number];
    g.name = nameTcvn;
    g.master = GuildMember{p.id};
    p.guild = number;
    m_events.Add("guild-create master=" + p.role + " name=" + Printable(tcvn2utf8(nameTcvn, 1)));
    Queue(p,
          ts::NewTongMsg(GUILD_TELL_CREATED, kCreatedTotal).I32(8, kGuildLevel).I32(12, 1).Text(21, nameTcvn).bytes());
    GuildShow(p);
}

void World::GuildAsk(Player &p, uint32_t masterId) {
    Player *m = FindPlayerById(masterId);
    const auto g = m ? m_guilds.find(m->guild) : m_guilds.end();
    if (p.guild || p.dead || g == m_guilds.end() || g->second.master.id != m->id ||
        g->second.members.size() + 1 >= kMaxGuildMembers)
        return;
    // A new request replaces the open one.
    p.guildAsked = m->id;
    m_events.Add("guild-apply from=" + p.role + " to=" + m->role);
    Queue(*m, ts::NewTongMsg(GUILD_TELL_APPLIES, kAppliesTotal).Text(4, Tcvn(p.role)).I32(36, int32_t(p.id)).bytes());
}

void World::GuildAnswer(Player &master, uint32_t applicantId, bool accept) {
    Player *a = FindPlayerById(applicantId);
    const auto g = m_guilds.find(master.guild);
    if (!a || a->guildAsked != master.id || g == m_guilds.end() || g->second.master.id != master.id)
        return;
    a->guildAsked = 0;
    if (!accept || a->guild || g->second.members.size() + 1 >= kMaxGuildMembers) {
        m_events.Add("guild-refuse master=" + master.role + " member=" + a->role);
        Queue(*a, Refused(kRefusedJoin, 0));
        return;
    }
    g->second.members.push_back(GuildMember{a->id});
    a->guild = g->first;
    m_events.Add("guild-join master=" + master.role + " member=" + a->role);
    GuildTell(g->second, ts::NewTongMsg(GUILD_TELL_CHANGED, kChangedTotal).bytes(), a);
    Queue(*a, ts::NewTongMsg(GUILD_TELL_JOINED, kJoinedTotal)
                  .I32(8, kGuildLevel)
                  .I32(12, int32_t(g->second.members.size() + 1))
                  .Text(21, g->second.name)
                  .bytes());
    GuildShow(*a);
}

void World::LeaveGuild(Player &p) {
    p.guildAsked = 0;
    const auto g = m_guilds.find(p.guild);
    p.guild = 0;
    if (g == m_guilds.end())
        return;
    const Bytes left = ts::NewTongMsg(GUILD_TELL_LEFT, kLeftTotal).bytes();
    Guild &guild = g->second;
    Player *master = FindPlayerById(guild.master.id);
    if (guild.master.id == p.id) {
        // Nobody's request to a guild that ends stays open.
        for (auto &kv : m_players)
            if (kv.second.guildAsked == p.id)
                kv.second.guildAsked = 0;
        for (const GuildMember &m : guild.members)
            if (Player *q = FindPlayerById(m.id)) {
                q->guild = 0;
                Queue(*q, left);
                GuildShow(*q);
            }
        m_events.Add("guild-end master=" + p.role);
        m_guilds.erase(g);
    } else {
        guild.members.erase(std::remove_if(guild.members.begin(), guild.members.end(),
                                           [&p](const GuildMember &m) { return m.id == p.id; }),
                            guild.members.end());
        m_events.Add("guild-leave master=" + (master ? master->role : std::string()) + " member=" + p.role);
        GuildTell(guild, ts::NewTongMsg(GUILD_TELL_CHANGED, kChangedTotal).bytes());
    }
    Queue(p, left);
    GuildShow(p);
}

void World::GuildTell(const Guild &g, const Bytes &msg, const Player *pExcept) {
    if (Player *m = FindPlayerById(g.master.id); m && m != pExcept)
        Queue(*m, msg);
    for (const GuildMember &gm : g.members)
        if (Player *q = FindPlayerById(gm.id); q && q != pExcept)
            Queue(*q, msg);
}

// The player's look again, to itself and to those who see it, with its guild in it.
void World::GuildShow(Player &p) {
    const Bytes look = PlayerLook(p);
    Queue(p, look);
    for (auto &kv : m_players)
        if (&kv.second != &p && kv.second.knownPlayers.count(p.id))
            Queue(kv.second, look);
}

Bytes World::GuildOwnInfo(const Player &p, const Guild &g) const {
    const bool master = g.master.id == p.id;
    const ts::GuildBytes duty =
        ts::TongDutyRecordBytes(Tcvn(master ? "Bang chủ" : "Môn đệ"), master ? kRankMaster : kRankMember);
    return ts::NewTongMsg(GUILD_TELL_OWN, kOwnTotal)
        .I32(21, kGuildLevel)
        .I32(25, int32_t(g.members.size() + 1))
        .Text(34, g.name)
        .U16(130, 1)
        .Put(131, duty)
        .bytes();
}

// The whole list of one kind in one page, marked the last: the master's, the members', and
// none of the ranked duties (nobody is appointed here).
Bytes World::GuildPage(const Guild &g, int kind) const {
    std::vector<const GuildMember *> list;
    if (kind == kListMaster)
        list.push_back(&g.master);
    else if (kind == kListMembers)
        for (const GuildMember &m : g.members)
            list.push_back(&m);
    else if (kind != kListElders && kind != kListCaptains && kind != kListCaptains2)
        return {};
    ts::GuildMsg page = ts::NewTongMsg(GUILD_TELL_PAGE, kPageHead + kMemberRecord * list.size());
    page.U8(4, kind).U16(6, int(8 + kMemberRecord * list.size())).U8(8, 1).U16(14, int(list.size()));
    for (size_t i = 0; i < list.size(); ++i) {
        const auto it = std::find_if(m_players.begin(), m_players.end(),
                                     [&](const auto &kv) { return kv.second.id == list[i]->id; });
        ts::TongMemberRecord r;
        r.name = it == m_players.end() ? std::string() : Tcvn(it->second.role);
        r.title = Tcvn(kind == kListMaster ? "Bang chủ" : "Môn đệ");
        r.nByte = it != m_players.end(); // online
        page.Put(kPageHead + kMemberRecord * i, ts::TongMemberRecordBytes(r));
    }
    return page.bytes();
}

} // namespace devserver
