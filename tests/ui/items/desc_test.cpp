/*
 * Checks item, skill and state descriptions by opening the popup in a built scene and comparing
 * the text, colour, size, position and buttons it shows. A test first sets up pool items, the worn
 * list, the open panels or the player, then opens the popup, then reads its labels. Placement,
 * time formatting and the seed lookup are also called directly with plain numbers. The skill cases
 * use a derived fixture that writes and loads a small skill table on top of the common scene.
 * Items, the player record and several settings are global, so each test prepares the parts it
 * reads.
 */
#include "desc_fixture.h"

namespace {

using namespace desctest;

TEST_F(DescTest, PriceLinesFollowTheShopAndTheStall) {
    // Bag sell prices with the NPC shop open; nothing with only the storage box open.
    struct {
        int nPrice;
        const char *pExpect;
    } const sells[] = {{30000, "Giá: 3 vạn lượng"}, {35000, "Giá: 3 vạn 5000 lượng"}, {9999, "Giá: 9999 lượng"}};
    for (const auto &c : sells) {
        KItem &it = Fresh(10);
        // Multiplying by the scale makes GetSellPrice return the wanted number, which the
        // assertion below confirms before any text is compared. A vạn is 10,000, so 35000 reads as
        // 3 vạn 5000, 30000 drops the zero remainder and 9999 stays undivided.
        it.m_nPrice = c.nPrice * ItemSet.GetBuySellScale();
        w->SetPanelOpen(GW_TAG_NPC_SHOP, true);
        ASSERT_EQ(it.GetSellPrice(0), c.nPrice);
        EXPECT_EQ(Text(Lines(0, Obj(10), DESC_SOURCE_BAG), "Giá"), c.pExpect);
        w->SetPanelOpen(GW_TAG_NPC_SHOP, false);
        w->SetPanelOpen(GW_TAG_STORE_BOX, true);
        EXPECT_EQ(Text(Lines(0, Obj(10), DESC_SOURCE_BAG), "Giá"), "(none)");
        w->SetPanelOpen(GW_TAG_STORE_BOX, false);
    }

    // Shop goods: rate 150 of the shop price 20,000, by currency.
    KPlayer &me = Player[CLIENT_PLAYER_INDEX];
    // The currency name is handed over in TCVN encoding, while the third case expects it back in
    // UTF-8 in the price line.
    h.shell.currency = g_Utf8ToTcvn("Điểm");
    struct {
        int nCurrency;
        // Currency 8 adds no unit, so its line ends after the amount.
        const char *pExpect;
    } const goods[] = {{CURRENCY_MONEY, "Giá: 3 vạn lượng"},
                       {CURRENCY_COIN, "Giá: 3 vạn Xu"},
                       {CURRENCY_TEXT_ITEM, "Giá: 3 vạn Điểm"},
                       {8, "Giá: 3 vạn"}};
    for (const auto &c : goods) {
        KItem &it = Fresh(11);
        it.m_nShopPrice = 20000;
        // The rate is a percentage: 20000 * 150 / 100 = 30000, shown as 3 vạn.
        me.m_btPriceRate = 150;
        me.m_nBuySellWord = c.nCurrency;
        w->SetPanelOpen(GW_TAG_NPC_SHOP, true);
        const std::vector<Line> lines = Lines(0, Obj(11, DESC_CELL_PLACE_SHOP), DESC_SOURCE_BAG);
        EXPECT_EQ(Text(lines, "Giá"), c.pExpect) << c.nCurrency;
    }
    w->SetPanelOpen(GW_TAG_NPC_SHOP, false);

    // Stall prices: coins are negative.
    struct {
        // The sign picks the currency and is not printed: -20000 becomes 20000 Xu, left undivided,
        // while 25300 of money is split into 2 vạn 5300.
        int nPrice;
        const char *pExpect;
    } const stalls[] = {
        {-20000, "Định giá: 20000 Xu"}, {20000, "Định giá: 2 vạn lượng"}, {25300, "Định giá: 2 vạn 5300 lượng"}};
    for (const auto &c : stalls) {
        Fresh(12).m_nServerValue = c.nPrice;
        const std::vector<Line> lines = Lines(0, Obj(12), DESC_SOURCE_BAG);
        ASSERT_NE(Find(lines, "Định giá"), nullptr);
        EXPECT_EQ(Find(lines, "Định giá")->text, c.pExpect);
        EXPECT_EQ(Find(lines, "Định giá")->colour, eng::Color3B(255, 255, 0));
    }
}

TEST_F(DescTest, NamePermissionDurabilitySeriesAndAppearanceLines) {
    KItem &a = Fresh(20, 0, 2);
    a.m_btLevel = 5;
    a.m_wEnhanceTimes = 3;
    EXPECT_NE(Find(Lines(0, Obj(20), DESC_SOURCE_BAG), "N [cấp 5] +3"), nullptr);
    // Detail 17 shows its level against 100, where detail 2 above shows the level alone.
    KItem &b = Fresh(21, 0, 17);
    b.m_btLevel = 40;
    EXPECT_NE(Find(Lines(0, Obj(21), DESC_SOURCE_BAG), "N [cấp 40/100]"), nullptr);
    Fresh(22);
    EXPECT_NE(Find(Lines(0, Obj(22), DESC_SOURCE_COMPARE), "[Đã trang bị]N"), nullptr);

    // Permissions.
    Fresh(23);
    EXPECT_EQ(Text(Lines(0, Obj(23), DESC_SOURCE_BAG), "Có thể bán"),
              "Có thể bán tiệm, có thể giao dịch, có thể vứt bỏ");
    // An expire mode of -1 locks the item: all three permissions switch to their negative wording
    // together and the insurance line is added.
    Fresh(24).m_shExpireMode = -1;
    const std::vector<Line> locked = Lines(0, Obj(24), DESC_SOURCE_BAG);
    EXPECT_EQ(Text(locked, "Không thể bán"), "Không thể bán tiệm, không thể giao dịch, không thể vứt bỏ");
    EXPECT_NE(Find(locked, "Vật phẩm đã khóa bảo hiểm"), nullptr);
    // Item 23 had the permission line when opened from the bag; with the stall as the source the
    // same item goes without it.
    EXPECT_EQ(Find(Lines(0, Obj(23), DESC_SOURCE_STALL), "Có thể bán"), nullptr);

    // Durability.
    struct {
        int nDur;
        const char *pExpect;
        eng::Color3B colour;
    } const durs[] = {{-1, "Không thể phá hủy", {255, 255, 0}},
                      {0, "Trang bị hư hỏng hoàn toàn", {255, 0, 0}},
                      {7, "Độ bền:   7 /  20", {255, 255, 255}}};
    // Minus one means the item cannot break and zero that it is fully broken, each with a fixed
    // sentence; only a value above zero shows numbers.
    for (const auto &c : durs) {
        KItem &it = Fresh(25, 0, 2);
        it.m_aryBaseAttrib[0] = KMagicAttrib{31, {20, 0, 0}, 0};
        it.m_nCurrentDur = c.nDur;
        // The maximum comes from the base attribute set above. It is read back from the item, so
        // the expected text follows what the item itself reports.
        const int nMax = it.GetMaxDurability();
        const std::vector<Line> lines = Lines(0, Obj(25), DESC_SOURCE_BAG);
        const Line *p = Find(lines, c.nDur > 0 ? "Độ bền" : c.pExpect);
        ASSERT_NE(p, nullptr) << c.pExpect;
        if (c.nDur > 0) {
            char s[64];
            // Both numbers are padded to three places, so 7 of 20 reads "Độ bền:   7 /  20".
            std::snprintf(s, sizeof s, "Độ bền: %3d / %3d", 7, nMax);
            EXPECT_EQ(p->text, s);
        } else {
            EXPECT_EQ(p->text, c.pExpect);
        }
        EXPECT_EQ(p->colour, c.colour);
    }

    // Series 2 and the appearance of a detail-0 weapon.
    Fresh(26).m_btSeries = 2;
    const std::vector<Line> series = Lines(0, Obj(26), DESC_SOURCE_BAG);
    const Line *pSeries = Find(series, "Thuộc tính ngũ hành");
    ASSERT_NE(pSeries, nullptr);
    EXPECT_EQ(pSeries->text, "Thuộc tính ngũ hành: Thủy");
    EXPECT_EQ(pSeries->colour, eng::Color3B(78, 124, 255));
    Fresh(27, 0, 0).m_shChangeAppearance = 46;
    EXPECT_EQ(Text(Lines(0, Obj(27), DESC_SOURCE_BAG), "Đã hoán hình"),
              "Đã hoán hình(46): [Hiệu ứng]Kim Ô U Minh Triền Thủ: [Hiệu ứng]Kim Ô Tuyệt ám Khí: "
              "[Hiệu ứng]Kim Ô Bích Lạc Tiễn: [Hiệu ứng]Kim Ô Tịch Lịch Tiêu");
}

TEST_F(DescTest, MagicAttributeColoursEmptySlotsAndSetPieces) {
    KItem &it = Fresh(30, 0, 2);
    it.m_btClass = 0;
    // Each slot gets its own number, so a line can be traced back to its slot by text: slot 3
    // starts with "Sát thương Hỏa sát: 4". One digit is enough, since the values stop at 6 and no
    // prefix fits two slots.
    for (int i = 0; i < 6; ++i)
        it.m_aryMagicAttrib[i] = KMagicAttrib{kMagicFire, {i + 1, 0, i + 1}, 0};
    // Worn alone, its one active hidden attribute comes from the wearer's series feeding it.
    it.m_btSeries = 0;
    // The table searched below is filled here, so this has to come first. The loop then picks the
    // series a whose entry is 0, the series that feeds the item's series 0.
    g_InitSeries();
    for (int a = 0; a < 5; ++a)
        if (g_nAccrueSeries[a] == 0)
            player->m_Series = a;
    KPlayer &me = Player[CLIENT_PLAYER_INDEX];
    // The list belongs to the global player record, so it is emptied first; anything still worn
    // from an earlier test would change the active count. Add returns 0 when the item could not be
    // placed.
    me.m_ItemList.Init(CLIENT_PLAYER_INDEX);
    ASSERT_NE(me.m_ItemList.Add(30, ITEM_PLACE_EQUIP, EQUIP_SLOT_BODY, 0), 0);
    ASSERT_EQ(me.m_ItemList.GetActiveAttribNum(30), 1);
    auto slotColour = [&](const std::vector<Line> &lines, int nSlot) {
        const std::string want = "Sát thương Hỏa sát: " + std::to_string(nSlot + 1);
        const Line *p = Find(lines, want);
        // A missing line gives a colour that no check expects, so it shows up as a mismatch and
        // not as a null access.
        return p ? p->colour : eng::Color3B(1, 2, 3);
    };
    const eng::Color3B quality = eng::Color3B(100, 100, 255); // class 0 with attributes
    const eng::Color3B grey(166, 166, 166);
    const std::vector<Line> bag = Lines(0, Obj(30), DESC_SOURCE_BAG);
    EXPECT_EQ(slotColour(bag, 0), quality);
    for (int s : {1, 3, 5})
        EXPECT_EQ(slotColour(bag, s), grey) << s;
    // Seen as worn equipment, the single active hidden attribute counts: slot 1, the first of the
    // hidden slots 1, 3 and 5, takes the quality colour and the other two stay grey. Opened from
    // the bag, the same item showed all three in grey.
    const std::vector<Line> worn = Lines(0, Obj(30), DESC_SOURCE_EQUIPMENT);
    EXPECT_EQ(slotColour(worn, 1), quality);
    EXPECT_EQ(slotColour(worn, 3), grey);
    EXPECT_EQ(slotColour(worn, 5), grey);

    // A class-1 item with generation value 3: three empty slots wait for stones.
    KItem &stone = Fresh(31, 0, 2);
    stone.m_btClass = 1;
    stone.m_nGenerateValue = 3;
    int nEmpty = 0;
    for (const Line &l : Lines(0, Obj(31), DESC_SOURCE_BAG))
        nEmpty += l.text == "Chưa khảm nạm";
    EXPECT_EQ(nEmpty, 3);
}

TEST_F(DescTest, SetPiecesWalkTheGoldRecordsAndTheWornPieceIsGreen) {
    // Set numbers 5 (piece 1), 5 (2), 7, 5 (3), 5 (1): three lines, the walk stops at the second 1.
    testsupport::ItemTableWriter tables(h.pak.dir().path());
    // Pairs of set number and piece number. Row 2 is of set 7 and is passed over without ending
    // the walk; row 4 repeats piece 1 of set 5, so P4 must not appear.
    const int sets[][2] = {{5, 1}, {5, 2}, {7, 1}, {5, 3}, {5, 1}};
    tables.Records("GoldEquip.txt", 5);
    // Columns 1, 52 and 55 receive the name, the set number and the piece number. The names P0 to
    // P4 carry the row index, so the result shows which rows were walked.
    for (int i = 0; i < 5; ++i)
        tables.Row("GoldEquip.txt", i,
                   {{1, "P" + std::to_string(i)}, {52, std::to_string(sets[i][0])}, {55, std::to_string(sets[i][1])}});
    ASSERT_TRUE(tables.Write());
    ASSERT_TRUE(ItemGen.Init());
    KPlayer &me = Player[CLIENT_PLAYER_INDEX];
    me.m_ItemList.Init(CLIENT_PLAYER_INDEX);
    KItem &worn = Fresh(90, 0, 7);
    worn.m_btClass = 2;
    worn.m_shSetNum = 5;
    // Piece 2 of set 5 is row 1, so P1 is the line that has to turn green.
    worn.m_shSetPiece = 2;
    ASSERT_NE(me.m_ItemList.Add(90, ITEM_PLACE_EQUIP, EQUIP_SLOT_HEAD, 0), 0);
    KItem &it = Fresh(91, 0, 2);
    it.m_btClass = 2;
    it.m_shSetNum = 5;
    const std::vector<Line> lines = Lines(0, Obj(91), DESC_SOURCE_BAG);
    std::vector<std::string> shown;
    // Two characters beginning with P pick out the piece names; the item's own name begins with N,
    // so it cannot slip in.
    for (const Line &l : lines)
        if (l.text.size() == 2 && l.text[0] == 'P')
            shown.push_back(l.text + (l.colour == eng::Color3B(0, 255, 0) ? " green" : " dark"));
    EXPECT_EQ(shown, (std::vector<std::string>{"P0 dark", "P1 green", "P3 dark"}));
    // What the next test reads of the tables is its own.
    ASSERT_TRUE(tables.Missing("GoldEquip.txt").Write());
    // The generator is global, so without this second load the five gold records above would stay
    // in it for later tests.
    ItemGen.Init();
}

TEST_F(DescTest, PicturesOfTheComparisonCopyAndTheChatLink) {
    KItem &it = Fresh(92, 0, 2);
    std::strcpy(it.m_szImageName, "\\spr\\item\\pic.spr");
    KuiDesc *pBag = Open(0, Obj(92), DESC_SOURCE_BAG);
    ASSERT_NE(pBag, nullptr);
    // The picture file exists and the item names it, so the missing picture here comes from the
    // source being the bag.
    EXPECT_EQ(pBag->picture(), nullptr);
    KuiDesc *pCompare = Open(0, Obj(92), DESC_SOURCE_COMPARE);
    ASSERT_NE(pCompare, nullptr);
    ASSERT_NE(pCompare->picture(), nullptr);
    // 30 is the width of the sprite that the fixture put into the pack.
    EXPECT_EQ(pCompare->picture()->contentSize().width, 30);
    // The lines start right of the picture column: picture width + 20.
    std::vector<Line> lines;
    CollectLines(pCompare, lines);
    // The frame is 200 wide plus the margin, and a picture adds its own 30; the case without a
    // picture below checks the same sum without the 30.
    EXPECT_FLOAT_EQ(pCompare->frameRect().size.width, 200 + 30 + KuiDesc::PICTURE_MARGIN);
    // The height also has to cover the picture, 40 plus the margin, even if the few lines need
    // less.
    EXPECT_GE(pCompare->frameRect().size.height, 40 + KuiDesc::PICTURE_MARGIN);
    // A missing picture and no unknown one: no picture, the lines 20 in.
    std::strcpy(it.m_szImageName, "\\spr\\item\\none.spr");
    KuiDesc *pNone = Open(0, Obj(92), DESC_SOURCE_CHAT_LINK);
    ASSERT_NE(pNone, nullptr);
    EXPECT_EQ(pNone->picture(), nullptr);
    EXPECT_FLOAT_EQ(pNone->frameRect().size.width, 200 + KuiDesc::PICTURE_MARGIN);
}

TEST_F(DescTest, LinesStackFromTheNotesUpToTheName) {
    KItem &it = Fresh(93, 0, 2);
    it.m_nWealth = 5;                                                // group 1
    it.m_aryMagicAttrib[0] = KMagicAttrib{kMagicFire, {1, 0, 2}, 0}; // group 2
    it.m_btSeries = 1;                                               // group 5
    it.m_nPrice = 4000;
    // The price line depends on the shop panel at the moment the popup opens. The panel is closed
    // again before any position is read, and the line is still expected.
    w->SetPanelOpen(GW_TAG_NPC_SHOP, true);
    KuiDesc *p = Open(0, Obj(93), DESC_SOURCE_NONE);
    w->SetPanelOpen(GW_TAG_NPC_SHOP, false);
    ASSERT_NE(p, nullptr);
    std::vector<std::pair<std::string, float>> ys;
    std::vector<const eng::Node *> stack = {p};
    while (!stack.empty()) {
        const eng::Node *n = stack.back();
        stack.pop_back();
        // Labels may hang under different parents, so their own positions cannot be compared;
        // world coordinates can. The order of the walk does not matter, since the lines are looked
        // up by text afterwards.
        if (const eng::Label *l = dynamic_cast<const eng::Label *>(n))
            ys.push_back({l->string(), l->convertToWorldSpace(eng::Vec2(0, 0)).y});
        for (const eng::Node *c : n->children())
            stack.push_back(c);
    }
    // A missing line is reported as a failure and yields 0, so the remaining comparisons still
    // run.
    auto y = [&](const std::string &prefix) {
        for (const auto &e : ys)
            if (e.first.rfind(prefix, 0) == 0)
                return e.second;
        ADD_FAILURE() << prefix;
        return 0.0f;
    };
    // Read from the top: name, price, group 5, group 2, group 1.
    EXPECT_GT(y("N [cấp"), y("Giá"));
    EXPECT_GT(y("Giá"), y("Thuộc tính ngũ hành"));
    EXPECT_GT(y("Thuộc tính ngũ hành"), y("Sát thương Hỏa sát"));
    EXPECT_GT(y("Sát thương Hỏa sát"), y("Trị số tài phú"));
    const eng::Rect frame = p->frameRect();
    // World y grows upwards. The lowest line must not fall below the frame, and the name, with 16
    // allowed for its height, may pass the upper edge by no more than 1.
    EXPECT_GE(y("Trị số tài phú"), frame.origin.y);
    EXPECT_LE(y("N [cấp") + 16, frame.origin.y + frame.size.height + 1);
}

TEST_F(DescTest, HorseAttributesFollowTheServersModeAndTheRide) {
    KItem &it = Fresh(94, 0, 10);
    it.m_aryBaseAttrib[1] = KMagicAttrib{kMagicFire, {3, 0, 4}, 0};
    struct {
        int nMode, nRiding;
        eng::Color3B colour;
    } const cases[] = {{2, 0, {120, 120, 120}},
                       {2, 1, {255, 207, 181}},
                       {100, 0, {255, 207, 181}},
                       {1, 0, {255, 207, 181}},
                       {-1, 0, {255, 255, 255}}};
    for (const auto &c : cases) {
        // In mode 2 the attribute is grey until the player rides. Modes 100 and 1 give the normal
        // colour even on foot, and -1, the value TearDown restores, gives white.
        NpcSet.m_nItemDescMode = c.nMode;
        player->m_RideHorse = c.nRiding;
        const std::vector<Line> lines = Lines(0, Obj(94), DESC_SOURCE_BAG);
        const Line *pLine = Find(lines, "Sát thương Hỏa sát");
        ASSERT_NE(pLine, nullptr);
        EXPECT_EQ(pLine->colour, c.colour) << c.nMode << " " << c.nRiding;
    }
    player->m_RideHorse = 0;
}

TEST_F(DescTest, ExpiryTimesInUtcPlusSeven) {
    struct {
        int64_t nSeconds;
        const char *pExpect;
    } const cases[] = {{1677616200, "2023-03-01 03:30:00"},
                       {1709152200, "2024-02-29 03:30:00"},
                       {1704052800, "2024-01-01 03:00:00"},
                       {1735664400, "2025-01-01 00:00:00"}};
    // Adding seven hours carries each case over midnight: 1677616200 is 20:30 on 28 February 2023
    // in UTC and becomes 03:30 on 1 March. The others reach a leap day and two new years, one of
    // them exactly at 00:00:00.
    for (const auto &c : cases) {
        char s[KuiDesc::TIME_TEXT_SIZE];
        ASSERT_TRUE(KuiDesc::FormatUtc7(c.nSeconds, "%Y-%m-%d %H:%M:%S", s, sizeof s));
        EXPECT_STREQ(s, c.pExpect);
    }
    KItem &it = Fresh(40);
    it.m_nTimeStamp = 1677616200;
    EXPECT_EQ(Text(Lines(0, Obj(40), DESC_SOURCE_BAG), "Hạn sử dụng"), "Hạn sử dụng: 2023-03-01 03:30:00");
    char s[8];
    // Seven hours cannot be added to this value within 64 bits. The call has to report failure and
    // still leave an empty string in the buffer.
    EXPECT_FALSE(KuiDesc::FormatUtc7(INT64_MAX, "%Y", s, sizeof s));
    EXPECT_STREQ(s, "");
}

TEST_F(DescTest, ScriptLineComesFromGetDescAndIsCut) {
    const std::string root = h.pak.dir().path();
    ASSERT_TRUE(testsupport::WriteLevelScript(root, "\\script\\item\\abc.lua",
                                              "function GetDesc(v) if v == 7 then return \"abc\" end end"));
    ASSERT_TRUE(testsupport::WriteLevelScript(root, "\\script\\item\\long.lua",
                                              "function GetDesc(v) return strrep(\"x\", 300) end"));
    ASSERT_TRUE(testsupport::WriteLevelScript(root, "\\script\\item\\none.lua", "x = 1"));
    ASSERT_TRUE(testsupport::WriteLevelScript(root, "\\script\\item\\bad.lua", "function GetDesc( end"));
    ASSERT_TRUE(testsupport::WriteLevelScript(
        root, "\\script\\item\\net.lua",
        "function GetDesc(v) if SendClientCmd or SendScript or Talk then return \"found\" end return \"absent\" end"));
    // The item's extra value is the argument of GetDesc. The script line is recognised by its
    // green colour, because its text is what the cases compare; "(none)" means that no green line
    // was shown.
    auto line = [&](const char *pPath, int nValue) -> std::string {
        KItem &it = Fresh(50);
        std::strcpy(it.m_szScript, pPath);
        it.m_nExtraValue = nValue;
        for (const Line &l : Lines(0, Obj(50), DESC_SOURCE_BAG))
            if (l.colour == eng::Color3B(0, 255, 0))
                return l.text;
        return "(none)";
    };
    EXPECT_EQ(line("\\script\\item\\abc.lua", 7), "abc");
    // The same script with another value returns nothing. A result kept from the call with 7 must
    // not be shown here.
    EXPECT_EQ(line("\\script\\item\\abc.lua", 8), "(none)");
    // The script returns 300 characters and the line keeps the first 255.
    EXPECT_EQ(line("\\script\\item\\long.lua", 0), std::string(255, 'x'));
    // A script without GetDesc and one that does not parse both just leave the line out.
    EXPECT_EQ(line("\\script\\item\\none.lua", 0), "(none)");
    EXPECT_EQ(line("\\script\\item\\bad.lua", 0), "(none)");
    // The script answers "absent" only if all three names are undefined, so this shows that a
    // description script runs without those commands.
    EXPECT_EQ(line("\\script\\item\\net.lua", 0), "absent");
}

TEST_F(DescTest, SeedRowIsTheExactMatch) {
    KTabFile table;
    // The header counts as row 1, so 123 is in row 2 and 12 in row 3. The longer number stands
    // first on purpose for the lookup: a prefix match would return row 2 for 12, and would find a
    // row for 1, where -1 is expected.
    const std::string text = "SEED\tDESC\tFIT_EQUIP\n123\tthree\tA\n12\ttwelve\tB\n";
    ASSERT_TRUE(table.LoadFromBuffer(text.data(), text.size()));
    EXPECT_EQ(KuiDesc::FindSeedRow(table, 12), 3);
    EXPECT_EQ(KuiDesc::FindSeedRow(table, 123), 2);
    EXPECT_EQ(KuiDesc::FindSeedRow(table, 1), -1);
}

TEST_F(DescTest, PlacementBesideTheCellAndOnTheScreen) {
    const eng::Size frame(200, 300), none, visible(1280, 720);
    struct {
        eng::Vec2 cell, expect;
    } const cases[] = {{{300, 100}, {100, 100}}, {{100, 100}, {0, 100}}, {{300, 600}, {100, 420}}};
    // The frame goes left of the cell, 300 - 200 = 100. From a cell at 100 that would be -100, so
    // x stops at 0. A cell at y 600 would push the frame off the screen, so y stops at 720 - 300 =
    // 420.
    for (const auto &c : cases) {
        const eng::Vec2 p = KuiDesc::PlaceBesideCell(c.cell, frame, 0, none, visible);
        EXPECT_EQ(p.x, c.expect.x);
        EXPECT_EQ(p.y, c.expect.y);
    }
    // The popup pulls a low cell up by its margin first: y 410.
    Fresh(60);
    KuiDesc *p = Open(0, Obj(60, DESC_CELL_PLACE_BAG, 300, 720 - 5), DESC_SOURCE_NONE);
    ASSERT_NE(p, nullptr);
    const eng::Rect r = p->frameRect();
    EXPECT_FLOAT_EQ(r.origin.y, 720 - r.size.height - KuiDesc::SCREEN_MARGIN);
    EXPECT_FLOAT_EQ(r.origin.x, 300 - r.size.width);

    // A chat link is centred whatever the cell.
    for (float x : {0.0f, 900.0f}) {
        KuiDesc *pLink = Open(0, Obj(60, DESC_CELL_PLACE_BAG, x, 50), DESC_SOURCE_CHAT_LINK);
        ASSERT_NE(pLink, nullptr);
        const eng::Rect l = pLink->frameRect();
        // 640 and 360 are the middle of the 1280 by 720 screen.
        EXPECT_FLOAT_EQ(l.origin.x + l.size.width / 2, 640);
        EXPECT_FLOAT_EQ(l.origin.y + l.size.height / 2, 360);
    }
}

TEST_F(DescTest, ATapOnAButtonKeepsThePopupAndAnyOtherClosesItAndGoesOn) {
    Fresh(61);
    KuiDesc *p = Open(0, Obj(61, DESC_CELL_PLACE_BAG, 600, 300), DESC_SOURCE_NONE);
    ASSERT_NE(p, nullptr);
    // The extra reference keeps p valid after the scene has let the popup go; it is given back at
    // the end of the test.
    p->retain();
    p->addButtonDesc("Ok", 0);
    ASSERT_EQ(p->buttonCount(), 1);
    h.step();
    eng::Widget *pButton = p->buttonGroup()->widgetByTag(0);
    ASSERT_NE(pButton, nullptr);
    // Tap takes a screen position, so the button's centre is converted out of the button's own
    // coordinates.
    const eng::Vec2 at =
        pButton->convertToWorldSpace(eng::Vec2(pButton->contentSize().width / 2, pButton->contentSize().height / 2));
    testsupport::Tap(at.x, at.y);
    h.step();
    EXPECT_EQ(w->childByTag(GW_TAG_DESC), p);
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_DESC));

    // A tap elsewhere closes it, and the control bar's button still receives that touch.
    int nBegan = 0;
    eng::Button *pBelow = w->m_pControlButtons[GW_CONTROL_ROLE];
    ASSERT_NE(pBelow, nullptr);
    // Only the start of a touch is counted, so the expected 1 means that the tap which closed the
    // popup also reached this button, exactly once.
    pBelow->addTouchEventListener(
        [&](eng::Ref *, eng::TouchEventType t) { nBegan += t == eng::TouchEventType::Began; });
    const eng::Vec2 below =
        pBelow->convertToWorldSpace(eng::Vec2(pBelow->contentSize().width / 2, pBelow->contentSize().height / 2));
    testsupport::Tap(below.x, below.y);
    h.step();
    EXPECT_EQ(w->childByTag(GW_TAG_DESC), nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_DESC));
    EXPECT_EQ(nBegan, 1);
    p->release();
}

