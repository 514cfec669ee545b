#pragma once

#include <string>

#include "ui/base/recording_panel.h"

class KuiPlayerFun;

// The compact chat list of the main scene's chat bar.
class KuiChatList : public KuiRecordingPanel {
public:
    static KuiChatList *create(eng::Ref *pTarget, KuiCallbackN pCallback);
    // Appends one line (texts TCVN3).
    void MessageArrival(int nIcon, const char *pSender, const char *pText, const char *pLink, int nChannel, int nFlag);
    // One row with its picture and name prefix (texts TCVN3); private rows are of ROW_KIND_PRIVATE.
    void MessageArrival(const char *pPicture, const char *pPrefix, const char *pText, const char *pLink, int nKind,
                        int nValue);
    enum { ROW_KIND_PRIVATE = 12 };
    // True shows it with its touch on; false takes its touch away (the caller hides it).
    void _removeDelegate(bool bOn);
    // A channel line: 0 without the channel panel, 1 otherwise (nothing shown for a channel that
    // is not activated). The row's picture and kind follow the channel's position in the table.
    int NewChannelMessageArrival(int nChannelId, const char *pSender, const char *pText, int nLength,
                                 const char *pAttachment, int nFlags);
    // The name prefix of a line: coin agent and governor titles by flags, then "sender: " (TCVN3).
    static std::string NamePrefix(const char *pSender, int nFlags);
    enum { NAME_PREFIX_MAX = 127, FLAG_COIN_AGENT = 0x40, FLAG_GUILD_MASTER = 0x20, FLAG_GOVERNOR_MASK = 0x0F };
    // The channel panel it works with (held by the scene, not retained here).
    void SetPlayerFun(KuiPlayerFun *pPanel);
    KuiPlayerFun *playerFun() const { return m_pPlayerFun; }

    static bool s_bRefuseCreate;

private:
    KuiPlayerFun *m_pPlayerFun = nullptr;
};
