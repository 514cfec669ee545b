// The chat handling of the main scene: each call is kept as a text for the chat code to come.
#include <cstring>
#include <string>

#include "core/world/client_callback.h"
#include "scene/game_world.h"
#include "ui/items/item_records.h"

namespace {
std::string Text(const char *p) {
    return p ? p : "";
}
std::string MessageText(const KSystemMessage *p) {
    return p ? std::string(p->szMessage, strnlen(p->szMessage, sizeof(p->szMessage))) : "(null)";
}
std::string SenderName(const KUiPlayerItem *p) {
    return p ? std::string(p->Name, strnlen(p->Name, sizeof(p->Name))) : "(null)";
}
} // namespace

void GameWorld::QueryAllChannel() {
    RecordChat("QueryAllChannel");
}

void GameWorld::AMessageArrival(KSystemMessage *pMsg, void *pParam) {
    RecordChat(std::string("AMessageArrival ") + MessageText(pMsg) + " " + (pParam ? "1" : "0"));
}

void GameWorld::SetChatCurChannel(const char *pResourceName) {
    RecordChat("SetChatCurChannel " + Text(pResourceName));
}

void GameWorld::OnDirectSendChannelMessage(int nChannelId, unsigned char cOption1, unsigned char cOption2,
                                           const char *pText, int nLength) {
    RecordChat("OnDirectSendChannelMessage " + std::to_string(nChannelId) + " " + std::to_string(cOption1) + " " +
               std::to_string(cOption2) + " " + (pText && nLength > 0 ? std::string(pText, nLength) : "") + " " +
               std::to_string(nLength));
}

void GameWorld::msgToHeap(KSystemMessage *pMsg, KUiPlayerItem *pSender) {
    RecordChat(std::string("msgToHeap ") + MessageText(pMsg) + " " + SenderName(pSender));
}

void GameWorld::SetChatInputText(int nKind, const char *pName) {
    RecordChat("SetChatInputText " + std::to_string(nKind) + " " + Text(pName));
}

void GameWorld::onsendCallback(eng::Ref *) {
    RecordChat("onsendCallback");
}

void GameWorld::onchatOptionCallback(eng::Ref *) {
    RecordChat("onchatOptionCallback");
}

void GameWorld::SetChatAudioMsg() {
    RecordChat("SetChatAudioMsg");
}

void GameWorld::OpenDesc(int nKind, const KUiItemdObject &o, int nSource) {
    RecordChat("OpenDesc " + std::to_string(nKind) + " {" + std::to_string(o.nKind) + " " + std::to_string(o.nIndex) +
               " " + std::to_string(o.nCellState) + " " + std::to_string(o.nX) + " " + std::to_string(o.nY) + " " +
               std::to_string(o.nWidth) + " " + std::to_string(o.nHeight) + " " + std::to_string(o.nContainer) +
               "} " + (o.fRectX == 0 && o.fRectY == 0 && o.fRectWidth == 0 && o.fRectHeight == 0 ? "empty" : "rect") +
               " " + std::to_string(nSource));
}
