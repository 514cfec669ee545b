// The devserver's town services, driven through the world's own message entry: the portal
// scroll, the travel charm's menu and training places, the guided seller, the store box's
// transfer and potions.

#include <gtest/gtest.h>

#include <memory>

#include "base/code_page.h"
#include "game_test_helpers.h"
#include "game_world_fixture.h"
#include "support/holder_msg_writer.h"
#include "support/item_msg_writer.h"
#include "tools/devserver/client_ids.h"
#include "tools/devserver/event_log.h"
#include "tools/devserver/world.h"

using namespace toolstest;
using devserver::World;

namespace {

// Three kinds of number share this enum: message ids to look for among the replies, string numbers
// that QuestionOf reads from a question, and answer indices of the charm's menu. Answer indices
// count from 0, so the menu's ten answers run from 0 to 9.
enum {
    NPC_SET_POS = 123,
    DURABILITY_CHANGE = 149,
    MONEY_REPLY = 249,
    TOWN_MENU = 10195,
    SELLER_QUESTION = 11432,
    GROCER_QUESTION = 11433,
    CHARM_GROCER = 4,
    CHARM_STORAGE = 2,
    CHARM_MEDICINE = 3,
    CHARM_BACK = 5
};

// Builds on the shared GameTestWorld and adds what the town tests need. Many expectations rest on
// its figures: 500 coins in the purse, exactly two more items in the bag, and a worn weapon 20
// points down.
world::WorldDesc TownWorld() {
    world::WorldDesc w = GameTestWorld();
    world::ItemDesc scroll;
    scroll.key = "scroll";
    scroll.name = "Hồi Thành Phù";
    scroll.genre = 5;
    // Copied from the scroll, so the charm has genre 5 too. The fixture tells the two apart by
    // detail 2 alone.
    world::ItemDesc charm = scroll;
    charm.key = "charm";
    charm.name = "Thần Hành Phù";
    charm.detail = 2;
    w.items.push_back(scroll);
    w.items.push_back(charm);
    world::NpcDesc keeper;
    keeper.key = "keeper";
    keeper.name = "Thủ Khố";
    keeper.role = world::NpcRole::Keeper;
    keeper.home = {kEntryX + 200, kEntryY - 64};
    w.npcs.push_back(keeper);
    // A copy by value, so the push_back below cannot disturb it. What is not overwritten here, the
    // name included, stays as in the first NPC.
    world::NpcDesc grocer = w.npcs[0];
    grocer.key = "grocer";
    grocer.role = world::NpcRole::Grocer;
    grocer.home = {kEntryX - 200, kEntryY - 64};
    grocer.shop = 2;
    w.npcs.push_back(grocer);
    // The shop number must equal grocer.shop above. The scroll is the shop's index 0, which the
    // guided seller test buys.
    w.shops.push_back({2, {"scroll"}});
    world::RoleDesc &me = w.accounts[0].roles[0];
    me.money = 500;
    me.items.push_back({"scroll", 3, 2, 0});
    me.items.push_back({"charm", 3, 3, 0});
    for (world::ItemDesc &i : w.items)
        if (i.key == "weapon")
            i.durability = 50;
    me.items.push_back({"weapon", 1, 0, 0, 20}); // worn in hand, 20 points down
    return w;
}

// A copy of the town world where the worn weapon costs more than the character carries.
world::WorldDesc PoorTownWorld() {
    world::WorldDesc w = TownWorld();
    // One coin less than the 20 the repair costs, so the refusal is tested right at its boundary.
    w.accounts[0].roles[0].money = 19;
    return w;
}

// Holds one world with one joined player, number 1. A test builds a message with the static
// helpers, passes it to Send and checks the messages that come back, the player's position or the
// event log. Derived fixtures change only the world description they pass in.
class TownWorldTest : public ::testing::Test {
protected:
    explicit TownWorldTest(world::WorldDesc d = TownWorld()) : events(""), desc(std::move(d)) {
        g_InitProtocol();
        world.reset(new World(desc, events));
        world->Join(1, "tester", desc.accounts[0].roles[0]);
        // The item ids are known only from the sync messages sent on joining, so they are gathered
        // here before any test drops those messages.
        for (const Bytes &m : Take()) {
            testsupport::SyncItemFields f;
            // The nested conditional picks the member to assign: genre 5 with detail 2 is the
            // charm, any other genre 5 the scroll, genre 0 the weapon, and the rest the potion.
            // Where several items match, the last one synced wins, so of the two potions only one
            // id is kept.
            if (m[0] == S2C_SYNC_ITEM && testsupport::ReadSyncItem(m.data(), m.size(), &f))
                (f.nGenre == 5 ? (f.uDetail == 2 ? charm : scroll) : f.nGenre == 0 ? weapon : potion) = f.uId;
        }
    }
    // Calling this and dropping the result clears what is pending, so that the next Send returns
    // only its own replies.
    std::vector<Bytes> Take() { return Walk(world->TakeFrames(1)); }
    // No Step runs between Receive and Take, so a test sees only what the world sends while
    // handling the message itself.
    std::vector<Bytes> Send(const Bytes &m) {
        world->Receive(1, m.data(), m.size());
        return Take();
    }
    static Bytes Use(uint32_t id) {
        Bytes b = Le32(C2S_USE_ITEM, id);
        b.insert(b.end(), {3, 0, 0, 0});
        return b;
    }
    // The index counts the answers alone, from 0, leaving out the question's text.
    static Bytes Answer(int index) {
        Bytes b = Le32(C2S_SELECT_FROM_UI, uint32_t(index));
        Append32(b, 1);
        return b;
    }
    static Bytes MoneyQuery(uint32_t id) {
        Bytes b{C2S_NOTIFY, CLIENT_NOTIFY_AUTO_MONEY};
        Append32(b, id);
        return b;
    }
    // After four single bytes come the references, the request token and the amount, 32 bits each.
    // In these tests op 1 with dir 0 moves money from bag to box, and dir 1 moves it back. A
    // negative amount keeps its bit pattern through the cast: -5 is sent as 0xFFFFFFFB.
    static Bytes Submit(int op, int dir, uint32_t refA, uint32_t refB, uint32_t request, int32_t amount) {
        Bytes b{devserver::C2S_AUTO_MONEY, 1, uint8_t(op), uint8_t(dir)};
        for (uint32_t v : {refA, refB, request, uint32_t(amount)})
            Append32(b, v);
        return b;
    }
    // The string number and answer count of the one question among m; -1 without one.
    static std::pair<int, int> QuestionOf(const std::vector<Bytes> &m) {
        const int at = IndexOf(m, S2C_SYNC_SCRIPT_ACTION);
        if (at < 0)
            return {-1, -1};
        const Bytes &q = m[size_t(at)];
        // Holds only for a question sent as a string number. One sent as plain text has its
        // characters from offset 23, and the training test reads it with its own lambda.
        return {I32At(q, 23), q[4]};
    }
    std::pair<int32_t, int32_t> Pos() {
        int32_t x = 0, y = 0;
        world->PlayerPos(1, &x, &y);
        return {x, y};
    }
    // The player walks to (x, y) and stands there.
    void WalkTo(int32_t x, int32_t y) {
        // The 9 bytes are the message id and two 32-bit coordinates. The temporary lives until the
        // end of the full expression, so data() stays valid during the call.
        world->Receive(1, Point(C2S_RUN, x, y).data(), 9);
        // The cap of 2000 steps keeps an unreachable point from hanging the test. Running out is
        // not reported here, so the caller's later checks have to show it.
        for (int i = 0; i < 2000 && Pos() != std::make_pair(x, y); ++i)
            world->Step();
        Take();
    }
    // At the keeper through the charm, with the transfer offered: {refA, refB, token}.
    std::vector<uint32_t> OfferAtKeeper() {
        // The order matters: the charm opens the menu, the storage answer moves the player beside
        // the keeper, and only there is the query answered. Without a reply the result is empty,
        // so callers assert a size of 3 before indexing.
        Send(Use(charm));
        Send(Answer(CHARM_STORAGE));
        const std::vector<Bytes> m = Send(MoneyQuery(77));
        const int at = IndexOf(m, MONEY_REPLY);
        if (at < 0)
            return {};
        return {U32At(m[size_t(at)], 8), U32At(m[size_t(at)], 12), U32At(m[size_t(at)], 20)};
    }

