// Server description reader: the record file, a NUL, then the picture. What reads must write
// and read back to the same description.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/mkworld/desc_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string in(reinterpret_cast<const char *>(data), size);
    size_t nul = in.find('\0');
    std::string records = in.substr(0, nul), picture = nul == std::string::npos ? "" : in.substr(nul + 1);
    world::WorldDesc w;
    std::string error;
    if (!world::ReadWorldTexts({{"world.txt", records}}, picture, &w, &error))
        return 0;
    const std::string text = world::ServerWorldText(w);
    world::WorldDesc back;
    if (!world::ReadWorldTexts({{"world.txt", text}}, world::ServerPictureText(w), &back, &error))
        std::abort();
    if (world::ServerWorldText(back) != text || back.cells != w.cells)
        std::abort();
    return 0;
}
