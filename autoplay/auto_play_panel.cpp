#include "autoplay/auto_play_panel.h"

#include "base/ini_file.h"

bool KuiAutoPlay::s_bRefuseCreate = false;

KuiAutoPlay *KuiAutoPlay::create(eng::Ref *pTarget, KuiCallbackN pCallback) {
    return KuiMakeRecordingPanel<KuiAutoPlay>(pTarget, pCallback, "create");
}

void KuiAutoPlay::LoadPrivateSetting(KIniFile *pFile) {
    record(pFile ? "LoadPrivateSetting" : "LoadPrivateSetting (null)");
}

void KuiAutoPlay::SavePrivateSetting(KIniFile *pFile) {
    record(pFile ? "SavePrivateSetting" : "SavePrivateSetting (null)");
    if (pFile)
        pFile->WriteString("AutoConfig", "Saved", "1");
}

void KuiAutoPlay::_removeDelegate(bool bOn) {
    record(std::string("_removeDelegate ") + (bOn ? "1" : "0"));
}
