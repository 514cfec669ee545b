// Server list container: any bytes through the open with the catalog's key. A container that
// opens holds a payload of body - 16 bytes that seals back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/server_list_box.h"
#include "app/update_catalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const serverlist::Key key = serverlist::DeriveKey(catalog::kCatalogName);
    std::string plain;
    if (!serverlist::Open(key, data, size, plain)) {
        if (!plain.empty())
            std::abort();
        return 0;
    }
    if (plain.size() + serverlist::kHeaderBytes != size)
        std::abort();
    uint32_t nonce;
    std::memcpy(&nonce, data + 4, 4);
    std::string again = serverlist::Seal(key, nonce, plain.data(), plain.size());
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0)
        std::abort();
    return 0;
}