TEST_F(DescTest, EmptyOpensShowNothingAndCloseOnTheNextTouch) {
    Fresh(70);
    const KUiItemdObject shopCell{9, 3, 99, 0, 0, 1, 1, DESC_CELL_PLACE_SHOP, 600, 100, 40, 40};
    struct {
        KUiItemdObject obj;
        int nCode;
        bool bFacade;
    } const cases[] = {{Obj(0), DESC_SOURCE_BAG, true},
                       {Obj(512), DESC_SOURCE_BAG, true},
                       {shopCell, DESC_SOURCE_NPC_SHOP, true},
                       {Obj(70), DESC_SOURCE_BAG, false}};
    // The first three objects lead to nothing that can be described. The last one names a good
    // item but is opened without a core shell. In all four the popup still exists, empty, until
    // the next touch.
    for (const auto &c : cases) {
        g_pCoreShell = c.bFacade ? &h.shell : nullptr;
        KuiDesc *p = Open(0, c.obj, c.nCode);
        // Put back straight after opening, so only the building of the popup runs without a shell
        // and a failing assertion cannot leave the pointer null.
        g_pCoreShell = &h.shell;
        ASSERT_NE(p, nullptr);
        std::vector<Line> lines;
        CollectLines(p, lines);
        EXPECT_TRUE(lines.empty()) << c.obj.nIndex;
        EXPECT_EQ(p->buttonCount(), 0);
        testsupport::Tap(5, 5);
        h.step();
        EXPECT_EQ(w->childByTag(GW_TAG_DESC), nullptr);
    }
    // Without a main scene the item builds nothing either.
    iGameWorld *pWorld = g_pGameWorld;
    g_pGameWorld = nullptr;
    // Created directly and not through the scene, because only the global scene pointer is missing
    // here. It is restored before the first assertion, which could otherwise leave the test early
    // with the pointer still null.
    KuiDesc *p = KuiDesc::create(0, Obj(70), DESC_SOURCE_BAG, nullptr, nullptr);
    g_pGameWorld = pWorld;
    ASSERT_NE(p, nullptr);
    std::vector<Line> lines;
    CollectLines(p, lines);
    EXPECT_TRUE(lines.empty());
}

