#pragma once

// The input of the chat-arrival fuzz target, a series of channel lines and private messages.
// A channel line: a channel byte below kPrivateKind (an index into kArrivalChannels), the
// sender's length byte and bytes, the attachment's length byte and bytes, the text's length (two
// bytes, low first) and bytes. A private message: kPrivateKind, a flags byte (kPrivate*), then the
// attachment and the text as in a channel line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace chattest {

// The server's command channel, the nearby route, the ignored id, guild chat and three
// activated channels.
constexpr int kArrivalChannels[] = {-1, -2, -3, 10000, 0x21, 0x22, 0x23};
constexpr size_t kArrivalChannelCount = sizeof(kArrivalChannels) / sizeof(kArrivalChannels[0]);

// A private message's flags: sender and receiver pick from kPrivateNames ("A" is the own name,
// "B" a friend, "C" black-listed), the message may be undelivered, the attachment may be replaced
// by a voice clip's.
constexpr uint8_t kPrivateKind = 0x80;
constexpr uint8_t kPrivateSenderMask = 0x07, kPrivateReceiverShift = 3, kPrivateReceiverMask = 0x03;
constexpr uint8_t kPrivateUndelivered = 0x20, kPrivateVoice = 0x40;
constexpr const char *kPrivateNames[] = {"A", "B", "C", "D", "E"};
constexpr size_t kPrivateNameCount = sizeof(kPrivateNames) / sizeof(kPrivateNames[0]);
constexpr const char *kPrivateVoiceAttachment = "audiomessage";

struct ArrivalRecord {
    bool bPrivate;
    int channel;
    // Private messages only.
    std::string receiver;
    bool bDelivered;
    std::string sender, attachment, text;
};

inline void AppendShort(std::vector<uint8_t> &out, const std::string &s) {
    const size_t n = s.size() < 255 ? s.size() : 255;
    out.push_back(static_cast<uint8_t>(n));
    out.insert(out.end(), s.begin(), s.begin() + static_cast<long>(n));
}

inline void AppendText(std::vector<uint8_t> &out, const std::string &text) {
    const size_t n = text.size() < 65535 ? text.size() : 65535;
    out.push_back(static_cast<uint8_t>(n & 0xFF));
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<long>(n));
}

inline void AppendArrival(std::vector<uint8_t> &out, size_t nChannel, const std::string &sender,
                          const std::string &attachment, const std::string &text) {
    out.push_back(static_cast<uint8_t>(nChannel % kArrivalChannelCount));
    AppendShort(out, sender);
    AppendShort(out, attachment);
    AppendText(out, text);
}

// nSender and nReceiver index kPrivateNames.
inline void AppendPrivate(std::vector<uint8_t> &out, size_t nSender, size_t nReceiver, bool bDelivered, bool bVoice,
                          const std::string &attachment, const std::string &text) {
    out.push_back(kPrivateKind);
    out.push_back(static_cast<uint8_t>((nSender & kPrivateSenderMask) |
                                       ((nReceiver & kPrivateReceiverMask) << kPrivateReceiverShift) |
                                       (bDelivered ? 0 : kPrivateUndelivered) | (bVoice ? kPrivateVoice : 0)));
    AppendShort(out, attachment);
    AppendText(out, text);
}

// The next record, its fields cut at the end of the input; false at the end.
inline bool ReadArrival(const uint8_t *data, size_t size, size_t &at, ArrivalRecord *pOut) {
    if (at >= size)
        return false;
    const uint8_t kind = data[at++];
    pOut->bPrivate = (kind & kPrivateKind) != 0;
    pOut->channel = pOut->bPrivate ? 0 : kArrivalChannels[kind % kArrivalChannelCount];
    auto take = [&](size_t n, std::string &s) {
        n = n < size - at ? n : size - at;
        s.assign(reinterpret_cast<const char *>(data + at), n);
        at += n;
    };
    if (pOut->bPrivate) {
        const uint8_t flags = at < size ? data[at++] : 0;
        pOut->sender = kPrivateNames[(flags & kPrivateSenderMask) % kPrivateNameCount];
        pOut->receiver = kPrivateNames[(flags >> kPrivateReceiverShift) & kPrivateReceiverMask];
        pOut->bDelivered = (flags & kPrivateUndelivered) == 0;
        take(at < size ? data[at++] : 0, pOut->attachment);
        if (flags & kPrivateVoice)
            pOut->attachment = kPrivateVoiceAttachment;
    } else {
        pOut->receiver.clear();
        pOut->bDelivered = true;
        for (std::string *s : {&pOut->sender, &pOut->attachment}) {
            const size_t n = at < size ? data[at++] : 0;
            take(n, *s);
        }
    }
    size_t n = at < size ? data[at++] : 0;
    n |= at < size ? static_cast<size_t>(data[at++]) << 8 : 0;
    take(n, pOut->text);
    return true;
}

} // namespace chattest
