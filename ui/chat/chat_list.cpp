#include "ui/chat/chat_list.h"

bool KuiChatList::s_bRefuseCreate = false;

KuiChatList *KuiChatList::create(eng::Ref *pTarget, KuiCallbackN pCallback) {
    return KuiMakeRecordingPanel<KuiChatList>(pTarget, pCallback, "create");
}

void KuiChatList::MessageArrival(int nIcon, const char *pSender, const char *pText, const char *pLink, int nChannel,
                                 int nFlag) {
    record("MessageArrival " + std::to_string(nIcon) + " " + (pSender ? pSender : "") + " " + (pText ? pText : "") +
           " " + (pLink ? pLink : "") + " " + std::to_string(nChannel) + " " + std::to_string(nFlag));
}

void KuiChatList::SetPlayerFun(KuiPlayerFun *pPanel) {
    m_pPlayerFun = pPanel;
    record(std::string("SetPlayerFun ") + (pPanel ? "1" : "0"));
}