TEST_F(DescTest, ComparisonCopyOfTheWornItem) {
    SetCoreOption(CORE_OPTION_EQUIP_COMPARE, 1);
    KPlayer &me = Player[CLIENT_PLAYER_INDEX];
    me.m_ItemList.Init(CLIENT_PLAYER_INDEX);
    Fresh(80, 0, 3); // a ring in the bag
    Fresh(81, 0, 3);
    Fresh(82, 0, 3);
    ASSERT_NE(me.m_ItemList.Add(81, ITEM_PLACE_EQUIP, EQUIP_SLOT_RING1, 0), 0);
    ASSERT_NE(me.m_ItemList.Add(82, ITEM_PLACE_EQUIP, EQUIP_SLOT_RING2, 0), 0);
    ASSERT_NE(Open(0, Obj(80), DESC_SOURCE_BAG), nullptr);
    KuiDesc *pCompare = dynamic_cast<KuiDesc *>(w->childByTag(GW_TAG_DESC_COMPARE));
    ASSERT_NE(pCompare, nullptr);
    EXPECT_EQ(pCompare->container(), DESC_SOURCE_COMPARE);
    // Both ring slots are filled, and the copy is of the ring in the first one.
    EXPECT_EQ(pCompare->object().nIndex, 81);
    EXPECT_EQ(pCompare->buttonCount(), 0);
    EXPECT_TRUE(w->IsPanelOpen(GW_TAG_DESC_COMPARE));
    std::vector<Line> lines;
    CollectLines(pCompare, lines);
    EXPECT_NE(Find(lines, "[Đã trang bị]N"), nullptr);

    // Opened from the equipment itself: no copy.
    ASSERT_NE(Open(0, Obj(81), DESC_SOURCE_EQUIPMENT), nullptr);
    // This also checks that the copy left by the first opening is gone, not only that no new one
    // was made.
    EXPECT_EQ(w->childByTag(GW_TAG_DESC_COMPARE), nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_DESC_COMPARE));

    // The close-all takes both.
    ASSERT_NE(Open(0, Obj(80), DESC_SOURCE_BAG), nullptr);
    w->NotifyToCloseIfVisible();
    EXPECT_EQ(w->childByTag(GW_TAG_DESC), nullptr);
    EXPECT_EQ(w->childByTag(GW_TAG_DESC_COMPARE), nullptr);
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_DESC));
    EXPECT_FALSE(w->IsPanelOpen(GW_TAG_DESC_COMPARE));
}

