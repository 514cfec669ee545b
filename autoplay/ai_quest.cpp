// The repeatable-quest runner of the quest giver and automatic fishing. The runner reads the
// quest from the player's task values, tries the completion plans in the order the player
// set and reports each call as one status line.

#include <cstdio>
#include <cstring>
#include <string>

#include "autoplay/ai_parts.h"
#include "autoplay/player_ai_brain.h"
#include "base/code_page.h"
#include "base/ini_file.h"
#include "base/random.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/player/player_pk.h"
#include "core/player/script_action.h"
#include "core/player/store_item.h"
#include "core/world/client_protocol.h"
#include "core/world/core_time.h"
#include "core/world/net_client.h"
#include "core/world/sub_world.h"

using namespace aiparts;

namespace {

using QuestItem = KPlayerAIBrain::QuestItem;

// Builds a table row at compile time with the name converted to TCVN3. A long name is cut at
// QUEST_ITEM_NAME_SIZE - 1 bytes, and the zeroed q supplies the terminator.
template <size_t N> constexpr QuestItem Row(const char (&utf8)[N], int a, int b, int c, int d) {
    QuestItem q{};
    const auto t = g_MakeTcvn(utf8);
    for (int i = 0; i < t.size() && i < KPlayerAIBrain::QUEST_ITEM_NAME_SIZE - 1; ++i)
        q.szName[i] = t.c_str()[i];
    q.nGenre = a;
    q.nDetail = b;
    q.nParticular = c;
    q.nLevel = d;
    return q;
}

// Rows 1..82: jewellery by kind and level, other items by genre and detail, then the magic
// attributes (the attribute id in the first value).
constexpr QuestItem kQuestItems[KPlayerAIBrain::QUEST_ITEM_ROWS] = {
    Row("Hoàng Ngọc Giới Chỉ", 0, 3, 0, 1),
    Row("Nhẫn Quả Trám", 0, 3, 0, 2),
    Row("Phù Dung Thạch Giới Chỉ", 0, 3, 0, 3),
    Row("Phỉ Thúy Giới Chỉ", 0, 3, 0, 4),
    Row("Thúy Lựu Thạch Giới Chỉ", 0, 3, 0, 5),
    Row("Tổ Mẫu Lục Giới Chỉ", 0, 3, 0, 6),
    Row("Hải Lam Bảo Thạch Giới Chỉ", 0, 3, 0, 7),
    Row("Hồng Bảo Thạch Giới Chỉ", 0, 3, 0, 8),
    Row("Lam Bảo Thạch Giới Chỉ", 0, 3, 0, 9),
    Row("Toàn Thạch Giới Chỉ", 0, 3, 0, 10),
    Row("Huân Y Hương Nang", 0, 9, 0, 1),
    Row("Mạt Lị Hương Nang", 0, 9, 0, 2),
    Row("Nhũ Hương Hương Nang", 0, 9, 0, 3),
    Row("Lan Hoa Hương Nang", 0, 9, 0, 4),
    Row("Hợp Hoan Hương Nang", 0, 9, 0, 5),
    Row("Tử Phương Hương Nang", 0, 9, 0, 6),
    Row("Trầm Đàn Hương Nang", 0, 9, 0, 7),
    Row("Tiên Xạ Hương Nang", 0, 9, 0, 8),
    Row("Già Nam Hương Nang", 0, 9, 0, 9),
    Row("Long Tiên Hương Nang", 0, 9, 0, 10),
    Row("Lục Du Ngọc Bội", 0, 9, 1, 1),
    Row("Kinh Bạch Ngọc Bội", 0, 9, 1, 2),
    Row("Đào Hoa Ngọc Bội", 0, 9, 1, 3),
    Row("Mai Hoa Ngọc Bội", 0, 9, 1, 4),
    Row("Ngũ Sắc Ngọc Bội", 0, 9, 1, 5),
    Row("Thanh Ngọc Ngọc Bội", 0, 9, 1, 6),
    Row("Bích Ngọc Ngọc Bội", 0, 9, 1, 7),
    Row("Mặc Ngọc Ngọc Bội", 0, 9, 1, 8),
    Row("Hoàng Ngọc Ngọc Bội", 0, 9, 1, 9),
    Row("Dương Chỉ Bạch Ngọc ", 0, 9, 1, 10),
    Row("Dây chuyền Đồng", 0, 4, 0, 1),
    Row("Ngân Hạng Liệm", 0, 4, 0, 2),
    Row("Kim Hạng Liệm", 0, 4, 0, 3),
    Row("Bạch Kim Hạng Liệm", 0, 4, 0, 4),
    Row("Ngọc Châu Hạng Liệm", 0, 4, 0, 5),
    Row("Lục Tùng Thạch Hạng Liệm", 0, 4, 0, 6),
    Row("Thủy Tinh Hạng Liệm", 0, 4, 0, 7),
    Row("Khổng Tước Thạch Hạng Liệm", 0, 4, 0, 8),
    Row("Trân Châu Hạng Liệm", 0, 4, 0, 9),
    Row("Toàn Thạch Hạng Liệm", 0, 4, 0, 10),
    Row("Lục Tùng Thạch Hộ Thân Phù", 0, 4, 1, 1),
    Row("San Hô Hộ Thân Phù", 0, 4, 1, 2),
    Row("Miêu Nhãn Hộ Thân Phù", 0, 4, 1, 3),
    Row("Hổ Tình Hộ Thân Phù", 0, 4, 1, 4),
    Row("Thủy Tinh Hộ Thân Phù", 0, 4, 1, 5),
    Row("Hổ Phách Hộ Thân Phù", 0, 4, 1, 6),
    Row("Bạch Phỉ Thúy Hộ Thân Phù", 0, 4, 1, 7),
    Row("Hồng Phỉ Thúy Hộ Thân Phù", 0, 4, 1, 8),
    Row("Tử Phỉ Thúy Hộ Thân Phù", 0, 4, 1, 9),
    Row("Lục Phỉ Thúy Hộ Thân Phù", 0, 4, 1, 10),
    Row("Lam Thủy Tinh", 4, 238, 0, 0),
    Row("Tử Thủy Tinh", 4, 239, 0, 0),
    Row("Lục Thủy Tinh", 4, 240, 0, 0),
    Row("Tinh Hồng Bảo Thạch", 4, 353, 0, 0),
    Row("Phúc Duyên Lộ (Tiểu)", 6, 121, 0, 0),
    Row("Phúc Duyên Lộ (Trung)", 6, 122, 0, 0),
    Row("Phúc Duyên Lộ (Đại)", 6, 123, 0, 0),
    Row("Devu Dov Chiêu thư", 6, 154, 0, 0),
    Row("Tiên Thảo Lộ", 6, 71, 0, 0),
    Row("Thiên sơn Bảo Lộ", 6, 72, 0, 0),
    Row("Bách Quả Lộ", 6, 73, 0, 0),
    Row("Quế Hoa Tửu", 6, 124, 0, 0),
    Row("Phi Phong", 6, 15, 0, 0),
    Row("Lượng Ngân khoáng", 4, 118, 0, 0),
    Row("Xích Đồng khoáng", 4, 121, 0, 0),
    Row("Từ Thiết khoáng", 4, 138, 0, 0),
    Row("Tiểu Hồng Bao", 6, 14, 0, 0),
    Row("Đại Hồng Bao", 6, 13, 0, 0),
    Row("tăng sinh lực", 85, 0, 0, 0),
    Row("tăng nội lực", 89, 0, 0, 0),
    Row("phục hồi thể lực", 96, 0, 0, 0),
    Row("tăng sức mạnh", 97, 0, 0, 0),
    Row("tăng thân pháp", 98, 0, 0, 0),
    Row("tăng sinh khí", 99, 0, 0, 0),
    Row("tăng thể lực", 93, 0, 0, 0),
    Row("kháng độc", 101, 0, 0, 0),
    Row("kháng hỏa", 102, 0, 0, 0),
    Row("kháng lôi", 103, 0, 0, 0),
    Row("kháng băng", 105, 0, 0, 0),
    Row("giảm thời gian làm chậm", 106, 0, 0, 0),
    Row("giảm thời gian trúng độc", 108, 0, 0, 0),
    Row("giảm thời gian choáng", 110, 0, 0, 0),
};

// The row numbers follow the table above: rows 1 to 50 are jewellery, 51 to 68 other items, 69 to
// 82 magic attributes. Adding or removing a row means moving these bases. The TASK_ values are
// indexes for GetSaveVal, several of them words packed from digit fields.
enum {
    ROW_JEWELLERY_LAST = 50,
    ROW_OTHER_BASE = 50,
    ROW_ATTRIB_BASE = 68,
    TASK_REWARD = 11,
    TASK_START_VALUE = 13,
    TASK_FIELDS = 14,
    TASK_REQUIRED = 15,
    TASK_QUEST = 16,
    TASK_DONE = 29,
    TASK_VEDO = 10,
    TASK_REPUTATION = 240,
    TASK_FORTUNE = 241,
    TASK_SONGJIN = 252,
    VEDO_LEAST = 100,
    LOCK_TRIES = 10,
    // Ticks are counted per step, so the twentieth call of AutoQuest on an unchanged step starts
    // the runner over.
    STUCK_TICKS = 19,
    CHARM_TRIES = 4,
    FORTUNE_TICKS = 10,
    CITIES = 8,
    CITY_TOWN_FIRST = 8, // city digits above 7 are towns
    CHEST_PAGE_ROWS = 6,
    QUEST_STEP_PLANNING = 10000,
};
// Quest kinds of task 16 digits 7-8 (non-item quests).
enum {
    KIND_REPUTATION = 1,
    KIND_FORTUNE = 2,
    KIND_SONGJIN = 3,
    KIND_LEVEL = 4,
    KIND_MONEY = 5,
    KIND_MAP_FIRST = 6,
    KIND_MAP_LAST = 8
};

const int kCities[] = {1, 11, 37, 78, 80, 162, 176};

// A digit field of a 9-digit word; -1 for a word outside 0..999,999,999.
int Field(int nWord, int nLen, int nField) {
    if (nWord < 0 || nWord > 999999999)
        return -1;
    return ZEF_StringGetValue(nLen, nWord, nField);
}

bool IsCity(int nMap) {
    for (int m : kCities)
        if (m == nMap)
            return true;
    return false;
}

// Each label starts with a bar because the status line is built by appending parts to one string.
const char *PlanLabel(int nPlan) {
    switch (nPlan) {
    case KPlayerAIBrain::PLAN_TAKE:
        return "|(Lấy từ hành trang và rương)";
    case KPlayerAIBrain::PLAN_BUY:
        return "|(Đi mua hoặc đánh quái)";
    case KPlayerAIBrain::PLAN_USE:
        return "|(Sử dụng vật phẩm)";
    case KPlayerAIBrain::PLAN_MONEY:
        return "|(Hoàn thành bằng vạn)";
    case KPlayerAIBrain::PLAN_COINS:
        return "|(Hoàn thành bằng Xu)";
    case KPlayerAIBrain::PLAN_VEDO:
        return "|(Hủy bằng VEDO)";
    case KPlayerAIBrain::PLAN_CANCEL:
        return "|(Hủy thường)";
    default:
        return "|(Đợi chủ làm)";
    }
}

// Stricter than a look at the expiry mode alone: the expiry time must be zero as well.
bool NoExpiry(const KItem &it) {
    return it.m_shExpireMode == 0 && it.m_nExpireTime == 0;
}

// Genre 6 with details 121 to 123 are the three sizes of Phúc Duyên Lộ in the table.
bool IsFortuneItem(const KItem &it) {
    return it.m_btClass == 0 && NoExpiry(it) && it.GetGenre() == 6 && it.GetDetailType() >= 121 &&
           it.GetDetailType() <= 123;
}

// An item that cannot stack counts as one, whatever its stack field holds.
int StackOf(const KItem &it) {
    return it.m_nMaxStack >= 2 ? it.m_nStackNum : 1;
}

// Fishing reports as system messages in TCVN3.
void FishingText(const char *pUtf8) {
    g_PlayerSystemMessage(g_Utf8ToTcvn(pUtf8).c_str());
}

} // namespace

