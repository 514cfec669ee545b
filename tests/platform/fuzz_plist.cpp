// Property-list and Base64 readers over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/engine/base64.h"
#include "platform/engine/plist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *p = reinterpret_cast<const char *>(data);
    eng::PlistStringDict dict;
    // A failed parse must leave the dictionary empty, so a caller never sees half-read entries.
    if (!eng::parsePlistStringDict(p, size, dict) && !dict.empty())
        abort();

    std::vector<unsigned char> bytes;
    // Four characters give three bytes, less one for each closing '='. For "QQ==" that is 3 - 1 -
    // 1 = 1. The size tests come first so that short input is not indexed before its start.
    if (eng::base64Decode(p, size, bytes) &&
        bytes.size() != size / 4 * 3 - (size && p[size - 1] == '=') - (size > 1 && p[size - 2] == '='))
        abort();
    std::string enc = eng::base64Encode(data, size);
    std::vector<unsigned char> back;
    if (!eng::base64Decode(enc.data(), enc.size(), back) || back != std::vector<unsigned char>(data, data + size))
        abort();
    return 0;
}