TEST(DescComparePlacement, BesideTheFirstFrame) {
    // The copy is 300 wide and goes 5 left of the first frame: 400 - 300 - 5 = 95. From 302 that
    // is -3, so the copy stays at 0 and the first frame moves to 305. With no room on the left it
    // goes right, past the buttons: 100 + 200 + 60 = 360. Beside the 900 wide frame it would start
    // at 1000 and leave the screen, so it stops at 1280 - 300 = 980 and the first frame moves back
    // to 980 - 5 - 900 = 75.
    struct {
        eng::Rect first;
        float fButtons;
        eng::Vec2 expect;
        float fFirstX;
    } const cases[] = {
        {{400, 50, 200, 400}, 0, {95, 150}, 400},   {{302, 50, 200, 400}, 0, {0, 150}, 305},
        {{100, 50, 200, 400}, 60, {360, 150}, 100}, {{100, 50, 900, 400}, 0, {980, 150}, 75},
        {{400, 0, 200, 100}, 0, {95, 0}, 400},      {{400, 600, 200, 400}, 0, {95, 420}, 400},
    };
    for (const auto &c : cases) {
        eng::Vec2 at;
        float x = 0;
        GameWorld::PlaceCompareFrame(c.first, c.fButtons, eng::Size(300, 300), eng::Size(1280, 720), &at, &x);
        EXPECT_EQ(at.x, c.expect.x);
        // The upper edges are aligned: 50 + 400 - 300 = 150. The result is kept on the screen, so
        // a first frame only 100 high at y 0 gives 0 and not -200, and one at y 600 gives 720 -
        // 300 = 420 and not 700.
        EXPECT_EQ(at.y, c.expect.y);
        EXPECT_EQ(x, c.fFirstX);
    }
}

