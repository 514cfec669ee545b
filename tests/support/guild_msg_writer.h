#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Guild server messages laid out as the server sends them: S2C_NEW_TONG (240) and
// S2C_EXTEND_TONG (253) by sub-kind, S2C_TONG_BASE_INFO_SYNC (241) and their records.
namespace testsupport {

using GuildBytes = std::vector<uint8_t>;

// A zeroed message of the given total with id, length word (total - 1) and sub-kind; fields by
// offset. Length() overrides the length word.
class GuildMsg {
public:
    GuildMsg(int nId, int nSub, size_t nTotal);
    GuildMsg &U8(size_t at, int v);
    GuildMsg &U16(size_t at, int v);
    GuildMsg &I32(size_t at, int32_t v);
    // The text's bytes as given, no terminator added (the field is zeroed already).
    GuildMsg &Text(size_t at, const std::string &s);
    GuildMsg &Put(size_t at, const GuildBytes &record);
    GuildMsg &Length(int nWord);
    const GuildBytes &bytes() const { return b; }
    const unsigned char *data() const { return b.data(); }
    size_t size() const { return b.size(); }

    GuildBytes b;
};

inline GuildMsg NewTongMsg(int nSub, size_t nTotal) {
    return GuildMsg(240, nSub, nTotal);
}
inline GuildMsg ExtendTongMsg(int nSub, size_t nTotal) {
    return GuildMsg(253, nSub, nTotal);
}

// S2C_NEW_TONG sub-kind 5 member record (91 bytes).
struct TongMemberRecord {
    std::string name, title;
    int nByte = 0;
    int32_t nFirst = 0, nSecond = 0, nThird = 0, nFourth = 0;
};
GuildBytes TongMemberRecordBytes(const TongMemberRecord &r);
// S2C_NEW_TONG sub-kind 3 duty record (44 bytes).
GuildBytes TongDutyRecordBytes(const std::string &title, int32_t nRank);
// S2C_EXTEND_TONG duty record of sub-kinds 4 and 6 (80 bytes): values at 64, 68, 72, 76.
GuildBytes TongDirectorRecordBytes(const std::string &title, const std::string &name, int32_t v64, int32_t v68,
                                   int32_t v72, int32_t v76);
// S2C_EXTEND_TONG sub-kind 7 member record (48 bytes): values at 32, 36, 40, 44.
GuildBytes TongListMemberBytes(const std::string &name, int32_t v32, int32_t v36, int32_t v40, int32_t v44);

// S2C_TONG_BASE_INFO_SYNC (241, 78 bytes).
GuildBytes TongBaseInfoSyncMsg(uint32_t dwNpcId, const std::string &title);

} // namespace testsupport