// Rows count from 1 as in the quest words; anything outside the table gives null, which callers
// must test.
const KPlayerAIBrain::QuestItem *KPlayerAIBrain::QuestItemRow(int nRow) {
    return nRow >= 1 && nRow <= QUEST_ITEM_ROWS ? &kQuestItems[nRow - 1] : nullptr;
}

// The tick count lives in the player's m_cAI, and the quest runner and automatic fishing share it.
// Without a player it reads 0.
int KPlayerAIBrain::StepTicks() const {
    KPlayer *p = GetPlayer();
    return p ? p->m_cAI.m_nTownStepTimer : 0;
}

void KPlayerAIBrain::SetStepTicks(int n) {
    if (KPlayer *p = GetPlayer())
        p->m_cAI.m_nTownStepTimer = n;
}

// Ticks restart only when the step really changes. Setting the current step again keeps the count
// running, which is what lets AutoQuest notice a step that makes no progress. The first argument
// is not used.
void KPlayerAIBrain::SetAutoQuestStep(int, int nStep) {
    if (nStep != m_nQuestStep)
        SetStepTicks(0);
    m_nQuestStep = nStep;
}

void KPlayerAIBrain::QuestStatus(const char *pUtf8) {
    m_sQuestStatus += g_Utf8ToTcvn(pUtf8);
}

// Ends the run from within a step. AutoQuest tests m_bAutoQuest again after QuestStepAction, so no
// planning follows in the same call, but the collected status is still posted.
void KPlayerAIBrain::QuestOff(const char *pUtf8) {
    QuestStatus(pUtf8);
    m_Set.m_bAutoQuest = 0;
    SetAutoQuestStep(0, 0);
}

// Maps the current quest to its row in m_QuestOrder. A money quest has no row and gives -1, so
// GetQuestNextPlan finds no plan for it and AutoQuest switches itself off when the money is short.
int KPlayerAIBrain::QuestOrderRow() const {
    KPlayer *p = GetPlayer();
    if (!p)
        return -1;
    const int nQuest = p->m_cTask.GetSaveVal(TASK_QUEST);
    if (Field(nQuest, 1, 1) < 1)
        return -1;
    if (Field(nQuest, 1, 2) > 0)
        return ORDER_ITEM;
    const int nKind = Field(nQuest, 2, 4);
    if (nKind >= KIND_MAP_FIRST && nKind <= KIND_MAP_LAST)
        return ORDER_MAP_CHART;
    switch (nKind) {
    case KIND_LEVEL:
        return ORDER_LEVEL;
    case KIND_REPUTATION:
        return ORDER_REPUTATION;
    case KIND_FORTUNE:
        return ORDER_FORTUNE;
    case KIND_SONGJIN:
        return ORDER_SONGJIN;
    default:
        return -1;
    }
}