// The skill table of the skill cases: one row per id, levels described by "SkillDesc".
class DescSkillTest : public DescTest {
protected:
    void SetUp() override {
        DescTest::SetUp();
        // Each row below lists SkillId, SkillStyle, Attrib and EqtLimit; the name and the
        // description are made from the id, such as S10 and D10. Only skill 10 targets enemies,
        // which the case with added support relies on.
        testsupport::SkillRows rows;
        for (const auto &r : std::vector<std::vector<std::string>>{{"10", "1", "65637", "-3"},
                                                                   {"11", "1", "0", "-2"},
                                                                   {"12", "1", "1", "-2"},
                                                                   {"2500", "1", "102", "-2"}})
            rows.push_back({{"SkillId", r[0]},
                            {"SkillStyle", r[1]},
                            {"SkillName", "S" + r[0]},
                            {"SkillDesc", "D" + r[0]},
                            {"Attrib", r[2]},
                            {"EqtLimit", r[3]},
                            {"TargetEnemy", r[0] == "10" ? "1" : "0"},
                            {"MaxLevel", "63"}});
        ASSERT_TRUE(testsupport::WriteSkillTable(h.pak.dir().path(), rows));
        // The order matters: the table is written, the settings load it, and only then does the
        // manager start.
        ASSERT_TRUE(g_OrdinSkillsSetting.Load("\\settings\\Skills.txt"));
        ASSERT_TRUE(g_SkillManager.Init());
    }
    std::vector<Line> Skill(int nId, int nKind = SKILL_OBJECT_PANEL) {
        // For a skill the index field carries the skill id, not a pool index, and the first field
        // tells whether it was opened from the panel or from a choice list.
        return Lines(DESC_KIND_SKILL, KUiItemdObject{nKind, nId, 0, 0, 0, 1, 1, 0, 600, 100, 40, 40},
                     DESC_SOURCE_SKILL);
    }
};