    // At the medicine seller through the charm, its shop open.
    void ShopOpen() {
        // A seller reached through the charm asks a question first, so the dialog alone does not
        // open the shop and the final Answer(0) is needed. Nothing is asserted here; a failure
        // shows up in the caller's next trade.
        Send(Use(charm));
        Send(Answer(CHARM_MEDICINE));
        Send(Le32(C2S_DIALOG_NPC, world->NpcId("shopkeeper")));
        Send(Answer(0));
    }
    // The durability change among m: {item id, change}; {0, 0} without one.
    static std::pair<uint32_t, int32_t> DurabilityChange(const std::vector<Bytes> &m) {
        const int at = IndexOf(m, DURABILITY_CHANGE);
        // The item id is at offset 1 and the signed change at offset 5. Tests first assert that
        // the weapon's id is not 0, so {0, 0} cannot pass for a real change.
        return at < 0 ? std::make_pair(0u, 0) : std::make_pair(U32At(m[size_t(at)], 1), I32At(m[size_t(at)], 5));
    }

    // The world is built from events and desc and declared after them, so it is destroyed before
    // either.
    devserver::EventLog events;
    world::WorldDesc desc;
    std::unique_ptr<World> world;
    // Zero means that no such item was synced on joining.
    uint32_t potion = 0, scroll = 0, charm = 0, weapon = 0;
};

class PoorTownWorldTest : public TownWorldTest {
protected:
    PoorTownWorldTest() : TownWorldTest(PoorTownWorld()) {}
};

// A copy of the town world whose purse is a few coins short of the limit.
class RichTownWorldTest : public TownWorldTest {
protected:
    RichTownWorldTest() : TownWorldTest(RichTownWorld()) {}
    // Static, because it is called for the base constructor's argument, before this object's base
    // exists.
    static world::WorldDesc RichTownWorld() {
        world::WorldDesc w = TownWorld();
        // This leaves room for 4 coins. A potion sells for 5, which would give 1000000001, one
        // past the limit of 1000000000.
        w.accounts[0].roles[0].money = 1000000000 - 4;
        return w;
    }
};

TEST_F(TownWorldTest, ScrollToTownCharmToTheKeeperAndBackToTheWilds) {
    ASSERT_NE(scroll, 0u);
    ASSERT_NE(charm, 0u);
    const int32_t wildX = 6 * 512 + 100, wildY = kEntryY;
    WalkTo(wildX, wildY);
    std::vector<Bytes> m = Send(Use(scroll));
    EXPECT_EQ(Count(m, S2C_REMOVE_ITEM), 1);
    EXPECT_NE(events.All().find("use-item scroll items=4"), std::string::npos)
        << "the bag as read: two potions, the scroll and the charm, not the weapon worn";
    ASSERT_GE(IndexOf(m, NPC_SET_POS), 0);
    EXPECT_EQ(Pos(), std::make_pair(kEntryX, kEntryY));
    EXPECT_TRUE(Send(Use(scroll)).empty()) << "the scroll was used up";

    m = Send(Use(charm));
    EXPECT_EQ(Count(m, S2C_REMOVE_ITEM), 0) << "the charm stays";
    EXPECT_EQ(QuestionOf(m), std::make_pair(int(TOWN_MENU), 10));
    Send(Answer(CHARM_STORAGE));
    int32_t kx = 0, ky = 0;
    world->NpcPos("keeper", &kx, &ky);
    // The charm sets the player down 48 units from the keeper in y. The keeper's position is asked
    // of the world and not taken from the description.
    EXPECT_EQ(Pos(), std::make_pair(kx, ky + 48));
    m = Send(Le32(C2S_DIALOG_NPC, world->NpcId("keeper")));
    // Exactly one message: unlike the guided sellers, the keeper opens the box without a question.
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0], (Bytes{S2C_OPEN_STORE_BOX, 0, 0, 0, 0}));

    Send(Use(charm));
    // The way back leads to where the scroll was read, although the charm has moved the player to
    // the keeper since then.
    Send(Answer(CHARM_BACK));
    EXPECT_EQ(Pos(), std::make_pair(wildX, wildY));
    Send(Use(charm));
    Send(Answer(CHARM_BACK));
    EXPECT_EQ(Pos(), std::make_pair(wildX, wildY)) << "one way back per scroll";
}

