#pragma once

// The input of the chat-arrival fuzz target, a series of channel lines. One record: a channel
// byte (an index into kArrivalChannels), the sender's length byte and bytes, the attachment's
// length byte and bytes, the text's length (two bytes, low first) and bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace chattest {

// The server's command channel, the nearby route, the ignored id, guild chat and three
// activated channels.
constexpr int kArrivalChannels[] = {-1, -2, -3, 10000, 0x21, 0x22, 0x23};
constexpr size_t kArrivalChannelCount = sizeof(kArrivalChannels) / sizeof(kArrivalChannels[0]);

struct ArrivalRecord {
    int channel;
    std::string sender, attachment, text;
};

inline void AppendArrival(std::vector<uint8_t> &out, size_t nChannel, const std::string &sender,
                          const std::string &attachment, const std::string &text) {
    out.push_back(static_cast<uint8_t>(nChannel));
    for (const std::string *s : {&sender, &attachment}) {
        const size_t n = s->size() < 255 ? s->size() : 255;
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), s->begin(), s->begin() + static_cast<long>(n));
    }
    const size_t n = text.size() < 65535 ? text.size() : 65535;
    out.push_back(static_cast<uint8_t>(n & 0xFF));
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<long>(n));
}

// The next record, its fields cut at the end of the input; false at the end.
inline bool ReadArrival(const uint8_t *data, size_t size, size_t &at, ArrivalRecord *pOut) {
    if (at >= size)
        return false;
    pOut->channel = kArrivalChannels[data[at++] % kArrivalChannelCount];
    auto take = [&](size_t n, std::string &s) {
        n = n < size - at ? n : size - at;
        s.assign(reinterpret_cast<const char *>(data + at), n);
        at += n;
    };
    for (std::string *s : {&pOut->sender, &pOut->attachment}) {
        const size_t n = at < size ? data[at++] : 0;
        take(n, *s);
    }
    size_t n = at < size ? data[at++] : 0;
    n |= at < size ? static_cast<size_t>(data[at++]) << 8 : 0;
    take(n, pOut->text);
    return true;
}

} // namespace chattest