TEST_F(DescSkillTest, LevelsRestrictionsAndStyle) {
    // Not learned: the next level from the panel, neither from a choice list.
    const std::vector<Line> panel = Skill(10);
    const Line *pNext = Find(panel, "Đẳng cấp kế tiếp");
    ASSERT_NE(pNext, nullptr);
    EXPECT_EQ(pNext->colour, eng::Color3B(255, 0, 0));
    EXPECT_EQ(Find(Skill(10, SKILL_OBJECT_CHOICE), "Đẳng cấp kế tiếp"), nullptr);
    EXPECT_NE(Find(panel, "S10"), nullptr);
    EXPECT_NE(Find(panel, "D10"), nullptr);
    // This line comes from the EqtLimit of -3 in the row of skill 10.
    EXPECT_NE(Find(panel, "Hạn chế vũ khí: ám khí"), nullptr);
    // Attrib 65637 is style code 102.
    {
        const Line *pStyle = Find(panel, "Lưu phái");
        ASSERT_NE(pStyle, nullptr);
        EXPECT_NE(pStyle->text.find("Đao pháp (Ngoại công)"), std::string::npos) << pStyle->text;
        EXPECT_EQ(pStyle->colour, eng::Color3B(255, 255, 0));
    }

    // Learned at 10 with 2 added: the level line; at 63 no next level.
    player->m_SkillList.Add(10, 10, 0, 0, 0);
    player->m_SkillList.SetAddLevel(10, 2);
    player->m_SkillList.SetCurLevel(10, 12);
    const std::vector<Line> learned = Skill(10);
    EXPECT_EQ(Text(learned, "Đẳng cấp hiện thời"), "Đẳng cấp hiện thời: 12 (10+2)\n");
    // What items and states add to skills, for a skill against enemies.
    player->m_SkillEnhance = 15;
    // The support line is part of the same label, after the line break that ends the level text.
    EXPECT_EQ(Text(Skill(10), "Đẳng cấp hiện thời"), "Đẳng cấp hiện thời: 12 (10+2)\nHỗ trợ từ các nguồn khác: 15%\n");
    player->m_SkillEnhance = 0;
    EXPECT_NE(Find(learned, "Đẳng cấp kế tiếp"), nullptr);
    // 63 is the MaxLevel written into the table.
    player->m_SkillList.SetCurLevel(10, 63);
    EXPECT_EQ(Find(Skill(10), "Đẳng cấp kế tiếp"), nullptr);

    // Style codes 0 and 1: no level line and no style line; EqtLimit -2: no restriction.
    for (int nId : {11, 12}) {
        // Both skills are learned, so a missing level line is due to their style and not to a
        // level of zero.
        player->m_SkillList.Add(nId, 3, 0, 0, 0);
        player->m_SkillList.SetCurLevel(nId, 3);
        const std::vector<Line> lines = Skill(nId);
        EXPECT_EQ(Find(lines, "Đẳng cấp hiện thời"), nullptr) << nId;
        EXPECT_EQ(Find(lines, "Lưu phái"), nullptr) << nId;
        EXPECT_EQ(Find(lines, "Hạn chế vũ khí"), nullptr) << nId;
    }
    // Skill id 2500 is outside the skill descriptions' range.
    EXPECT_TRUE(Skill(2500).empty());
}