// The charm's list of places opens the training places of the player's level band: as many as the
// band has, the world's places named in turn, then the answer that leaves; each answer goes to its
// place and the last goes nowhere.
TEST_F(TownWorldTest, TheCharmListsTheTrainingPlacesOfTheLevelBand) {
    const world::Point start = {kEntryX, kEntryY}, hill = {kEntryX + 300, kEntryY}, wilds = {6 * 512 + 100, kEntryY};
    // The fixture's world already exists at this point, so the places take effect only in the
    // worlds built inside the loop.
    desc.training = {{"hill", "Đồi Cỏ", hill}, {"wilds", "Rừng Sói", wilds}};
    // The question's field as sent: its text, then its answers, bar-separated, in TCVN3.
    const auto field = [](const std::vector<const char *> &texts) {
        std::string f;
        for (const char *t : texts)
            f += (f.empty() ? "" : "|") + g_Utf8ToTcvn(t);
        return f;
    };
    const auto plainQuestion = [](const std::vector<Bytes> &m) {
        const int at = IndexOf(m, S2C_SYNC_SCRIPT_ACTION);
        if (at < 0)
            return std::string();
        const Bytes &q = m[size_t(at)];
        EXPECT_EQ(q[5], 0) << "plain text, no string number";
        // The text's length is at offset 19 and its characters start at 23. A missing question
        // gives an empty string, which matches none of the expected fields.
        return std::string(q.begin() + 23, q.begin() + 23 + I32At(q, 19));
    };
    // Two places repeat in turn to fill the band: 5 entries at level 5, 4 at level 25 and 9 at
    // level 45. Even answers therefore lead to the hill and odd ones to the wilds, so answer 7 at
    // level 45 is the wilds. The index after the last place leaves, as answer 4 does at level 25.
    const struct {
        int level;
        std::vector<const char *> list;
        int answer; // of the level band's list
        world::Point to;
    } rows[] = {
        {5, {"Hãy lựa chọn nơi cần đến", "Đồi Cỏ", "Rừng Sói", "Đồi Cỏ", "Rừng Sói", "Đồi Cỏ", "Rời khỏi"}, 1, wilds},
        {25, {"Hãy lựa chọn nơi cần đến", "Đồi Cỏ", "Rừng Sói", "Đồi Cỏ", "Rừng Sói", "Rời khỏi"}, 2, hill},
        {25, {"Hãy lựa chọn nơi cần đến", "Đồi Cỏ", "Rừng Sói", "Đồi Cỏ", "Rừng Sói", "Rời khỏi"}, 4, start},
        {45,
         {"Hãy lựa chọn nơi cần đến", "Đồi Cỏ", "Rừng Sói", "Đồi Cỏ", "Rừng Sói", "Đồi Cỏ", "Rừng Sói", "Đồi Cỏ",
          "Rừng Sói", "Đồi Cỏ", "Rời khỏi"},
         7,
         wilds},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.level);
        desc.accounts[0].roles[0].level = r.level;
        // Each row gets a fresh world, so the player starts at the entry again. The charm's id is
        // not read anew, so the test relies on the same items getting the same ids on every join.
        world.reset(new World(desc, events));
        world->Join(1, "tester", desc.accounts[0].roles[0]);
        Take();
        Send(Use(charm));
        EXPECT_EQ(plainQuestion(Send(Answer(1))),
                  field({"Thần hành phù, đi đến nơi ngươi muốn", "Rời khỏi", "Thành thị", "Thôn trang", "Môn phái",
                         "Nơi luyện công", "Chiến trường", "Sơn động", "Hải đảo"}));
        // Answer 4 is the training entry of the list just checked, where index 0 is the one that
        // leaves.
        EXPECT_EQ(plainQuestion(Send(Answer(4))), field(r.list));
        Send(Answer(r.answer));
        EXPECT_EQ(Pos(), std::make_pair(r.to.x, r.to.y));
    }
    // The log is shared by all the worlds of the loop, so the line from the second row is still
    // there.
    EXPECT_NE(events.All().find("teleport to=training-hill x=" + std::to_string(hill.x)), std::string::npos);
    // Another answer of the list of places opens nothing.
    Send(Use(charm));
    Send(Answer(1));
    // An answer that opens nothing still uses up the question, which is why the next one is silent
    // as well.
    EXPECT_TRUE(Send(Answer(3)).empty());
    EXPECT_TRUE(Send(Answer(0)).empty()) << "the list was answered";
}

