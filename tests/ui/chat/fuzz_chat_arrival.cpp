// Channel lines of any channel, sender, text and attachment: voice pieces through the assembly
// and the clip store, the command channel through the command parser into a recording sink;
// every other channel's line and private messages, voice clips included, through the main
// scene's own arrival into recording panels and a recording facade. The assemblies stay within
// their count and size, a private message is answered at most once, no file appears outside the
// clip folder, and every text a command fills ends inside its record.
#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chat_arrival_records.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/core_shell.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/message_box.h"
#include "platform/engine/ref.h"
#include "platform/engine/shader.h"
#include "scene/game_world.h"
#include "server_command_recorder.h"
#include "support/core_shell_fake.h"
#include "support/files.h"
#include "ui/base/game_globals.h"
#include "ui/base/panel_tags.h"
#include "ui/chat/chat_centre.h"
#include "ui/chat/chat_channels.h"
#include "ui/chat/chat_list.h"
#include "ui/chat/player_fun.h"
#include "ui/chat/server_command.h"
#include "ui/chat/voice_assembly.h"
#include "ui/chat/voice_clip_store.h"

namespace {

const std::string &Root() {
    static testsupport::TempDir *dir = nullptr;
    if (!dir) {
        dir = new testsupport::TempDir();
        eng::FileUtils::instance().setWritablePath(dir->path() + "/");
    }
    return dir->path();
}

// Only the clip folder may appear in the writable folder.
void CheckFolder() {
    DIR *d = opendir(Root().c_str());
    if (!d)
        std::abort();
    while (dirent *e = readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != ".." && n != KVoiceClipStore::kFolderName)
            std::abort();
    }
    closedir(d);
}

template <size_t N> void Ended(const char (&text)[N]) {
    if (!std::memchr(text, 0, N))
        std::abort();
}

void CheckRecords(const chattest::ServerCommandRecorder &r) {
    for (const KCityWarInfo &c : r.cities) {
        Ended(c.szOccupier);
        Ended(c.szGovernor);
    }
    for (const KGaugeCommand &g : r.gauges) {
        Ended(g.szText);
        if (g.nTextLen < 0 || g.nTextLen >= static_cast<int>(sizeof(g.szText)))
            std::abort();
    }
    for (const KCampaignInfo &c : r.infos)
        Ended(c.szText);
    for (const auto &c : r.children)
        Ended(c.second.szText);
    for (const KTaskIndex &t : r.indexes) {
        Ended(t.szTitle);
        if (t.nTitleLen < 0 || t.nTitleLen >= static_cast<int>(sizeof(t.szTitle)))
            std::abort();
    }
    for (const KTaskInfo &t : r.tasks) {
        Ended(t.szText);
        if (t.nTextLen < 0 || t.nTextLen >= static_cast<int>(sizeof(t.szText)))
            std::abort();
    }
}

class CountingShell : public testsupport::FakeCoreShell {
public:
    void SendNewDataToServer(void *pData, int nLength) override {
        const auto *p = static_cast<const uint8_t *>(pData);
        nPrivate += nLength > 3 && p[0] == C2S_EXTEND_CHAT && p[3] == CHAT_EXT_PRIVATE;
    }
    int nPrivate = 0;
};

