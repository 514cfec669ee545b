// The key-value file reader: any bytes parse without reading past them, and what was read
// writes back to a text that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/engine/kv_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::map<std::string, std::string> first, second;
    eng::KeyValueStore::parse(reinterpret_cast<const char *>(data), size, first);
    std::string text = eng::KeyValueStore::serialize(first);
    if (eng::KeyValueStore::parse(text.data(), text.size(), second) != 0 || first != second)
        std::abort();
    return 0;
}