TEST_F(TownWorldTest, AnswersCountOnlyForTheQuestionAsked) {
    const auto start = Pos();
    EXPECT_TRUE(Send(Answer(CHARM_STORAGE)).empty());
    EXPECT_EQ(Pos(), start);
    Send(Use(charm));
    // The last of the menu's ten answers.
    Send(Answer(9)); // leave
    EXPECT_TRUE(Send(Answer(CHARM_STORAGE)).empty()) << "the menu was answered";
    EXPECT_EQ(Pos(), start);
}

// Brought by the charm a seller asks first and the first answer opens its shop, where a buy is
// served; another answer opens nothing; walking up to the seller opens the shop at once.
TEST_F(TownWorldTest, TheGuidedSellersAskBeforeTheShopOpens) {
    // The question pair is the string number and the count of answers. The leaving answer is the
    // last one, so its index is the count less one: 1 of 2, and 3 of 4.
    const struct {
        int charmAnswer;
        const char *npc;
        std::pair<int, int> question;
        int shop;
        int leave;
    } rows[] = {
        {CHARM_MEDICINE, "shopkeeper", {SELLER_QUESTION, 2}, 1, 1},
        {CHARM_GROCER, "grocer", {GROCER_QUESTION, 4}, 2, 3},
    };
    for (const auto &r : rows) {
        const uint32_t seller = world->NpcId(r.npc);
        // Leaving comes first and 0 last, so that the shop is open when the loop ends and the buy
        // below can be served.
        for (int answer : {r.leave, 0}) {
            Send(Use(charm));
            Send(Answer(r.charmAnswer));
            int32_t sx = 0, sy = 0;
            world->NpcPos(r.npc, &sx, &sy);
            EXPECT_EQ(Pos(), std::make_pair(sx, sy + 48)) << r.npc;
            std::vector<Bytes> m = Send(Le32(C2S_DIALOG_NPC, seller));
            EXPECT_EQ(QuestionOf(m), r.question) << r.npc;
            EXPECT_EQ(Count(m, S2C_OPEN_SALE_BOX), 0) << r.npc;
            m = Send(Answer(answer));
            EXPECT_EQ(Count(m, S2C_OPEN_SALE_BOX), answer == 0 ? 1 : 0) << r.npc << " answer " << answer;
        }
        // After the shop number come the index in the shop, 0, and the count, 2. Two items bought
        // arrive as two sync messages.
        Bytes buy = Le32(C2S_BUY, uint32_t(r.shop));
        Append32(buy, 0);
        Append32(buy, 2);
        const std::vector<Bytes> m = Send(buy);
        EXPECT_EQ(Count(m, S2C_SYNC_ITEM), 2) << r.npc;
        EXPECT_NE(events.All().find("buy shop=" + std::to_string(r.shop) + " index=0 count=2 bought=2"),
                  std::string::npos);
        // The player still stands where the charm put him, but the guided question has been
        // answered, so the same dialog now opens the shop directly.
        EXPECT_EQ(Count(Send(Le32(C2S_DIALOG_NPC, seller)), S2C_OPEN_SALE_BOX), 1) << r.npc << " unguided";
    }
}

