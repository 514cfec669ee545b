/*
 * Provides the recorder and the fixture that tests of message-driven item holders build on. During
 * a test the core shell reports to Notes, which copies the data behind the notification's pointers
 * into Note objects; tests pick these by id with Of and read them back through As, As2 or Text.
 * The byte helpers assemble packet contents for feeding or comparing. HolderFixture loads the item
 * tables, empties the global holders and registers the recorder, and undoes this in reverse
 * dependence afterwards.
 */
#pragma once

// The client player with its NPC "Bob" (index 7), the NPC "Ann" (index 5, server id 0x1234),
// the item tables and pool, a recording network client and a copy of every notification.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/code_page.h"
#include "core/npc/npc_set.h"
#include "core/player/auction_item.h"
#include "core/player/equip_item.h"
#include "core/player/ime_item.h"
#include "core/player/item.h"
#include "core/player/item_set.h"
#include "core/player/player.h"
#include "core/player/script_action.h"
#include "core/player/store_item.h"
#include "core/player/text_item.h"
#include "core/player/tong_records.h"
#include "core/world/client_callback.h"
#include "core/world/core_shell.h"
#include "core/world/ui_records.h"
#include "item_fixture.h"
#include "support/core_fakes.h"
#include "support/holder_msg_writer.h"

