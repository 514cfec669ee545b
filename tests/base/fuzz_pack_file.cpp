// The pak reader over an image in memory: open, find and read every entry whole,
// and fetch every frame-wise sprite through its header and each frame.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/pack_file.h"
#include "platform/engine/message_box.h"
#include "platform/host/log.h"

namespace {
uint32_t Le32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool quiet = [] {
        host::setLogSink([](host::LogLevel, const std::string &, const std::string &) {});
        return true;
    }();
    (void)quiet;
    XPackFile pak;
    if (!pak.OpenMemory(data, size, 0))
        return 0;
    // The index as the reader saw it: the ids to look for.
    uint32_t count = Le32(data + 4), indexOffset = Le32(data + 8);
    std::vector<uint8_t> buf(1 << 16);
    for (uint32_t i = 0; i < count && i < 64; ++i) {
        uint32_t id = Le32(data + indexOffset + size_t(i) * 16);
        XPackElemFileRef ref;
        if (!pak.XFindElemFile(id, ref))
            continue;
        while (pak.XElemFileRead(ref, buf.data(), buf.size()) > 0) {
        }
        ref.nOffset = 0;
        SPROFFS *table = nullptr;
        SPRHEAD *head = pak.GetSprHeader(ref, table);
        if (!head)
            continue;
        for (int f = 0; f < head->Frames && f < 32; ++f) {
            if (table) {
                uint32_t len = 0;
                SprFrameInBlock(head, head->BlockLen, f, &len);
            } else {
                unsigned int len = 0;
                delete[] static_cast<uint8_t *>(pak.GetSprFrame(head, f, len));
            }
        }
        delete[] reinterpret_cast<uint8_t *>(head);
    }
    eng::clearMessageBoxes();
    return 0;
}
