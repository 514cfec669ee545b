/*
 * Drives XPackFile from the outside. Paks are built by PakWriter, bent where a case needs it, then
 * opened from a file, a buffer or the expansion zip, and their elements are read back and compared
 * byte for byte. The calls run in a set order: Open or OpenMemory, then XFindElemFile to fill a
 * reference, then XElemFileRead for plain elements, or GetSprHeader and GetSprFrame for sprites.
 * The element cache is shared between XPackFile objects, so several cases watch its slots as well
 * as the bytes returned.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "base/pack_file.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/message_box.h"
#include "platform/host/log.h"
#include "support/files.h"
#include "support/pak_writer.h"
#include "support/spr_writer.h"

using testsupport::PakWriter;
using Bytes = std::vector<uint8_t>;

namespace {

// Alternates at random between 64-byte runs of text and 32-byte runs of noise, so a packer meets
// both repeats and bytes it cannot shrink. The same n and seed give the same bytes, and the inner
// size checks cut the last run so that exactly n bytes come out.
Bytes Mixed(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    static const char words[] = "the pak reader keeps ten elements; ";
    Bytes out;
    out.reserve(n);
    while (out.size() < n) {
        if (rng() % 2) {
            for (size_t i = 0; i < 64 && out.size() < n; ++i)
                out.push_back(uint8_t(words[(i + seed) % (sizeof words - 1)]));
        } else {
            for (size_t i = 0; i < 32 && out.size() < n; ++i)
                out.push_back(uint8_t(rng()));
        }
    }
    return out;
}

// Three colours make 9 palette bytes behind the 32-byte head. The frames differ widely in size, 3
// x 2 = 6 pixels against 40 x 30 = 1200, and in the large one pixels 0, 7, 14 and so on have alpha
// 0 while the rest have 255.
testsupport::SprWriter TwoFrameSprite() {
    testsupport::SprWriter s;
    s.width = 4;
    s.height = 3;
    s.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    s.AddFrame(3, 2, 0, 0, {{0, 255}, {1, 255}, {0, 0}, {0, 0}, {2, 128}, {2, 128}});
    std::vector<testsupport::SprPixel> big(40 * 30);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = {uint8_t(i % 3), uint8_t(i % 7 ? 255 : 0)};
    s.AddFrame(40, 30, 1, 1, big);
    return s;
}

// Writes x low byte first whatever the host's byte order: 0x7FFFFFF0 becomes F0 FF FF 7F. The
// vector must already reach past at + 3, because nothing is appended or checked.
void Put32(Bytes &v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

// Gives each case a temporary folder of its own as writable folder, with dl below it for
// pre-downloads. The folder strings, log sink and message boxes are global, so TearDown has to
// undo what SetUp did.
class PakTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_SDcardDirPath = dir.path() + "/";
        m_PreDownloadDirPath = dir.path() + "/dl/";
        eng::clearMessageBoxes();
        // The sink captures this, so TearDown must remove it before the fixture is destroyed.
        // rfind with position 0 matches the prefix at the start of the text only.
        host::setLogSink([this](host::LogLevel, const std::string &, const std::string &text) {
            if (text.rfind("index: ", 0) == 0)
                indexLines.push_back(text);
        });
    }
    void TearDown() override {
        host::setLogSink(nullptr);
        eng::clearMessageBoxes();
        m_SDcardDirPath.clear();
        m_PreDownloadDirPath.clear();
    }

    // An empty result can mean absent, of size 0 or unreadable; found tells the first case from
    // the other two.
    static Bytes ReadWhole(XPackFile &pak, uint32_t id, bool *found = nullptr) {
        XPackElemFileRef ref;
        bool ok = pak.XFindElemFile(id, ref);
        if (found)
            *found = ok;
        if (!ok)
            return {};
        // Eight bytes more than the element claims, so a read running past its end would show up
        // as a longer result.
        Bytes out(size_t(ref.nSize) + 8);
        size_t n = pak.XElemFileRead(ref, out.data(), out.size());
        out.resize(n);
        return out;
    }
    // Walks the slots upward from 0 until CacheSlotInfo returns false. Pak number and id must both
    // match, since two paks may hold the same id.
    static bool InCache(int pak, uint32_t id) {
        int p;
        uint32_t i;
        for (int s = 0; XPackFile::CacheSlotInfo(s, p, i); ++s)
            if (p == pak && i == id)
                return true;
        return false;
    }

    testsupport::TempDir dir;
    std::vector<std::string> indexLines;
};

// A pak of four kinds of element, used by most cases below.
struct Fixture {
    Bytes stored = Mixed(3000, 1);
    Bytes big = Mixed(1 << 20, 2);
    testsupport::SprWriter spr = TwoFrameSprite();
    uint32_t storedId = PakWriter::IdOf("\\settings\\a.txt");
    uint32_t bigId = PakWriter::IdOf("maps\\big.dat");
    uint32_t emptyId = PakWriter::IdOf("\\empty");
    uint32_t sprId = PakWriter::IdOf("\\spr\\x.spr");
    PakWriter w;
    // Members are initialised in declaration order, so contents and ids exist before this body
    // hands them to w. The two flags belong to the sprite's two frames and make the first raw and
    // the second packed.
    Fixture() {
        w.AddId(storedId, stored);
        w.AddId(bigId, big, PakWriter::Nrv2b);
        w.AddId(emptyId, {});
        w.AddFrameWise(sprId, spr.BuildFrameWise(), {true, false});
    }
};

// Packing 1 MiB at level 10 takes a while: once per run.
const Fixture &SharedFixture() {
    // Cases take a copy, which lets them change f.w, for instance its order, without affecting one
    // another.
    static const Fixture f;
    return f;
}

} // namespace

// Each case bends one header field and expects a refusal from both the file and the memory path.
// The same pak unbent must open afterwards, which shows that the bending caused the refusals.
TEST_F(PakTest, OpenRefusals) {
    auto base = [] {
        PakWriter w;
        w.AddId(5, Bytes(40, 7));
        w.AddId(9, Bytes(10, 1));
        return w;
    };
    size_t goodSize = base().Build().size();
    // Offsets are tried just outside their range on both sides: 31 still lies in the 32-byte
    // header, and s is one past the last byte. A count of 3 for two entries and a total of s - 1
    // both leave the index running over the end.
    struct Case {
        const char *name;
        // A plain function pointer suffices because the lambdas capture nothing; the good image's
        // length is therefore passed in.
        void (*bend)(PakWriter &, size_t size);
    } cases[] = {
        {"size 32", [](PakWriter &w, size_t) { w.header.totalSize = 32; }},
        {"signature", [](PakWriter &w, size_t) { w.header.signature = "PACX"; }},
        {"count 0", [](PakWriter &w, size_t) { w.header.count = 0; }},
        {"count 2^31", [](PakWriter &w, size_t) { w.header.count = 0x80000000u; }},
        {"index offset 31", [](PakWriter &w, size_t) { w.header.indexOffset = 31; }},
        {"index offset at end", [](PakWriter &w, size_t s) { w.header.indexOffset = uint32_t(s); }},
        {"data offset 31", [](PakWriter &w, size_t) { w.header.dataOffset = 31; }},
        {"data offset at end", [](PakWriter &w, size_t s) { w.header.dataOffset = uint32_t(s); }},
        {"index one entry too long", [](PakWriter &w, size_t) { w.header.count = 3; }},
        {"index cut short", [](PakWriter &w, size_t s) { w.header.totalSize = s - 1; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PakWriter w = base();
        c.bend(w, goodSize);
        ASSERT_TRUE(w.WriteTo(dir.file("data/p.pak")));
        XPackFile pak;
        EXPECT_FALSE(pak.Open("data/p.pak", 0));
        EXPECT_FALSE(pak.IsOpen());
        EXPECT_EQ(pak.GetElemCount(), 0);
        Bytes img = w.Build();
        EXPECT_FALSE(pak.OpenMemory(img.data(), img.size(), 0));
        EXPECT_FALSE(pak.IsOpen());
    }
    EXPECT_TRUE(indexLines.empty());

    XPackFile pak;
    EXPECT_FALSE(pak.Open("data/missing.pak", 0)) << "no plain file and no expansion zip";
    ASSERT_TRUE(base().WriteTo(dir.file("data/p.pak")));
    ASSERT_TRUE(pak.Open("data/p.pak", 0));
    // The line holds index offset and base offset. Behind the 32-byte header lie 40 + 10 data
    // bytes, so it reads "index: 82 - 0"; the base is 0 because this pak is a file of its own.
    EXPECT_EQ(indexLines, (std::vector<std::string>{"index: " + std::to_string(32 + 50) + " - 0"}));
    EXPECT_EQ(ReadWhole(pak, 5), Bytes(40, 7));

    // A pak name never reaches outside the writable folder.
    ASSERT_TRUE(base().WriteTo(dir.file("outside.pak")));
    // outside.pak is a well-formed pak one level above data, so it is the spelling of the name,
    // not the contents, that gets it refused below.
    ASSERT_TRUE(base().WriteTo(dir.file("data/in/p.pak")));
    XPackFile other;
    EXPECT_FALSE(other.Open("data/../outside.pak", 1));
    EXPECT_FALSE(other.Open("data\\..\\outside.pak", 1));
    EXPECT_FALSE(other.Open(("/" + dir.path() + "/outside.pak").c_str(), 1));
    EXPECT_TRUE(other.Open("data/in/p.pak", 1));
    EXPECT_TRUE(other.Open("data/./in/p.pak", 1));
}

TEST_F(PakTest, ReadsEveryKindInEitherIndexOrder) {
    for (auto order : {PakWriter::Descending, PakWriter::Ascending}) {
        SCOPED_TRACE(order == PakWriter::Descending ? "descending" : "ascending");
        Fixture f = SharedFixture();
        f.w.order = order;
        ASSERT_TRUE(f.w.WriteTo(dir.file("data/p.pak")));
        XPackFile pak;
        ASSERT_TRUE(pak.Open("data/p.pak", 0));
        // The lookup exists for a descending index only; an ascending pak must yield the same
        // elements without it.
        EXPECT_EQ(pak.HasLookup(), order == PakWriter::Descending);
        EXPECT_EQ(ReadWhole(pak, f.storedId), f.stored);
        EXPECT_EQ(ReadWhole(pak, f.bigId), f.big);
        bool found = false;
        EXPECT_TRUE(ReadWhole(pak, f.emptyId, &found).empty());
        EXPECT_TRUE(found) << "a size-0 element is found but reads nothing";
        EXPECT_TRUE(ReadWhole(pak, f.sprId, &found).empty()) << "no whole read of a frame-wise sprite";
        EXPECT_TRUE(found);
        XPackElemFileRef ref;
        EXPECT_FALSE(pak.XFindElemFile(0, ref));
        EXPECT_FALSE(pak.XFindElemFile(12345, ref));
        EXPECT_EQ(ref.nElemIndex, -1);

        // A junk value that is never dereferenced: the nullptr check below proves something only
        // if GetSprHeader really writes the argument.
        SPROFFS *table = reinterpret_cast<SPROFFS *>(1);
        ASSERT_TRUE(pak.XFindElemFile(f.sprId, ref));
        SPRHEAD *head = pak.GetSprHeader(ref, table);
        ASSERT_NE(head, nullptr);
        EXPECT_EQ(table, nullptr) << "frames of a frame-wise sprite come one by one";
        EXPECT_EQ(head->Frames, 2);
        EXPECT_EQ(head->Colors, 3);
        EXPECT_EQ(head->ElemIndex, ref.nElemIndex);
        // Compares the 3 x 3 palette bytes behind the head. The head is left out because it also
        // carries values set on loading, such as ElemIndex.
        EXPECT_EQ(std::memcmp(reinterpret_cast<uint8_t *>(head) + 32, f.spr.BuildHead().data() + 32, 9), 0);
        for (int i = 0; i < 2; ++i) {
            unsigned int len = 0;
            // Every frame arrives in its own buffer, which the caller frees with delete[] through
            // a byte pointer, as it does the header block.
            auto *frame = static_cast<uint8_t *>(pak.GetSprFrame(head, i, len));
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(Bytes(frame, frame + len), f.spr.BuildFrame(i)) << "frame " << i;
            delete[] frame;
        }
        EXPECT_TRUE(eng::takeMessageBoxes().empty());
        // Index 2 is one past the last frame. Starting len at 7 makes the check for 0 show that a
        // failure resets it.
        unsigned int len = 7;
        EXPECT_EQ(pak.GetSprFrame(head, 2, len), nullptr);
        EXPECT_EQ(len, 0u);
        auto boxes = eng::takeMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "pFrame IS NULL");
        EXPECT_EQ(boxes[0].title, "GetSprFrame");
        delete[] reinterpret_cast<uint8_t *>(head);
    }
}

TEST_F(PakTest, ReadPositions) {
    Fixture f = SharedFixture();
    Bytes img = f.w.Build();
    XPackFile pak;
    ASSERT_TRUE(pak.OpenMemory(img.data(), img.size(), 0));
    XPackElemFileRef ref;
    ASSERT_TRUE(pak.XFindElemFile(f.storedId, ref));
    char buf[16];
    // Offsets outside the element are clamped, not refused: 3005 in this 3000-byte element becomes
    // 3000 and reads nothing, 2997 yields the last 3 bytes though 16 were asked for, and -4 reads
    // from the start.
    ref.nOffset = ref.nSize + 5;
    EXPECT_EQ(pak.XElemFileRead(ref, buf, sizeof buf), 0u);
    EXPECT_EQ(ref.nOffset, ref.nSize);
    ref.nOffset = ref.nSize - 3;
    ASSERT_EQ(pak.XElemFileRead(ref, buf, sizeof buf), 3u);
    EXPECT_EQ(std::memcmp(buf, f.stored.data() + f.stored.size() - 3, 3), 0);
    EXPECT_EQ(ref.nOffset, ref.nSize);
    ref.nOffset = -4;
    ASSERT_EQ(pak.XElemFileRead(ref, buf, 4), 4u);
    EXPECT_EQ(std::memcmp(buf, f.stored.data(), 4), 0);
    EXPECT_EQ(pak.XElemFileRead(ref, nullptr, 4), 0u);

    XPackElemFileRef wrong = ref;
    wrong.nSize += 1;
    EXPECT_EQ(pak.XElemFileRead(wrong, buf, 4), 0u) << "a reference disagreeing with the cached slot";
    wrong = ref;
    // GetElemCount() is one past the last index. With the cache index cleared and an id the pak
    // does not hold, neither the cache nor the index can supply data.
    wrong.nElemIndex = pak.GetElemCount();
    wrong.nCacheIndex = -1;
    wrong.uId = 777;
    EXPECT_EQ(pak.XElemFileRead(wrong, buf, 4), 0u);
}

// Eleven elements compete for ten slots. The first half shows number 11 pushing out number 1; the
// second shows that eviction goes by last use, not by first load.
TEST_F(PakTest, CacheKeepsTenMostRecent) {
    PakWriter w;
    for (uint32_t id = 1; id <= 11; ++id)
        w.AddId(id * 100, Bytes(10, uint8_t(id)));
    Bytes img = w.Build();
    XPackFile pak;
    ASSERT_TRUE(pak.OpenMemory(img.data(), img.size(), 3));

    for (uint32_t id = 1; id <= 11; ++id)
        ASSERT_EQ(ReadWhole(pak, id * 100), Bytes(10, uint8_t(id)));
    EXPECT_FALSE(InCache(3, 100)) << "the one read first goes";
    for (uint32_t id = 2; id <= 11; ++id)
        EXPECT_TRUE(InCache(3, id * 100)) << id;

    pak.Close();
    ASSERT_TRUE(pak.OpenMemory(img.data(), img.size(), 3));
    EXPECT_FALSE(InCache(3, 1100)) << "closing frees the pak's slots";
    // Fills the slots with 100 to 1000, then touches 100 again, which leaves 200 as the least
    // recently used. Reading 1100 must therefore evict 200.
    for (uint32_t id = 1; id <= 10; ++id)
        ReadWhole(pak, id * 100);
    ReadWhole(pak, 100);
    ReadWhole(pak, 1100);
    EXPECT_TRUE(InCache(3, 100)) << "re-read in between, so kept";
    EXPECT_FALSE(InCache(3, 200));
    EXPECT_EQ(ReadWhole(pak, 100), Bytes(10, 1));
}

// Both paks hold id 42. Pak 1 is read first, so its element is already cached when pak 0 is asked;
// a cache keyed by id alone would hand back 30 bytes of 0xB1 instead of 20 of 0xA0.
TEST_F(PakTest, CacheIsKeyedByPakAndId) {
    PakWriter w0, w1;
    w0.AddId(42, Bytes(20, 0xA0));
    w1.AddId(42, Bytes(30, 0xB1), PakWriter::Nrv2b);
    Bytes img0 = w0.Build(), img1 = w1.Build();
    XPackFile pak0, pak1;
    ASSERT_TRUE(pak0.OpenMemory(img0.data(), img0.size(), 0));
    ASSERT_TRUE(pak1.OpenMemory(img1.data(), img1.size(), 1));
    EXPECT_EQ(ReadWhole(pak1, 42), Bytes(30, 0xB1));
    XPackElemFileRef ref;
    ASSERT_TRUE(pak0.XFindElemFile(42, ref));
    EXPECT_EQ(ref.nPackIndex, 0);
    EXPECT_EQ(ref.nSize, 20);
    EXPECT_EQ(ReadWhole(pak0, 42), Bytes(20, 0xA0));
    EXPECT_EQ(ReadWhole(pak1, 42), Bytes(30, 0xB1));
    XPackElemFileRef other;
    ASSERT_TRUE(pak1.XFindElemFile(42, other));
    char buf[4];
    EXPECT_EQ(pak0.XElemFileRead(other, buf, 4), 0u) << "pak 1's reference is not read from pak 0";
}

// The entries are bent after their data was added, so lookup still succeeds and the damage has to
// be caught when reading.
TEST_F(PakTest, BadEntriesAreUnreadable) {
    PakWriter w;
    size_t past = w.AddId(1, Bytes(50, 1));
    size_t neg = w.AddId(2, Bytes(50, 2));
    size_t huge = w.AddId(3, Bytes(50, 3), PakWriter::Nrv2b);
    size_t lenMismatch = w.AddId(4, Bytes(50, 4));
    size_t cut = w.AddId(5, Mixed(5000, 5), PakWriter::Nrv2b);
    size_t longer = w.AddId(6, Mixed(5000, 6), PakWriter::Nrv2b);
    size_t atLimit = w.AddId(7, Bytes(50, 7));
    // In 32-bit arithmetic 0xFFFFFFF0 + 50 wraps round to 34, an end that would seem to lie inside
    // the pak.
    w.Entry(past).offset = 0xFFFFFFF0u;
    w.Entry(neg).size = -1;
    w.Entry(huge).size = int32_t(XPACK_MAX_ELEM_SIZE + 1);
    w.Entry(lenMismatch).storedLen = 49;
    w.Entry(cut).storedLen = 100;
    // The packed data is whole but decodes to 5000 bytes, so the decoder has to stop at the 4000
    // the entry states and report failure.
    w.Entry(longer).size = 4000;
    w.Entry(atLimit).storedLen = 0xFFFFFF;
    Bytes img = w.Build();
    XPackFile pak;
    ASSERT_TRUE(pak.OpenMemory(img.data(), img.size(), 0));
    for (uint32_t id = 1; id <= 7; ++id) {
        bool found = false;
        EXPECT_TRUE(ReadWhole(pak, id, &found).empty()) << id;
        EXPECT_TRUE(found) << id;
    }
}

TEST_F(PakTest, BadSprites) {
    testsupport::SprWriter many = TwoFrameSprite();
    many.colorsOverride = 257;
    testsupport::SprWriter good = TwoFrameSprite();
    PakWriter w;
    size_t wholeBad = w.AddId(1, many.BuildDisk());
    size_t wiseBad = w.AddFrameWise(2, many.BuildFrameWise());
    size_t wise = w.AddFrameWise(3, good.BuildFrameWise(), {false, true});
    size_t whole = w.AddId(4, good.BuildDisk(), PakWriter::Nrv2b);
    w.AddId(5, Bytes(64, 'x'));
    Bytes img = w.Build();

    XPackFile pak;
    ASSERT_TRUE(pak.OpenMemory(img.data(), img.size(), 0));
    auto header = [&](uint32_t id, SPROFFS *&table) {
        XPackElemFileRef ref;
        pak.XFindElemFile(id, ref);
        return pak.GetSprHeader(ref, table);
    };
    SPROFFS *table = nullptr;
    EXPECT_EQ(header(1, table), nullptr) << "257 colours, whole";
    EXPECT_EQ(header(2, table), nullptr) << "257 colours, frame-wise";
    EXPECT_EQ(header(5, table), nullptr) << "no signature";
    SPRHEAD *h = header(4, table);
    ASSERT_NE(h, nullptr);
    // For a sprite stored whole the table points into the returned block, behind head and palette,
    // so it lives and dies with that block and is not freed separately.
    EXPECT_EQ(reinterpret_cast<uint8_t *>(table), reinterpret_cast<uint8_t *>(h) + 32 + 9);
    EXPECT_EQ(h->BlockLen, good.BuildDisk().size());
    uint32_t flen = 0;
    const SPRFRAME *fr = SprFrameInBlock(h, h->BlockLen, 1, &flen);
    ASSERT_NE(fr, nullptr);
    Bytes expect1 = good.BuildFrame(1);
    EXPECT_EQ(Bytes(reinterpret_cast<const uint8_t *>(fr), reinterpret_cast<const uint8_t *>(fr) + flen), expect1);
    unsigned int len = 0;
    EXPECT_EQ(pak.GetSprFrame(h, 0, len), nullptr) << "a whole sprite has no frame-wise frames";
    delete[] reinterpret_cast<uint8_t *>(h);
    // The one box comes from the GetSprFrame call; the three refused headers raised none.
    EXPECT_EQ(eng::takeMessageBoxes().size(), 1u);
    (void)wholeBad;
    (void)wiseBad;
    (void)whole;

    // Frame-wise damage, patched into the frame table of entry 3.
    size_t tableAt = w.OffsetAt(wise) + 32 + 9;
    // Each frame has 8 table bytes, stored length first, decoded length second. A raw frame
    // carries its decoded length negated, hence the negative values for frame 1. The 1 MiB case is
    // within the element limit, as the big element of the shared pak shows, and fails because this
    // pak ends sooner.
    struct Case {
        const char *name;
        int patchFrame;
        size_t field; // 0 stored, 4 decoded
        uint32_t value;
        int readFrame;
    } cases[] = {
        {"stored length past the pak", 0, 0, 0x7FFFFFF0u, 0},
        {"earlier frames push past the pak", 0, 0, 0xFFFFFF00u, 1},
        {"decoded above the limit", 0, 4, XPACK_MAX_ELEM_SIZE + 1, 0},
        {"raw frame above the limit", 1, 4, uint32_t(-int32_t(XPACK_MAX_ELEM_SIZE + 1)), 1},
        {"raw frame past the pak", 1, 4, uint32_t(-int32_t(1 << 20)), 1},
        {"decoded length wrong", 0, 4, 5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bent = img;
        // Frame 1's decoded length, for example, sits at tableAt + 1 * 8 + 4. Every round bends a
        // fresh copy, so damage does not add up.
        Put32(bent, tableAt + size_t(c.patchFrame) * 8 + c.field, c.value);
        XPackFile p;
        ASSERT_TRUE(p.OpenMemory(bent.data(), bent.size(), 0));
        XPackElemFileRef ref;
        ASSERT_TRUE(p.XFindElemFile(3, ref));
        SPROFFS *t = nullptr;
        SPRHEAD *hb = p.GetSprHeader(ref, t);
        ASSERT_NE(hb, nullptr);
        unsigned int n = 0;
        EXPECT_EQ(p.GetSprFrame(hb, c.readFrame, n), nullptr);
        EXPECT_EQ(eng::takeMessageBoxes().size(), 1u);
        unsigned int other = 0;
        void *fine = p.GetSprFrame(hb, 1 - c.readFrame, other);
        // A wrong decoded length concerns one frame. A wrong stored length in frame 0 also moves
        // frame 1, which starts after the stored bytes of the frames before it, so nothing is
        // claimed about the other frame then.
        if (c.field == 4) {
            EXPECT_NE(fine, nullptr) << "the other frame still reads";
        }
        delete[] static_cast<uint8_t *>(fine);
        // The second read may have raised a box of its own, which would upset the count in the
        // next round.
        eng::clearMessageBoxes();
        delete[] reinterpret_cast<uint8_t *>(hb);
    }

    // A header block claiming 257 colours.
    XPackElemFileRef ref;
    ASSERT_TRUE(pak.XFindElemFile(3, ref));
    SPRHEAD *hb = pak.GetSprHeader(ref, table);
    ASSERT_NE(hb, nullptr);
    // Alters the loaded block, not the pak: GetSprFrame has to check the header it is handed each
    // time, and has to accept a null one. Each refusal raises one box.
    hb->Colors = 257;
    len = 0;
    EXPECT_EQ(pak.GetSprFrame(hb, 0, len), nullptr);
    EXPECT_EQ(pak.GetSprFrame(nullptr, 0, len), nullptr);
    EXPECT_EQ(eng::takeMessageBoxes().size(), 2u);
    delete[] reinterpret_cast<uint8_t *>(hb);
}

// No plain data/p.pak is written here, so Open has to fall back on the zip in the pre-download
// folder.
TEST_F(PakTest, ExpansionZip) {
    Fixture f = SharedFixture();
    Bytes img = f.w.Build();
    std::string zip = m_PreDownloadDirPath + XPACK_EXPANSION_FILE;
    ASSERT_TRUE(testsupport::WriteFile(dir.file("dl/pad.txt"), std::string("x")));
    ASSERT_TRUE(testsupport::WriteExpansionZip(zip, {{"data/other.bin", Bytes(100, 9)}, {"data/p.pak", img}}));
    XPackFile pak;
    ASSERT_TRUE(pak.Open("data/p.pak", 2));
    EXPECT_NE(pak.GetBaseOffset(), 0u);
    EXPECT_EQ(ReadWhole(pak, f.bigId), f.big);
    EXPECT_EQ(ReadWhole(pak, f.storedId), f.stored);
    // Header bytes 8 to 11 hold the index offset, low byte first. The log gives it relative to the
    // pak and the pak's place in the zip as a separate number.
    uint32_t indexOffset = uint32_t(img[8]) | uint32_t(img[9]) << 8 | uint32_t(img[10]) << 16 | uint32_t(img[11]) << 24;
    EXPECT_EQ(indexLines, (std::vector<std::string>{"index: " + std::to_string(indexOffset) + " - " +
                                                    std::to_string(pak.GetBaseOffset())}));
    EXPECT_FALSE(pak.Open("data/none.pak", 2));
    pak.Close();

    // A directory claiming more bytes than the file holds.
    ASSERT_TRUE(f.w.WriteToExpansion(m_PreDownloadDirPath, "p.pak"));
    Bytes z = testsupport::ReadFile(zip);
    const uint8_t central[] = {'P', 'K', 1, 2};
    auto at = std::search(z.begin(), z.end(), central, central + 4);
    ASSERT_NE(at, z.end());
    // In the ZIP format the compressed size stands 20 bytes into a central directory header.
    // 0xFFFFFF00 is huge yet differs from 0xFFFFFFFF, which would point a reader to the Zip64
    // fields.
    Put32(z, size_t(at - z.begin()) + 20, 0xFFFFFF00u);
    ASSERT_TRUE(testsupport::WriteFile(zip, z));
    EXPECT_FALSE(pak.Open("data/p.pak", 2));

    // Elements are reached by adding their offsets to the base, which works only on bytes the zip
    // stores unpacked.
    ASSERT_TRUE(f.w.WriteToExpansion(m_PreDownloadDirPath, "p.pak", true));
    EXPECT_FALSE(pak.Open("data/p.pak", 2)) << "a deflated entry";
    EXPECT_FALSE(pak.IsOpen());
}
