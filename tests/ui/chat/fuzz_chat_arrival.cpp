// Channel lines of any channel, sender, text and attachment: voice pieces through the assembly
// and the clip store, the command channel through the command parser into a recording sink. The
// assemblies stay within their count and size, no file appears outside the clip folder, and
// every text a command fills ends inside its record.
#include <dirent.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "chat_arrival_records.h"
#include "platform/engine/file_utils.h"
#include "scene/game_world.h"
#include "server_command_recorder.h"
#include "support/files.h"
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
    }
    CheckFolder();
    return 0;
}
