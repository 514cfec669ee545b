#include "ui/character/team2.h"

bool KuiTeam2::s_bRefuseCreate = false;

KuiTeam2 *KuiTeam2::create(eng::Ref *pTarget, KuiCallbackN pCallback) {
    return KuiMakeRecordingPanel<KuiTeam2>(pTarget, pCallback, "create");
}

void KuiTeam2::SetTongKimMode(bool bOn) {
    m_bTongKimMode = bOn;
    record(std::string("SetTongKimMode ") + (bOn ? "1" : "0"));
}

void KuiTeam2::UpdateTextGuage(const char *pText) {
    record(std::string("UpdateTextGuage ") + (pText ? pText : ""));
}

void KuiTeam2::UpdateTask(const char *pText) {
    record(std::string("UpdateTask ") + (pText ? pText : "(null)"));
}
