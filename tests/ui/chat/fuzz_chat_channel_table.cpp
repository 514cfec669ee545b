// Any channel file, then the rest of the bytes as id answers and pushed lines: at most nine
// resources with terminated names, queues within their area, and every built channel or private
// frame with its length field total - 1 and text plus attachment within one byte.
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/wall_clock.h"
#include "support/chat_channel_writer.h"
#include "support/map_writer.h"
#include "support/sprite_pak.h"
#include "ui/chat/chat_channels.h"

namespace {

const std::string &Root() {
    static testsupport::SpritePak *pak = nullptr;
    if (!pak) {
        pak = new testsupport::SpritePak();
        pak->AddFile("\\settings\\none.ini", {'[', 'a', ']', '\n'});
        if (!pak->Open())
            std::abort();
    }
    return pak->dir().path();
}

int64_t s_nNow = 5000;
int64_t Clock() {
    return s_nNow;
}

void CheckFrame(const std::vector<uint8_t> &m, size_t nHead, size_t nLenAt) {
    if (m.size() < nHead || static_cast<size_t>(m[1] | (m[2] << 8)) != m.size() - 1 || m.size() - nHead != m[nLenAt])
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    g_SetWallClockSource(&Clock);
    // The file: the input up to its first 0xFF byte; the rest drives the channels.
    const uint8_t *cut = static_cast<const uint8_t *>(std::memchr(data, 0xFF, size));
    const size_t nFile = cut ? static_cast<size_t>(cut - data) : size;
    if (!testsupport::WriteLogical(Root(), testsupport::ChatChannelWriter::Path(),
                                   std::string(reinterpret_cast<const char *>(data), nFile)))
        std::abort();
    KChatChannels ch;
    ch.LoadChannelTable();
    if (ch.GetChannelResourceCount() < 0 || ch.GetChannelResourceCount() > CHAT_RESOURCE_MAX)
        std::abort();
    for (int i = 0; i < ch.GetChannelResourceCount(); ++i)
        if (!std::memchr(ch.GetChannelResource(i)->cName, 0, CHAT_NAME_SIZE))
            std::abort();
    const uint8_t *p = cut ? cut + 1 : data + size;
    const uint8_t *end = data + size;
    while (end - p >= 4) {
        const uint8_t op = p[0], a = p[1], b = p[2], n = p[3];
        p += 4;
        const size_t len = std::min<size_t>(n, static_cast<size_t>(end - p));
        const std::string text(reinterpret_cast<const char *>(p), len);
        p += len;
        switch (op % 4) {
        case 0:
            ch.OpenChannel(text.c_str(), a, b, static_cast<uint8_t>(n % 3));
            break;
        case 1:
            ch.PushChannelData(a, text.c_str(), static_cast<int>(text.size()));
            break;
        case 2: {
            uint32_t id = 0;
            uint8_t cost = 0, kind = 0;
            const char *t = nullptr;
            int l = 0;
            if (ch.GetChannelData(id, cost, kind, t, l))
                ch.PopChannelData(id);
            s_nNow += a;
            break;
        }
        default: {
            const std::string half = text.substr(0, text.size() / 2), rest = text.substr(text.size() / 2);
            CheckFrame(g_ChatChannelMsg(a, b, n, half + half + half, rest + rest), CHAT_CHANNEL_HEAD, 14);
            CheckFrame(g_ChatPrivateMsg(half, rest + rest + rest, half + half), CHAT_PRIVATE_HEAD, 40);
            break;
        }
        }
        for (int i = 0; i < ch.GetChannelCount(); ++i)
            if (ch.QueuedBytes(i) < 0 || ch.QueuedBytes(i) > CHAT_QUEUE_SIZE)
                std::abort();
    }
    return 0;
}
