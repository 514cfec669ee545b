// The stalls players keep: bag items priced by their owner, the stall opened with an
// advertisement, viewed and bought from by another player. A sale moves the item and the money
// whole or not at all; the stall ends when its owner closes it, sells its last item or leaves.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/code_page.h"
#include "core/world/client_protocol.h"
#include "net/protocol_size.h"
#include "support/chat_msg_writer.h"
#include "support/holder_msg_writer.h"
#include "support/world_msg_writer.h"
#include "tools/devserver/event_log.h"
#include "tools/devserver/world.h"

namespace devserver {

namespace ts = testsupport;

namespace {

constexpr size_t kTextOffset = 2, kTextMax = 31; // C2S_TEXT_CMD: kind at 1, text at 2
constexpr uint8_t kPlaceBag = 3;
// The viewed stall's grid on the client: five pages of 36 cells.
constexpr int kStallPages = 5, kStallCells = 36;
// S2C_SYNC_ITEM's mode for an item the client already holds.
constexpr uint32_t kSyncItemUpdate = 2;
// An open stall is announced in the system channel with a command link that views it: the
// client shows a player's stall only as the server's answer to a view.
constexpr const char *kSystemChannel = "GM";
constexpr const char *kViewCommand = "stall ";

// The owner's advertisement as shown to others: its own text, never markup.
std::string PlainText(std::string s) {
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '<' || c == '>'; }), s.end());
    return s;
}

uint32_t U32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

void World::OnStall(Player &p, const uint8_t *msg, size_t n) {
    static_assert(kMaxStallItems <= size_t(kStallPages * kStallCells), "every priced item has a stall cell");
    if (!p.entered)
        return;
    switch (msg[0]) {
    case C2S_TEXT_CMD:
        if (n > kTextOffset + kTextMax)
            StallText(p, msg[1], msg + kTextOffset);
        break;
    case C2S_SET_PRICE:
        if (n >= 9)
            StallPriceItem(p, U32(msg + 1), static_cast<int32_t>(U32(msg + 5)));
        break;
    case C2S_VIEW_STORE:
        if (n >= 5)
            ViewStall(p, U32(msg + 1));
        break;
    case C2S_BUY_STORE:
        if (n >= 19)
            BuyFromStall(p, msg);
        break;
    default:
        break;
    }
}

void World::PruneStall(Player &p) {
    const Bag &bag = m_bags[p.role];
    const auto gone = [&bag](const StallPrice &s) {
        return std::none_of(bag.items.begin(), bag.items.end(),
                            [&s](const BagItem &b) { return b.id == s.id && b.place == kPlaceBag; });
    };
    p.stallPrices.erase(std::remove_if(p.stallPrices.begin(), p.stallPrices.end(), gone), p.stallPrices.end());
}

void World::StallText(Player &p, uint8_t kind, const uint8_t *text) {
    std::string t(reinterpret_cast<const char *>(text), strnlen(reinterpret_cast<const char *>(text), kTextMax));
    if (kind == TEXT_CMD_STALL_NAME) {
        p.stallAdv = t;
        return;
    }
    if (kind == TEXT_CMD_CHAT_LINK) {
        if (t.compare(0, std::strlen(kViewCommand), kViewCommand) == 0)
            ViewStall(p, static_cast<uint32_t>(std::strtoul(t.c_str() + std::strlen(kViewCommand), nullptr, 10)));
        return;
    }
    if (kind != TEXT_CMD_STALL_SWITCH)
        return;
    if (p.stallOpen) {
        CloseStall(p, "owner");
        return;
    }
    PruneStall(p);
    // A stall needs something to sell and an owner free to keep it.
    if (p.dead || p.tradeWith || p.stallPrices.empty() || t.empty()) {
        m_events.Add("stall-refuse-open role=" + p.role);
        return;
    }
    p.stallAdv = t;
    p.stallOpen = true;
    m_events.Add("stall-open role=" + p.role + " items=" + std::to_string(p.stallPrices.size()));
    const auto channel = m_channels.find(kSystemChannel);
    if (channel == m_channels.end())
        return;
    static const std::string system = g_Utf8ToTcvn("Hệ Thống"), view = g_Utf8ToTcvn("Xem hàng");
    const std::string line = g_Utf8ToTcvn((p.role + ": ").c_str()) + PlainText(p.stallAdv) + " <cb=" + view + "," +
                             kViewCommand + std::to_string(p.id) + ">";
    const Bytes said = ts::WriteChatChannel(system, channel->second, line);
    for (auto &kv : m_players)
        if (kv.second.entered && &kv.second != &p)
            Queue(kv.second, said);
}

