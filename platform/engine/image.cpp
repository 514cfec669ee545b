/*
 * Turns PNG and JPEG bytes into RGBA8 pixels, and writes such pixels back as PNG. Image::decode()
 * picks a decoder by the leading bytes; the decoder reads the header, lets SizeAllowed() judge the
 * dimensions before the pixel buffer is allocated, and then converts to four bytes per pixel.
 * Errors raised inside libpng and libjpeg leave by longjmp to the setjmp of the function that
 * called the library, which frees the library's structs, empties the output and returns false.
 */
#include "platform/engine/image.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include "platform/engine/file_utils.h"
#include "platform/host/log.h"

namespace eng {
namespace {

int g_maxTextureSize = 4096;

// Both sides must lie within the texture limit, and the whole picture within the byte limit.
bool SizeAllowed(uint32_t w, uint32_t h) {
    if (w == 0 || h == 0)
        return false;
    if (w > static_cast<uint32_t>(maxTextureSize()) || h > static_cast<uint32_t>(maxTextureSize()))
        return false;
    // The product is taken in 64 bits, as it can overflow 32. A picture of 4096 by 4096 needs
    // 67108864 bytes, exactly the limit, and still passes.
    return static_cast<uint64_t>(w) * h * 4 <= Image::kMaxPixelBytes;
}

// ---- PNG

struct PngReader {
    const unsigned char *data;
    size_t len;
    size_t pos;
    jmp_buf jump;
};

// libpng requires that an error handler does not return, hence the jump back into DecodePng().
void PngError(png_structp png, png_const_charp msg) {
    host::log(host::LogLevel::Warn, "engine", "png: %s", msg ? msg : "error");
    PngReader *r = static_cast<PngReader *>(png_get_error_ptr(png));
    longjmp(r->jump, 1);
}

void PngWarning(png_structp, png_const_charp msg) {
    host::log(host::LogLevel::Warn, "engine", "png warning: %s", msg ? msg : "");
}

void PngRead(png_structp png, png_bytep out, png_size_t n) {
    PngReader *r = static_cast<PngReader *>(png_get_io_ptr(png));
    // pos never passes len, so the subtraction cannot wrap. png_error() does not return, so the
    // copy below runs only when all n bytes are there.
    if (n > r->len - r->pos)
        png_error(png, "truncated data");
    std::memcpy(out, r->data + r->pos, n);
    r->pos += n;
}

bool DecodePng(const unsigned char *data, size_t len, std::vector<unsigned char> &out, int *width, int *height) {
    PngReader reader{data, len, 0, {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, PngError, PngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Locals modified after setjmp must be volatile; the row table lives in a vector owned outside.
    std::vector<png_bytep> rows;
    // Reached a second time through PngError(). The vector is declared above this point, so the
    // return destroys it normally.
    if (setjmp(reader.jump)) {
        png_destroy_read_struct(&png, &info, nullptr);
        out.clear();
        return false;
    }
    png_set_read_fn(png, &reader, PngRead);
    // Raises libpng's own cap on width and height, which leaves the decision to SizeAllowed() just
    // after the header is read.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
    if (!SizeAllowed(w, h)) {
        host::log(host::LogLevel::Warn, "engine", "png: size %ux%u refused", static_cast<unsigned>(w),
                  static_cast<unsigned>(h));
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // These conversions bring each PNG colour type to 8-bit RGBA. A 1-bit grey picture, for
    // example, is widened to 8 bits, then to RGB, and then gets an alpha byte.
    if (depth == 16)
        png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if ((colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    // Transparency stored as a tRNS chunk becomes a real alpha channel.
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Adds an opaque alpha byte to RGB pixels only; pixels that already have alpha keep it.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    if (interlace != PNG_INTERLACE_NONE)
        png_set_interlace_handling(png);
    // Must follow the conversions above, since it makes the row size reflect them.
    png_read_update_info(png, info);
    // The row pointers below are spaced w * 4 bytes apart, so any other row size would make libpng
    // write outside its row.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4)
        png_error(png, "unexpected row size");
    // Sized before the row pointers are taken, because a later resize could move the buffer.
    out.resize(static_cast<size_t>(w) * h * 4);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = out.data() + static_cast<size_t>(y) * w * 4;
    png_read_image(png, rows.data());
    // Reads on to the end chunk, so a file cut off after its pixels fails as well.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// ---- JPEG

struct JpegError {
    // Must stay the first member: the handlers cast libjpeg's jpeg_error_mgr pointer back to
    // JpegError.
    jpeg_error_mgr mgr;
    jmp_buf jump;
    bool truncated;
};

void JpegErrorExit(j_common_ptr cinfo) {
    char msg[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, msg);
    host::log(host::LogLevel::Warn, "engine", "jpeg: %s", msg);
    longjmp(reinterpret_cast<JpegError *>(cinfo->err)->jump, 1);
}

// Stands in for libjpeg's own message hook. Negative levels are warnings: running out of data is
// noted as truncation, while other warnings are logged and decoding goes on.
void JpegEmit(j_common_ptr cinfo, int level) {
    if (level >= 0)
        return; // trace messages
    JpegError *e = reinterpret_cast<JpegError *>(cinfo->err);
    if (e->mgr.msg_code == JWRN_JPEG_EOF)
        e->truncated = true;
    e->mgr.num_warnings++;
    char msg[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, msg);
    host::log(host::LogLevel::Warn, "engine", "jpeg warning: %s", msg);
}

bool DecodeJpeg(const unsigned char *data, size_t len, std::vector<unsigned char> &out, int *width, int *height) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.emit_message = JpegEmit;
    err.truncated = false;
    std::vector<unsigned char> row;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        out.clear();
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(len));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // libjpeg has no conversion from CMYK or YCCK to RGB, so these are turned away before
    // decompression starts.
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK ||
        !SizeAllowed(cinfo.image_width, cinfo.image_height)) {
        host::log(host::LogLevel::Warn, "engine", "jpeg: colour space or size refused");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // The row buffer holds three bytes per pixel, so another component count would not fit it.
    if (cinfo.output_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    uint32_t w = cinfo.output_width, h = cinfo.output_height;
    out.resize(static_cast<size_t>(w) * h * 4);
    row.resize(static_cast<size_t>(w) * 3);
    while (cinfo.output_scanline < h) {
        JSAMPROW rp = row.data();
        // Read before the call, because jpeg_read_scanlines() advances output_scanline.
        unsigned y = cinfo.output_scanline;
        if (jpeg_read_scanlines(&cinfo, &rp, 1) != 1)
            break;
        unsigned char *dst = out.data() + static_cast<size_t>(y) * w * 4;
        // Widens RGB to RGBA with full alpha: pixel 2 is read from bytes 6 to 8 and lands in bytes
        // 8 to 11.
        for (uint32_t x = 0; x < w; ++x) {
            dst[x * 4 + 0] = row[x * 3 + 0];
            dst[x * 4 + 1] = row[x * 3 + 1];
            dst[x * 4 + 2] = row[x * 3 + 2];
            dst[x * 4 + 3] = 255;
        }
    }
    // A source cut short makes libjpeg pad with grey and warn; treat that as a failure.
    bool whole = cinfo.output_scanline == h && !err.truncated;
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (!whole) {
        out.clear();
        return false;
    }
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

} // namespace

int maxTextureSize() {
    return g_maxTextureSize;
}
void setMaxTextureSize(int size) {
    // Zero or less is ignored, so a failed query of the GL limit keeps the earlier value.
    if (size > 0)
        g_maxTextureSize = size;
}

ImageFormat Image::detectFormat(const unsigned char *data, size_t len) {
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!data)
        return ImageFormat::Unknown;
    // Each length test comes before the bytes are touched, so short input is simply Unknown.
    if (len >= 8 && std::memcmp(data, kPng, 8) == 0)
        return ImageFormat::Png;
    if (len >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return ImageFormat::Jpeg;
    return ImageFormat::Unknown;
}

bool Image::decode(const unsigned char *data, size_t len, std::vector<unsigned char> &rgba, int *width, int *height) {
    int w = 0, h = 0;
    bool ok = false;
    switch (detectFormat(data, len)) {
    case ImageFormat::Png:
        ok = DecodePng(data, len, rgba, &w, &h);
        break;
    case ImageFormat::Jpeg:
        ok = DecodeJpeg(data, len, rgba, &w, &h);
        break;
    case ImageFormat::Unknown:
        break;
    }
    if (!ok) {
        // Clearing keeps the capacity, so a caller's buffer can be reused after a failure.
        rgba.clear();
        return false;
    }
    *width = w;
    *height = h;
    return true;
}

bool Image::initWithData(const unsigned char *data, size_t len) {
    // Zeroed first, because decode() writes the dimensions only on success; a failed load leaves a
    // 0 by 0 image without pixels.
    m_width = m_height = 0;
    return decode(data, len, m_pixels, &m_width, &m_height);
}

namespace {

struct PngWriter {
    std::vector<unsigned char> *out;
    jmp_buf jump;
};

void PngWriteError(png_structp png, png_const_charp msg) {
    host::log(host::LogLevel::Warn, "engine", "png write: %s", msg ? msg : "error");
    longjmp(static_cast<PngWriter *>(png_get_error_ptr(png))->jump, 1);
}

void PngWriteData(png_structp png, png_bytep data, png_size_t n) {
    auto *w = static_cast<PngWriter *>(png_get_io_ptr(png));
    w->out->insert(w->out->end(), data, data + n);
}

// Empty but needed: given no flush function, libpng falls back to one that treats the io pointer
// as a FILE.
void PngFlush(png_structp) {}

} // namespace

bool encodePng(const unsigned char *rgba, int width, int height, bool bottomRowFirst, std::vector<unsigned char> &out) {
    out.clear();
    if (!rgba || width <= 0 || height <= 0)
        return false;
    PngWriter writer{&out, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, PngWriteError, PngWarning);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    // With a null info the setjmp is skipped, and the destroy call accepts the null pointer.
    if (!info || setjmp(writer.jump)) {
        png_destroy_write_struct(&png, &info);
        out.clear();
        return false;
    }
    png_set_write_fn(png, &writer, PngWriteData, PngFlush);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    for (int y = 0; y < height; ++y) {
        // Flips by reordering pointers, without copying pixels: with height 4 and bottomRowFirst,
        // output row 0 is source row 3.
        int src = bottomRowFirst ? height - 1 - y : y;
        // libpng's row type is not const, though writing only reads the pixels.
        rows[y] = const_cast<png_bytep>(rgba + static_cast<size_t>(src) * width * 4);
    }
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool writePng(const std::string &path, const unsigned char *rgba, int width, int height, bool bottomRowFirst) {
    std::vector<unsigned char> bytes;
    // Encoding finishes in memory first, so a failure here leaves an existing file untouched.
    if (!encodePng(rgba, width, height, bottomRowFirst, bytes))
        return false;
    return FileUtils::instance().writeFileAtomic(path, bytes.data(), bytes.size());
}

} // namespace eng
