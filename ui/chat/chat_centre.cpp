#include "ui/chat/chat_centre.h"

#include <algorithm>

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

bool KuiChatCentre::IsMyFriend(const char *pName) const {
    return pName && pName[0] && std::find(m_Friends.begin(), m_Friends.end(), pName) != m_Friends.end();
}

void KuiChatCentre::AddBlackList(const char *pName, const char *pGroup) {
    record(std::string("AddBlackList ") + (pName ? pName : "") + "|" + (pGroup ? pGroup : ""));
    if (pName && pName[0] && !IsInBlackName(pName))
        m_BlackNames.push_back(pName);
}
