#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The chat channels of the game: the local channel table (at most nine resources read from the
// channel file), the channels the server opened (activated channels, each bound to a resource)
// and their send queues. Main thread only. Sends go through the facade's SendNewDataToServer.

enum KSelfChannel {
    SELF_CHANNEL_TEAM = 0,
    SELF_CHANNEL_FACTION = 1,
    SELF_CHANNEL_TONG = 2,
    SELF_CHANNEL_NEARBY = 3,
    SELF_CHANNEL_GM = 4,
};

// Client subs of message 251.
enum {
    C2S_EXTEND_CHAT = 251,
    CHAT_EXT_QUERY_CHANNEL = 2,
    CHAT_EXT_SUBSCRIBE = 6,
    CHAT_EXT_PRIVATE = 7,
    CHAT_EXT_CHANNEL = 8,
};

enum {
    CHAT_CHANNEL_TONG_LOCAL = 10000, // guild text goes through the guild operation
    CHAT_CHANNEL_COMMAND = -1,       // the server's text commands
    CHAT_RESOURCE_MAX = 9,
    CHAT_NAME_SIZE = 32,
    CHAT_SOUND_SIZE = 80,
    CHAT_COLOUR_TEXT_SIZE = 64,
    CHAT_QUEUE_SIZE = 10240,
    CHAT_QUEUE_ENTRY_EXTRA = 9, // due, length, terminator
    CHAT_QUERY_SIZE = 36,
    CHAT_SUBSCRIBE_SIZE = 12,
    CHAT_CHANNEL_HEAD = 16,
    CHAT_PRIVATE_HEAD = 41,
    CHAT_TEXT_ATTACH_MAX = 255, // text and attachment share one length byte
    CHAT_TONG_TEXT_MAX = 299,   // the guild operation sends 1..299 bytes
};

constexpr char kChatUtf8Mark = 0x12;   // the text after it is UTF-8
constexpr char kChatAttachMark = 0x11; // ends the visible text; the attachment follows

struct KChannelResource {
    char cName[CHAT_NAME_SIZE];
    char cShortNames[CHAT_RESOURCE_MAX][CHAT_NAME_SIZE];
    uint32_t uTextColor;       // control code 2 in the top byte
    uint32_t uTextBorderColor; // control code 4 in the top byte
    char cMenuText[CHAT_NAME_SIZE];
    char cMenuDeactivateText[CHAT_NAME_SIZE];
    uint32_t uMenuBkColor;
    char cFormatName[CHAT_NAME_SIZE];
    int32_t nNeverClose;
    char szSoundFileName[CHAT_SOUND_SIZE];
    int32_t nSendMsgInterval; // seconds
    int32_t nSendMsgNum;      // most waiting messages
};

struct KChannelActivateInfo {
    uint32_t nChannelID;
    uint8_t cost;
    uint8_t kind; // 1 nearby, 2 world
    uint8_t bSubscribe;
    uint8_t spare;
    int32_t ResourceIndex;
    int32_t uLastSendMsgTime; // wall-clock seconds
    int32_t nCurrentSendMsgNum;
    int32_t uBufferOffset;
    char Buffer[CHAT_QUEUE_SIZE];
};

// The wire forms of message 251 that the client sends. Text and attachment are cut to fit their
// one length byte: the text at a UTF-8 boundary, the attachment after a ",".
std::vector<uint8_t> g_ChatQueryChannelMsg(const char *pName);
std::vector<uint8_t> g_ChatSubscribeMsg(uint32_t uChannelId, bool bOn);
// pText is sent as given (the caller adds 0x12 and short codes).
std::vector<uint8_t> g_ChatChannelMsg(uint32_t uChannelId, uint8_t cost, uint8_t kind, const std::string &text,
                                      const std::string &attachment);
std::vector<uint8_t> g_ChatPrivateMsg(const std::string &receiverUtf8, const std::string &text,
                                      const std::string &attachment);
// Shortens text and attachment so that T + A fits nMax (A = 0 without attachment, else 1 + its
// length): the text first, at a character boundary, then the attachment after its last fitting ",".
void g_FitChatText(std::string &text, std::string &attachment, size_t nMax);

class KChatChannels {
public:
    static constexpr const char *kChannelFile = "\\Ui\\Ui3\\消息集合面板_左.ini";

    KChatChannels() = default;
    KChatChannels(const KChatChannels &) = delete;
    KChatChannels &operator=(const KChatChannels &) = delete;

    // Reads the channel file; a missing one shows the message box and leaves the table empty.
    void LoadChannelTable();

    int GetChannelResourceCount() const { return m_nChannelResourceCount; }
    const KChannelResource *GetChannelResource(int nIndex) const;
    int GetDefaultChannelResource() const { return m_nDefaultChannelResource; }
    const char *GetDefaultChannelSendName() const { return m_szDefaultChannelSendName; }

    int GetChannelCount() const { return m_nActivateChannels; }
    int GetChannelID(int nChannelIndex) const;
    int GetChannelResourceIndex(int nChannelIndex) const;
    const char *GetChannelTitle(int nChannelIndex) const;
    int GetChannelSubscribe(int nChannelIndex) const;
    int FindActivateChannelCost(uint32_t uId) const;
    int FindActivateChannelIndex(uint32_t uId) const;
    int FindActivateChannelIndexById(uint32_t uId) const;
    int FindActivateChannelIndex(const char *pName) const;
    int FindActivateChannelResourceIndex(const char *pName) const;
    int FindActivateChannelIndexByKey(const char *pKey) const;
    int FindChannelResourceIndex(const char *pName) const;
    int GetChannelIndex(const char *pName);
    int GetChannelIndex(int nChannelId);
    bool IsChannelType(int nChannelIndex, int nSelfChannel) const;
    bool IsNeverCloseActivateChannel(int nChannelIndex) const;
    int SwitchChannelSubscribe(int nChannelIndex, bool bOn);
    void ReplaceChannelName(char *pDest, size_t nSize, const char *pText) const;
    bool ReplaceSpecialField(char *pOut, const char *pPattern) const;
    int AddActivateChannel(const KChannelActivateInfo &info);
    void EnsureTongLocalChannel();
    int ReleaseActivateChannelAll();
    void OpenChannel(const char *pName, uint32_t uId, uint8_t cost, uint8_t kind);

    int PushChannelData(uint32_t uChannelId, const char *pText, int nLength);
    // The first due entry: its text stays valid until it is popped.
    int GetChannelData(uint32_t &uChannelId, uint8_t &cost, uint8_t &kind, const char *&pText, int &nLength);
    int PopChannelData(uint32_t uChannelId);
    int QueuedBytes(int nChannelIndex) const;

    void SendQueryChannelID(int nResourceIndex);
    void QueryAllChannel();
    void SendChannelSubscribe(int nChannelIndex, bool bOn);

private:
    bool ValidIndex(int n) const { return n >= 0 && n < m_nActivateChannels && m_pActivateChannel; }
    bool ValidResource(int n) const { return n >= 0 && n < m_nChannelResourceCount; }

    KChannelResource m_ChannelResources[CHAT_RESOURCE_MAX] = {};
    int m_nChannelResourceCount = 0;
    int m_nDefaultChannelResource = -1;
    char m_szDefaultChannelSendName[CHAT_NAME_SIZE] = {};
    std::unique_ptr<KChannelActivateInfo[]> m_pActivateChannel;
    int m_nActivateChannels = 0;
};
