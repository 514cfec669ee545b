// Script actions, text items, the holder messages and the guild self-info record with any
// bytes: no finding, answer counts within the count byte, every text handed to a notification
// terminated inside its record, and at most ten auction entries.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/auction_item.h"
#include "core/player/equip_item.h"
#include "core/player/item.h"
#include "core/player/item_generator.h"
#include "core/player/item_set.h"
#include "core/player/player.h"
#include "core/player/script_action.h"
#include "core/player/store_item.h"
#include "core/player/text_item.h"
#include "core/world/client_callback.h"
#include "core/world/core_shell.h"
#include "core/world/sub_world.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/item_table_writer.h"

namespace {

// The count byte of the current script message, set before the handler runs, because the checker
// is called back from inside it and has no other way to see the input.
int s_nCountByte = 0;

// Aborts directly, so a broken rule stops the fuzzer in builds without assertions too.
void Check(bool b) {
    if (!b)
        std::abort();
}

// Checks each record during the notification itself. Using strnlen keeps the check inside the
// field even when the terminator is absent, and a result equal to the field size means there is
// none.
class Checker final : public IClientCallback {
public:
    void CoreDataChanged(unsigned int uId, uintptr_t uParam, intptr_t nParam) override {
        const char *p = reinterpret_cast<const char *>(uParam);
        // Some notifications carry no record, so there is nothing to check.
        if (!p)
            return;
        switch (uId) {
        case CORE_NOTIFY_SCRIPT_QUESTION: {
            auto *q = reinterpret_cast<const KUiQuestionAndAnswer *>(p);
            Check(q->AnswerCount >= 0 && q->AnswerCount <= s_nCountByte);
            Check(strnlen(q->Question, sizeof(q->Question)) < sizeof(q->Question));
            // Only the announced answers are looked at; entries past AnswerCount carry no promise.
            for (int i = 0; i < q->AnswerCount; ++i)
                Check(strnlen(q->Answer[i].AnswerText, 256) < 256);
            break;
        }
        case CORE_NOTIFY_SCRIPT_INFO: {
            auto *pages = reinterpret_cast<const KUiInformationParam *>(p);
            // The page count arrives in nParam here, and at least one page is required.
            Check(nParam >= 1 && nParam <= s_nCountByte);
            for (intptr_t i = 0; i < nParam; ++i)
                Check(strnlen(pages[i].sInformation, 512) < 512);
            break;
        }
        case CORE_NOTIFY_NEWS_MESSAGE:
        case CORE_NOTIFY_NEWS_MESSAGE2:
            Check(strnlen(reinterpret_cast<const KNewsMessage *>(p)->sMsg, 512) < 512);
            break;
        case CORE_NOTIFY_STRING_BOX_OPEN:
        case CORE_NOTIFY_PROGRESS_BAR_OPEN:
        case CORE_NOTIFY_EXCHANGE_ITEM_OPEN:
        case CORE_NOTIFY_TREASURE_CHEST_OPEN:
            // For these four the parameter is the text itself, limited by the script work buffer.
            Check(strnlen(p, SCRIPT_WORK_SIZE) < SCRIPT_WORK_SIZE);
            break;
        case CORE_NOTIFY_STALL_OPEN:
            Check(strnlen(reinterpret_cast<const KUiPlayerItem *>(p)->Name, 32) < 32);
            break;
        default:
            break;
        }
    }
};

Checker s_Checker;

// Builds the world once per process. The tables must be on disk before ItemGen.Init reads them,
// and the pools must exist before the sets are initialised. Later inputs reuse everything, so
// state carries over from one input to the next.
void Start() {
    static bool s_bDone = false;
    if (s_bDone)
        return;
    s_bDone = true;
    // Never deleted, so the folder stays in place as long as the process runs.
    static testsupport::TempDir *dir = new testsupport::TempDir();
    testsupport::UseDataRoot(dir->path());
    testsupport::ItemTableWriter w(dir->path());
    w.Records("MeleeWeapon.txt", 12).Records("potion.txt", 3).Records("GoldEquip.txt", 4).Records("General.txt", 3);
    if (!w.Write())
        std::abort();
    Item = new KItem[MAX_ITEM]();
    Npc = new KNpc[MAX_NPC]();
    Player = new KPlayer[MAX_PLAYER]();
    SubWorld = new KSubWorld[1]();
    Player[CLIENT_PLAYER_INDEX].m_nIndex = 3;
    std::strcpy(Npc[3].m_Name, "Bob");
    // Gives NPC 4 an id that input bytes can name, together with a name that fills its whole
    // field, so code that copies the name must add the terminator itself.
    Npc[4].m_dwID = 0x1234;
    std::memset(Npc[4].m_Name, 'A', sizeof(Npc[4].m_Name)); // no terminator
    NpcSet.Init();
    NpcSet.TakeIndex(3);
    NpcSet.TakeIndex(4);
    Player[CLIENT_PLAYER_INDEX].m_ItemList.Init(CLIENT_PLAYER_INDEX);
    ItemSet.Init();
    if (!ItemGen.Init())
        std::abort();
    g_CoreShell.SetCallDataChangedNofify(&s_Checker);
}

// The input after the selector, padded with zeros to at least n bytes.
std::vector<uint8_t> Padded(const uint8_t *p, size_t n, size_t nMin) {
    std::vector<uint8_t> v(p, p + n);
    // Only short input is extended; longer input keeps its tail, while the handlers are told the
    // fixed record size.
    if (v.size() < nMin)
        v.resize(nMin, 0);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize) {
    Start();
    if (nSize < 1)
        return 0;
    // The first byte picks the handler: 0 to 6 feed one each and 7 clears the item holders. The
    // remaining bytes are the message.
    const uint8_t sel = pData[0] % 8;
    const uint8_t *p = pData + 1;
    const size_t n = nSize - 1;
    KPlayer &me = Player[CLIENT_PLAYER_INDEX];
    switch (sel) {
    case 0: {
        // Exactly the bytes given: the reader must stay inside them.
        std::vector<uint8_t> msg(p, p + n);
        // The count sits at offset 4. A message of four bytes or fewer has none, so no answers or
        // pages are allowed for it.
        s_nCountByte = n > 4 ? msg[4] : 0;
        me.OnScriptAction(msg.empty() ? nullptr : msg.data(), static_cast<int>(msg.size()));
        break;
    }
    case 1: {
        std::vector<char> text(p, p + n);
        // GetData takes no length, so the text needs a terminator. Its first byte also supplies
        // the low bit used as the first argument.
        text.push_back(0);
        g_cTextItem.GetData(n ? p[0] & 1 : 0, text.data());
        break;
    }
    case 2: {
        auto v = Padded(p, n, S2C_VIEW_DATA_SIZE);
        g_cEquipItem.GetData(v.data(), S2C_VIEW_DATA_SIZE);
        break;
    }
    case 3: {
        auto v = Padded(p, n, S2C_SYNC_STORE_ITEM_SIZE);
        g_cStoreItem.GetItem(v.data(), S2C_SYNC_STORE_ITEM_SIZE);
        break;
    }
    case 4: {
        auto v = Padded(p, n, S2C_BUY_STORE_ITEM_SIZE);
        g_cStoreItem.GetData(v.data(), S2C_VIEW_STORE_ITEM_SIZE);
        g_cStoreItem.FinishBuy(v.data(), S2C_BUY_STORE_ITEM_SIZE);
        break;
    }
    case 5: {
        auto v = Padded(p, n, S2C_AUCTION_ITEM_SIZE);
        g_cAuctionItem.GetData(v.data(), S2C_AUCTION_ITEM_SIZE);
        // The count is checked before the loop uses it to reach the entries.
        Check(g_cAuctionItem.GetCount() <= AUCTION_ENTRIES);
        for (int i = 0; i < g_cAuctionItem.GetCount(); ++i) {
            Check(strnlen(g_cAuctionItem.GetEntry(i)->szSeller, 32) < 32);
            Check(strnlen(g_cAuctionItem.GetEntry(i)->szName, 80) < 80);
        }
        break;
    }
    case 6: {
        auto v = Padded(p, n, TONG_SELF_INFO_SIZE);
        me.m_cTong.SetSelfInfo(v.data(), TONG_SELF_INFO_SIZE);
        // The notice and the name are read back from the guild object, since this record is
        // checked after the call and not in the notification.
        Check(strnlen(me.m_cTong.m_szNotice, 256) < 256);
        Check(strnlen(me.m_cTong.m_szName, 32) < 32);
        break;
    }
    default:
        // Start over now and then, so the pool does not stay full.
        g_cEquipItem.Clear();
        g_cStoreItem.Clear();
        g_cTextItem.Clear();
        g_cAuctionItem.Clear();
        break;
    }
    // Text items pile up over many inputs, so the list is emptied once it passes 64.
    if (g_cTextItem.GetCount() > 64)
        g_cTextItem.Clear();
    return 0;
}
