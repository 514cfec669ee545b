#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/spr_writer.h"

// Pak archive fixtures.
//
//   testsupport::PakWriter w;
//   w.AddPath("\\settings\\item.txt", bytes);                 // stored, id by g_CheckFileExist
//   w.AddPath("ui/x.png", bytes, PakWriter::Nrv2b, PakWriter::AssetId);
//   w.AddId(0x1234, bytes, PakWriter::Nrv2b);
//   w.AddFrameWise(id, sprWriter.BuildFrameWise(), {true, false});  // raw frame 0, NRV2B frame 1
//   w.order = PakWriter::Descending;
//   w.header.count = 0;                    // any header field can be forced
//   w.Entry(0).size = -1;                  // and any index field
//   std::vector<uint8_t> pak = w.Build();
//   w.WriteTo(dir.file("data/p.pak"));
//   WriteExpansionZip(dir.file("main.16.com.pelto.tarnelish.obb"), {{"data/p.pak", pak}});
//
// Layout: header (32 bytes), element data from byte 32 in the order added, then the
// index. Path ids are taken over "\" + the pak form of the path (g_GetPackPath).
namespace testsupport {

// NRV2B at level 10 (ucl_nrv2b_99_compress).
std::vector<uint8_t> Nrv2bPack(const std::vector<uint8_t> &plain);

class PakWriter {
public:
    enum Method { Stored, Nrv2b };
    enum IdRule { PathId, AssetId }; // g_CheckFileExist or g_FileName2Id
    enum Order { Ascending, Descending, AsGiven };

    // Index fields as written; set any of them to build bad paks.
    struct EntryFields {
        std::optional<uint32_t> id, offset, storedLen;
        std::optional<int32_t> size;
        std::optional<uint8_t> method;
    };
    struct HeaderFields {
        std::optional<std::string> signature; // 4 bytes
        std::optional<uint32_t> count, indexOffset, dataOffset;
        std::optional<std::vector<uint8_t>> reserved; // bytes 16..31 (zeros by default)
        std::optional<size_t> totalSize;              // the file cut or padded with zeros to this size
    };

    static uint32_t IdOf(const std::string &path, IdRule rule = PathId);

    size_t AddPath(const std::string &path, const std::vector<uint8_t> &bytes, Method m = Stored, IdRule rule = PathId);
    size_t AddId(uint32_t id, const std::vector<uint8_t> &bytes, Method m = Stored);
    // One frame-wise sprite; rawFrames[i] true stores frame i uncompressed (decoded
    // length -L), else NRV2B. Missing flags mean NRV2B.
    size_t AddFrameWise(uint32_t id, const SprFrameWiseParts &parts, const std::vector<bool> &rawFrames = {});

    EntryFields &Entry(size_t i) { return m_entries[i].fields; }
    uint32_t IdAt(size_t i) const { return m_entries[i].id; }
    // Offset of element i's data in the built pak.
    uint32_t OffsetAt(size_t i) const;

    HeaderFields header;
    Order order = Ascending;

    std::vector<uint8_t> Build() const;
    bool WriteTo(const std::string &path) const;
    // The pak as the stored entry "data/<name>" of the expansion zip in downloadDir
    // ("main.16.com.pelto.tarnelish.obb"; downloadDir ends with "/").
    bool WriteToExpansion(const std::string &downloadDir, const std::string &name, bool deflate = false) const;

private:
    struct Item {
        uint32_t id;
        std::vector<uint8_t> stored;
        int32_t size;
        uint8_t method;
        EntryFields fields;
    };
    std::vector<Item> m_entries;
};

// A zip with the given entries, written with minizip (method 0 = stored, unless
// deflate). Returns false when the file cannot be written.
bool WriteExpansionZip(const std::string &zipPath,
                       const std::vector<std::pair<std::string, std::vector<uint8_t>>> &entries, bool deflate = false);

} // namespace testsupport
