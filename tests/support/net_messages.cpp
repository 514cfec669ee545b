/*
 * Builds server messages as raw bytes: from hex text, from an id with filler, from an id with a
 * body, or as a long random stream. The stream maker picks ids from the size table, fills the
 * bytes from one seeded generator, frames variable messages with VariableMessage and packs whole
 * messages into payloads.
 */
#include "support/net_messages.h"

#include <cctype>
#include <random>

namespace testsupport {

Bytes HexBytes(const char *pHex) {
    Bytes out;
    // Holds the high digit until its partner arrives, -1 when none waits. Pairing runs across
    // skipped characters, so "4 C" still gives 0x4C; a last digit without a partner adds no byte.
    int nHigh = -1;
    for (const char *p = pHex; *p; ++p) {
        if (!std::isxdigit(static_cast<unsigned char>(*p)))
            continue;
        int v = std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0' : (std::tolower(*p) - 'a' + 10);
        if (nHigh < 0) {
            nHigh = v;
        } else {
            out.push_back(static_cast<uint8_t>(nHigh << 4 | v));
            nHigh = -1;
        }
    }
    return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &b : parts)
        out.insert(out.end(), b.begin(), b.end());
    return out;
}

Bytes FixedMessage(uint8_t nId, size_t nSize, uint8_t nFill) {
    Bytes b(nSize, nFill);
    if (nSize)
        b[0] = nId;
    return b;
}

Bytes VariableMessage(uint8_t nId, const Bytes &body) {
    // The 3 covers the id and the two length bytes, low byte first: a body of 5 totals 8 and
    // stores 07 00.
    const size_t nTotal = body.size() + 3;
    Bytes b{nId, static_cast<uint8_t>((nTotal - 1) & 0xFF), static_cast<uint8_t>((nTotal - 1) >> 8)};
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

MessageStream MakeMessageStream(const int32_t *pSizes, size_t nTotalBytes, uint32_t nSeed, size_t nMaxFrame,
                                size_t nVariableMin, size_t nVariableMax) {
    std::vector<uint8_t> ids;
    for (int i = 0; i < 189; ++i)
        if (pSizes[i] != 0 && (pSizes[i] < 0 || static_cast<size_t>(pSizes[i]) <= nMaxFrame))
            ids.push_back(static_cast<uint8_t>(65 + i));
    MessageStream s;
    if (ids.empty())
        return s;
    std::mt19937 rng(nSeed);
    std::uniform_int_distribution<size_t> pickId(0, ids.size() - 1);
    std::uniform_int_distribution<size_t> pickVar(nVariableMin, nVariableMax);
    std::uniform_int_distribution<int> pickByte(0, 255);
    Bytes frame;
    while (s.nBytes < nTotalBytes) {
        const uint8_t nId = ids[pickId(rng)];
        const int32_t nSize = pSizes[nId - 65];
        Bytes msg;
        if (nSize < 0) {
            // The drawn total includes the 3 header bytes, so nVariableMin must be at least 3 or
            // the unsigned subtraction wraps.
            Bytes body(pickVar(rng) - 3);
            for (uint8_t &c : body)
                c = static_cast<uint8_t>(pickByte(rng));
            msg = VariableMessage(nId, body);
        } else {
            msg.resize(static_cast<size_t>(nSize));
            for (uint8_t &c : msg)
                c = static_cast<uint8_t>(pickByte(rng));
            msg[0] = nId;
        }
        // A message is never split, so nVariableMax must not exceed nMaxFrame.
        if (frame.size() + msg.size() > nMaxFrame) {
            s.frames.push_back(std::move(frame));
            frame.clear();
        }
        frame.insert(frame.end(), msg.begin(), msg.end());
        s.nBytes += msg.size();
        ++s.nMessages;
    }
    if (!frame.empty())
        s.frames.push_back(std::move(frame));
    return s;
}

} // namespace testsupport