void World::StallPriceItem(Player &p, uint32_t id, int32_t price) {
    // Prices change only while the stall is closed, so a buyer pays what it was shown.
    if (p.stallOpen || p.tradeWith)
        return;
    PruneStall(p);
    const Bag &bag = m_bags[p.role];
    const auto item = std::find_if(bag.items.begin(), bag.items.end(),
                                   [id](const BagItem &b) { return b.id == id && b.place == kPlaceBag; });
    if (item == bag.items.end())
        return;
    auto priced =
        std::find_if(p.stallPrices.begin(), p.stallPrices.end(), [id](const StallPrice &s) { return s.id == id; });
    // This world has no coins: a price in coins (below 0) takes the item off, as no price does.
    if (price <= 0) {
        if (priced == p.stallPrices.end())
            return;
        p.stallPrices.erase(priced);
        m_events.Add("stall-price role=" + p.role + " item=" + item->item + " price=0");
        Queue(p, ItemMsg(*item, 0, kSyncItemUpdate));
        return;
    }
    if (priced == p.stallPrices.end()) {
        if (p.stallPrices.size() >= kMaxStallItems)
            return;
        int slot = 0;
        while (std::any_of(p.stallPrices.begin(), p.stallPrices.end(),
                           [slot](const StallPrice &s) { return s.slot == slot; }))
            ++slot;
        p.stallPrices.push_back(StallPrice{id, price, slot});
    } else {
        priced->price = price;
    }
    m_events.Add("stall-price role=" + p.role + " item=" + item->item + " price=" + std::to_string(price));
    // The own item carries its price, which the client's stall window lists.
    Queue(p, ItemMsg(*item, price, kSyncItemUpdate));
}

void World::ViewStall(Player &p, uint32_t ownerId) {
    Player *o = FindPlayerById(ownerId);
    if (!o || o == &p || !o->stallOpen) {
        // The client's view closes on a stall that is gone.
        Queue(p, ts::BuyStoreItemMsg(0, 0, 0));
        return;
    }
    PruneStall(*o);
    const Bag &bag = m_bags[o->role];
    for (const StallPrice &s : o->stallPrices)
        for (const BagItem &b : bag.items)
            if (b.id == s.id) {
                ts::StoreRecord r;
                r.dwID = b.id;
                if (const world::ItemDesc *d = m_desc.FindItem(b.item)) {
                    r.nClass = d->itemClass;
                    r.nGenre = d->genre;
                    r.nDetail = static_cast<int>(d->detail);
                    r.nParticular = static_cast<int>(d->particular);
                    r.nSeries = d->series;
                    r.nLevel = d->level;
                    r.nDurability = static_cast<uint32_t>(d->durability);
                }
                r.nPage = s.slot % kStallPages;
                r.nCell = s.slot / kStallPages;
                r.nServerValue = s.price;
                Queue(p, ts::StoreItemMsg(r));
            }
    Queue(p, ts::ViewStoreItemMsg(o->id));
    m_events.Add("stall-view by=" + p.role + " of=" + o->role + " items=" + std::to_string(o->stallPrices.size()));
}

void World::BuyFromStall(Player &p, const uint8_t *msg) {
    const uint32_t ownerId = U32(msg + 1), itemId = U32(msg + 9);
    const int32_t value = static_cast<int32_t>(U32(msg + 5));
    Player *o = FindPlayerById(ownerId);
    const auto refuse = [&](const char *why) {
        m_events.Add("stall-refuse buyer=" + p.role + " why=" + why);
        // Any answer frees the client's item lock; this one says what the buyer holds.
        Queue(p, o && o->stallOpen ? MoneyMsg(m_bags[p.role]) : ts::BuyStoreItemMsg(0, 0, 0));
    };
    if (!o || !o->stallOpen)
        return refuse("closed");
    if (o == &p)
        return refuse("own");
    if (p.dead || p.tradeWith || o->tradeWith)
        return refuse("busy");
    PruneStall(*o);
    const auto priced = std::find_if(o->stallPrices.begin(), o->stallPrices.end(),
                                     [itemId](const StallPrice &s) { return s.id == itemId; });
    if (priced == o->stallPrices.end())
        return refuse("gone");
    if (value != priced->price)
        return refuse("price");
    Bag &from = m_bags[o->role], &to = m_bags[p.role];
    if (to.money < priced->price || int64_t(from.money) + priced->price > INT32_MAX)
        return refuse("money");
    const auto sold =
        std::find_if(from.items.begin(), from.items.end(), [itemId](const BagItem &b) { return b.id == itemId; });
    BagItem moved = *sold;
    const world::ItemDesc *d = m_desc.FindItem(moved.item);
    if (!d || !FindFreeCell(to, *d, &moved.x, &moved.y))
        return refuse("room");
    const StallPrice sale = *priced;
    from.items.erase(sold);
    from.money += sale.price;
    moved.place = kPlaceBag;
    to.items.push_back(moved);
    to.money -= sale.price;
    o->stallPrices.erase(priced);

    Queue(p, ts::BuyStoreItemMsg(static_cast<int32_t>(o->id), sale.slot % kStallPages, sale.slot / kStallPages));
    Queue(p, ItemMsg(moved));
    Queue(p, MoneyMsg(to));
    Queue(*o, ts::NpcIdMsg(S2C_REMOVE_ITEM, moved.id));
    Queue(*o, MoneyMsg(from));
    m_events.Add("stall-buy buyer=" + p.role + " seller=" + o->role + " item=" + moved.item +
                 " price=" + std::to_string(sale.price));
    m_events.Add(BagRecord(p));
    m_events.Add(BagRecord(*o));
    if (o->stallPrices.empty())
        CloseStall(*o, "sold");
}

void World::CloseStall(Player &p, const char *why) {
    if (!p.stallOpen)
        return;
    p.stallOpen = false;
    m_events.Add("stall-close role=" + p.role + " why=" + why);
}

} // namespace devserver