TEST_F(TownWorldTest, TheStoreBoxTakesMoneyOnceAnOfferMatches) {
    const std::vector<uint32_t> o = OfferAtKeeper();
    ASSERT_EQ(o.size(), 3u);
    EXPECT_NE(o[2], 0u);
    // Of 500 coins 300 go into the box, leaving 200. The reply and the money sync must both show
    // 200 and 300.
    std::vector<Bytes> m = Send(Submit(1, 0, o[0], o[1], o[2], 300));
    int at = IndexOf(m, MONEY_REPLY);
    ASSERT_GE(at, 0);
    const Bytes &done = m[size_t(at)];
    EXPECT_EQ(done[2], 2) << "done";
    EXPECT_EQ(U32At(done, 16), o[2]);
    EXPECT_EQ(U32At(done, 24), 300u);
    EXPECT_EQ((std::vector<uint32_t>{U32At(done, 28), U32At(done, 32)}), (std::vector<uint32_t>{200, 300}));
    at = IndexOf(m, S2C_SYNC_MONEY);
    ASSERT_GE(at, 0);
    EXPECT_EQ((std::vector<int32_t>{I32At(m[size_t(at)], 1), I32At(m[size_t(at)], 5)}),
              (std::vector<int32_t>{200, 300}));
    EXPECT_NE(events.All().find("deposit amount=300 box=300"), std::string::npos);
    // The bag still holds 200, so 100 would be affordable; the silence comes from the spent token.
    EXPECT_TRUE(Send(Submit(1, 0, o[0], o[1], o[2], 100)).empty()) << "an offer serves once";
}

