/*
 * Builds pak archives in memory for tests, either well formed or with chosen header and index
 * values forced. Each add call appends one item whose data is already in its stored form, and
 * returns its position, which stays valid because items are never removed. Nothing is laid out
 * until Build, which writes the data, then the index, then fills in the header. Build leaves the
 * items unchanged, so overrides can be altered and the pak built again.
 */
#include "support/pak_writer.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <ucl/ucl.h>
#include <zip.h>

#include "base/file_path.h"
#include "support/files.h"

namespace testsupport {
namespace {
// Overwrites four bytes that must already exist, low byte first, while Append32 grows the vector.
// 0x12345678 becomes 78 56 34 12 in both.
void Put32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + size_t(i)] = uint8_t(x >> (8 * i));
}
void Append32(std::vector<uint8_t> &v, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}
} // namespace

std::vector<uint8_t> Nrv2bPack(const std::vector<uint8_t> &plain) {
    // The static makes ucl_init run on the first call only. Its result is kept, so after a failed
    // start every later call returns an empty vector too.
    static const bool ready = ucl_init() == UCL_E_OK;
    if (!ready)
        return {};
    // Data that does not compress comes out longer than it went in, so the buffer has an eighth
    // plus 256 bytes to spare: 800 bytes of input get 1156.
    std::vector<uint8_t> out(plain.size() + plain.size() / 8 + 256);
    ucl_uint outLen = ucl_uint(out.size());
    // data() of an empty vector may be null, so empty input passes the address of a real byte with
    // length 0.
    static const uint8_t none = 0;
    int r = ucl_nrv2b_99_compress(plain.empty() ? &none : plain.data(), ucl_uint(plain.size()), out.data(), &outLen,
                                  nullptr, 10, nullptr, nullptr);
    if (r != UCL_E_OK)
        return {};
    out.resize(outLen);
    return out;
}

uint32_t PakWriter::IdOf(const std::string &path, IdRule rule) {
    char pack[KPATH_BUF_LEN];
    g_GetPackPath(pack, path.c_str());
    std::string text = std::string("\\") + pack;
    return rule == PathId ? g_CheckFileExist(text.c_str()) : g_FileName2Id(text.c_str());
}

size_t PakWriter::AddPath(const std::string &path, const std::vector<uint8_t> &bytes, Method m, IdRule rule) {
    return AddId(IdOf(path, rule), bytes, m);
}

size_t PakWriter::AddId(uint32_t id, const std::vector<uint8_t> &bytes, Method m) {
    // The size field keeps the plain length even when the stored bytes are packed, since a reader
    // needs both.
    Item it{id, m == Nrv2b ? Nrv2bPack(bytes) : bytes, int32_t(bytes.size()), uint8_t(m == Nrv2b ? 1 : 0), {}};
    m_entries.push_back(std::move(it));
    return m_entries.size() - 1;
}

// The body is the head, then a table of eight bytes per frame, then the frame data in the same
// order. Each table pair is the stored length and the decoded length, negative for a raw frame: a
// raw frame of 10 bytes gives 10, -10, and one of 100 bytes packed to 40 gives 40, 100.
size_t PakWriter::AddFrameWise(uint32_t id, const SprFrameWiseParts &parts, const std::vector<bool> &rawFrames) {
    std::vector<uint8_t> body = parts.head;
    std::vector<uint8_t> table, data;
    for (size_t i = 0; i < parts.frames.size(); ++i) {
        bool raw = i < rawFrames.size() && rawFrames[i];
        const std::vector<uint8_t> &f = parts.frames[i];
        if (raw) {
            Append32(table, uint32_t(f.size()));
            Append32(table, uint32_t(-int32_t(f.size())));
            data.insert(data.end(), f.begin(), f.end());
        } else {
            std::vector<uint8_t> packed = Nrv2bPack(f);
            Append32(table, uint32_t(packed.size()));
            Append32(table, uint32_t(f.size()));
            data.insert(data.end(), packed.begin(), packed.end());
        }
    }
    body.insert(body.end(), table.begin(), table.end());
    body.insert(body.end(), data.begin(), data.end());
    // Unlike AddId, the size here is the length of the body as stored, not the decoded length of
    // the frames.
    Item it{id, body, int32_t(body.size()), uint8_t(0x10 | 1), {}};
    m_entries.push_back(std::move(it));
    return m_entries.size() - 1;
}

