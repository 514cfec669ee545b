// The sprite block reader: validate a block, then take and decode every frame.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/spr_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    SPRHEAD h;
    if (!SprCheckBlock(data, size) || !SprCheckHeader(data, size, &h))
        return 0;
    std::vector<uint8_t> index, alpha;
    // At most 64 frames are tried, which bounds the time a header with a large frame count can
    // take.
    for (int f = 0; f < h.Frames && f < 64; ++f) {
        uint32_t len = 0;
        const SPRFRAME *frame = SprFrameInBlock(data, size, f, &len);
        if (!frame)
            continue;
        KSprRunReader rd(frame, len);
        size_t pixels = size_t(rd.Width()) * size_t(rd.Height());
        SprRun run;
        // The volatile read keeps the compiler from dropping the load, so each index a run points
        // to is really touched.
        while (rd.Next(run))
            if (run.pIndexes)
                for (int i = 0; i < run.nCount; ++i)
                    (void)*(volatile const uint8_t *)&run.pIndexes[i];
        // Frames over 1048576 pixels are walked but not decoded, which limits the memory for both
        // vectors.
        if (pixels > (1u << 20))
            continue;
        index.resize(pixels);
        alpha.resize(pixels);
        SprDecodeFrameIndexes(frame, len, h.Colors, index.data(), alpha.data(), pixels);
    }
    return 0;
}
