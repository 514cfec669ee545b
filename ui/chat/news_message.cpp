#include "ui/chat/news_message.h"

bool KuiNewsMessage::s_bRefuseCreate = false;

KuiNewsMessage *KuiNewsMessage::create(bool bStyle, eng::Ref *pTarget, KuiCallbackN pCallback) {
    return KuiMakeRecordingPanel<KuiNewsMessage>(pTarget, pCallback, std::string("create ") + (bStyle ? "1" : "0"));
}
