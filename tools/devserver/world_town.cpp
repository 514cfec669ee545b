// The town services: the portal scroll and the travel charm, the charm's menu and its training
// places, the seller's question, the store box's money transfer, and drinking potions. Each rule
// checks what the player owns and where it stands; nothing a client sends is kept beyond one
// field of its TownState.

#include <algorithm>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "net/protocol_size.h"
#include "support/holder_msg_writer.h"
#include "support/item_msg_writer.h"
#include "support/player_msg_writer.h"
#include "support/player_skill_msg_writer.h"
#include "support/world_msg_writer.h"
#include "tools/devserver/client_ids.h"
#include "tools/devserver/event_log.h"
#include "tools/devserver/world.h"

namespace devserver {

namespace ts = testsupport;

namespace {

enum { GENRE_EQUIPMENT = 0, GENRE_MEDICINE = 1, GENRE_SCROLL = 5, DETAIL_TRAVEL_CHARM = 2 };

// The travel charm's town menu: its string number and the answers by index.
enum {
    QUEST_STRING_TOWN = 10195,
    CHARM_PLACES = 1,
    CHARM_STORAGE = 2,
    CHARM_MEDICINE = 3,
    CHARM_GROCER = 4,
    CHARM_BACK = 5,
    CHARM_ANSWERS = 10,
};
// The charm's list of places, whose answer 4 opens the training places of the player's level band;
// that list ends with the answer that leaves.
enum { PLACES_TRAINING = 4 };
constexpr const char *kPlacesQuestion = "Thần hành phù, đi đến nơi ngươi muốn";
constexpr const char *kTrainingQuestion = "Hãy lựa chọn nơi cần đến";
constexpr const char *kLeave = "Rời khỏi";
// The sellers' questions in town 1: the medicine seller's (buy, leave) and the grocer's (buy,
// sell, task, leave); the first answer opens the shop.
enum { QUEST_STRING_SELLER = 11432, SELLER_ANSWERS = 2, QUEST_STRING_GROCER = 11433, GROCER_ANSWERS = 4, ANSWER_BUY = 0 };

// The store box's transfer (C2S_AUTO_MONEY and its reply).
enum { MONEY_KIND = 1, MONEY_OP_SUBMIT = 1, MONEY_OP_ASK = 2, MONEY_TO_BOX = 0, MONEY_TO_BAG = 1 };
enum { MONEY_REPLY_ANSWER = 0, MONEY_REPLY_DONE = 2, MONEY_REPLY_REFUSED = 3 };
enum { MONEY_CODE_BAD = 1, MONEY_CODE_SHORT = 2, MONEY_CODE_FULL = 3 };

constexpr int64_t kServiceRange = 128; // as far as a dialog reaches
constexpr int32_t kBesideNpc = 48;     // where the charm sets a player down, south of the NPC
constexpr int kPotionLife = 40;        // what a small potion gives back

int32_t I32(const uint8_t *p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
uint32_t U32(const uint8_t *p) {
    return static_cast<uint32_t>(I32(p));
}

std::string Question(int nNumber, std::initializer_list<const char *> answers) {
    std::string rest;
    for (const char *a : answers)
        rest += std::string("|") + g_Utf8ToTcvn(a);
    return ts::NumberField(nNumber, rest);
}

Bytes QuestionMsg(const std::string &field, int nAnswers, bool bNumbered = true) {
    ts::ScriptAction a;
    a.nKind = 0; // a question
    a.nCount = nAnswers;
    a.bRes = bNumbered;
    a.bWait = 1;
    a.field = field;
    return ts::ScriptActionMsg(a);
}

// A question in plain text: the text, then its answers, bar-separated, in TCVN3.
Bytes PlainQuestionMsg(const char *pText, const std::vector<std::string> &answers) {
    std::string field = g_Utf8ToTcvn(pText);
    for (const std::string &a : answers)
        field += "|" + g_Utf8ToTcvn(a.c_str());
    return QuestionMsg(field, int(answers.size()), false);
}

// The training places a level band's list offers, before the answer that leaves.
int TrainingEntries(int nLevel) {
    static const struct {
        int below, entries;
    } kBands[] = {{20, 5}, {30, 4}, {40, 5}, {50, 9}, {60, 10}, {70, 7}, {80, 11}};
    for (const auto &b : kBands)
        if (nLevel < b.below)
            return b.entries;
    return 11;
}

} // namespace

const World::Npc *World::FindNpcOfRole(world::NpcRole role) const {
    for (const Npc &n : m_npcs)
        if (n.desc->role == role && n.alive)
            return &n;
    return nullptr;
}

bool World::NearKeeper(const Player &p) const {
    const Npc *k = FindNpcOfRole(world::NpcRole::Keeper);
    return k && Dist2(p.m.x, p.m.y, k->m.x, k->m.y) <= kServiceRange * kServiceRange;
}

void World::Teleport(Player &p, int32_t x, int32_t y, const char *pWhere) {
    p.m = Mover();
    p.m.x = p.m.tx = x;
    p.m.y = p.m.ty = y;
    p.openShop = 0;
    m_events.Add(std::string("teleport to=") + pWhere + " x=" + std::to_string(x) + " y=" + std::to_string(y));
    Queue(p, ts::NpcSetPosMsg(p.id, x, y));
    SendFightFlag(p, false);
    UpdateView(p);
}

void World::OpenSeller(Player &p, const Npc &n) {
    if (p.town.guidedTo == n.id) {
        // Brought by the charm: the seller asks first, as the town's guide hands over.
        p.town.guidedTo = 0;
        p.town.question = TownQuestion::Seller;
        p.town.askedBy = n.id;
        if (n.desc->role == world::NpcRole::Grocer)
            Queue(p, QuestionMsg(Question(QUEST_STRING_GROCER, {"Mua", "Bán", "Nhiệm vụ", "Rời khỏi"}), GROCER_ANSWERS));
        else
            Queue(p, QuestionMsg(Question(QUEST_STRING_SELLER, {"Mua thuốc", "Rời khỏi"}), SELLER_ANSWERS));
        return;
    }
    ts::SaleBoxFields f;
    f.nShop = n.desc->shop;
    Queue(p, ts::OpenSaleBoxMessage(f));
    p.openShop = n.desc->shop;
}

void World::OnUseItem(Player &p, const uint8_t *msg) {
    const uint32_t id = U32(msg + 1);
    if (p.dead)
        return;
    Bag &bag = m_bags[p.role];
    for (size_t i = 0; i < bag.items.size(); ++i) {
        if (bag.items[i].id != id || bag.items[i].place != 3)
            continue;
        const world::ItemDesc *d = m_desc.FindItem(bag.items[i].item);
        if (!d)
            return;
        if (d->genre == GENRE_SCROLL && d->detail == DETAIL_TRAVEL_CHARM) {
            // The charm stays in the bag and opens the town menu.
            m_events.Add("use-item charm");
            p.town.question = TownQuestion::CharmMenu;
            Queue(p, QuestionMsg(
                         Question(QUEST_STRING_TOWN, {"Xa phu", "Nơi luyện công", "Thủ khố", "Tiệm thuốc", "Tạp hóa",
                                                      "Về chỗ cũ", "Thợ rèn", "Nhiệm vụ", "Bang hội", "Rời khỏi"}),
                         CHARM_ANSWERS));
            return;
        }
        if (d->genre != GENRE_SCROLL && d->genre != GENRE_MEDICINE)
            return;
        const auto held =
            std::count_if(bag.items.begin(), bag.items.end(), [](const BagItem &b) { return b.place == 3; });
        bag.items.erase(bag.items.begin() + ptrdiff_t(i));
        Queue(p, ts::NpcIdMsg(S2C_REMOVE_ITEM, id));
        if (d->genre == GENRE_MEDICINE) {
            m_events.Add("use-item potion");
            p.life = std::min(p.desc.life, p.life + kPotionLife);
            Queue(p, LifeMsg(p));
            return;
        }
        // How full the bag was when the scroll was read: what started the trip.
        m_events.Add("use-item scroll items=" + std::to_string(held));
        if (!InTown(p.m.x, p.m.y)) {
            p.town.hasReturn = true;
            p.town.returnX = p.m.x;
            p.town.returnY = p.m.y;
        }
        Teleport(p, m_desc.entry.x, m_desc.entry.y, "town");
        return;
    }
}

void World::OnSelectUi(Player &p, const uint8_t *msg) {
    const int32_t index = I32(msg + 1);
    const TownQuestion q = p.town.question;
    p.town.question = TownQuestion::None;
    if (p.dead || q == TownQuestion::None)
        return;
    m_events.Add("answer " + std::to_string(index));
    if (q == TownQuestion::Seller) {
        const Npc *s = FindNpc(p.town.askedBy);
        p.town.askedBy = 0;
        if (index == ANSWER_BUY && s && s->alive &&
            Dist2(p.m.x, p.m.y, s->m.x, s->m.y) <= kServiceRange * kServiceRange)
            OpenSeller(p, *s);
        return;
    }
    if (q == TownQuestion::CharmPlaces) {
        if (index != PLACES_TRAINING || m_desc.training.empty())
            return;
        std::vector<std::string> answers;
        for (int k = 0; k < TrainingEntries(p.desc.level); ++k)
            answers.push_back(m_desc.training[size_t(k) % m_desc.training.size()].name);
        answers.push_back(kLeave);
        p.town.question = TownQuestion::CharmTraining;
        Queue(p, PlainQuestionMsg(kTrainingQuestion, answers));
        return;
    }
    if (q == TownQuestion::CharmTraining) {
        // Answer k goes to entry k + 1 of the band; the last one leaves.
        if (index < 0 || index >= TrainingEntries(p.desc.level) || m_desc.training.empty())
            return;
        const world::TrainingDesc &t = m_desc.training[size_t(index) % m_desc.training.size()];
        Teleport(p, t.at.x, t.at.y, ("training-" + t.key).c_str());
        return;
    }
    if (index == CHARM_PLACES) {
        p.town.question = TownQuestion::CharmPlaces;
        Queue(p, PlainQuestionMsg(kPlacesQuestion, {kLeave, "Thành thị", "Thôn trang", "Môn phái", "Nơi luyện công",
                                                    "Chiến trường", "Sơn động", "Hải đảo"}));
        return;
    }
    const Npc *to = nullptr;
    const char *where = "";
    if (index == CHARM_STORAGE)
        to = FindNpcOfRole(world::NpcRole::Keeper), where = "keeper";
    else if (index == CHARM_MEDICINE)
        to = FindNpcOfRole(world::NpcRole::Shopkeeper), where = "seller";
    else if (index == CHARM_GROCER)
        to = FindNpcOfRole(world::NpcRole::Grocer), where = "grocer";
    if (to) {
        p.town.guidedTo = index == CHARM_STORAGE ? 0 : to->id;
        const bool open = m_desc.IsOpen(to->m.x, to->m.y + kBesideNpc);
        Teleport(p, to->m.x, open ? to->m.y + kBesideNpc : to->m.y, where);
    } else if (index == CHARM_BACK && p.town.hasReturn) {
        p.town.hasReturn = false;
        Teleport(p, p.town.returnX, p.town.returnY, "back");
    }
}

void World::OnNotify(Player &p, const uint8_t *msg) {
    if (msg[1] != CLIENT_NOTIFY_AUTO_MONEY || p.dead || !NearKeeper(p))
        return;
    const Bag &bag = m_bags[p.role];
    // A fresh offer replaces the last: one transfer open at a time.
    auto next = [this] {
        m_rng = m_rng * 1103515245u + 12345u;
        return (m_rng >> 8) | 1u;
    };
    p.town.refA = next();
    p.town.refB = next();
    p.town.token = next();
    ts::AutoMoneyReply r;
    r.step = MONEY_REPLY_ANSWER;
    r.refA = p.town.refA;
    r.refB = p.town.refB;
    r.request = U32(msg + 2);
    r.token = p.town.token;
    r.money = uint32_t(bag.money);
    r.store = uint32_t(bag.boxMoney);
    Queue(p, ts::AutoMoneyReplyMessage(r));
}

void World::OnAutoMoney(Player &p, const uint8_t *msg) {
    const int op = msg[2], dir = msg[3];
    const uint32_t refA = U32(msg + 4), refB = U32(msg + 8), request = U32(msg + 12);
    const int64_t amount = I32(msg + 16);
    if (msg[1] != MONEY_KIND || p.town.token == 0 || request != p.town.token || refA != p.town.refA ||
        refB != p.town.refB || (dir != MONEY_TO_BOX && dir != MONEY_TO_BAG))
        return;
    // Asking after a silence changes nothing here: the client submits again or queries anew.
    if (op != MONEY_OP_SUBMIT)
        return;
    Bag &bag = m_bags[p.role];
    ts::AutoMoneyReply r;
    r.direction = uint8_t(dir);
    r.refA = refA;
    r.refB = refB;
    r.request = request;
    r.amount = uint32_t(amount);
    // An offer serves one transfer; a lost reply is asked for again with a fresh query.
    p.town.token = 0;
    const int64_t from = dir == MONEY_TO_BOX ? bag.money : bag.boxMoney;
    const int64_t to = dir == MONEY_TO_BOX ? bag.boxMoney : bag.money;
    int code = 0;
    if (amount <= 0 || !NearKeeper(p))
        code = MONEY_CODE_BAD;
    else if (amount > from)
        code = MONEY_CODE_SHORT;
    else if (to + amount > kMoneyLimit)
        code = MONEY_CODE_FULL;
    if (code) {
        r.step = MONEY_REPLY_REFUSED;
        r.code = uint8_t(code);
    } else {
        if (dir == MONEY_TO_BOX) {
            bag.money -= int32_t(amount);
            bag.boxMoney += int32_t(amount);
        } else {
            bag.boxMoney -= int32_t(amount);
            bag.money += int32_t(amount);
        }
        r.step = MONEY_REPLY_DONE;
        m_events.Add(std::string(dir == MONEY_TO_BOX ? "deposit" : "withdraw") + " amount=" + std::to_string(amount) +
                     " box=" + std::to_string(bag.boxMoney));
    }
    r.token = request + 1;
    r.money = uint32_t(bag.money);
    r.store = uint32_t(bag.boxMoney);
    Queue(p, ts::AutoMoneyReplyMessage(r));
    Queue(p, MoneyMsg(bag));
}

// The shopkeeper buys back what lies in the bag, for half its price, while its shop is open:
// nothing worn, boxed or offered, and no sale that would take the purse past its limit.
void World::OnSell(Player &p, const uint8_t *msg) {
    const uint32_t id = U32(msg + 1);
    if (p.dead || p.openShop == 0)
        return;
    Bag &bag = m_bags[p.role];
    for (size_t i = 0; i < bag.items.size(); ++i) {
        const BagItem &it = bag.items[i];
        if (it.id != id)
            continue;
        const world::ItemDesc *d = m_desc.FindItem(it.item);
        if (!d || it.place != 3)
            return;
        const int32_t price = std::max(0, d->price) / 2;
        if (int64_t(bag.money) + price > kMoneyLimit) {
            m_events.Add("sell id=" + std::to_string(id) + " refused money=" + std::to_string(bag.money));
            return;
        }
        m_events.Add("sell id=" + std::to_string(id) + " item=" + it.item + " price=" + std::to_string(price));
        bag.money += price;
        bag.items.erase(bag.items.begin() + ptrdiff_t(i));
        Queue(p, ts::NpcIdMsg(S2C_REMOVE_ITEM, id)); // the same layout: the id at 1
        Queue(p, MoneyMsg(bag));
        return;
    }
}

void World::OnRepair(Player &p, const uint8_t *msg) {
    const uint32_t id = U32(msg + 1);
    // Repairs are the shopkeeper's: only while the player has a shop open.
    if (p.dead || p.openShop == 0)
        return;
    Bag &bag = m_bags[p.role];
    for (BagItem &it : bag.items) {
        if (it.id != id)
            continue;
        const world::ItemDesc *d = m_desc.FindItem(it.item);
        if (!d || d->genre != GENRE_EQUIPMENT || d->durability <= 0 || it.wear <= 0)
            return;
        const int32_t wear = std::min(it.wear, d->durability);
        // The client's own price for the repair, so that a purse it deems enough is enough here:
        // each lost point costs a hundredth of the price times the item settings' repair scale,
        // left at its defaults by the sample world.
        const int64_t scale = (d->itemClass == 2 || d->itemClass == 3) ? kSpecialRepairScale : kOrdinaryRepairScale;
        const int64_t cost = int64_t(wear) * (int64_t(d->price) * scale / 100);
        if (cost > bag.money) {
            // Apart from a repair's own line, which a road waits for.
            m_events.Add("repair refused id=" + std::to_string(id) + " cost=" + std::to_string(cost));
            return;
        }
        bag.money -= int32_t(cost);
        it.wear = 0;
        Bytes change{S2C_ITEM_CHANGE_DURABILITY};
        for (uint32_t v : {id, uint32_t(wear)})
            for (int k = 0; k < 4; ++k)
                change.push_back(uint8_t(v >> (8 * k)));
        Queue(p, change);
        Queue(p, MoneyMsg(bag));
        m_events.Add("repair id=" + std::to_string(id) + " cost=" + std::to_string(cost));
        return;
    }
}

} // namespace devserver
