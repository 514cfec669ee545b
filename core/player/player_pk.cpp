/*
 * Keeps the player's PK mode, enmity, exercise and PK value, and shows system messages for many of
 * the changes. The Apply methods only check and send requests, while the Set methods store the new
 * state. Enmity runs from a countdown to the active state 2, and EndEnmity clears it; an exercise
 * change ends any enmity first.
 */
#include "core/player/player_pk.h"

#include <cstring>
#include <string>

#include "base/code_page.h"
#include "base/sprintf.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/player.h"
#include "core/world/client_callback.h"
#include "core/world/net_client.h"

namespace {

enum { NAME_CHARS = 31 };

// Names from server messages: at most 31 characters, terminated.
void CopyName(char (&dst)[32], const char *pName) {
    size_t n = pName ? strnlen(pName, NAME_CHARS) : 0;
    if (n)
        std::memcpy(dst, pName, n);
    dst[n] = 0;
}

// Gives null until both arrays exist and the player has a slot from 1 to MAX_NPC - 1, so callers
// must test the result.
KNpc *ClientNpc() {
    if (!Player || !Npc)
        return nullptr;
    int n = Player[CLIENT_PLAYER_INDEX].m_nIndex;
    return n >= 1 && n < MAX_NPC ? &Npc[n] : nullptr;
}

} // namespace

void g_PlayerSystemMessage(const char *pTcvn) {
    KSystemMessage msg = {};
    size_t n = pTcvn ? strnlen(pTcvn, sizeof(msg.szMessage) - 1) : 0;
    if (n)
        std::memcpy(msg.szMessage, pTcvn, n);
    msg.szMessage[n] = 0;
    CoreDataChanged(CORE_NOTIFY_SYSTEM_MESSAGE, reinterpret_cast<uintptr_t>(&msg), 0);
}

void g_PlayerSystemMessageUtf8(const char *pUtf8) {
    // Converts to TCVN3 first, since g_PlayerSystemMessage copies its bytes unchanged.
    g_PlayerSystemMessage(utf2tcvn(pUtf8, 0).c_str());
}

void KPlayerPK::Init() {
    m_nEnmityState = 0;
    m_dwEnmityID = 0;
    m_nEnmityTime = 0;
    m_szEnmityName[0] = 0;
    m_nExerciseState = 0;
    m_dwExerciseID = 0;
    m_szExerciseName[0] = 0;
    m_nNormalPKState = 0;
}

void KPlayerPK::SetNormalPkState(int nMode, int bShow) {
    m_nNormalPKState = nMode;
    // The mode is mirrored on the character's own NPC; without one it is still kept here.
    if (KNpc *n = ClientNpc())
        n->m_PKState = static_cast<uint8_t>(nMode);
    if (!bShow)
        return;
    switch (nMode) {
    case 1:
        g_PlayerSystemMessageUtf8("Trạng thái PK ở dạng chiến đấu");
        break;
    case 2:
        g_PlayerSystemMessageUtf8("Trạng thái PK ở dạng thức giết người");
        break;
    case 3:
        g_PlayerSystemMessageUtf8("Trạng thái PK ở dạng thức bang chiến");
        break;
    // Mode 0 and unknown modes share this text.
    default:
        g_PlayerSystemMessageUtf8("Trạng thái PK ở dạng luyện công");
        break;
    }
}

void KPlayerPK::ApplySetNormalPkState(int nMode) {
    uint8_t msg[2] = {C2S_APPLY_SET_NORMAL_PK_STATE, static_cast<uint8_t>(nMode)};
    g_pNetClient->SendPackToServer(msg, sizeof(msg));
}

