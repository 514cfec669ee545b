#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

enum class ImageFormat { Unknown, Png, Jpeg };

// A decoded picture: RGBA8, straight alpha, top row first.
class Image {
public:
    // Refused above this many pixel bytes, whatever the texture size limit.
    static constexpr size_t kMaxPixelBytes = 64u << 20;

    static ImageFormat detectFormat(const unsigned char *data, size_t len);

    // PNG or JPEG, told apart by their bytes. Bounded by len; false on any bad input.
    bool initWithData(const unsigned char *data, size_t len);
    // Into a caller's buffer (reused across calls).
    static bool decode(const unsigned char *data, size_t len, std::vector<unsigned char> &rgba, int *width,
                       int *height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    const std::vector<unsigned char> &pixels() const { return m_pixels; }
    std::vector<unsigned char> &pixels() { return m_pixels; }

private:
    int m_width = 0, m_height = 0;
    std::vector<unsigned char> m_pixels;
};

// The largest texture side accepted: GL's limit once a context was seen, else 4096.
int maxTextureSize();
void setMaxTextureSize(int size);

// PNG of RGBA8 pixels; bottomRowFirst is GL read-back order, written top row first.
bool encodePng(const unsigned char *rgba, int width, int height, bool bottomRowFirst, std::vector<unsigned char> &out);
bool writePng(const std::string &path, const unsigned char *rgba, int width, int height, bool bottomRowFirst);

} // namespace eng
