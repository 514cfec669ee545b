#include "ui/chat/player_fun.h"

#include <algorithm>
#include <cstring>

bool KuiPlayerFun::s_bRefuseCreate = false;

KuiPlayerFun *KuiPlayerFun::create(eng::Ref *pTarget, KuiCallbackN pCallback, void *pUnused) {
    KuiPlayerFun *p =
        KuiMakeRecordingPanel<KuiPlayerFun>(pTarget, pCallback, std::string("create ") + (pUnused ? "1" : "0"));
    if (p)
        p->m_Channels.LoadChannelTable();
    return p;
}

void KuiPlayerFun::QueryAllChannel() {
    record("QueryAllChannel");
    m_Channels.QueryAllChannel();
}

void KuiPlayerFun::_removeDelegate(bool bOn) {
    record(std::string("_removeDelegate ") + (bOn ? "1" : "0"));
    setTouchEnabled(bOn);
}

int KuiPlayerFun::GetChannelData(int &nChannelId, unsigned char &cOption1, unsigned char &cOption2, char *pText,
                                 int &nLength) {
    uint32_t uId = 0;
    const char *p = nullptr;
    int n = 0;
    if (!m_Channels.GetChannelData(uId, cOption1, cOption2, p, n))
        return 0;
    nChannelId = static_cast<int>(uId);
    // The draw step's buffer holds a typed line and more.
    n = std::min<int>(n, CHANNEL_TEXT_COPY_MAX);
    if (pText) {
        std::memcpy(pText, p, static_cast<size_t>(n));
        pText[n] = 0;
    }
    nLength = n;
    return 1;
}

void KuiPlayerFun::PopChannelData(int nChannelId) {
    m_Channels.PopChannelData(static_cast<uint32_t>(nChannelId));
}
