#include "ui/character/information.h"

bool KuiInformation::s_bRefuseCreate = false;

KuiInformation *KuiInformation::create(const char *pText, int nKind, const KUiPlayerItem *pPlayer, eng::Ref *pTarget,
                                       KuiCallbackN pCallback) {
    const std::string text = pText ? pText : "";
    KuiInformation *p = KuiMakeRecordingPanel<KuiInformation>(
        pTarget, pCallback, "create " + text + " " + std::to_string(nKind) + " " + (pPlayer ? "1" : "0"));
    if (p) {
        p->m_Text = text;
        p->m_nKind = nKind;
    }
    return p;
}
