// The captcha's picture cut: any bytes as the pictures file and any picture number (the first
// byte) give a range inside the file or none, and the picture decoder reads only that range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/engine/image.h"
#include "ui/base/captcha.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const int k = static_cast<int>(static_cast<int8_t>(data[0]));
    // The offsets reach past any input, so the file is taken as the rest, placed to end at the
    // range of the picture when it is long enough; otherwise the cut must refuse it.
    const size_t n = size - 1;
    size_t begin = 0, length = 0;
    if (KCaptchaPictures::Range(n, k, &begin, &length)) {
        if (begin + length > n)
            std::abort();
        return 0;
    }
    // A file sized exactly to the picture's end, the input as the picture's bytes.
    if (k < 1 || k > KCaptchaPictures::PICTURE_COUNT)
        return 0;
    const size_t end = static_cast<size_t>(KCaptchaPictures::kFileOffset[k + 1]);
    const size_t start = static_cast<size_t>(KCaptchaPictures::kFileOffset[k]);
    const size_t take = n < end - start ? n : end - start;
    std::vector<unsigned char> file(end, 0);
    std::memcpy(file.data() + start, data + 1, take);
    if (!KCaptchaPictures::Range(file.size(), k, &begin, &length) || begin != start || begin + length != file.size())
        std::abort();
    std::unique_ptr<unsigned char[]> cut(new unsigned char[length]);
    std::memcpy(cut.get(), file.data() + begin, length);
    std::vector<unsigned char> rgba;
    int w = 0, h = 0;
    eng::Image::decode(cut.get(), length, rgba, &w, &h);
    // The same picture cut one byte short of its end is refused.
    if (KCaptchaPictures::Range(file.size() - 1, k, &begin, &length))
        std::abort();
    return 0;
}
