/*
 * Sends the auto-play settings to the server as key and value pairs, then asks it to start. Upload
 * opens with KEY_BEGIN and closes with KEY_COUNT, which carries the number of pairs sent between
 * them. A failed send stops the later pairs and withholds the start request.
 */
#include "core/world/train_off.h"

#include <cstring>

#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/auto_play.h"
#include "core/world/facade_callees.h"
#include "core/world/net_client.h"
#include "platform/engine/message_box.h"

namespace {

enum {
    KEY_BEGIN = 598,
    KEY_COUNT = 599,
    KEY_LEFT_SKILL = 530,
    KEY_ATTRIB_LIST_ON = 348,
    KEY_ATTRIB_SENT = 349,
    KEY_ATTRIB_DONE = 350,
    KEY_ATTRIB_FIRST = 360,
    KEY_ROUTE_FIRST = 60,
    ATTRIB_MAX = 50,
    ROUTE_POINTS = 50,
};

// Sends the pairs in order and counts the ones that went; the first failure sticks.
class KTrainUpload {
public:
    // Packs the key above a 16-bit value: key 530 with value 7 is 530 * 65536 + 7 = 34734087. A
    // key outside 1..599 is skipped without counting or failing.
    bool Pair(int nKey, uint32_t uValue) {
        if (!m_bOk || nKey < 1 || nKey > 599)
            return m_bOk;
        uint32_t u = static_cast<uint32_t>(nKey) * 65536u + (uValue & 0xFFFFu);
        if (!g_pNetClient->SendClientCmdNotify(CLIENT_NOTIFY_TRAIN_OFF_SETTING, static_cast<int>(u)))
            return m_bOk = false;
        ++m_nCount;
        return true;
    }
    // Clamps to 16 bits instead of cutting: 70000 is sent as 65535 and -5 as 0.
    void Plain(int nKey, int nValue) {
        Pair(nKey, static_cast<uint32_t>(nValue < 0 ? 0 : nValue > 65535 ? 65535 : nValue));
    }
    // Uses two consecutive keys, low half first: 70000 goes as 4464, then 1.
    void Wide(int nKey, int nValue) {
        uint32_t u = static_cast<uint32_t>(nValue);
        Pair(nKey, u & 0xFFFFu);
        Pair(nKey + 1, (u >> 16) & 0xFFFFu);
    }
    void PlainRange(int nFrom, int nTo) {
        for (int k = nFrom; k <= nTo; ++k)
            Plain(k, g_pAutoPlay->GetTrainSetting(k));
    }
    void WideKey(int nKey) { Wide(nKey, g_pAutoPlay->GetTrainSetting(nKey)); }

    bool m_bOk = true;
    int m_nCount = 0;
};

void LimitPotions(int nBagExpand) {
    int n1, on1, n2, on2;
    g_pAutoPlay->GetPotionPurchases(n1, on1, n2, on2);
    int nLimit = nBagExpand < 6 ? 60 : 65;
    if (n1 > nLimit)
        n1 = nLimit;
    if (n2 > nLimit)
        n2 = nLimit;
    // The first potion keeps its count: 40 and 30 under a limit of 60 become 40 and 20.
    if (on1 && on2 && n1 + n2 > nLimit)
        n2 = nLimit - n1;
    g_pAutoPlay->SetPotionCounts(n1, n2);
}

bool Upload(KPlayer &me) {
    KTrainUpload up;
    if (!up.Pair(KEY_BEGIN, 2))
        return false;
    // Leaves the KEY_BEGIN pair out of the count.
    up.m_nCount = 0;
    LimitPotions(callee::Player_GetEquipExpand());

    up.Plain(KEY_LEFT_SKILL, me.m_nLeftSkill);
    up.PlainRange(1, 15);
    up.WideKey(16);
    up.PlainRange(18, 21);
    up.WideKey(22);
    up.PlainRange(24, 42);
    up.WideKey(43);
    up.WideKey(45);
    up.PlainRange(47, 51);
    up.PlainRange(320, 336);
    int bList = g_pAutoPlay->GetAttribListOn() ? 1 : 0;
    up.Plain(KEY_ATTRIB_LIST_ON, bList);

    if (bList) {
        int nMax = g_pAutoPlay->GetAttribListCount();
        if (nMax > ATTRIB_MAX)
            nMax = ATTRIB_MAX;
        int nSent = 0;
        for (int i = 0; i < nMax; ++i) {
            int nAttrib = -1, nValue = 0;
            g_pAutoPlay->GetAttribEntry(i, nAttrib, nValue);
            if (nAttrib == -1)
                break;
            // Three keys per entry: entry 2 uses 366 for the attribute and 367 and 368 for its
            // value.
            up.Plain(KEY_ATTRIB_FIRST + 3 * i, nAttrib);
            up.Wide(KEY_ATTRIB_FIRST + 1 + 3 * i, nValue);
            ++nSent;
        }
        up.Plain(KEY_ATTRIB_SENT, nSent);
        up.Plain(KEY_ATTRIB_DONE, 1);
    }

    up.PlainRange(510, 512);
    up.WideKey(513);
    up.PlainRange(515, 521);
    for (int k : {522, 524, 526, 528})
        up.WideKey(k);

    for (int j = 0; j < ROUTE_POINTS; ++j) {
        int nMap = 0, x = 0, y = 0;
        g_pAutoPlay->GetRoutePoint(j, nMap, x, y);
        // Five keys per point, so the 50 points fill 60..309.
        up.Plain(KEY_ROUTE_FIRST + 5 * j, nMap);
        up.Wide(KEY_ROUTE_FIRST + 1 + 5 * j, x);
        up.Wide(KEY_ROUTE_FIRST + 3 + 5 * j, y);
    }

    // The count is read before this pair is sent, so it does not include itself.
    up.Plain(KEY_COUNT, up.m_nCount);
    if (!up.m_bOk)
        return false;

    if (callee::Player_GetLockState()) {
        // Held only for this call and wiped after.
        char szCode[32] = {};
        g_pAutoPlay->GetLockCode(szCode, sizeof(szCode));
        if (szCode[0])
            callee::Player_SendTextCmdToServer(TEXT_CMD_UNLOCK, szCode);
        std::memset(szCode, 0, sizeof(szCode));
    }
    // A failed start still returns true because the settings went through, which avoids the
    // caller's second message.
    if (!g_pNetClient->SendClientCmdNotify(CLIENT_NOTIFY_TRAIN_OFF_START, 0))
        eng::messageBox("Khong gui duoc yeu cau TrainOff.", "Auto");
    return true;
}

} // namespace

// Returns 1 even on failure; only the message box tells the difference.
int g_UploadTrainOff() {
    KPlayer *me = Player ? &Player[CLIENT_PLAYER_INDEX] : nullptr;
    bool bOk = me && Npc && me->m_nIndex >= 1 && me->m_nIndex < MAX_NPC && Upload(*me);
    if (!bOk)
        eng::messageBox("Khong gui duoc day du thiet lap TrainOff. Hay kiem tra ket noi.", "Auto");
    return 1;
}
