// Voice texts of other players: a failed decode leaves the output alone, a good one adds at most
// the input length - 6 bytes, and any bytes come back from their own text form.
#include <cstdlib>
#include <string>

#include "ui/chat/audio_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string kBefore = "before";
    std::string out = kBefore;
    if (BinaryStringDecode(data, size, out)) {
        if (size < VOICE_TEXT_HEADER_SIZE || out.size() - kBefore.size() > size - VOICE_TEXT_HEADER_SIZE ||
            out.compare(0, kBefore.size(), kBefore) != 0)
            std::abort();
    } else if (out != kBefore) {
        std::abort();
    }
    std::string text, back;
    if (!BinaryStringEncode(data, size, text) || text.find('\0') != std::string::npos)
        std::abort();
    const bool bDecoded = BinaryStringDecode(reinterpret_cast<const unsigned char *>(text.data()), text.size(), back);
    if (bDecoded != (size > 0) || back != std::string(reinterpret_cast<const char *>(data), size))
        std::abort();
    return 0;
}
