// Voice pieces of any senders and attachments through the assembly and the clip store, and
// private messages through the main scene's arrival into recording panels and a recording
// facade: the assemblies stay within their count and size, a private message is answered at
// most once, and no file appears outside the clip folder.
#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/world/core_shell.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/message_box.h"
#include "scene/game_world.h"
#include "scene/game_world_tags.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "support/core_shell_fake.h"
#include "support/files.h"
#include "ui/base/game_globals.h"
#include "ui/chat/chat_centre.h"
#include "ui/chat/chat_channels.h"
#include "ui/chat/chat_list.h"
#include "ui/chat/player_fun.h"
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

class CountingShell : public testsupport::FakeCoreShell {
public:
    void SendNewDataToServer(void *pData, int nLength) override {
        const auto *p = static_cast<const uint8_t *>(pData);
        nPrivate += nLength > 3 && p[0] == C2S_EXTEND_CHAT && p[3] == CHAT_EXT_PRIVATE;
    }
    int nPrivate = 0;
};

// The main scene without its widgets: the chat list, the channel panel and the friends panel
// (friend "B", black-listed "C"), the own character "A".
GameWorld *PrivateWorld(CountingShell *&pShell) {
    static GameWorld *s_pWorld = nullptr;
    static CountingShell *s_pShell = nullptr;
    if (!s_pWorld) {
        // Kept for the process in the pools' own globals.
        Player = new KPlayer[MAX_PLAYER]();
        Npc = new KNpc[MAX_NPC]();
        Player[CLIENT_PLAYER_INDEX].m_nIndex = 1;
        std::strcpy(Npc[1].m_Name, "A");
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
        pCentre->AddFriendForTests("B");
        pCentre->AddBlackList("C", "");
        s_pWorld->addChild(pCentre, 1, GW_TAG_CHAT_CENTRE);
        std::snprintf(s_pWorld->m_szAutoReply, sizeof(s_pWorld->m_szAutoReply), "%s", "vắng[/AutoReply]");
        eng::clearMessageBoxes();
    }
    pShell = s_pShell;
    return s_pWorld;
}

// A private record: flags (sender 0..4 as "A".."E", A the own name; receiver likewise; ok;
// the voice attachment), attachment length and bytes, text length (2 bytes) and bytes.
size_t PrivateRecord(const uint8_t *data, size_t size) {
    if (size < 3)
        return size;
    CountingShell *pShell = nullptr;
    GameWorld *w = PrivateWorld(pShell);
    const uint8_t flags = data[0];
    const std::string sender(1, static_cast<char>('A' + (flags & 7) % 5));
    const std::string receiver(1, static_cast<char>('A' + ((flags >> 3) & 3)));
    const bool bOk = (flags & 0x20) == 0;
    size_t at = 1;
    const size_t nAtt = std::min<size_t>(data[at] % 64, size - at - 1);
    std::string att = (flags & 0x40) ? std::string("audiomessage")
                                     : std::string(reinterpret_cast<const char *>(data + at + 1), nAtt);
    at += 1 + nAtt;
    if (at + 2 > size)
        return size;
    const size_t nText = std::min<size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
    at += 2;
    // As the handler hands them over: terminated copies.
    std::vector<char> text(reinterpret_cast<const char *>(data + at), reinterpret_cast<const char *>(data + at + nText));
    text.push_back(0);
    at += nText;
    pShell->nPrivate = 0;
    w->MSNMessageArrival(sender.c_str(), receiver.c_str(), text.data(), static_cast<int>(nText), att.c_str(), bOk);
    if (pShell->nPrivate > 1)
        std::abort();
    w->m_pChatList->clearCalls();
    w->m_pPlayerFun->clearCalls();
    return at;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Root();
    static KVoiceAssembly *s_assembly = new KVoiceAssembly();
    KVoiceAssembly &va = *s_assembly;
    static uint32_t s_uNow = 1000;
    // Records: sender byte, attachment length, attachment, piece length (2 bytes), piece.
    size_t at = 0;
    while (at + 4 <= size) {
        if (data[at] & 0x80) {
            at += 1 + PrivateRecord(data + at + 1, size - at - 1);
            continue;
        }
        const std::string sender(1, static_cast<char>('A' + data[at] % 6));
        const size_t nAtt = std::min<size_t>(data[at + 1] % 40, size - at - 2);
        const std::string att = "audiomessage" + std::string(reinterpret_cast<const char *>(data + at + 2), nAtt);
        at += 2 + nAtt;
        if (at + 2 > size)
            break;
        const size_t nPiece = std::min<size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
        at += 2;
        std::string path;
        va.AddPiece(sender, att, reinterpret_cast<const char *>(data + at), nPiece, s_uNow, &path);
        at += nPiece;
        s_uNow += 7000;
        if (va.Count() > KVoiceAssembly::MAX_ASSEMBLIES || va.TotalBytes() > KVoiceAssembly::MAX_TOTAL_BYTES)
            std::abort();
        if (!path.empty() && path.rfind(KVoiceClipStore::instance().Folder() + "/", 0) != 0)
            std::abort();
    }
    CheckFolder();
    return 0;
}