// The main scene without its widgets: the chat list, the channel panel and the friends panel
// (friend "B", black-listed "C"), the own character "A", an automatic reply set.
GameWorld *PrivateWorld(CountingShell *&pShell) {
    static GameWorld *s_pWorld = nullptr;
    static CountingShell *s_pShell = nullptr;
    if (!s_pWorld) {
        // Kept for the process in the pools' own globals.
        Player = new KPlayer[MAX_PLAYER]();
        Npc = new KNpc[MAX_NPC]();
        Player[CLIENT_PLAYER_INDEX].m_nIndex = 1;
        std::strcpy(Npc[1].m_Name, chattest::kPrivateNames[0]);
        s_pShell = new CountingShell();
        g_pCoreShell = s_pShell;
        s_pWorld = new GameWorld();
        g_pGameWorld = s_pWorld;
        s_pWorld->m_pChatList = KuiChatList::create(nullptr, nullptr);
        s_pWorld->m_pPlayerFun = KuiPlayerFun::create(nullptr, nullptr, nullptr);
        KuiChatCentre *pCentre = KuiChatCentre::create(nullptr, nullptr);
        if (!s_pWorld->m_pChatList || !s_pWorld->m_pPlayerFun || !pCentre)
            std::abort();
        s_pWorld->m_pChatList->retain();
        s_pWorld->m_pPlayerFun->retain();
        pCentre->AddFriendInfo(KFriendGroups::GROUP_FRIENDS, chattest::kPrivateNames[1], "");
        pCentre->AddBlackList(chattest::kPrivateNames[2], "");
        s_pWorld->addChild(pCentre, 1, GW_TAG_CHAT_CENTRE);
        // the arrival's channels open and subscribed, as the server's channel ids leave them
        for (int nId : {0x21, 0x22, 0x23, 10000}) {
            KChannelActivateInfo info{};
            info.nChannelID = static_cast<uint32_t>(nId);
            info.bSubscribe = 1;
            info.ResourceIndex = -1;
            s_pWorld->m_pPlayerFun->channels().AddActivateChannel(info);
        }
        std::snprintf(s_pWorld->m_szAutoReply, sizeof(s_pWorld->m_szAutoReply), "%s", "vắng[/AutoReply]");
        eng::clearMessageBoxes();
        // The panels made the standard programs; those no node holds go before the cache does.
        std::atexit([] { eng::ShaderCache::instance().purge(); });
    }
    pShell = s_pShell;
    return s_pWorld;
}

// As the handler hands it over: a terminated text and its length.
void PrivateArrival(const chattest::ArrivalRecord &r) {
    CountingShell *pShell = nullptr;
    GameWorld *w = PrivateWorld(pShell);
    pShell->nPrivate = 0;
    w->MSNMessageArrival(r.sender.c_str(), r.receiver.c_str(), r.text.c_str(), static_cast<int>(r.text.size()),
                         r.attachment.c_str(), r.bDelivered);
    if (pShell->nPrivate > 1)
        std::abort();
    // The rows' nodes go as at the end of a frame.
    eng::drainAutoreleasePool();
}

void ChannelArrival(const chattest::ArrivalRecord &r) {
    CountingShell *pShell = nullptr;
    GameWorld *w = PrivateWorld(pShell);
    w->ChannelMessageArrival(r.channel, r.sender.c_str(), r.text.c_str(), static_cast<int>(r.text.size()),
                             r.attachment.c_str(), 0, true);
    eng::drainAutoreleasePool();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Root();
    static KVoiceAssembly *s_assembly = new KVoiceAssembly();
    KVoiceAssembly &va = *s_assembly;
    static uint32_t s_uNow = 1000;
    chattest::ServerCommandRecorder rec;
    rec.battle = size % 2 == 0;
    chattest::ArrivalRecord r;
    for (size_t at = 0; chattest::ReadArrival(data, size, at, &r);) {
        if (r.bPrivate) {
            PrivateArrival(r);
            continue;
        }
        // As the scene takes them: the attachment and the text cut to their buffers.
        const std::string attachment =
            r.attachment.substr(0, strnlen(r.attachment.c_str(), GameWorld::CHAT_ATTACH_MAX));
        if (attachment.find("audiomessage") != std::string::npos) {
            std::string path;
            va.AddPiece(r.sender, attachment, r.text.data(), r.text.size(), s_uNow, &path);
            s_uNow += 7000;
            if (va.Count() > KVoiceAssembly::MAX_ASSEMBLIES || va.TotalBytes() > KVoiceAssembly::MAX_TOTAL_BYTES)
                std::abort();
            if (!path.empty() && path.rfind(KVoiceClipStore::instance().Folder() + "/", 0) != 0)
                std::abort();
        } else if (r.channel == -1) {
            const std::string text = r.text.substr(0, strnlen(r.text.c_str(), GameWorld::CHAT_TEXT_MAX));
            rec.calls.clear();
            g_ServerTextCommand(r.sender.c_str(), text.c_str(), rec);
            CheckRecords(rec);
        }
        // every other channel's line through the scene's own arrival (the command channel's scene
        // side needs the whole scene: the main scene's target drives it)
        if (r.channel != CHAT_CHANNEL_COMMAND)
            ChannelArrival(r);
    }
    CheckFolder();
    return 0;
}