// Repeats the layout of Build, so the two must change together. Stored sizes of 10 and 20 put
// element 2 at 62. A forced offset in Entry(i) has no effect here.
uint32_t PakWriter::OffsetAt(size_t i) const {
    uint32_t at = 32;
    for (size_t k = 0; k < i; ++k)
        at += uint32_t(m_entries[k].stored.size());
    return at;
}

std::vector<uint8_t> PakWriter::Build() const {
    // The header's room is taken first so that the data offsets are final; its values follow once
    // the index offset is known.
    std::vector<uint8_t> out(32, 0);
    std::vector<uint32_t> offsets;
    for (const Item &it : m_entries) {
        offsets.push_back(uint32_t(out.size()));
        out.insert(out.end(), it.stored.begin(), it.stored.end());
    }
    uint32_t indexOffset = uint32_t(out.size());
    std::vector<size_t> idx(m_entries.size());
    std::iota(idx.begin(), idx.end(), 0);
    // Sorting goes by the forced id where one is set, so the index stays ordered by the ids
    // actually written. The stable sort keeps duplicate ids in the order they were added.
    auto idOf = [&](size_t i) { return m_entries[i].fields.id ? *m_entries[i].fields.id : m_entries[i].id; };
    if (order == Ascending)
        std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return idOf(a) < idOf(b); });
    else if (order == Descending)
        std::stable_sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return idOf(a) > idOf(b); });
    // Only the index is reordered; the data stays as added, which is why offsets is looked up by
    // the original position i.
    for (size_t i : idx) {
        const Item &it = m_entries[i];
        const EntryFields &f = it.fields;
        uint32_t stored = f.storedLen ? *f.storedLen : uint32_t(it.stored.size());
        uint8_t method = f.method ? *f.method : it.method;
        Append32(out, idOf(i));
        Append32(out, f.offset ? *f.offset : offsets[i]);
        Append32(out, uint32_t(f.size ? *f.size : it.size));
        // The method shares a word with the length: length 0x1234 with method 1 gives 0x01001234.
        // Only the low 24 bits of the length are kept.
        Append32(out, (stored & 0x00FFFFFFu) | uint32_t(method) << 24);
    }
    std::string sig = header.signature ? *header.signature : "PACK";
    std::memcpy(out.data(), sig.data(), std::min<size_t>(4, sig.size()));
    Put32(out, 4, header.count ? *header.count : uint32_t(m_entries.size()));
    Put32(out, 8, header.indexOffset ? *header.indexOffset : indexOffset);
    Put32(out, 12, header.dataOffset ? *header.dataOffset : 32);
    if (header.reserved)
        std::memcpy(out.data() + 16, header.reserved->data(), std::min<size_t>(16, header.reserved->size()));
    // Comes last because the header writes above need the full 32 bytes, while a forced size may
    // cut even into those.
    if (header.totalSize)
        out.resize(*header.totalSize, 0);
    return out;
}

bool PakWriter::WriteTo(const std::string &path) const {
    return WriteFile(path, Build());
}

bool PakWriter::WriteToExpansion(const std::string &downloadDir, const std::string &name, bool deflate) const {
    return WriteExpansionZip(downloadDir + "main.16.com.pelto.tarnelish.obb", {{"data/" + name, Build()}}, deflate);
}

bool WriteExpansionZip(const std::string &zipPath,
                       const std::vector<std::pair<std::string, std::vector<uint8_t>>> &entries, bool deflate) {
    zipFile zf = zipOpen64(zipPath.c_str(), APPEND_STATUS_CREATE);
    if (!zf)
        return false;
    bool ok = true;
    for (const auto &e : entries) {
        zip_fileinfo zi;
        std::memset(&zi, 0, sizeof zi);
        ok = ok && zipOpenNewFileInZip(zf, e.first.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr,
                                       deflate ? Z_DEFLATED : 0, deflate ? Z_DEFAULT_COMPRESSION : 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zf, e.second.data(), unsigned(e.second.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
    }
    // zipClose stands on the left of the && so that the archive is closed even after an entry has
    // failed.
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

} // namespace testsupport