TEST_F(DescSkillTest, StatesShowTheirAttributesButTheSkippedOnes) {
    // Types 0 and 59 are the skipped ones. Only the fire attribute may produce a line, and it must
    // do so with negative values too.
    KMagicAttrib attribs[3] = {{0, {1, 0, 1}, 0}, {59, {1, 0, 1}, 0}, {kMagicFire, {-4, 0, -6}, 0}};
    player->SetStateSkillEffect(player->m_Index, 2500, 3, 0, attribs, 3, -1, 0);
    ASSERT_NE(player->GetSkillStateNode(2500), nullptr);
    const KUiItemdObject state{0, 2500, -1, 0, 0, 1, 1, 0, 600, 100, 40, 40};
    const std::vector<Line> lines = Lines(DESC_KIND_STATE, state, DESC_SOURCE_NONE);
    int nAttribs = 0;
    for (const Line &l : lines)
        nAttribs += l.text.rfind("Sát thương Hỏa sát", 0) == 0;
    EXPECT_EQ(nAttribs, 1);
    EXPECT_NE(Find(lines, "S2500 cấp 3"), nullptr);
    EXPECT_NE(Find(lines, "D2500"), nullptr);

    // Only the skipped type: the description and the title alone.
    player->ClearSkillState(2500);
    KMagicAttrib only[1] = {{59, {1, 0, 1}, 0}};
    player->SetStateSkillEffect(player->m_Index, 2500, 3, 0, only, 1, -1, 0);
    // The two lines left are the title and the description.
    EXPECT_EQ(Lines(DESC_KIND_STATE, state, DESC_SOURCE_NONE).size(), 2u);
}

} // namespace
