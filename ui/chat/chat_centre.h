#pragma once

#include <string>
#include <vector>

#include "ui/base/recording_panel.h"

class KIniFile;

// The friends panel under the main scene's tag 20 (friend groups, black list); kept once made
// and hidden while closed.
class KuiChatCentre : public KuiRecordingPanel {
public:
    static KuiChatCentre *create(eng::Ref *pTarget, KuiCallbackN pCallback);
    // The server's own unit of the friend list.
    void CreateSeverUnit();
    void LoadPrivateSetting(KIniFile *pFile);
    void SavePrivateSetting(KIniFile *pFile);
    void _removeDelegate(bool bOn);

    // Whether the player listed the sender as not to be heard (the friend panel fills the list).
    bool IsInBlackName(const char *pName) const;
    void AddBlackNameForTests(const std::string &name) { m_BlackNames.push_back(name); }
    // Tests: create gives null while set.
    static bool s_bRefuseCreate;

private:
    std::vector<std::string> m_BlackNames;
};
