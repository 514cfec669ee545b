#pragma once

#include "ui/base/recording_panel.h"

class KuiPlayerFun;

// The compact chat list of the main scene's chat bar.
class KuiChatList : public KuiRecordingPanel {
public:
    static KuiChatList *create(eng::Ref *pTarget, KuiCallbackN pCallback);
    // Appends one line (texts TCVN3).
    void MessageArrival(int nIcon, const char *pSender, const char *pText, const char *pLink, int nChannel, int nFlag);
    // The channel panel it works with (held by the scene, not retained here).
    void SetPlayerFun(KuiPlayerFun *pPanel);
    KuiPlayerFun *playerFun() const { return m_pPlayerFun; }

    static bool s_bRefuseCreate;

private:
    KuiPlayerFun *m_pPlayerFun = nullptr;
};
