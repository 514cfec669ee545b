// PNG and JPEG decoding into RGBA8, and the inputs it must refuse.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>
#include <zlib.h>

#include "platform/engine/image.h"
#include "support/log_capture.h"
#include "support/picture_writers.h"

namespace {

using eng::Image;
using testsupport::EncodeJpeg;
using testsupport::EncodePng;
using testsupport::MakeTestPicture;
using testsupport::Picture;

uint32_t Be32(const unsigned char *p) {
    // The first byte is widened to unsigned before the shift, since a promoted int with a byte of
    // 128 or more would reach the sign bit. The other bytes stay below 2^24.
    return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

void PutBe32(unsigned char *p, uint32_t v) {
    p[0] = v >> 24, p[1] = (v >> 16) & 255, p[2] = (v >> 8) & 255, p[3] = v & 255;
}

// Offset of the first chunk of that type, or 0.
size_t FindChunk(const std::vector<unsigned char> &png, const char *type) {
    // Chunks start after the 8-byte PNG signature, which is also why 0 can stand for "not found".
    size_t pos = 8;
    // Both the length and the type must lie inside the data before they are read.
    while (pos + 8 <= png.size()) {
        uint32_t len = Be32(&png[pos]);
        if (std::memcmp(&png[pos + 4], type, 4) == 0)
            return pos;
        // The length field counts the chunk's data alone. Length, type and CRC add 4 bytes apiece,
        // hence 12.
        pos += 12 + len;
    }
    return 0;
}

// A PNG header claiming this size, with a valid header CRC and a little image data.
std::vector<unsigned char> HugePng(uint32_t w, uint32_t h) {
    std::vector<unsigned char> png = EncodePng(MakeTestPicture(2, 2));
    size_t ihdr = FindChunk(png, "IHDR");
    PutBe32(&png[ihdr + 8], w);
    PutBe32(&png[ihdr + 12], h);
    // The CRC covers the type and the 13 data bytes of IHDR, 17 in total, and is stored right
    // after them at 4 + 17 = 21. With a stale CRC the decoder could refuse the file for that
    // instead of for its size.
    uint32_t crc = crc32(0, &png[ihdr + 4], 17);
    PutBe32(&png[ihdr + 21], crc);
    return png;
}

// Returns the offset of the first FF byte followed by the marker, or 0. The scan starts at 2, past
// the start-of-image marker, so 0 cannot be a real hit. It looks at raw bytes and does not step by
// segments.
size_t FindMarker(const std::vector<unsigned char> &jpg, unsigned char marker) {
    for (size_t i = 2; i + 1 < jpg.size(); ++i)
        if (jpg[i] == 0xFF && jpg[i + 1] == marker)
            return i;
    return 0;
}

TEST(PictureDecoder, BadInputTable) {
    testsupport::LogCapture log; // libpng and libjpeg complaints go to the log
    eng::setMaxTextureSize(16384); // as on the GL of the tests: the 64 MiB rule must refuse on its own

    std::vector<unsigned char> png = EncodePng(MakeTestPicture(32, 32));
    std::vector<unsigned char> jpg = EncodeJpeg(MakeTestPicture(32, 32));
    size_t idat = FindChunk(png, "IDAT");
    // The offset is used below to cut the file, so a miss has to stop the test here.
    ASSERT_GT(idat, 0u);
    size_t sof = FindMarker(jpg, 0xC0);
    ASSERT_GT(sof, 0u);
    // A JPEG segment length is big-endian and includes its own two bytes. Therefore sof + 2 +
    // sofLen is the first byte after the segment, which is where the "cut after start of frame"
    // case ends.
    size_t sofLen = (jpg[sof + 2] << 8) | jpg[sof + 3];
    std::vector<unsigned char> random(64);
    // A fixed seed repeats the same bytes from run to run with the same C library.
    srand(7);
    for (auto &b : random)
        b = static_cast<unsigned char>(rand());
    const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};

    // The PNG cut keeps the 8 bytes of chunk length and type plus 20 bytes of data. The 4096 x
    // 4097 case needs 67,125,248 bytes as RGBA, 16,384 more than 64 MiB, while both sides stay
    // below the texture limit set above.
    struct Case {
        const char *name;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"empty", {}},
        {"png signature alone", std::vector<unsigned char>(png.begin(), png.begin() + 8)},
        {"png cut in image data", std::vector<unsigned char>(png.begin(), png.begin() + idat + 8 + 20)},
        {"png claims 100000 x 100000", HugePng(100000, 100000)},
        {"png over 64 MiB of pixels", HugePng(4096, 4097)},
        {"jpeg cut after start of frame", std::vector<unsigned char>(jpg.begin(), jpg.begin() + sof + 2 + sofLen)},
        {"jpeg cut in scan data", std::vector<unsigned char>(jpg.begin(), jpg.begin() + jpg.size() / 2)},
        {"64 random bytes", random},
        {"gif", std::vector<unsigned char>(gif, gif + sizeof(gif))},
        {"cmyk jpeg", EncodeJpeg(MakeTestPicture(8, 8), false, true)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Exactly sized heap copies, so that the address sanitizer sees any read past the end.
        unsigned char *copy = c.bytes.empty() ? nullptr : new unsigned char[c.bytes.size()];
        // The empty case passes a null pointer with size 0, so memcpy has to be skipped.
        if (copy)
            std::memcpy(copy, c.bytes.data(), c.bytes.size());
        Image image;
        EXPECT_FALSE(image.initWithData(copy, c.bytes.size()));
        // A refused picture must leave no partly decoded pixels behind.
        EXPECT_TRUE(image.pixels().empty());
        delete[] copy;
    }
    // The limit outlives this test, so it is lowered again before others run.
    eng::setMaxTextureSize(4096);
}

TEST(PictureDecoder, PngKindsDecodeToWrittenPixels) {
    Picture pic = MakeTestPicture(7, 5); // odd sizes: no row padding hides an error
    struct Case {
        testsupport::PngKind kind;
        const char *name;
        bool grey;
    } cases[] = {{testsupport::PngKind::Rgba, "rgba", false},
                 {testsupport::PngKind::Rgb, "rgb", false},
                 {testsupport::PngKind::Grey, "grey", true},
                 {testsupport::PngKind::GreyAlpha, "grey alpha", true},
                 {testsupport::PngKind::Palette, "palette", false},
                 {testsupport::PngKind::Rgba16, "16-bit", false},
                 {testsupport::PngKind::Interlaced, "interlaced", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> bytes = EncodePng(pic, c.kind);
        Image image;
        ASSERT_TRUE(image.initWithData(bytes.data(), bytes.size()));
        ASSERT_EQ(image.width(), 7);
        ASSERT_EQ(image.height(), 5);
        for (int i = 0; i < 35; ++i) {
            const unsigned char *s = &pic.rgba[i * 4];
            const unsigned char *d = &image.pixels()[i * 4];
            // Grey kinds are expected to repeat the source's red value in all three colour
            // channels.
            unsigned char want[4] = {s[0], c.grey ? s[0] : s[1], c.grey ? s[0] : s[2], s[3]};
            ASSERT_EQ(std::memcmp(d, want, 4), 0) << "pixel " << i;
        }
    }
}

TEST(PictureDecoder, JpegDecodesWithinThreePerChannel) {
    Picture pic;
    pic.width = 16;
    pic.height = 8;
    pic.rgba.resize(16 * 8 * 4);
    for (int i = 0; i < 128; ++i) { // smooth colours, which JPEG keeps closely
        int x = i % 16, y = i / 16;
        // Red runs from 40 to 160 and green from 60 to 130, well away from 0 and 255 where
        // clamping could distort the comparison.
        pic.rgba[i * 4 + 0] = static_cast<unsigned char>(40 + x * 8);
        pic.rgba[i * 4 + 1] = static_cast<unsigned char>(60 + y * 10);
        pic.rgba[i * 4 + 2] = 120;
        pic.rgba[i * 4 + 3] = 255;
    }
    for (bool grey : {false, true}) {
        SCOPED_TRACE(grey ? "grey" : "colour");
        std::vector<unsigned char> bytes = EncodeJpeg(pic, grey);
        Image image;
        ASSERT_TRUE(image.initWithData(bytes.data(), bytes.size()));
        ASSERT_EQ(image.width(), 16);
        ASSERT_EQ(image.height(), 8);
        for (int i = 0; i < 128; ++i)
            for (int ch = 0; ch < 3; ++ch) {
                // A grey JPEG has one channel, compared here with the source's red and expected in
                // all three outputs.
                int want = pic.rgba[i * 4 + (grey ? 0 : ch)];
                ASSERT_NEAR(image.pixels()[i * 4 + ch], want, 3) << "pixel " << i << " channel " << ch;
            }
        // JPEG stores no alpha, so the decoder has to fill in 255.
        EXPECT_EQ(image.pixels()[3], 255);
    }
}

TEST(PictureDecoder, EncodedPngRoundTripsBottomFirstRows) {
    // Read-back rows come bottom first; the writer stores them top first.
    unsigned char rows[2 * 1 * 4] = {1, 2, 3, 255, 9, 8, 7, 255}; // bottom row, then top row
    std::vector<unsigned char> png;
    ASSERT_TRUE(eng::encodePng(rows, 1, 2, true, png));
    Image image;
    ASSERT_TRUE(image.initWithData(png.data(), png.size()));
    // The second row passed in comes out first, because the writer turned the rows over.
    EXPECT_EQ(image.pixels()[0], 9);
    EXPECT_EQ(image.pixels()[4], 1);
}

} // namespace