TEST_F(TownWorldTest, TransfersThatDoNotMatchTheOfferOrThePurse) {
    struct Case {
        const char *what;
        int op, dir;
        int wrongRef; // 0 none, 1 ref A, 2 the token
        int32_t amount;
        // A transfer that does not fit the offer gets no reply at all. One that fits but has an
        // impossible amount gets a refusal: code 2 when the source holds too little, code 1 when
        // the amount is zero or negative.
        int reply; // -1 none, else the code of a refusal
    } cases[] = {
        {"another reference", 1, 0, 1, 100, -1},
        {"another token", 1, 0, 2, 100, -1},
        {"an ask", 2, 0, 0, 100, -1},
        {"a bad direction", 1, 2, 0, 100, -1},
        {"more than the bag holds", 1, 0, 0, 501, 2},
        {"more than the box holds", 1, 1, 0, 1, 2},
        {"nothing", 1, 0, 0, 0, 1},
        {"less than nothing", 1, 1, 0, -5, 1},
    };
    for (const Case &c : cases) {
        // Every case fetches its own offer, so no result depends on an earlier case. None of them
        // moves money, so the purse stays at 500 and the box stays empty.
        const std::vector<uint32_t> o = OfferAtKeeper();
        ASSERT_EQ(o.size(), 3u) << c.what;
        const std::vector<Bytes> m =
            Send(Submit(c.op, c.dir, o[0] + (c.wrongRef == 1), o[1], o[2] + (c.wrongRef == 2), c.amount));
        const int at = IndexOf(m, MONEY_REPLY);
        if (c.reply < 0) {
            EXPECT_LT(at, 0) << c.what;
            continue;
        }
        ASSERT_GE(at, 0) << c.what;
        EXPECT_EQ(m[size_t(at)][2], 3) << c.what << ": refused";
        EXPECT_EQ(m[size_t(at)][3], c.reply) << c.what;
        EXPECT_EQ(U32At(m[size_t(at)], 28), 500u) << c.what << ": the bag keeps its money";
    }
}

TEST_F(TownWorldTest, NoOfferAwayFromTheKeeper) {
    EXPECT_TRUE(Send(MoneyQuery(5)).empty());
    const std::vector<uint32_t> o = OfferAtKeeper();
    ASSERT_EQ(o.size(), 3u);
    WalkTo(kEntryX - 200, kEntryY);
    // The references and the token are all correct here; only the position is wrong. That earns a
    // refusal, not the silence given to a mismatch.
    const std::vector<Bytes> m = Send(Submit(1, 0, o[0], o[1], o[2], 100));
    const int at = IndexOf(m, MONEY_REPLY);
    ASSERT_GE(at, 0);
    EXPECT_EQ(m[size_t(at)][2], 3) << "refused once the player left the box";
}

TEST_F(TownWorldTest, APotionIsDrunkAndGone) {
    ASSERT_NE(potion, 0u);
    std::vector<Bytes> m = Send(Use(potion));
    EXPECT_EQ(Count(m, S2C_REMOVE_ITEM), 1);
    EXPECT_NE(events.All().find("use-item potion"), std::string::npos);
    // The other potion has its own id, so using the drunk one's id again finds nothing.
    EXPECT_TRUE(Send(Use(potion)).empty());
}

