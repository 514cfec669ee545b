#include "ui/chat/chat_centre.h"

#include "base/ini_file.h"

bool KuiChatCentre::s_bRefuseCreate = false;

KuiChatCentre *KuiChatCentre::create(eng::Ref *pTarget, KuiCallbackN pCallback) {
    return KuiMakeRecordingPanel<KuiChatCentre>(pTarget, pCallback, "create");
}

void KuiChatCentre::CreateSeverUnit() {
    record("CreateSeverUnit");
}

void KuiChatCentre::LoadPrivateSetting(KIniFile *pFile) {
    record(pFile ? "LoadPrivateSetting" : "LoadPrivateSetting (null)");
}

void KuiChatCentre::SavePrivateSetting(KIniFile *pFile) {
    record(pFile ? "SavePrivateSetting" : "SavePrivateSetting (null)");
    if (pFile)
        pFile->WriteString("BlackList", "Count", "0");
}

void KuiChatCentre::_removeDelegate(bool bOn) {
    record(std::string("_removeDelegate ") + (bOn ? "1" : "0"));
}

bool KuiChatCentre::IsInBlackName(const char *pName) const {
    if (!pName || !pName[0])
        return false;
    for (const std::string &n : m_BlackNames)
        if (n == pName)
            return true;
    return false;
}
