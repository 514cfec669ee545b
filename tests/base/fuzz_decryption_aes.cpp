// Payload decryption over arbitrary text, and over arbitrary ciphertext sealed as Base64.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/decryption_aes.h"
#include "platform/engine/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    if (DecryptionAES(text.c_str()).size() > size)
        abort();
    std::string sealed = eng::base64Encode(data, size);
    if (DecryptionAES(sealed.c_str()).size() >= size + (size == 0))
        abort();
    return 0;
}