// Tests an item against the quest word. Digit 9 chooses how to compare: by an exact jewellery row,
// by genre and detail, or by a magic attribute in a value range. Digits 7 and 8 then give the row
// or the kind of jewellery.
bool KPlayerAIBrain::QuestItemMatches(const KItem &it) const {
    KPlayer *p = GetPlayer();
    if (!p || !NoExpiry(it) || it.m_btClass != 0)
        return false;
    const int nQuest = p->m_cTask.GetSaveVal(TASK_QUEST);
    const int nKind = Field(nQuest, 2, 4);
    const int nGroup = Field(nQuest, 1, 9);
    if (nKind < 0)
        return false;
    if (nGroup == 1) {
        // Kind 12 is row 12, which asks for genre 0, detail 9, particular 0 and level 2. All four
        // must agree.
        const QuestItem *q = nKind <= ROW_JEWELLERY_LAST ? QuestItemRow(nKind) : nullptr;
        return q && it.GetGenre() == q->nGenre && it.GetDetailType() == q->nDetail &&
               it.GetParticular() == q->nParticular && it.m_btLevel == q->nLevel;
    }
    if (nGroup == 2 || nGroup == 3) {
        // Kind 5 becomes row 55, genre 6 and detail 121. Particular and level are not compared for
        // these rows.
        const int nRow = ROW_OTHER_BASE + nKind;
        const QuestItem *q = nRow <= ROW_ATTRIB_BASE ? QuestItemRow(nRow) : nullptr;
        return q && it.GetGenre() == q->nGenre && it.GetDetailType() == q->nDetail;
    }
    const int nFields = p->m_cTask.GetSaveVal(TASK_FIELDS);
    // Three fields of three digits: 110120002 asks for a value from 110 to 120 of the attribute in
    // row 70, whose id 89 is kept in nGenre. Row 0 would land on row 68, an ordinary item, and is
    // refused.
    const int nLeast = Field(nFields, 3, 1), nMost = Field(nFields, 3, 2), nAttribRow = Field(nFields, 3, 3);
    const QuestItem *q = nAttribRow >= 0 ? QuestItemRow(ROW_ATTRIB_BASE + nAttribRow) : nullptr;
    if (!q || ROW_ATTRIB_BASE + nAttribRow <= ROW_ATTRIB_BASE || it.GetGenre() != GENRE_EQUIPMENT)
        return false;
    const int nDetail = nKind == 0 ? DETAIL_RING : nKind == 1 ? DETAIL_AMULET : DETAIL_PENDANT;
    if (it.GetDetailType() != nDetail)
        return false;
    for (const KMagicAttrib &a : it.m_aryMagicAttrib)
        if (a.nAttribType == q->nGenre && a.nValue[0] >= nLeast && a.nValue[0] <= nMost)
            return true;
    return false;
}

// Finds the first item that serves the quest, bag before box, and returns its index or 0. *pPlace
// becomes 0 for the bag and 1 for the box. The outputs are left untouched when nothing is found,
// so callers preset them.
int KPlayerAIBrain::GetQuestRequireItem(int *pPlace, int *pX, int *pY) {
    KPlayer *p = GetPlayer();
    if (!p || !Item)
        return 0;
    const int nQuest = p->m_cTask.GetSaveVal(TASK_QUEST);
    const bool bItemQuest = Field(nQuest, 1, 2) > 0;
    const bool bFortune = !bItemQuest && Field(nQuest, 2, 4) == KIND_FORTUNE;
    if (!bItemQuest && !bFortune)
        return 0;
    const int nSources = m_Set.m_nQuestItemSources;
    for (int nPass = 0; nPass < 2; ++nPass) {
        const int nPlace = nPass == 0 ? ITEM_PLACE_BAG : ITEM_PLACE_BOX;
        // A fortune quest skips the bag, because step 14000 has already tried to use what lies
        // there. For item quests digit 1 of the sources must be 2 to include the bag.
        if (nPlace == ITEM_PLACE_BAG && (bFortune || Field(nSources, 1, 1) != 2))
            continue;
        for (int e = 1; e < MAX_PLAYER_ITEM; ++e) {
            const PlayerItem *it = p->m_ItemList.GetEntry(e);
            if (!p->m_ItemList.IsEntryUsed(e) || !it || it->nPlace != nPlace || !ValidItem(it->nIdx))
                continue;
            if (nPlace == ITEM_PLACE_BOX && bItemQuest) {
                // Box pages are stacked in one column of cells: row 13 gives 13 / 6 + 1 = page 3,
                // which is switched by digit 4 of the sources.
                const int nPage = it->nY / CHEST_PAGE_ROWS + 1;
                if (nPage > 6 || Field(nSources, 1, nPage + 1) != 2)
                    continue;
            }
            const KItem &item = Item[it->nIdx];
            if (bItemQuest ? !QuestItemMatches(item) : !IsFortuneItem(item))
                continue;
            if (pPlace)
                *pPlace = nPass;
            if (pX)
                *pX = it->nX;
            if (pY)
                *pY = it->nY;
            return it->nIdx;
        }
    }
    return 0;
}

// Tells whether a stall item is worth buying: it must match the quest, have a price, and cost no
// more than the carried money and the limit of the plan. A limit of 5 allows up to 50,000.
int KPlayerAIBrain::GetQuestValidItem(int nItem) {
    KPlayer *p = GetPlayer();
    if (!p || !ValidItem(nItem) || !QuestItemMatches(Item[nItem]))
        return 0;
    const int64_t nPrice = Item[nItem].m_nServerValue;
    return nPrice > 0 && nPrice <= p->m_ItemList.GetEquipmentMoney() && nPrice <= int64_t(m_nQuestBuyLimit) * 10000
               ? 1
               : 0;
}

// Returns 1 when the quest can be handed in. A reward already waiting counts as done whatever the
// quest is. An item quest is done only with the item in the bag; one lying in the box must be
// fetched first.
int KPlayerAIBrain::CheckQuest() {
    KPlayer *p = GetPlayer();
    KNpc *n = GetNpc();
    if (!p || !n)
        return 0;
    KPlayerTask &t = p->m_cTask;
    if (Field(t.GetSaveVal(TASK_REWARD), 1, 1) > 0)
        return 1;
    const int nQuest = t.GetSaveVal(TASK_QUEST);
    if (Field(nQuest, 1, 1) < 1)
        return 0;
    if (Field(nQuest, 1, 2) > 0) {
        int nPlace = -1;
        return GetQuestRequireItem(&nPlace, nullptr, nullptr) && nPlace == 0 ? 1 : 0;
    }
    const int nKind = Field(nQuest, 2, 4);
    // Reputation, fortune and Songjin are measured from their value at the start: a start of 500
    // with 20 required is done at 520. The sum is made in 64 bits so it cannot overflow.
    const int64_t nStart = t.GetSaveVal(TASK_START_VALUE), nRequired = t.GetSaveVal(TASK_REQUIRED);
    const int nFields = t.GetSaveVal(TASK_FIELDS);
    if (nKind >= KIND_MAP_FIRST && nKind <= KIND_MAP_LAST)
        return Field(nFields, 3, 2) >= nRequired ? 1 : 0;
    switch (nKind) {
    case KIND_LEVEL:
        return n->m_Level >= Field(nFields, 3, 3) && p->m_nExp >= nStart ? 1 : 0;
    case KIND_MONEY:
        return p->m_ItemList.GetEquipmentMoney() >= nRequired ? 1 : 0;
    case KIND_REPUTATION:
        return t.GetSaveVal(TASK_REPUTATION) >= nStart + nRequired ? 1 : 0;
    case KIND_FORTUNE:
        return t.GetSaveVal(TASK_FORTUNE) >= nStart + nRequired ? 1 : 0;
    case KIND_SONGJIN:
        return t.GetSaveVal(TASK_SONGJIN) >= nStart + nRequired ? 1 : 0;
    default:
        return 0;
    }
}