namespace coretest {

struct Note {
    unsigned int nId = 0;
    intptr_t nParam = 0;
    bool bRecord = false;
    std::vector<uint8_t> rec;  // the record behind the first argument
    std::vector<uint8_t> rec2; // the record behind the second, where it is one
    // Reinterprets the copied bytes, so T must be the record type that CoreDataChanged stores for
    // this id. The reference is valid as long as the note lives.
    template <typename T> const T &As() const { return *reinterpret_cast<const T *>(rec.data()); }
    template <typename T> const T &As2() const { return *reinterpret_cast<const T *>(rec2.data()); }
    // Meant for the ids whose record is a plain text; a null first argument reads as the empty
    // string.
    std::string Text() const { return bRecord ? std::string(reinterpret_cast<const char *>(rec.data())) : ""; }
};

// Copies each record during the call: it lives on the raiser's stack or heap only meanwhile.
class Notes final : public IClientCallback {
public:
    // The size to copy depends on the id, since the interface passes bare addresses. With a null
    // first argument only the id and the second argument are kept.
    void CoreDataChanged(unsigned int uId, uintptr_t uParam, intptr_t nParam) override {
        Note n;
        n.nId = uId;
        n.nParam = nParam;
        const uint8_t *p = reinterpret_cast<const uint8_t *>(uParam);
        n.bRecord = p != nullptr;
        auto copy = [](std::vector<uint8_t> &v, const void *q, size_t size) {
            const uint8_t *b = static_cast<const uint8_t *>(q);
            v.assign(b, b + size);
        };
        if (p) {
            switch (uId) {
            case CORE_NOTIFY_ITEM_CHANGED:
                copy(n.rec, p, sizeof(KUiObjAtContRegion));
                break;
            case CORE_NOTIFY_SCRIPT_QUESTION: {
                const auto *q = reinterpret_cast<const KUiQuestionAndAnswer *>(p);
                // The struct already contains one answer, so three answers need two more behind
                // it. The minimum of 1 keeps nAnswers - 1 from wrapping around when there are
                // none.
                size_t nAnswers = static_cast<size_t>(std::max(q->AnswerCount, 1));
                copy(n.rec, p, sizeof(KUiQuestionAndAnswer) + (nAnswers - 1) * sizeof(KUiAnswer));
                break;
            }
            case CORE_NOTIFY_SCRIPT_INFO:
                // For this id the second argument is the number of consecutive records, not an
                // address.
                copy(n.rec, p, static_cast<size_t>(nParam) * sizeof(KUiInformationParam));
                break;
            case CORE_NOTIFY_SYSTEM_MESSAGE: {
                copy(n.rec, p, sizeof(KSystemMessage));
                const auto *m = reinterpret_cast<const KSystemMessage *>(p);
                // The parameter block is optional: it is copied only when both its size and its
                // address are given, otherwise rec2 stays empty.
                if (m->byParamSize && nParam)
                    copy(n.rec2, reinterpret_cast<const void *>(nParam), m->byParamSize);
                break;
            }
            case CORE_NOTIFY_NEWS_MESSAGE:
            case CORE_NOTIFY_NEWS_MESSAGE2:
                copy(n.rec, p, sizeof(KNewsMessage));
                // Here the second argument is the address of a time structure and is read without
                // a null test, so the raiser has to supply one.
                copy(n.rec2, reinterpret_cast<const void *>(nParam), sizeof(_SYSTEMTIME));
                break;
            case CORE_NOTIFY_TONG_RESULT:
                copy(n.rec, p, sizeof(KUiGameObjectWithName));
                break;
            case CORE_NOTIFY_VIEW_EQUIP:
                copy(n.rec, p, sizeof(KUiPlayerParade));
                break;
            case CORE_NOTIFY_STALL_OPEN:
                copy(n.rec, p, sizeof(KUiPlayerItem));
                break;
            default: {
                // Texts: the notification's text must be terminated where it is.
                const char *s = reinterpret_cast<const char *>(p);
                // The terminator is copied as well, because Text() relies on it.
                copy(n.rec, p, std::strlen(s) + 1);
                break;
            }
            }
        }
        notes.push_back(n);
    }
    // Returns copies in the order of arrival, so the result stays valid while further
    // notifications are recorded.
    std::vector<Note> Of(unsigned int uId) const {
        std::vector<Note> out;
        for (auto &n : notes)
            if (n.nId == uId)
                out.push_back(n);
        return out;
    }
    std::vector<Note> notes;
};

// The system-message texts, back in UTF-8.
inline std::vector<std::string> Messages(const Notes &n) {
    std::vector<std::string> out;
    for (auto &m : n.Of(CORE_NOTIFY_SYSTEM_MESSAGE))
        out.push_back(tcvn2utf8(m.As<KSystemMessage>().szMessage, 1));
    return out;
}

// The tail comes before the zeros, although its parameter is last: Hex({1, 2}, 2, "ab") gives 01
// 02 61 62 00 00. Values are cut to one byte.
inline std::vector<uint8_t> Hex(std::initializer_list<int> v, size_t nZeros = 0, const std::string &tail = "") {
    std::vector<uint8_t> b;
    for (int x : v)
        b.push_back(static_cast<uint8_t>(x));
    b.insert(b.end(), tail.begin(), tail.end());
    b.insert(b.end(), nZeros, 0);
    return b;
}

// A fixed field of 32 bytes padded with zeros. The text may have at most 32 characters, because
// the copy has no bound of its own; exactly 32 leave no terminator.
inline std::vector<uint8_t> Slot32(const std::string &s) {
    std::vector<uint8_t> b(32, 0);
    std::copy(s.begin(), s.end(), b.begin());
    return b;
}

// Takes the first part by value, so the caller's vector is unchanged and calls can be nested.
inline std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class HolderFixture : public ItemFixture {
protected:
    enum { MY_NPC = 7, ANN = 5, ANN_ID = 0x1234 };

    void SetUp() override {
        ItemFixture::SetUp();
        // Tables is virtual and must run before Load, which reads what it prepared; a derived
        // fixture changes the item data by overriding it.
        Tables();
        ASSERT_TRUE(Load());
        // The holders are globals, so items left from an earlier test would otherwise be counted
        // here.
        g_cEquipItem.Clear();
        g_cStoreItem.Clear();
        g_cImeItem.Clear();
        g_cTextItem.Clear();
        g_cAuctionItem.Clear();
        Me().m_nIndex = MY_NPC;
        Npc[MY_NPC].m_dwID = 77;
        std::strcpy(Npc[MY_NPC].m_Name, "Bob");
        Npc[ANN].m_dwID = ANN_ID;
        std::strcpy(Npc[ANN].m_Name, "Ann");
        // Init empties the set, so both indexes are taken after it; reversing the order would make
        // the two NPCs unknown to lookups.
        NpcSet.Init();
        NpcSet.TakeIndex(ANN);
        NpcSet.TakeIndex(MY_NPC);
        List().Init(CLIENT_PLAYER_INDEX);
        // Registered last, so that notifications raised during the set-up are not in the record a
        // test starts with.
        g_CoreShell.SetCallDataChangedNofify(&m_Notes);
    }
    void TearDown() override {
        // m_Notes dies with the fixture, so the shell must drop its pointer first. This also keeps
        // the clearing below out of the record.
        g_CoreShell.SetCallDataChangedNofify(nullptr);
        g_cEquipItem.Clear();
        g_cStoreItem.Clear();
        g_cImeItem.Clear();
        g_cTextItem.Clear();
        g_cAuctionItem.Clear();
        NpcSet.Init(); // the next test starts with an empty NPC set
        ItemFixture::TearDown();
    }
    // Records the tests name: melee weapons 0..12, potions 0..2, gold rows 0..7.
    virtual void Tables() {
        // Row and column are given for the named cell: the last melee row, 12, gets its own name
        // so that a test can recognise it.
        m_Tables.Records("MeleeWeapon.txt", 13).Cell("MeleeWeapon.txt", 12, 1, "Blade12");
        m_Tables.Records("potion.txt", 3).Cell("potion.txt", 2, 1, "Potion2");
        m_Tables.Records("GoldEquip.txt", 8).Cell("GoldEquip.txt", 7, 1, "Gold7");
    }

    static KPlayer &Me() { return Player[CLIENT_PLAYER_INDEX]; }
    static KItemList &List() { return Me().m_ItemList; }
    std::vector<std::vector<uint8_t>> &Sent() { return m_Net.packets; }

    Notes m_Notes;
    testsupport::FakeNetClient m_Net;
};

} // namespace coretest
