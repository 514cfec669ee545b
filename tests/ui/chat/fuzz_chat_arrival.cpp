// Voice pieces of any senders and attachments through the assembly and the clip store: the
// assemblies stay within their count and size, and no file appears outside the clip folder.
#include <dirent.h>

#include <cstdlib>
#include <string>

#include "platform/engine/file_utils.h"
#include "support/files.h"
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Root();
    static KVoiceAssembly *s_assembly = new KVoiceAssembly();
    KVoiceAssembly &va = *s_assembly;
    static uint32_t s_uNow = 1000;
    // Records: sender byte, attachment length, attachment, piece length (2 bytes), piece.
    size_t at = 0;
    while (at + 4 <= size) {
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
