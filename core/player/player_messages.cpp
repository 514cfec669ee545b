/*
 * Sends built messages while a game connection exists, and packs notice text with an optional
 * record for the interface.
 */
#include "core/player/player_messages.h"

#include "core/world/client_callback.h"
#include "core/world/net_client.h"
#include "core/world/ui_records.h"

bool g_PlayerSendToServer(const void *pData, unsigned long uSize) {
    return g_pNetClient->HasGameConnection() && g_pNetClient->SendPackToServer(pData, uSize);
}

void g_PlayerNotice(const char *pTcvn, uint8_t byType, uint8_t byConfirm, uint8_t byPriority,
                    const KUiPlayerItem *pParam) {
    KSystemMessage msg{};
    // One byte stays free, so the zeroed buffer always ends the text.
    size_t n = pTcvn ? strnlen(pTcvn, sizeof(msg.szMessage) - 1) : 0;
    if (n)
        std::memcpy(msg.szMessage, pTcvn, n);
    msg.eType = byType;
    msg.byConfirmType = byConfirm;
    msg.byPriority = byPriority;
    KUiPlayerItem param{};
    if (pParam) {
        param = *pParam;
        msg.byParamSize = sizeof(KUiPlayerItem);
    }
    // Both records live in this call's frame, so their addresses are valid only until it returns.
    CoreDataChanged(CORE_NOTIFY_SYSTEM_MESSAGE, reinterpret_cast<uintptr_t>(&msg),
                    pParam ? reinterpret_cast<intptr_t>(&param) : 0);
}