// Walks the player's order one digit per call and returns the next plan that can be carried out. A
// digit below 2 ends the order, and the matching enable digit must be 2. m_byPlanIndex is kept
// between calls.
int KPlayerAIBrain::GetQuestNextPlan() {
    KPlayer *p = GetPlayer();
    const int nRow = QuestOrderRow();
    if (!p || nRow < 0)
        return PLAN_NONE;
    const int nOrder = m_Set.m_QuestOrder[nRow][0], nEnable = m_Set.m_QuestOrder[nRow][1];
    while (m_byPlanIndex < 9) {
        const int nPos = m_byPlanIndex + 1;
        // The index moves on before any test, so neither a skipped plan nor one that later fails
        // is offered again until the index is reset.
        m_byPlanIndex = static_cast<uint8_t>(nPos);
        const int nPlan = Field(nOrder, 1, nPos);
        if (nPlan < 2)
            return PLAN_NONE;
        if (Field(nEnable, 1, nPos) != 2 || nPlan == PLAN_COINS || nPlan > PLAN_WAIT)
            continue;
        if (nPlan == PLAN_MONEY &&
            int64_t(p->m_ItemList.GetMoney(ITEM_ROOM_BAG)) + p->m_ItemList.GetMoney(ITEM_ROOM_BOX) < QUEST_MONEY)
            continue;
        if (nPlan == PLAN_VEDO && p->m_cTask.GetSaveVal(TASK_VEDO) < VEDO_LEAST)
            continue;
        // The limit belongs to the row of this quest and is read later by GetQuestValidItem, so it
        // must be set before the stalls are visited.
        if (nPlan == PLAN_BUY)
            m_nQuestBuyLimit = m_Set.m_QuestOrder[nRow][2];
        return nPlan;
    }
    return PLAN_NONE;
}

// Nonzero only while the runner waits in step 8008: 1 for a map quest, 2 for a level quest.
// AutoTeam takes either as permission to form a team, so the number must match the step in
// QuestStepAction.
int KPlayerAIBrain::GetQuestOutDoor() {
    KPlayer *p = GetPlayer();
    if (!p || !m_Set.m_bAutoQuest || m_nQuestStep != 8008)
        return 0;
    const int nQuest = p->m_cTask.GetSaveVal(TASK_QUEST);
    if (Field(nQuest, 1, 1) < 1 || Field(nQuest, 1, 2) != 0)
        return 0;
    const int nKind = Field(nQuest, 2, 4);
    if (nKind >= KIND_MAP_FIRST && nKind <= KIND_MAP_LAST)
        return 1;
    return nKind == KIND_LEVEL ? 2 : 0;
}

// Shuffles the digits 1 to 8 and packs them into one number, for example 31824567, which fits an
// int. The order stays as it is while m_byCityIndex is set, so a search under way does not lose
// its place.
void KPlayerAIBrain::ShuffleCities() {
    if (m_byCityIndex)
        return;
    int cities[CITIES];
    for (int i = 0; i < CITIES; ++i)
        cities[i] = i + 1;
    for (int i = CITIES - 1; i > 0; --i) {
        const int j = static_cast<int>(g_Random(static_cast<uint32_t>(i + 1)));
        const int k = cities[i];
        // A random index outside 0..i falls back to i, which swaps the entry with itself.
        cities[i] = cities[j < 0 || j > i ? i : j];
        cities[j < 0 || j > i ? i : j] = k;
    }
    int nOrder = 0;
    for (int c : cities)
        nOrder = nOrder * 10 + c;
    m_nCityOrder = nOrder;
    m_byCityIndex = 1;
}

// Works like a call with a return address: the travel steps from 10000 on reach the destination
// and then continue at nResume. It overwrites m_nQuestReturnStep, so a step that still needs the
// old value must save it first, as 12005 does.
int KPlayerAIBrain::QuestTravel(int nDestination, int nResume) {
    m_byQuestDestination = static_cast<uint8_t>(nDestination);
    m_nQuestReturnStep = nResume;
    SetAutoQuestStep(0, 10000);
    return 1;
}

// Answers the question dialog when it is open; otherwise every third tick back to nRetry.
int KPlayerAIBrain::QuestAnswer(int nIndex, int nNext, int nRetry) {
    KPlayer *p = GetPlayer();
    if (!p || !g_pAutoPlayScene)
        return 0;
    if (!g_pAutoPlayScene->IsQuestionDialogOpen()) {
        // AutoQuest adds a tick before the step runs, so the first retry comes on the third call.
        // A negative nRetry waits on, and only the stuck limit ends the wait.
        if (nRetry >= 0 && StepTicks() > 0 && StepTicks() % 3 == 0)
            SetAutoQuestStep(0, nRetry);
        return 0;
    }
    ClosePanels();
    PLAYER_SELECTUI_COMMAND sel{};
    sel.nSelectIndex = nIndex;
    sel.nSelectUi = 1;
    p->OnSelectFromUI(&sel, 0);
    SetAutoQuestStep(0, nNext);
    return 1;
}

