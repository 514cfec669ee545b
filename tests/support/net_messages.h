#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

// "4C 02 00" -> {0x4C, 0x02, 0x00}; spaces are ignored.
Bytes HexBytes(const char *pHex);
Bytes Concat(std::initializer_list<Bytes> parts);

// A server message of a fixed size: the id, then filler bytes.
Bytes FixedMessage(uint8_t nId, size_t nSize, uint8_t nFill = 0);
// A variable server message: the id, uint16 (total - 1), then the body.
Bytes VariableMessage(uint8_t nId, const Bytes &body);

// Valid messages laid end to end and cut into frame payloads of at most nMaxFrame bytes that
// hold whole messages. pSizes[i] is the size-table entry of id 65 + i (256 entries); every id
// with a size takes part, variable ones with totals nVariableMin..nVariableMax. Reproducible
// from the seed.
struct MessageStream {
    std::vector<Bytes> frames;
    size_t nMessages = 0;
    size_t nBytes = 0;
};
MessageStream MakeMessageStream(const int32_t *pSizes, size_t nTotalBytes, uint32_t nSeed, size_t nMaxFrame,
                                size_t nVariableMin, size_t nVariableMax);

} // namespace testsupport
