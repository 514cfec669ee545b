/*
 * Encodes RGBA pictures as PNG or JPEG bytes in memory, and makes, crops and turns the pictures
 * that tests feed to image code. The encoders convert each pixel from four bytes to the layout of
 * the target format and collect the output in a vector. Pixels are found at (y * width + x) * 4
 * throughout, so rgba must hold width * height * 4 bytes.
 */
#include "support/picture_writers.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <png.h>

namespace testsupport {
namespace {

// libpng calls this repeatedly as output becomes ready. The io pointer is the vector given to
// png_set_write_fn, and each call appends to it.
void PngWrite(png_structp png, png_bytep data, png_size_t n) {
    auto *out = static_cast<std::vector<unsigned char> *>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}
// Empty because nothing is buffered. A null flush function would select libpng's default, which
// treats the io pointer as a FILE.
void PngFlush(png_structp) {}

} // namespace

std::vector<unsigned char> EncodePng(const Picture &pic, PngKind kind) {
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // With no error callback set, libpng reports a failure by jumping back here, and the caller
    // gets an empty vector.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    // These values serve Rgba and Interlaced, which the switch leaves alone. channels counts bytes
    // per pixel, hence 8 for Rgba16.
    int type = PNG_COLOR_TYPE_RGBA, depth = 8, channels = 4;
    switch (kind) {
    case PngKind::Rgb:
        type = PNG_COLOR_TYPE_RGB, channels = 3;
        break;
    case PngKind::Grey:
        type = PNG_COLOR_TYPE_GRAY, channels = 1;
        break;
    case PngKind::GreyAlpha:
        type = PNG_COLOR_TYPE_GRAY_ALPHA, channels = 2;
        break;
    case PngKind::Palette:
        type = PNG_COLOR_TYPE_PALETTE, channels = 1;
        break;
    case PngKind::Rgba16:
        depth = 16, channels = 8;
        break;
    default:
        break;
    }
    png_set_IHDR(png, info, pic.width, pic.height, depth, type,
                 kind == PngKind::Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    std::vector<unsigned char> rows(static_cast<size_t>(pic.width) * pic.height * channels);
    for (int i = 0; i < pic.width * pic.height; ++i) {
        const unsigned char *s = &pic.rgba[static_cast<size_t>(i) * 4];
        unsigned char *d = &rows[static_cast<size_t>(i) * channels];
        switch (kind) {
        case PngKind::Rgb:
            d[0] = s[0], d[1] = s[1], d[2] = s[2];
            break;
        case PngKind::Grey:
            d[0] = s[0];
            break;
        case PngKind::GreyAlpha:
            d[0] = s[0], d[1] = s[3];
            break;
        // Colours enter the palette in order of first appearance, ignoring alpha: red, blue, red
        // gives the indices 0, 1, 0. Once 256 colours are held, any new one is written as index 0.
        case PngKind::Palette: {
            int idx = -1;
            for (size_t k = 0; k < palette.size(); ++k)
                if (palette[k].red == s[0] && palette[k].green == s[1] && palette[k].blue == s[2])
                    idx = static_cast<int>(k);
            if (idx < 0 && palette.size() < 256) {
                palette.push_back(png_color{s[0], s[1], s[2]});
                idx = static_cast<int>(palette.size()) - 1;
            }
            d[0] = static_cast<unsigned char>(idx < 0 ? 0 : idx);
            break;
        }
        case PngKind::Rgba16:
            // Writing the byte twice scales it exactly to 16 bits, 0x80 to 0x8080 and 255 to
            // 65535, and makes the byte order irrelevant.
            for (int c = 0; c < 4; ++c)
                d[c * 2] = d[c * 2 + 1] = s[c];
            break;
        default:
            for (int c = 0; c < 4; ++c)
                d[c] = s[c];
        }
    }
    // The palette is complete only after the pixel loop and has to be set before png_write_info,
    // so the pixels are converted first.
    if (kind == PngKind::Palette)
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    png_write_info(png, info);
    std::vector<png_bytep> rp(static_cast<size_t>(pic.height));
    for (int y = 0; y < pic.height; ++y)
        rp[y] = &rows[static_cast<size_t>(y) * pic.width * channels];
    // Takes full rows and runs the Adam7 passes itself, so the interlaced kind needs no loop of
    // its own.
    png_write_image(png, rp.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// grey wins when both flags are set.
std::vector<unsigned char> EncodeJpeg(const Picture &pic, bool grey, bool cmyk) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char *buf = nullptr;
    unsigned long size = 0;
    // Starting from a null buf, libjpeg allocates and grows the buffer itself. buf and size are
    // final only after jpeg_finish_compress, and the caller must free the buffer.
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = pic.width;
    c.image_height = pic.height;
    c.input_components = grey ? 1 : cmyk ? 4 : 3;
    c.in_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    // Reads in_color_space, so that must be set before. Quality and sampling factors come after,
    // or the defaults would overwrite them.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    for (int i = 0; i < c.num_components; ++i)
        c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(pic.width) * c.input_components);
    while (c.next_scanline < c.image_height) {
        const unsigned char *s = &pic.rgba[static_cast<size_t>(c.next_scanline) * pic.width * 4];
        // The fourth CMYK component repeats the first: a pixel of 10, 20, 30 is written as 10, 20,
        // 30, 10.
        for (int x = 0; x < pic.width; ++x)
            for (int k = 0; k < c.input_components; ++k)
                row[static_cast<size_t>(x) * c.input_components + k] = s[x * 4 + (k < 3 ? k : 0)];
        JSAMPROW rp = row.data();
        jpeg_write_scanlines(&c, &rp, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<unsigned char> out(buf, buf + size);
    jpeg_destroy_compress(&c);
    free(buf);
    return out;
}

// Red rises from 0 to 255 across and green does so downwards: a width of 5 gives 0, 63, 127, 191,
// 255. Up to 256 columns and rows, each has its own value. A side of one pixel divides by 1
// instead of 0. Blue wraps at 256.
Picture MakeTestPicture(int w, int h) {
    Picture p;
    p.width = w;
    p.height = h;
    p.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char *d = &p.rgba[(static_cast<size_t>(y) * w + x) * 4];
            d[0] = static_cast<unsigned char>(x * 255 / (w > 1 ? w - 1 : 1));
            d[1] = static_cast<unsigned char>(y * 255 / (h > 1 ? h - 1 : 1));
            d[2] = static_cast<unsigned char>((x * 7 + y * 13) * 5);
            d[3] = 255;
        }
    return p;
}

// Only alpha is cleared, so the margin keeps its colours. The right and bottom edges are
// exclusive: left 2 with tw 3 keeps columns 2 to 4.
Picture MakeTrimmablePicture(int w, int h, int left, int top, int tw, int th) {
    Picture p = MakeTestPicture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x < left || x >= left + tw || y < top || y >= top + th)
                p.rgba[(static_cast<size_t>(y) * w + x) * 4 + 3] = 0;
    return p;
}

// Copies without clipping, from (x + c, y + r) to (c, r).
Picture CropPicture(const Picture &pic, int x, int y, int w, int h) {
    Picture p;
    p.width = w, p.height = h;
    p.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            for (int k = 0; k < 4; ++k)
                p.rgba[(static_cast<size_t>(r) * w + c) * 4 + k] =
                    pic.rgba[(static_cast<size_t>(y + r) * pic.width + x + c) * 4 + k];
    return p;
}

// The target pixel at row r, column c comes from source row height - 1 - c, column r. A 3 x 2
// picture becomes 2 x 3: its bottom left pixel lands at the top left, and its top row fills column
// 1.
Picture RotateClockwise(const Picture &pic) {
    Picture p;
    p.width = pic.height, p.height = pic.width;
    p.rgba.resize(pic.rgba.size());
    for (int r = 0; r < p.height; ++r)
        for (int c = 0; c < p.width; ++c)
            for (int k = 0; k < 4; ++k)
                p.rgba[(static_cast<size_t>(r) * p.width + c) * 4 + k] =
                    pic.rgba[(static_cast<size_t>(pic.height - 1 - c) * pic.width + r) * 4 + k];
    return p;
}

} // namespace testsupport