// One tick of the runner: handle a lock, stop if all quests are done, count the tick, run the
// current step, then plan if no travel or action step is active. Each path past the first checks
// posts the status line once.
int KPlayerAIBrain::AutoQuest() {
    KPlayer *p = GetPlayer();
    KNpc *n = GetNpc();
    if (!g_pAutoPlayScene || !p || !n)
        return 0;
    m_sQuestStatus = g_Utf8ToTcvn("[Đang làm Dã Tẩu]");
    const auto post = [&] { g_PlayerSystemMessage(m_sQuestStatus.c_str()); };
    KPlayerTask &t = p->m_cTask;
    // 2. a lock that must be opened first
    if (p->GetLockState()) {
        // Each locked call counts, with or without a stored password. The tenth call sends its
        // command and then switches the runner off at once. Any unlocked call sets the count back
        // to 0.
        if (m_nQuestLockTries < LOCK_TRIES) {
            ++m_nQuestLockTries;
            if (m_szSavePw[0])
                p->SendTextCmdToServer(TEXT_CMD_UNLOCK, m_szSavePw);
        }
        if (m_nQuestLockTries >= LOCK_TRIES) {
            m_nQuestLockTries = 0;
            QuestOff("Tắt tự động làm nhiệm vụ vì không thể mở khóa rương");
        }
        post();
        return 0;
    }
    m_nQuestLockTries = 0;
    // 3. every quest done
    if (Field(t.GetSaveVal(TASK_DONE), 3, 1) > QUEST_DONE_LIMIT) {
        QuestOff("Tắt tự động làm nhiệm vụ vì da hoan thanh tat ca nhiem vu");
        post();
        if (m_Set.m_nQuestStopAction == QUEST_STOP_LEAVE)
            g_pAutoPlayScene->LeaveGame();
        else if (m_Set.m_nQuestStopAction == QUEST_STOP_TRAIN)
            p->m_cAI.m_nQuestRoute = 1;
        return 0;
    }
    // 4.
    SetStepTicks(StepTicks() + 1);
    if (StepTicks() > STUCK_TICKS) {
        // Starting over also forgets the plan index and the city order, so the plans are tried
        // again from the first one.
        SetAutoQuestStep(0, 0);
        m_nQuestReturnStep = m_nQuestSaveStep = m_nQuestSaveStep2 = 0;
        m_byPlanIndex = m_byCityIndex = 0;
    }
    // During city travel, buying, fortune use and cancelling, a quest that turns out to be
    // fulfilled goes straight to the hand-in.
    if (m_nQuestStep >= 12000 && m_nQuestStep <= 19999 && CheckQuest())
        SetAutoQuestStep(0, 20000);
    QuestStepAction(m_nQuestStep);
    const int nQuest = t.GetSaveVal(TASK_QUEST);
    const bool bTaken = Field(nQuest, 1, 1) >= 1;
    if (m_Set.m_bAutoQuest && !bTaken) {
        // Step 0 sends the player to the quest giver and step 1 answers the dialog. Step 2 has no
        // action: it waits until the quest word shows a quest or the stuck limit starts over.
        if (m_nQuestStep == 0) {
            QuestStatus("|Chưa nhận nhiệm vụ. Di chuyển đến Dã Tẩu");
            QuestTravel(DEST_GIVER, 1);
        } else if (m_nQuestStep == 1 && g_pAutoPlayScene->IsQuestionDialogOpen()) {
            QuestStatus("|Nhận nhiệm vụ");
            QuestAnswer(0, 2, -1);
        }
    } else if (m_Set.m_bAutoQuest && m_nQuestStep < QUEST_STEP_PLANNING) {
        // Planning.
        const bool bItemQuest = Field(nQuest, 1, 2) > 0;
        const int nKind = Field(nQuest, 2, 4);
        // The checks below fall through on purpose: in one call an item quest can go from step 0
        // over 1000 and 5000 to the first step of its plan.
        if (m_nQuestStep < 1000)
            SetAutoQuestStep(0, 1000);
        if (!bItemQuest && m_nQuestStep != 5000) {
            if (CheckQuest()) {
                QuestStatus("|Bắt đầu nhận thưởng");
                SetAutoQuestStep(0, 20000);
                post();
                return 0;
            }
            if (nKind == KIND_MONEY) {
                if (m_nQuestStep < 6000)
                    SetAutoQuestStep(0, 6000);
                if (m_nQuestStep == 6000) {
                    const int64_t nAll =
                        int64_t(p->m_ItemList.GetMoney(ITEM_ROOM_BAG)) + p->m_ItemList.GetMoney(ITEM_ROOM_BOX);
                    // Enough money in bag and box together means a visit to the storage keeper.
                    // Otherwise step 5000 is entered, where a money quest finds no plan.
                    if (nAll >= t.GetSaveVal(TASK_REQUIRED))
                        QuestTravel(DEST_KEEPER_MONEY, 6001);
                    else if (!m_byPlanIndex)
                        SetAutoQuestStep(0, 5000);
                } else if (m_nQuestStep == 6001) {
                    SetAutoQuestStep(0, 6002);
                }
            } else if (!m_byPlanIndex) {
                // The index is nonzero once a plan was chosen, which keeps steps of a running plan
                // such as 7001 from being thrown back to 5000.
                SetAutoQuestStep(0, 5000);
            }
            QuestStatus("|Tiến độ nhiệm vụ: Chưa hoàn thành");
        }
        if (m_nQuestStep < 5000)
            SetAutoQuestStep(0, 5000);
        if (m_nQuestStep == 5000) {
            QuestStatus("|Bắt đầu thử các cách hoàn thành khác");
            const int nPlan = GetQuestNextPlan();
            if (nPlan == PLAN_NONE || nPlan == PLAN_WAIT) {
                QuestOff("|Tắt tự động làm nhiệm vụ, đợi chủ làm!");
            } else {
                QuestStatus(PlanLabel(nPlan));
                // A plan that does not suit the quest leaves 5000 in place, and the next call
                // takes the next plan.
                int nNext = 5000;
                if (nPlan >= PLAN_MONEY && nPlan <= PLAN_CANCEL) {
                    // The steps are spaced by the plan's number: PLAN_MONEY starts at 15000, and a
                    // plan two above it at 17000.
                    nNext = 15000 + (nPlan - PLAN_MONEY) * 1000;
                } else if (bItemQuest) {
                    if (nPlan == PLAN_TAKE)
                        nNext = 9000;
                    else if (nPlan == PLAN_BUY)
                        nNext = 7000;
                } else if (nPlan == PLAN_BUY && (nKind == KIND_LEVEL || (nKind >= KIND_MAP_FIRST &&
                                                                         nKind <= KIND_MAP_LAST))) {
                    nNext = 8000;
                } else if (nKind == KIND_FORTUNE && nPlan == PLAN_BUY) {
                    nNext = 7000;
                } else if (nKind == KIND_FORTUNE && nPlan == PLAN_USE) {
                    nNext = 14000;
                }
                if (nNext == 7000)
                    ShuffleCities();
                // Default way back: a plan that ends without success returns to 5000, where the
                // next one is chosen. Steps that search stalls replace it with their own.
                m_nQuestReturnStep = 5000;
                SetAutoQuestStep(0, nNext);
            }
        }
    }
    post();
    return 0;
}

