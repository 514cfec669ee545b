#pragma once

#include "ui/base/recording_panel.h"
#include "ui/chat/chat_channels.h"

// The channel panel, a permanent child of the main scene under tag 32.
class KuiPlayerFun : public KuiRecordingPanel {
public:
    // The third argument is unused by the main scene (null).
    static KuiPlayerFun *create(eng::Ref *pTarget, KuiCallbackN pCallback, void *pUnused);
    // Asks the server for the id of every channel of the table, then adds the local guild channel.
    void QueryAllChannel();
    // True shows it with its touch on; false slides it out, without sound.
    void _removeDelegate(bool bOn);
    // Non-zero with the first queued outgoing channel message that is due; at most
    // CHANNEL_TEXT_COPY_MAX bytes and a terminator are written to pText.
    enum { CHANNEL_TEXT_COPY_MAX = 1023 };
    int GetChannelData(int &nChannelId, unsigned char &cOption1, unsigned char &cOption2, char *pText, int &nLength);
    void PopChannelData(int nChannelId);
    // A channel line for the panel's own list (recorded until the panel's widgets are built).
    void NewChannelMessageArrival(int nChannelId, const char *pSender, const char *pText, int nLength,
                                  const char *pAttachment, int nFlags);
    // A private line for the panel's pages "Tất cả" and "Mật", with its friend or stranger colour.
    void ShowMSNMessage(const char *pSender, const char *pReceiver, const char *pText, int nLength,
                        const char *pAttachment);
    // One row of one page list (recorded until the panel's widgets are built).
    void MessageArrival(const char *pPicture, const char *pPrefix, const char *pText, const char *pAttachment,
                        int nPage, int nKind, int nValue);
    enum { PAGE_ALL = 0, PAGE_PRIVATE = 4, MSN_TEXT_SIZE = 560, UI_SOUND_PRIVATE = 6 };
    // Removes the control units of kinds 10 and 2..7 in place; the new length.
    static int FilterTextColor(char *pText, int nLength);
    // The channel table, the activated channels and their queues (read once at creation).
    KChatChannels &channels() { return m_Channels; }
    int PushChannelData(int nChannelId, const char *pText, int nLength) {
        return m_Channels.PushChannelData(static_cast<uint32_t>(nChannelId), pText, nLength);
    }
    int GetChannelIndex(const char *pName) { return m_Channels.GetChannelIndex(pName); }
    int GetChannelIndex(int nChannelId) { return m_Channels.GetChannelIndex(nChannelId); }
    int GetChannelCount() const { return m_Channels.GetChannelCount(); }
    int GetChannelID(int nChannelIndex) const { return m_Channels.GetChannelID(nChannelIndex); }
    bool IsChannelType(int nChannelIndex, int nSelfChannel) const {
        return m_Channels.IsChannelType(nChannelIndex, nSelfChannel);
    }
    int SwitchChannelSubscribe(int nChannelIndex, bool bOn) {
        return m_Channels.SwitchChannelSubscribe(nChannelIndex, bOn);
    }

    static bool s_bRefuseCreate;

private:
    KChatChannels m_Channels;
};
