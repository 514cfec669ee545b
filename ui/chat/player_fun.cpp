#include "ui/chat/player_fun.h"

bool KuiPlayerFun::s_bRefuseCreate = false;

KuiPlayerFun *KuiPlayerFun::create(eng::Ref *pTarget, KuiCallbackN pCallback, void *pUnused) {
    return KuiMakeRecordingPanel<KuiPlayerFun>(pTarget, pCallback, std::string("create ") + (pUnused ? "1" : "0"));
}

void KuiPlayerFun::QueryAllChannel() {
    record("QueryAllChannel");
}

void KuiPlayerFun::_removeDelegate(bool bOn) {
    record(std::string("_removeDelegate ") + (bOn ? "1" : "0"));
    setTouchEnabled(bOn);
}

int KuiPlayerFun::GetChannelData(int &, unsigned char &, unsigned char &, char *, int &) {
    record("GetChannelData");
    return 0;
}

void KuiPlayerFun::PopChannelData(int nChannelId) {
    record("PopChannelData " + std::to_string(nChannelId));
}