// Carries out one step and sets the next; a step that has to wait leaves the number unchanged. It
// uses the player, the NPC and the scene without checking them, so it must be called after
// AutoQuest has done so. Blocks of a thousand belong together: 7000 stalls, 9000 box, 10000 and
// 11000 travel, 12000 city change, 13000 buying, 14000 fortune, 15000 to 18000 paying or
// cancelling, 20000 reward.
int KPlayerAIBrain::QuestStepAction(int nStep) {
    KPlayer *p = GetPlayer();
    KNpc *n = GetNpc();
    KItemList &list = p->m_ItemList;
    KPlayerTask &t = p->m_cTask;
    const auto talk = [&](int nNpc) {
        p->m_nTalkNpc = nNpc;
        const uint32_t u = Npc[nNpc].m_dwID;
        // The NPC ID goes out lowest byte first: 0x01020304 is sent as 04 03 02 01 after the
        // command byte.
        const uint8_t msg[5] = {C2S_DIALOG_NPC, uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
        g_pNetClient->SendPackToServer(msg, sizeof(msg));
    };
    // A city destination has no NPC and gives 0, so such a trip goes on with the charm. Both
    // keeper destinations look for the storage keeper.
    const auto destinationNpc = [&]() {
        if (m_byQuestDestination == DEST_CITY)
            return 0;
        const int nNpc = FindDialogerNear(m_byQuestDestination == DEST_GIVER ? int(QUEST_GIVER) : int(STORAGE_KEEPER), NPC_NEAR);
        return ValidNpc(nNpc) && Npc[nNpc].m_dwID ? nNpc : 0;
    };
    // The travel charm of steps 10000, 12000 and 12006.
    const auto charm = [&](int nNext, const char *pFail) {
        if (!UseItem(USE_TRAVEL_CHARM)) {
            QuestOff("|Tắt tự động làm nhiệm vụ vì không có Thần Hành Phù trong hành trang");
            return;
        }
        QuestStatus("|Sử dụng THP thành công");
        // Counts charms used without arriving; the fifth in a row switches the runner off. Steps
        // 10002 and 12008 set the count back to 0 on arrival.
        if (++m_nQuestCharmUses > CHARM_TRIES) {
            m_nQuestCharmUses = 0;
            QuestOff(pFail);
            return;
        }
        SetAutoQuestStep(0, nNext);
    };
    const auto named = [&](const char *pUtf8, const char *pName, int nValue) {
        char sz[256];
        // The format is converted to TCVN3 like the rest of the status. A format without %d
        // ignores the extra value, and an overlong text is cut at the buffer size.
        std::snprintf(sz, sizeof(sz), g_Utf8ToTcvn(pUtf8).c_str(), pName, nValue);
        m_sQuestStatus += sz;
    };
    const int nCash = list.GetMoney(ITEM_ROOM_BAG), nBox = list.GetMoney(ITEM_ROOM_BOX);
    switch (nStep) {
    case 7000:
        QuestStatus("|Bắt đầu tìm mua vật phẩm");
        m_nQuestReturnStep = 7001;
        SetAutoQuestStep(0, 12000);
        break;
    case 7001:
        QuestStatus("|Đang đợi");
        // Entering the step set the ticks to 0, so this moves on at the third call.
        if (StepTicks() % 3 == 0)
            SetAutoQuestStep(0, 7002);
        break;
    case 7002:
        QuestStatus("|Đang xem bày bán xung quanh");
        m_nQuestStallNpc = 0;
        SetAutoQuestStep(0, 7003);
        break;
    case 7003: {
        int x = 0, y = 0;
        n->GetMpsPos(&x, &y);
        int nFound = 0;
        // m_nQuestStallNpc is a cursor: each return to this step resumes after the stall just
        // visited, so no index is looked at twice in one city. A square distance of 0 is left out.
        for (int k = m_nQuestStallNpc + 1; k < MAX_NPC && !nFound; ++k) {
            if (k == n->m_Index || !Npc[k].m_dwID || !Npc[k].m_StallName[0] || Npc[k].m_RegionIndex < 0)
                continue;
            int sx = 0, sy = 0;
            Npc[k].GetMpsPos(&sx, &sy);
            const int64_t dx = int64_t(sx) - x, dy = int64_t(sy) - y, d2 = dx * dx + dy * dy;
            if (d2 >= 1 && d2 <= int64_t(QUEST_STALL_RANGE) * QUEST_STALL_RANGE)
                nFound = k;
        }
        if (nFound) {
            m_nQuestStallNpc = nFound;
            m_nStallOwner = nFound;
            QuestStatus("|Kiểm tra vật phẩm bày bán");
            m_nQuestReturnStep = 7003;
            SetAutoQuestStep(0, 13000);
        } else if (m_byCityIndex < CITIES) {
            // No stall is left here, so the next digit of the city order is used. After the eighth
            // place the search ends and step 9000 looks through bag and box instead.
            ++m_byCityIndex;
            QuestStatus("|Không tìm thấy, qua thành khác!");
            m_nQuestReturnStep = 7001;
            SetAutoQuestStep(0, 12000);
        } else {
            SetAutoQuestStep(0, 9000);
        }
        break;
    }
    case 8000:
        // In a city of the list no travel is needed. Step 8008 then only reports while the rest of
        // the brain plays.
        if (!IsCity(CurrentMap()))
            QuestTravel(DEST_CITY, 8008);
        else
            SetAutoQuestStep(0, 8008);
        break;
    case 8008:
        QuestStatus("|Đang làm nhiệm vụ địa đồ chí");
        break;
    case 9000: {
        int nPlace = 0, x = 0, y = 0;
        const int nItem = GetQuestRequireItem(&nPlace, &x, &y);
        if (!nItem) {
            QuestStatus("|Không tìm thấy trang bị phù hợp");
            SetAutoQuestStep(0, 5000);
        } else if (nPlace == 0) {
            named("|Tìm thấy vật phẩm %s tại hành trang", Item[nItem].m_szName, 0);
            SetAutoQuestStep(0, 20000);
        } else {
            named("|Tìm thấy vật phẩm %s tại rương %d", Item[nItem].m_szName, y / CHEST_PAGE_ROWS + 1);
            SetAutoQuestStep(0, 9001);
        }
        break;
    }
    case 9001:
        QuestTravel(DEST_KEEPER, 9002);
        break;
    // Asks for the move on every third tick while the item is still found in the box. Once it is
    // no longer found there, the step is finished.
    case 9002: {
        if (!g_pAutoPlayScene->IsStorageBoxOpen())
            break;
        int nPlace = -1, x = 0, y = 0;
        const int nItem = GetQuestRequireItem(&nPlace, &x, &y);
        if (nItem && nPlace == 1) {
            if (StepTicks() % 3 == 0) {
                QuestStatus("|Lấy vật phẩm ra");
                p->UseItem(nItem, {ITEM_PLACE_BOX, x, y, ITEM_PLACE_BAG});
            }
        } else {
            QuestStatus("|Đã có vật phẩm");
            SetAutoQuestStep(0, 9003);
        }
        break;
    }
    case 9003:
        ClosePanels();
        SetAutoQuestStep(0, 20000);
        break;
    case 10000: {
        const int nNpc = destinationNpc();
        if (nNpc) {
            talk(nNpc);
            QuestStatus("|Tìm thấy NPC gần");
            // An NPC already close is spoken to at once, without spending a charm, and the trip is
            // over.
            SetAutoQuestStep(0, m_nQuestReturnStep);
        } else {
            charm(10001, "|Tắt tự động làm nhiệm vụ vì không thể dùng THP");
        }
        break;
    }
    case 10001:
        // In fight mode the charm is first used to reach a city; step 11003 then starts the trip
        // again at 10000 for the real destination.
        if (n->m_FightMode || m_byQuestDestination == DEST_CITY) {
            if (g_pAutoPlayScene->IsQuestionDialogOpen())
                QuestStatus("|Di chuyển về thành thị");
            QuestAnswer(QCHARM_CITIES, 11000, 10000);
        } else {
            if (g_pAutoPlayScene->IsQuestionDialogOpen())
                QuestStatus("|Di chuyển đến NPC");
            QuestAnswer(m_byQuestDestination == DEST_GIVER ? int(QCHARM_GIVER) : int(QCHARM_KEEPER), 10002, 10000);
        }
        break;
    case 10002: {
        QuestStatus("|Tìm kiếm NPC gần đây");
        const int nNpc = destinationNpc();
        if (nNpc) {
            talk(nNpc);
            m_nQuestCharmUses = 0;
            QuestStatus("|Đã thấy! Bắt đầu đối thoại");
            SetAutoQuestStep(0, 10003);
        }
        break;
    }
    case 10003:
        // A plain DEST_KEEPER trip skips this block, so the box is left for step 9002, which needs
        // it open.
        if (m_byQuestDestination == DEST_KEEPER_MONEY || m_byQuestDestination == DEST_CITY) {
            if (!g_pAutoPlayScene->IsStorageBoxOpen())
                break;
            if (nCash < QUEST_MONEY && nBox > 0) {
                // Tops the purse up to QUEST_MONEY, or takes all of the box if that is less. With
                // a third of the sum in hand, up to two thirds are taken.
                const int nWant = QUEST_MONEY - nCash;
                list.ExchangeMoney(ITEM_ROOM_BOX, ITEM_ROOM_BAG, nWant < nBox ? nWant : nBox);
            }
            ClosePanels();
        }
        SetAutoQuestStep(0, m_nQuestReturnStep);
        break;
    case 11000:
        if (g_pAutoPlayScene->IsQuestionDialogOpen())
            QuestStatus("|Chọn di chuyển");
        QuestAnswer(1, 11001, 10000);
        break;
    case 11001:
        if (g_pAutoPlayScene->IsQuestionDialogOpen())
            QuestStatus("|Chọn thành thị ngẫu nhiên");
        QuestAnswer(static_cast<int>(g_Random(7)), 11002, 10000);
        break;
    case 11002:
        if (g_pAutoPlayScene->IsQuestionDialogOpen())
            QuestStatus("|Chọn về vị trí trung tâm");
        QuestAnswer(0, 11003, 10000);
        break;
    case 11003:
        SetAutoQuestStep(0, m_byQuestDestination == DEST_CITY ? m_nQuestReturnStep : 10000);
        break;
    case 12000:
    case 12006:
        // The detour through the storage keeper replaced the return step; it is put back here
        // before the charm is used. A saved value of 0 means there was no detour.
        if (nStep == 12006 && m_nQuestSaveStep) {
            m_nQuestReturnStep = m_nQuestSaveStep;
            m_nQuestSaveStep = 0;
        }
        charm(nStep + 1, "|Tắt tự động làm nhiệm vụ vì không dùng được THP");
        break;
    case 12001:
        if (g_pAutoPlayScene->IsQuestionDialogOpen())
            QuestStatus("|Chọn di chuyển");
        QuestAnswer(1, 12002, 12000);
        break;
    case 12002:
    case 12003:
    case 12004: {
        const int nIndex = m_byCityIndex >= 1 && m_byCityIndex <= CITIES ? m_byCityIndex : 1;
        int nCity = m_nCityOrder;
        // Takes the digit at position nIndex from the left. With 31824567 and index 3, five
        // divisions leave 318 and the last digit is 8, a town. Index 1 gives 3, a city, which is
        // answer 2 in the list.
        for (int i = nIndex; i < CITIES; ++i)
            nCity /= 10;
        nCity %= 10;
        const bool bTown = nCity >= CITY_TOWN_FIRST;
        const bool bOpen = g_pAutoPlayScene->IsQuestionDialogOpen();
        if (nStep == 12002) {
            if (bOpen)
                QuestStatus(bTown ? "|Di chuyển về thôn trấn" : "|Di chuyển về thành thị");
            QuestAnswer(bTown ? 2 : 1, 12003, 12000);
        } else if (nStep == 12003) {
            if (bTown) {
                if (bOpen)
                    QuestStatus("|Di chuyển về thôn trấn chỉ định");
                // Towns need one dialog less, so this skips 12004.
                QuestAnswer(static_cast<int>(g_Random(3)), 12005, 12000);
            } else {
                if (bOpen)
                    QuestStatus("|Di chuyển về thành thị chỉ định");
                QuestAnswer(nCity > 0 ? nCity - 1 : 0, 12004, 12000);
            }
        } else {
            // The number of arrival points differs by city: 2 for digit 3, 4 for digit 4, 3 for
            // digit 7 and 5 for the others.
            const uint32_t nChoices = nCity == 3 ? 2 : nCity == 4 ? 4 : nCity == 7 ? 3 : 5;
            if (bOpen)
                QuestStatus("|Di chuyển về vị trí ngẫu nhiên");
            QuestAnswer(static_cast<int>(g_Random(nChoices)), 12005, 12000);
        }
        break;
    }
    case 12005:
        if (nCash > QUEST_MONEY - 1 || nBox <= 0) {
            SetAutoQuestStep(0, 12006);
        } else {
            // QuestTravel is about to store 12006 as the return step, so the real one is set aside
            // first and restored in 12006.
            m_nQuestSaveStep = m_nQuestReturnStep;
            QuestTravel(DEST_KEEPER_MONEY, 12006);
        }
        break;
    case 12007:
        if (g_pAutoPlayScene->IsQuestionDialogOpen())
            QuestStatus("|Di chuyển về gần Dã Tẩu");
        QuestAnswer(QCHARM_GIVER, 12008, 12000);
        break;
    case 12008:
        m_nQuestCharmUses = 0;
        SetAutoQuestStep(0, m_nQuestReturnStep);
        break;
    case 13000: {
        // Some ticks may have passed since the stall was found; if its NPC is gone, the search
        // resumes at the return step.
        if (!ValidNpc(m_nStallOwner)) {
            SetAutoQuestStep(0, m_nQuestReturnStep);
            break;
        }
        named("|Xem bày bán của %s", Npc[m_nStallOwner].m_Name, 0);
        g_cStoreItem.ApplyViewStore(m_nStallOwner);
        SetAutoQuestStep(0, 13001);
        break;
    }
    case 13001: {
        if (!g_cStoreItem.IsComplete() && !g_pAutoPlayScene->IsStallViewOpen())
            break;
        for (int nPage = 0; nPage < STORE_PAGES; ++nPage) {
            for (int nSlot = 0; nSlot < STORE_PAGE_CELLS; ++nSlot) {
                // Cells of the pages are interleaved: slot 2 of page 1 is cell 2 * STORE_PAGES +
                // 1.
                const int nItem = g_cStoreItem.GetCell(nSlot * STORE_PAGES + nPage);
                if (!ValidItem(nItem) || !GetQuestValidItem(nItem))
                    continue;
                g_pNetClient->SendClientCmdBuyStore(g_cStoreItem.GetOwner(), Item[nItem].m_nServerValue,
                                                    Item[nItem].GetID(), StackOf(Item[nItem]), nPage, nSlot);
                QuestStatus("|Tìm được vật phẩm phù hợp");
                // Only one item is asked for per view, and the loops are left at once.
                SetAutoQuestStep(0, 13002);
                return 1;
            }
        }
        QuestStatus("|Không tìm được vật phẩm phù hợp");
        SetAutoQuestStep(0, m_nQuestReturnStep);
        break;
    }
    case 13002:
        if (StepTicks() >= 3) {
            ClosePanels();
            // After three ticks the purchase is judged. An item not received goes to 14000 as
            // well, which waits out its ticks and then returns to the stall search; a fortune item
            // is used up there.
            SetAutoQuestStep(0, CheckQuest() ? 20000 : 14000);
        }
        break;
    case 14000: {
        if (CheckQuest()) {
            QuestStatus("|Hoàn thành bắt đầu nhận thưởng");
            SetAutoQuestStep(0, 20000);
            break;
        }
        const int nQuest = t.GetSaveVal(TASK_QUEST);
        if (Field(nQuest, 1, 2) == 0 && Field(nQuest, 2, 4) == KIND_FORTUNE) {
            // Uses one item per tick while the bag holds any. When none could be used, the box is
            // searched, and a find leads to the keeper in 14001. The tick limit ends the step even
            // while items are being used.
            if (!UseItem(USE_FORTUNE_DEW)) {
                int nPlace = -1;
                if (GetQuestRequireItem(&nPlace, nullptr, nullptr) && nPlace == 1) {
                    SetAutoQuestStep(0, 14001);
                    break;
                }
            }
        }
        if (StepTicks() > FORTUNE_TICKS)
            SetAutoQuestStep(0, m_nQuestReturnStep);
        break;
    }
    case 14001:
        QuestTravel(DEST_KEEPER_MONEY, 14002);
        break;
    case 14002: {
        if (!g_pAutoPlayScene->IsStorageBoxOpen() || StepTicks() % 3 != 0)
            break;
        int nPlace = -1, x = 0, y = 0;
        const int nItem = GetQuestRequireItem(&nPlace, &x, &y);
        QuestStatus("|Lấy vật phẩm ra");
        if (nItem && nPlace == 1)
            p->UseItem(nItem, {ITEM_PLACE_BOX, x, y, 0});
        SetAutoQuestStep(0, 14003);
        break;
    }
    case 14003:
        ClosePanels();
        SetAutoQuestStep(0, 14000);
        break;
    case 15000:
        // With enough cash, or nothing to fetch, the way leads straight to the quest giver.
        // Otherwise it goes through a city and the storage keeper first.
        if (nCash >= QUEST_MONEY || nBox <= 0)
            QuestTravel(DEST_GIVER, 15003);
        else
            QuestTravel(DEST_CITY, 15001);
        break;
    case 15001:
        QuestTravel(DEST_KEEPER_MONEY, 15002);
        break;
    case 15002:
        QuestTravel(DEST_GIVER, 15003);
        break;
    case 15003:
        if (g_pAutoPlayScene->IsQuestionDialogOpen())
            QuestStatus("|Chọn hoàn thành nhanh nhiệm vụ");
        QuestAnswer(2, 15004, 15000);
        break;
    case 15004:
        if (g_pAutoPlayScene->IsQuestionDialogOpen())
            QuestStatus("|Chọn hoàn thành bằng tiền vạn");
        QuestAnswer(0, 20003, 15000);
        break;
    case 17000:
    case 18000:
        QuestTravel(DEST_GIVER, nStep + 1);
        break;
    case 17001:
    case 18001:
        if (g_pAutoPlayScene->IsQuestionDialogOpen())
            QuestStatus("|Chọn hủy nhiệm vụ");
        // Both ways of cancelling share this step: nStep + 1 leads to their own next question and
        // nStep - 1 goes back to the trip.
        QuestAnswer(3, nStep + 1, nStep - 1);
        break;
    case 17002:
        if (g_pAutoPlayScene->IsQuestionDialogOpen())
            QuestStatus("|Chọn hủy nhiệm vụ bằng VEDO");
        // Step 0 follows, so the next call reads the quest word afresh and either takes a new
        // quest or plans again.
        QuestAnswer(1, 0, 17000);
        break;
    case 18002:
        if (g_pAutoPlayScene->IsQuestionDialogOpen())
            QuestStatus("|Chọn hủy nhiệm vụ thường");
        QuestAnswer(0, 18003, 18000);
        break;
    case 18003:
        if (g_pAutoPlayScene->IsQuestionDialogOpen())
            QuestStatus("|Xác nhận hủy nhiệm vụ thường");
        QuestAnswer(0, 0, 18000);
        break;
    case 20000:
        ClosePanels();
        QuestStatus("|Bắt đầu di chuyển đến Dã Tẩu để nhận thưởng");
        QuestTravel(DEST_GIVER, 20001);
        break;
    case 20001: {
        QuestStatus("|Đối thoại hoàn thành");
        const bool bItem = Field(t.GetSaveVal(TASK_QUEST), 1, 2) > 0;
        // An item quest still has to hand over its item in 20002; the others go on to choosing the
        // reward. With -1 there is no retry, only the stuck limit.
        QuestAnswer(1, bItem ? 20002 : 20003, -1);
        break;
    }
    case 20002: {
        // A reward digit already set means there is nothing left to hand over.
        if (Field(t.GetSaveVal(TASK_REWARD), 1, 1) >= 1) {
            SetAutoQuestStep(0, 20003);
            break;
        }
        if (!g_pAutoPlayScene->IsBagOpen()) {
            // The bag is opened in one tick and the item sent in a later one, once the bag is seen
            // open.
            g_pAutoPlayScene->OpenBag();
            break;
        }
        int nPlace = -1;
        const int nItem = GetQuestRequireItem(&nPlace, nullptr, nullptr);
        if (nItem && nPlace == 0) {
            g_pNetClient->SendClientCmdNotify(CLIENT_NOTIFY_GIVE_ITEM, static_cast<int>(Item[nItem].GetID()));
            named("|Gửi đi vật phẩm %s", Item[nItem].m_szName, 0);
            SetAutoQuestStep(0, 20003);
        }
        break;
    }
    case 20003:
        QuestStatus("|Chọn phần thưởng");
        QuestAnswer(m_Set.m_nQuestAward, 20004, -1);
        break;
    case 20004:
        // A cleared reward digit means the quest is closed and the next one begins at 0. Otherwise
        // the hand-in is repeated.
        SetAutoQuestStep(0, Field(t.GetSaveVal(TASK_REWARD), 1, 1) < 1 ? 0 : 20000);
        break;
    default:
        break;
    }
    return 1;
}

// Keeps fishing going and returns 1 while it may continue. A wrong map, fight mode, missing rod or
// bait, or too many failed casts clear m_bAutoFishing, so the player has to turn it on again.
int KPlayerAIBrain::AutoFishing() {
    KPlayer *p = GetPlayer();
    KNpc *n = GetNpc();
    if (!g_pAutoPlayScene || !p || !n)
        return 0;
    if (CurrentMap() != FISHING_MAP) {
        FishingText("Bạn chỉ có thể tiến hành câu cá tại thành Dương Châu. Tắt tự động câu cá!");
        m_Set.m_bAutoFishing = 0;
        return 0;
    }
    if (n->m_FightMode) {
        FishingText("Bạn chỉ có thể tiến hành câu cá trong trạng thái phi chiến đấu. Tắt tự động câu cá!");
        m_Set.m_bAutoFishing = 0;
        return 0;
    }
    if (g_pAutoPlayScene->IsFishingOpen()) {
        // An open fishing window proves the last cast worked, so the count of misses starts again.
        SetStepTicks(0);
        return 1;
    }
    if (StepTicks() > FISHING_MISSES) {
        FishingText("Câu cá liên tiếp thất bại. Tắt tự động câu cá!");
        m_Set.m_bAutoFishing = 0;
        SetStepTicks(0);
        return 0;
    }
    bool bRod = false, bBait = false;
    for (int e = 1; e < MAX_PLAYER_ITEM; ++e) {
        const PlayerItem *it = p->m_ItemList.GetEntry(e);
        if (!p->m_ItemList.IsEntryUsed(e) || !it || it->nPlace != ITEM_PLACE_BAG || !ValidItem(it->nIdx) ||
            Item[it->nIdx].GetGenre() != GENRE_QUEST_TOOL)
            continue;
        const int d = Item[it->nIdx].GetDetailType();
        // Rod and bait may sit in different entries, so the whole bag is read before judging.
        // Either bait will do.
        bRod = bRod || d == DETAIL_FISHING_ROD;
        bBait = bBait || d == DETAIL_BAIT_1 || d == DETAIL_BAIT_2;
    }
    if (!bRod || !bBait) {
        FishingText("Bạn không có cần hoặc mồi câu. Tắt tự động câu cá!");
        m_Set.m_bAutoFishing = 0;
        return 0;
    }
    const uint32_t uNow = IR_GetCurrentTime();
    if (m_nFishTime == 0 || uNow - m_nFishTime >= FISHING_CAST_MS) {
        UseItem(USE_FISHING_ROD);
        FishingText("Bắt đầu câu cá");
        // Zero stands for no cast yet, so a clock reading of 0 is stored as 1.
        m_nFishTime = uNow ? uNow : 1;
        // Here the shared tick count holds casts, not calls: each cast counts as a miss until the
        // fishing window is seen open.
        SetStepTicks(StepTicks() + 1);
    }
    return 1;
}