// The shopkeeper mends the worn weapon for its share of the price, once, and only with its shop
// open; an item that is not worn or not equipment is not mended.
TEST_F(TownWorldTest, TheShopkeeperRepairsWhatIsWorn) {
    ASSERT_NE(weapon, 0u);
    const Bytes repair = Le32(C2S_REPAIR, weapon);
    EXPECT_TRUE(Send(repair).empty()) << "no shop open";
    ShopOpen();
    // A request that is turned down leaves the shop open, and the repair that follows depends on
    // that.
    EXPECT_TRUE(Send(Le32(C2S_REPAIR, potion)).empty()) << "not equipment";
    std::vector<Bytes> m = Send(repair);
    EXPECT_EQ(DurabilityChange(m), std::make_pair(weapon, 20));
    const int at = IndexOf(m, S2C_SYNC_MONEY);
    ASSERT_GE(at, 0);
    EXPECT_EQ(I32At(m[size_t(at)], 1), 500 - 20) << "20 lost points of a price of 100";
    EXPECT_NE(events.All().find("repair id=" + std::to_string(weapon) + " cost=20"), std::string::npos);
    EXPECT_TRUE(Send(repair).empty()) << "mended already";
}

// The shopkeeper buys back what lies in the bag, once, for half its price, only with its shop
// open: not what is worn, and not after the move that closed the shop.
TEST_F(TownWorldTest, TheShopkeeperBuysBackWhatTheBagHolds) {
    const Bytes sell = Le32(C2S_SELL, potion);
    EXPECT_TRUE(Send(sell).empty()) << "no shop open";
    ShopOpen();
    EXPECT_TRUE(Send(Le32(C2S_SELL, weapon)).empty()) << "worn";
    EXPECT_TRUE(Send(Le32(C2S_SELL, 4242)).empty()) << "not owned";
    std::vector<Bytes> m = Send(sell);
    // The exact list also fixes the order, item removal before money, and the two checks below
    // index by it.
    EXPECT_EQ(Ids(m), (std::vector<int>{S2C_REMOVE_ITEM, S2C_SYNC_MONEY}));
    EXPECT_EQ(U32At(m[0], 1), potion);
    EXPECT_EQ(I32At(m[1], 1), 500 + 5) << "half of a price of 10";
    EXPECT_NE(events.All().find("sell id=" + std::to_string(potion) + " item=potion price=5"), std::string::npos);
    EXPECT_TRUE(Send(sell).empty()) << "sold already";
    Send(Use(charm));
    Send(Answer(CHARM_STORAGE));
    // The scroll is still in the bag and can be sold, as the rich purse's test shows, so only the
    // closed shop explains the silence.
    EXPECT_TRUE(Send(Le32(C2S_SELL, scroll)).empty()) << "the move closed the shop";
}

TEST_F(RichTownWorldTest, NoSaleTakesThePursePastItsLimit) {
    ShopOpen();
    EXPECT_TRUE(Send(Le32(C2S_SELL, potion)).empty());
    EXPECT_NE(events.All().find("sell id=" + std::to_string(potion) + " refused money=999999996"), std::string::npos);
    // The scroll's price is 0, so the sale adds nothing and passes even with 4 coins of room.
    EXPECT_EQ(Count(Send(Le32(C2S_SELL, scroll)), S2C_REMOVE_ITEM), 1) << "half of 0 fits";
}

TEST_F(PoorTownWorldTest, ARepairBeyondThePurseIsRefused) {
    ShopOpen();
    EXPECT_TRUE(Send(Le32(C2S_REPAIR, weapon)).empty());
    EXPECT_NE(events.All().find("repair refused id=" + std::to_string(weapon) + " cost=20"), std::string::npos);
    // A refusal is logged as "repair refused id=", which does not contain "repair id=", so this
    // search finds only completed repairs.
    EXPECT_EQ(events.All().find("repair id="), std::string::npos) << "no line of a repair done";
}

} // namespace