void KPlayerPK::ApplyEnmityPK(uint32_t dwServerId) {
    // Refused once enmity is active. The countdown leaves m_nEnmityState at 0, so it does not trip
    // this check.
    if (m_nEnmityState != 0) {
        g_PlayerSystemMessageUtf8("Bạn đang cùng với người khác giết thù!");
        return;
    }
    KNpc *me = ClientNpc();
    if (!me)
        return;
    if (!me->m_FightMode) {
        g_PlayerSystemMessageUtf8("Bạn hiện giờ đang ở trong trạng thái phi chiến đấu!");
        return;
    }
    const int nTarget = NpcSet.SearchID(dwServerId);
    // An id that is not found, or an NPC whose m_Kind is not 1, ends the request without a
    // message.
    if (nTarget <= 0 || nTarget >= MAX_NPC || Npc[nTarget].m_Kind != 1)
        return;
    uint8_t msg[5] = {C2S_APPLY_ENMITY_PK, static_cast<uint8_t>(dwServerId), static_cast<uint8_t>(dwServerId >> 8),
                      static_cast<uint8_t>(dwServerId >> 16), static_cast<uint8_t>(dwServerId >> 24)};
    g_pNetClient->SendPackToServer(msg, sizeof(msg));
}

void KPlayerPK::EndEnmity() {
    // Tested before the fields are cleared, so the ending is announced only for an active enmity;
    // one still counting down ends silently.
    if (m_nEnmityState != 0)
        g_PlayerSystemMessageUtf8("Trạng thái cừu sát kết thúc");
    m_nEnmityState = 0;
    m_dwEnmityID = 0;
    m_nEnmityTime = 0;
    m_szEnmityName[0] = 0;
}

void KPlayerPK::SetEnmityPKState(int nState, uint32_t dwTarget, const char *pName, int nExtra) {
    (void)nExtra;
    if (nState == 0) {
        EndEnmity();
        return;
    }
    if (nState == 1) {
        m_dwEnmityID = dwTarget;
        // State 1 from the server is only the countdown: the local state stays 0 and m_nEnmityTime
        // alone shows that it runs.
        m_nEnmityState = 0;
        m_nEnmityTime = ENMITY_COUNTDOWN;
        CopyName(m_szEnmityName, pName);
        // The name is TCVN3 already; only the constant part is converted.
        const std::string format = utf2tcvn("%s cùng với Bạn tiến hành cừu sát", 0);
        char text[sizeof(KSystemMessage::szMessage)];
        t_snprintf(text, sizeof(text), format.c_str(), m_szEnmityName);
        g_PlayerSystemMessage(text);
        g_PlayerSystemMessageUtf8("Sau 5 giây bắt đầu tiến hành cừu sát");
        return;
    }
    // Any state other than 0 and 1 starts the enmity as state 2, whatever the number sent.
    m_nEnmityTime = 0;
    m_nEnmityState = 2;
    // An id that is not positive as a signed number, or a null name, keeps what the countdown
    // stored.
    if (static_cast<int32_t>(dwTarget) > 0)
        m_dwEnmityID = dwTarget;
    if (pName)
        CopyName(m_szEnmityName, pName);
    g_PlayerSystemMessageUtf8("Bắt đầu tiến hành cừu sát");
}

void KPlayerPK::SetExercisePKState(int bOn, uint32_t dwTarget, const char *pName) {
    // Runs for both on and off, so an active enmity is ended and announced before the exercise
    // fields change.
    EndEnmity();
    if (bOn) {
        m_nExerciseState = 1;
        m_dwExerciseID = dwTarget;
        CopyName(m_szExerciseName, pName);
    } else {
        m_nExerciseState = 0;
        m_dwExerciseID = 0;
        m_szExerciseName[0] = 0;
    }
    m_nNormalPKState = 0;
}

void KPlayerPK::SetPKValue(int nValue) {
    if (nValue == m_nPKValue)
        return;
    // Clamped to 0..PK_VALUE_MAX, so -5 is stored and shown as 0.
    m_nPKValue = nValue < 0 ? 0 : nValue > PK_VALUE_MAX ? PK_VALUE_MAX : nValue;
    const std::string format = utf2tcvn("Trị số PK hiện tại là %d", 0);
    char text[sizeof(KSystemMessage::szMessage)];
    t_snprintf(text, sizeof(text), format.c_str(), m_nPKValue);
    g_PlayerSystemMessage(text);
}
