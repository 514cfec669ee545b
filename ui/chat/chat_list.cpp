#include "ui/chat/chat_list.h"

#include <cstring>

#include "base/code_page.h"
#include "ui/chat/player_fun.h"

bool KuiChatList::s_bRefuseCreate = false;

KuiChatList *KuiChatList::create(eng::Ref *pTarget, KuiCallbackN pCallback) {
    return KuiMakeRecordingPanel<KuiChatList>(pTarget, pCallback, "create");
}

void KuiChatList::MessageArrival(int nIcon, const char *pSender, const char *pText, const char *pLink, int nChannel,
                                 int nFlag) {
    record("MessageArrival " + std::to_string(nIcon) + " " + (pSender ? pSender : "") + " " + (pText ? pText : "") +
           " " + (pLink ? pLink : "") + " " + std::to_string(nChannel) + " " + std::to_string(nFlag));
}

void KuiChatList::MessageArrival(const char *pPicture, const char *pPrefix, const char *pText, const char *pLink,
                                 int nKind, int nValue) {
    record(std::string("MessageArrival ") + (pPicture ? pPicture : "") + " " + std::to_string(nKind) + " " +
           std::to_string(nValue) + " " + (pPrefix ? pPrefix : "") + "|" + (pText ? pText : "") + "|" +
           (pLink ? pLink : ""));
}

void KuiChatList::_removeDelegate(bool bOn) {
    record(std::string("_removeDelegate ") + (bOn ? "1" : "0"));
    setTouchEnabled(bOn);
}

void KuiChatList::SetPlayerFun(KuiPlayerFun *pPanel) {
    m_pPlayerFun = pPanel;
    record(std::string("SetPlayerFun ") + (pPanel ? "1" : "0"));
}

std::string KuiChatList::NamePrefix(const char *pSender, int nFlags) {
    static constexpr auto kCoinAgent = g_MakeTcvn("[Đại lý Xu]");
    static constexpr auto k1 = g_MakeTcvn("[Thái thú Phượng Tường]");
    static constexpr auto k2 = g_MakeTcvn("[Thái thú Thành Đô]");
    static constexpr auto k3 = g_MakeTcvn("[Thái thú Đại Lý]");
    static constexpr auto k4 = g_MakeTcvn("[Thái thú Biện Kinh]");
    static constexpr auto k5 = g_MakeTcvn("[Thái thú Tương Dương]");
    static constexpr auto k6 = g_MakeTcvn("[Thái thú Dương Châu]");
    static constexpr auto k7 = g_MakeTcvn("[Thái thú Lâm An]");
    const char *kGovernors[] = {k1.c_str(), k2.c_str(), k3.c_str(), k4.c_str(), k5.c_str(), k6.c_str(), k7.c_str()};
    std::string prefix;
    if (nFlags & FLAG_COIN_AGENT)
        prefix += kCoinAgent.c_str();
    const int nGovernor = nFlags & FLAG_GOVERNOR_MASK;
    if (nGovernor >= 1 && nGovernor <= 7)
        prefix += kGovernors[nGovernor - 1];
    if (pSender && pSender[0])
        prefix += std::string(pSender) + ": ";
    if (prefix.size() > NAME_PREFIX_MAX)
        prefix.resize(NAME_PREFIX_MAX);
    return prefix;
}

int KuiChatList::NewChannelMessageArrival(int nChannelId, const char *pSender, const char *pText, int nLength,
                                          const char *pAttachment, int nFlags) {
    if (!m_pPlayerFun)
        return 0;
    KChatChannels &ch = m_pPlayerFun->channels();
    const int n = ch.GetChannelIndex(nChannelId);
    if (n < 0)
        return 1;
    struct KRow {
        const char *picture;
        int kind;
    };
    static const KRow kRows[] = {{"ui/chat/ch_nearby.png", 10}, {"ui/chat/ch_team.png", 7},
                                 {"ui/chat/ch_global.png", 4},  {"ui/chat/ch_faction.png", 8},
                                 {"ui/chat/ch_default.png", 9}, {"ui/chat/ch_local.png", 5},
                                 {"ui/chat/ch_tong.png", 6},    {"ui/chat/ch_mission.png", 13}};
    const int r = ch.GetChannelResourceIndex(n);
    const KRow row = r >= 0 && r < 8 ? kRows[r] : KRow{"ui/chat/ch_default.png", 11};
    const int nValue = row.kind == 6 && (nFlags & FLAG_GUILD_MASTER) ? 2 : 0;
    const std::string text =
        pText && nLength > 0 ? std::string(pText, strnlen(pText, static_cast<size_t>(nLength))) : "";
    record("NewChannelMessageArrival " + std::string(row.picture) + " " + std::to_string(row.kind) + " " +
           std::to_string(nValue) + " " + NamePrefix(pSender, nFlags) + "|" + text + "|" +
           (pAttachment ? pAttachment : ""));
    return 1;
}
