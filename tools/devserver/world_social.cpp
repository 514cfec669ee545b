// The rules between players: what one player says to or does with another by name or id.

#include <algorithm>

#include "base/code_page.h"
#include "core/player/team.h"
#include "net/protocol_size.h"
#include "support/chat_msg_writer.h"
#include "support/item_msg_writer.h"
#include "support/player_skill_msg_writer.h"
#include "support/player_msg_writer.h"
#include "support/team_msg_writer.h"
#include "support/world_msg_writer.h"
#include "tools/devserver/client_ids.h"
#include "tools/devserver/event_log.h"
#include "tools/devserver/world.h"

namespace devserver {

namespace ts = testsupport;

namespace {

// Handles three kinds of dealing between players: private lines, teams and trades. OnPrivateLine,
// OnTeam, OnTrade and OnTradeItem check a message's length or the sender's state, then act or hand
// over to a helper that changes the player records and queues replies. Players refer to each other
// by id, so a partner is looked up again at each step and may be gone. A trade runs ask, reply,
// offers, both locks, both confirmations, then exchange. Offers are only notes beside the bags,
// and ExchangeTrade is the one step that moves items and money.
constexpr size_t kPrivateHead = 41, kNameField = 32;
constexpr size_t kMaxPrivateText = 255;
// Echo modes: the line reached its receiver, or nobody of that name is in the world.
constexpr uint8_t kEchoDelivered = 0, kEchoNobody = 1;

// S2C_APPLY_CREATE_TEAM_FALSE reasons: the client asks for its team again, or cannot now.
constexpr uint8_t kCreateFalseResync = 0, kCreateFalseNotNow = 4;
constexpr uint8_t kReplyAccept = 1;

// Reads four bytes, lowest first: 01 02 00 00 gives 513. Each byte is widened to uint32_t before
// its shift, so a high top byte cannot overflow a signed int. The caller must have checked that
// four bytes are there.
uint32_t U32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The client's trade grid, and where items sit.
constexpr int kTradeColumns = 6, kTradeRows = 2;
// An offered item keeps place 3 in the server's bag throughout a trade. Place 5 appears only in
// move requests and move messages, and place 6 only in the copy shown to the partner.
constexpr uint8_t kPlaceBag = 3, kPlaceTrade = 5, kPlaceTradePeer = 6;
// C2S_TRADE_DECISION kinds; the wager's kind is not played here.
constexpr uint8_t kTradeCancel = 0, kTradeConfirm = 1, kTradeLock = 2;
// S2C_TRADE_CHANGE_STATE states and S2C_TRADE_DECISION results.
constexpr uint8_t kTradeClosed = 0, kTradeOpen = 2;
constexpr uint8_t kTradeFailed = 0, kTradeDone = 1;

// Stops at the first zero or after 32 bytes, so a name filling the whole field needs no
// terminator. The caller must have checked that the field lies within the message.
std::string NameField(const uint8_t *p) {
    size_t n = 0;
    while (n < kNameField && p[n])
        ++n;
    return std::string(reinterpret_cast<const char *>(p), n);
}

} // namespace

// Matches the role name exactly, among entered players only; a player still connecting is not
// found. The pointer goes straight into m_players, so it must not be kept once that player's entry
// is removed.
World::Player *World::FindPlayerByRole(const std::string &utf8) {
    for (auto &kv : m_players)
        if (kv.second.entered && kv.second.role == utf8)
            return &kv.second;
    return nullptr;
}

void World::OnPrivateLine(Player &p, const uint8_t *msg, size_t n) {
    // The first test must come first, since the second reads the text length at byte 40. The text
    // follows at 41, so a length of 5 needs at least 46 bytes.
    if (n < kPrivateHead || n < kPrivateHead + msg[kPrivateHead - 1])
        return;
    // The name is kept in both encodings: the converted one is matched against roles, while the
    // received bytes go back in the echo, so the sender sees the name as it was typed.
    const std::string receiverTcvn = NameField(msg + 8);
    const std::string receiver = tcvn2utf8(receiverTcvn, 1);
    const std::string text(reinterpret_cast<const char *>(msg + kPrivateHead),
                           std::min<size_t>(msg[kPrivateHead - 1], kMaxPrivateText));
    Player *to = FindPlayerByRole(receiver);
    if (to == &p)
        to = nullptr; // a line to oneself reaches nobody
    m_events.Add("chat sub=" + std::to_string(CHAT_EXT_PRIVATE) + " len=" + std::to_string(n));
    m_events.Add("private from=" + p.role + " to=" + Printable(receiver) + " delivered=" + (to ? "1" : "0"));
    // The sender gets an echo in either case, and its mode tells whether the line was delivered.
    // Only a found receiver gets the line itself, under the sender's role name.
    Queue(p, ts::WriteChatEcho(to ? kEchoDelivered : kEchoNobody, -1, receiverTcvn, text));
    if (to)
        Queue(*to, ts::WriteChatPrivate(g_Utf8ToTcvn(p.role.c_str()), text));
}

// ---- team

void World::OnTeam(Player &p, const uint8_t *msg, size_t n) {
    if (!p.entered || n < 1)
        return;
    switch (msg[0]) {
    case C2S_APPLY_TEAM_INFO:
        // Only the own team is told; the client asks with its own id.
        if (n >= 5 && U32(msg + 1) == p.id) {
            // A captain value of 0 means no team. A captain carries its own id here, so the same
            // lookup serves captain and member alike; a captain who is gone gives the same answer
            // as having no team.
            if (Player *c = p.captain ? FindPlayerById(p.captain) : nullptr)
                Queue(p, SelfTeamInfo(*c));
            else
                Queue(p, Bytes{S2C_APPLY_TEAM_INFO_FALSE});
        }
        break;
    case C2S_APPLY_CREATE_TEAM:
        if (p.captain) {
            // A captain asking again is told it cannot now, while a member is told to ask for its
            // team again.
            Queue(p, ts::WriteApplyCreateTeamFalse(p.captain == p.id ? kCreateFalseNotNow : kCreateFalseResync));
            break;
        }
        // Pointing captain at the player's own id is what marks it as a captain; the invite, reply
        // and leave rules all test for this. The members list holds the others only, never the
        // captain.
        p.captain = p.id;
        p.members.clear();
        m_events.Add("team-create captain=" + p.role);
        // The captain's id is the team's value: unique while the team lasts, never -1.
        Queue(p, ts::WriteCreateTeam(static_cast<int32_t>(p.id)));
        break;
    case C2S_LEAVE_TEAM:
        LeaveTeam(p);
        break;
    case C2S_TEAM_INVITE_ADD:
        if (n >= 5)
            TeamInvite(p, U32(msg + 1));
        break;
    case C2S_TEAM_REPLY_INVITE:
        if (n >= 6)
            TeamReply(p, U32(msg + 1), msg[5] == kReplyAccept);
        break;
    default:
        break;
    }
}

void World::TeamInvite(Player &captain, uint32_t targetId) {
    // Only a captain may invite. As members leaves the captain out, the limit counts the others: a
    // full team is MAX_TEAM_MEMBER players plus the captain.
    if (captain.captain != captain.id || captain.members.size() >= size_t(MAX_TEAM_MEMBER))
        return;
    Player *t = FindPlayerById(targetId);
    if (!t || t == &captain || !t->entered || t->captain)
        return;
    // There is one slot for an invitation, so a later one replaces an earlier one, and a reply to
    // the earlier captain is then ignored.
    t->inviteFrom = captain.id;
    m_events.Add("team-invite from=" + captain.role + " to=" + t->role);
    Queue(*t, ts::WriteTeamInviteAdd(captain.id, g_Utf8ToTcvn(captain.role.c_str())));
}

void World::TeamReply(Player &p, uint32_t captainId, bool accept) {
    // Only the open invitation is answered, once.
    if (!captainId || p.inviteFrom != captainId)
        return;
    // Cleared before the remaining checks, so any reply uses up the invitation, even one that
    // fails because the captain has gone or the team is full.
    p.inviteFrom = 0;
    Player *c = FindPlayerById(captainId);
    if (!c || c->captain != c->id)
        return;
    if (!accept) {
        m_events.Add("team-refuse captain=" + c->role + " member=" + p.role);
        return;
    }
    // Checked again because things may have changed since the invitation: the player may have
    // founded or joined a team, or others may have taken the last place.
    if (p.captain || c->members.size() >= size_t(MAX_TEAM_MEMBER))
        return;
    // The news goes to the captain and the earlier members before the newcomer is added to the
    // list, so the newcomer does not get it. It gets the whole team at the end instead, with
    // itself already in it.
    const Bytes added = ts::WriteTeamAddMember(p.id, g_Utf8ToTcvn(p.role.c_str()));
    Queue(*c, added);
    for (uint32_t id : c->members)
        if (Player *m = FindPlayerById(id))
            Queue(*m, added);
    c->members.push_back(p.id);
    p.captain = c->id;
    m_events.Add("team-join captain=" + c->role + " member=" + p.role);
    Queue(p, SelfTeamInfo(*c));
}

void World::LeaveTeam(Player &p) {
    p.inviteFrom = 0;
    if (!p.captain)
        return;
    Player *c = FindPlayerById(p.captain);
    // The captain is gone or leads no team now, so there is no list to correct and nobody to tell;
    // the player's own link is simply dropped.
    if (!c || c->captain != c->id) {
        p.captain = 0;
        p.members.clear();
        return;
    }
    if (c == &p) {
        // The captain's leaving ends the team: each member is told of its own leaving.
        for (uint32_t id : p.members)
            if (Player *m = FindPlayerById(id)) {
                m->captain = 0;
                Queue(*m, ts::WriteLeaveTeam(m->id));
            }
        m_events.Add("team-end captain=" + p.role);
        p.members.clear();
        p.captain = 0;
        Queue(p, ts::WriteLeaveTeam(p.id));
        return;
    }
    const Bytes left = ts::WriteLeaveTeam(p.id);
    // Removed before the remaining members are told, so the loop does not reach the leaver, who
    // gets its one message at the end.
    c->members.erase(std::remove(c->members.begin(), c->members.end(), p.id), c->members.end());
    Queue(*c, left);
    for (uint32_t id : c->members)
        if (Player *m = FindPlayerById(id))
            Queue(*m, left);
    p.captain = 0;
    m_events.Add("team-leave captain=" + c->role + " member=" + p.role);
    Queue(p, left);
}

// Builds the team as its members see it, with the captain apart from the member lists. Ids and
// names are pushed in pairs so that both lists stay in step, and a member no longer among the
// players is left out. The team value matches the one sent when the team was created.
Bytes World::SelfTeamInfo(const Player &captain) const {
    ts::SelfTeamInfoMsg m;
    m.captainId = captain.id;
    m.captainName = g_Utf8ToTcvn(captain.role.c_str());
    m.teamValue = static_cast<int32_t>(captain.id);
    for (uint32_t id : captain.members)
        for (const auto &kv : m_players)
            if (kv.second.id == id) {
                m.memberIds.push_back(id);
                m.memberNames.push_back(g_Utf8ToTcvn(kv.second.role.c_str()));
            }
    return ts::WriteSelfTeamInfo(m);
}

// ---- trade

namespace {

ts::ItemPosFields Pos(uint8_t place, int x, int y) {
    return {place, static_cast<uint8_t>(x), static_cast<uint8_t>(y)};
}

} // namespace

// Resets one side only, so ending a trade needs a call for each player. No item or money has to be
// put back, because offers never leave the bag before the exchange.
void World::ClearTrade(Player &p) {
    p.tradeAsked = p.tradeWith = 0;
    p.offer.clear();
    p.offerMoney = 0;
    p.tradeLocked = p.tradeDecided = false;
}

void World::OnTrade(Player &p, const uint8_t *msg, size_t n) {
    // A dead player asks and answers nothing, but may still end its trade.
    if (!p.entered || n < 1)
        return;
    switch (msg[0]) {
    case C2S_TRADE_APPLY_START:
        if (n >= 9)
            TradeAsk(p, U32(msg + 1), static_cast<int32_t>(U32(msg + 5)));
        break;
    case C2S_TRADE_REPLY_INVITE:
        // The answer is at byte 1 and the asker's id at 2, unlike the team reply, where the id
        // comes first.
        if (n >= 10)
            TradeReply(p, U32(msg + 2), msg[1] == 1);
        break;
    case C2S_TRADE_MOVE_MONEY:
        if (n >= 5)
            TradeMoney(p, static_cast<int32_t>(U32(msg + 1)));
        break;
    case C2S_TRADE_DECISION:
        if (n >= 3)
            TradeDecision(p, msg[1]);
        break;
    default:
        break;
    }
}

void World::TradeAsk(Player &p, uint32_t targetId, int32_t mode) {
    Player *t = FindPlayerById(targetId);
    if (mode != 0 || p.dead || p.tradeWith || !t || t == &p || !t->entered || t->dead || t->tradeWith)
        return;
    // The request is kept on the asker, not on the one asked. A player thus has one open request
    // at a time, and asking somebody else makes the first one void, while several players may ask
    // the same one.
    p.tradeAsked = t->id;
    m_events.Add("trade-ask from=" + p.role + " to=" + t->role);
    // The request number the answer carries back is the asker's id.
    Queue(*t, ts::WriteTradeApplyStart(static_cast<int32_t>(p.id), p.id, 0));
}

void World::TradeReply(Player &p, uint32_t askerId, bool accept) {
    Player *a = FindPlayerById(askerId);
    if (!a || a == &p || a->tradeAsked != p.id)
        return;
    // The request is used up whatever the answer, so a repeated reply finds nothing to accept.
    a->tradeAsked = 0;
    if (!accept || p.tradeWith || a->tradeWith || p.dead || a->dead) {
        m_events.Add("trade-refuse from=" + a->role + " to=" + p.role);
        // An asker who has meanwhile opened a trade with someone else is not told of a closed one,
        // as that message would reach a client whose other trade is still open.
        if (!a->tradeWith)
            Queue(*a, ts::WriteTradeChangeState(kTradeClosed, p.id, 0));
        return;
    }
    // Both sides are cleared before they are linked, since ClearTrade also zeroes tradeWith. This
    // also drops any request the accepting player had open itself.
    ClearTrade(*a);
    ClearTrade(p);
    a->tradeWith = p.id;
    p.tradeWith = a->id;
    m_events.Add("trade-open a=" + a->role + " b=" + p.role);
    m_events.Add(BagRecord(*a));
    m_events.Add(BagRecord(p));
    Queue(*a, ts::WriteTradeChangeState(kTradeOpen, p.id, 0));
    Queue(p, ts::WriteTradeChangeState(kTradeOpen, a->id, 0));
}

bool World::TradeCellFree(const Player &p, const world::ItemDesc &item, int x, int y) const {
    // The grid is 6 by 2: an item 2 wide fits at x 4, as 4 + 2 = 6, but not at x 5.
    if (x + item.width > kTradeColumns || y + item.height > kTradeRows)
        return false;
    const auto &bag = m_bags.at(p.role).items;
    for (const TradeOffer &o : p.offer)
        for (const BagItem &b : bag)
            if (b.id == o.id) {
                const world::ItemDesc *d = m_desc.FindItem(b.item);
                // An offered item without a description counts as one cell.
                const int w = d ? d->width : 1, h = d ? d->height : 1;
                // Two rectangles overlap only if they do so on both axes, and touching edges do
                // not count: an offer at x 0 with width 2 leaves x 2 free, since 2 < 0 + 2 is
                // false.
                if (x < o.x + w && o.x < x + item.width && y < o.y + h && o.y < y + item.height)
                    return false;
            }
    return true;
}

// C2S_USE_ITEM between the bag and the own offer, while the own side is not locked.
void World::OnTradeItem(Player &p, const uint8_t *msg) {
    Player *q = p.tradeWith ? FindPlayerById(p.tradeWith) : nullptr;
    if (!q || p.tradeLocked)
        return;
    const uint32_t id = U32(msg + 1);
    const uint8_t place = msg[5], to = msg[6];
    const Bag &bag = m_bags[p.role];
    const auto item = std::find_if(bag.items.begin(), bag.items.end(), [id](const BagItem &b) { return b.id == id; });
    const world::ItemDesc *d = item == bag.items.end() ? nullptr : m_desc.FindItem(item->item);
    // The item must be in the player's own bag, be described, and sit in the bag proper; an id
    // from elsewhere is ignored.
    if (!d || item->place != kPlaceBag)
        return;
    const auto offered =
        std::find_if(p.offer.begin(), p.offer.end(), [id](const TradeOffer &o) { return o.id == id; });
    // An item already offered is not offered twice, so each id occurs at most once in an offer.
    if (place == kPlaceBag && to == kPlaceTrade && offered == p.offer.end()) {
        // The server picks the cell, the first free one row by row. If none is free, nothing is
        // recorded or sent.
        for (int y = 0; y < kTradeRows; ++y)
            for (int x = 0; x < kTradeColumns; ++x)
                if (TradeCellFree(p, *d, x, y)) {
                    p.offer.push_back(TradeOffer{id, x, y});
                    Queue(p, ts::ItemAutoMoveMessage(Pos(kPlaceBag, item->x, item->y), Pos(kPlaceTrade, x, y)));
                    // Only this copy gets the partner's place and the grid cell; the bag entry
                    // keeps its own cell, which is where the item returns when taken back.
                    BagItem shown = *item;
                    shown.place = kPlaceTradePeer;
                    shown.x = x;
                    shown.y = y;
                    Queue(*q, ItemMsg(shown));
                    m_events.Add("trade-offer role=" + p.role + " item=" + item->item);
                    return;
                }
    } else if (place == kPlaceTrade && to == kPlaceBag && offered != p.offer.end()) {
        Queue(p, ts::ItemAutoMoveMessage(Pos(kPlaceTrade, offered->x, offered->y), Pos(kPlaceBag, item->x, item->y)));
        Queue(*q, ts::NpcIdMsg(S2C_REMOVE_ITEM, id));
        // Erased after the messages, because the first of them still reads the grid cell through
        // this iterator.
        p.offer.erase(offered);
        m_events.Add("trade-take-back role=" + p.role + " item=" + item->item);
    }
}

void World::TradeMoney(Player &p, int32_t money) {
    Player *q = p.tradeWith ? FindPlayerById(p.tradeWith) : nullptr;
    const Bag &bag = m_bags[p.role];
    if (!q || p.tradeLocked || money < 0 || money > bag.money)
        return;
    // The amount replaces the earlier one and is not added to it: 100 and then 40 leaves 40
    // offered. The bag's money stays whole until the exchange.
    p.offerMoney = money;
    Queue(p, ts::SyncMoneyMessage(bag.money, static_cast<uint32_t>(bag.boxMoney), static_cast<uint32_t>(money)));
    Queue(*q, ts::WriteTradeMoneySync(money));
}

void World::SendTradeState(Player &a, Player &b) {
    // Each side gets the same flags seen from its own end: when only a has locked, a reads own
    // lock set and partner lock clear, and b the reverse.
    const auto state = [](const Player &own, const Player &other) {
        ts::TradeStateSyncMsg m;
        m.ownLock = own.tradeLocked;
        m.partnerLock = other.tradeLocked;
        m.ownDecision = own.tradeDecided;
        m.partnerDecision = other.tradeDecided;
        return ts::WriteTradeStateSync(m);
    };
    Queue(a, state(a, b));
    Queue(b, state(b, a));
}

void World::TradeDecision(Player &p, uint8_t kind) {
    Player *q = p.tradeWith ? FindPlayerById(p.tradeWith) : nullptr;
    if (!q)
        return;
    if (kind == kTradeCancel) {
        CloseTrade(p, "cancel");
    } else if (kind == kTradeLock && !p.tradeLocked) {
        p.tradeLocked = true;
        m_events.Add("trade-lock role=" + p.role);
        SendTradeState(p, *q);
    } else if (kind == kTradeConfirm && p.tradeLocked && q->tradeLocked && !p.tradeDecided) {
        p.tradeDecided = true;
        m_events.Add("trade-confirm role=" + p.role);
        SendTradeState(p, *q);
        if (q->tradeDecided && !ExchangeTrade(p, *q))
            CloseTrade(p, "refused");
    }
}

void World::CloseTrade(Player &p, const char *why) {
    // Looked up before the loop, which clears tradeWith. If the partner is gone, only this side is
    // told and cleared.
    Player *q = p.tradeWith ? FindPlayerById(p.tradeWith) : nullptr;
    // Done before the early return, so a player with no trade open still loses its pending
    // request.
    p.tradeAsked = 0;
    if (!p.tradeWith)
        return;
    std::string line = "trade-close a=" + p.role;
    for (Player *s : {&p, q}) {
        if (!s)
            continue;
        if (s != &p)
            line += " b=" + s->role;
        const Bag &bag = m_bags[s->role];
        // The offer goes back while the client still trades: the items out of its trade grid,
        // the money with nothing offered (so it is not taken for money received).
        for (const TradeOffer &o : s->offer)
            for (const BagItem &b : bag.items)
                if (b.id == o.id)
                    Queue(*s, ts::ItemAutoMoveMessage(Pos(kPlaceTrade, o.x, o.y), Pos(kPlaceBag, b.x, b.y)));
        Queue(*s, MoneyMsg(bag));
        Queue(*s, ts::WriteTradeDecision(kTradeFailed));
        ClearTrade(*s);
    }
    m_events.Add(line + " why=" + why);
    m_events.Add(BagRecord(p));
    if (q)
        m_events.Add(BagRecord(*q));
}

// Works on copies and writes the bags only once everything fits, so a false return leaves both
// players as they were. The caller must then close the trade, since the offers and flags are still
// set.
bool World::ExchangeTrade(Player &a, Player &b) {
    Bag &ba = m_bags[a.role], &bb = m_bags[b.role];
    // What each side gives, checked against its bag as it is now.
    const auto gives = [](const Player &p, const Bag &bag, std::vector<BagItem> *pOut) {
        for (const TradeOffer &o : p.offer) {
            const auto it = std::find_if(bag.items.begin(), bag.items.end(),
                                         [&o](const BagItem &x) { return x.id == o.id && x.place == kPlaceBag; });
            if (it == bag.items.end())
                return false;
            pOut->push_back(*it);
        }
        return p.offerMoney >= 0 && p.offerMoney <= bag.money;
    };
    std::vector<BagItem> fromA, fromB;
    if (!gives(a, ba, &fromA) || !gives(b, bb, &fromB))
        return false;
    // Each bag without what it gives, then with what it gets, each in a free cell.
    const auto after = [this](const Bag &bag, const std::vector<BagItem> &out, std::vector<BagItem> in, Bag *pNew) {
        *pNew = bag;
        // What is given goes first, so its cells are free for what comes in: two full bags can
        // still swap items of the same size.
        for (const BagItem &o : out)
            pNew->items.erase(std::remove_if(pNew->items.begin(), pNew->items.end(),
                                             [&o](const BagItem &x) { return x.id == o.id; }),
                              pNew->items.end());
        // The incoming list is a copy because each item gets a new cell here. Each placed item
        // joins the new bag at once, so the search for the next one takes it into account.
        for (BagItem &i : in) {
            const world::ItemDesc *d = m_desc.FindItem(i.item);
            if (!d || !FindFreeCell(*pNew, *d, &i.x, &i.y))
                return false;
            i.place = kPlaceBag;
            pNew->items.push_back(i);
        }
        return true;
    };
    Bag na, nb;
    // Summed in 64 bits so that the limit can be tested: 2000000000 held plus 2000000000 received
    // is 4000000000, too much for an int32_t. With 500 held, 200 given and 50 received, the result
    // is 350. It cannot go below zero, as gives has bounded both offers.
    const int64_t ma = int64_t(ba.money) - a.offerMoney + b.offerMoney;
    const int64_t mb = int64_t(bb.money) - b.offerMoney + a.offerMoney;
    if (!after(ba, fromA, fromB, &na) || !after(bb, fromB, fromA, &nb) || ma > INT32_MAX || mb > INT32_MAX)
        return false;
    na.money = static_cast<int32_t>(ma);
    nb.money = static_cast<int32_t>(mb);
    ba = na;
    bb = nb;
    const auto tell = [this](Player &p, const std::vector<BagItem> &gave, const std::vector<BagItem> &got,
                             const Bag &bag) {
        for (const BagItem &i : gave)
            Queue(p, ts::NpcIdMsg(S2C_REMOVE_ITEM, i.id));
        Queue(p, ts::WriteTradeDecision(kTradeDone));
        // Received items are looked up by id in the new bag, because the entries in got still
        // carry the giver's cells.
        for (const BagItem &i : got)
            for (const BagItem &now : bag.items)
                if (now.id == i.id)
                    Queue(p, ItemMsg(now));
        Queue(p, MoneyMsg(bag));
        ClearTrade(p);
    };
    tell(a, fromA, fromB, ba);
    tell(b, fromB, fromA, bb);
    m_events.Add("trade-done a=" + a.role + " b=" + b.role);
    m_events.Add(BagRecord(a));
    m_events.Add(BagRecord(b));
    return true;
}

// The bag as the record shows it: money, then the item keys in order.
std::string World::BagRecord(const Player &p) {
    // Looking up by key adds an empty bag for a role that has none, so the record then shows no
    // items.
    const Bag &bag = m_bags[p.role];
    std::vector<std::string> keys;
    for (const BagItem &i : bag.items)
        keys.push_back(i.item);
    // Sorting makes the record independent of where items lie, so records from before and after a
    // trade can be compared. Equal keys are kept, once for each item.
    std::sort(keys.begin(), keys.end());
    std::string line = "bag role=" + p.role + " money=" + std::to_string(bag.money) + " items=";
    for (size_t i = 0; i < keys.size(); ++i)
        line += (i ? "," : "") + keys[i];
    return line;
}

} // namespace devserver
