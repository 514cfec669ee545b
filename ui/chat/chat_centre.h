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
    // Whether the name is in the friend group (the server's relation list fills it).
    bool IsMyFriend(const char *pName) const;
    void AddFriendForTests(const std::string &name) { m_Friends.push_back(name); }
    // Puts a name on the black list (the group text is kept for the friend panel).
    void AddBlackList(const char *pName, const char *pGroup);
    // Tests: create gives null while set.
    static bool s_bRefuseCreate;

private:
    std::vector<std::string> m_BlackNames;
    std::vector<std::string> m_Friends;
};
