/*
 * Builds guild messages and their records for tests by writing fields at fixed offsets into zeroed
 * byte buffers. A GuildMsg gets its header on construction, and its setters return the message so
 * that calls chain. The record functions return separate blocks, which Put copies into a message.
 */
#include "support/guild_msg_writer.h"

#include <algorithm>

namespace testsupport {

namespace {

// Lowest byte first: 0x0102 in two bytes is stored as 02 01. at() throws when the field passes the
// buffer's end.
void Le(GuildBytes &b, size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
        b.at(at + static_cast<size_t>(i)) = static_cast<uint8_t>(v >> (8 * i));
}

// Knows no field width, so the caller keeps s short enough not to run into the next field.
void Str(GuildBytes &b, size_t at, const std::string &s) {
    for (size_t i = 0; i < s.size(); ++i)
        b.at(at + i) = static_cast<uint8_t>(s[i]);
}

} // namespace

// At least four bytes are allocated so the header always fits, then the buffer is cut to nTotal. A
// total of 2 leaves the id and the low length byte.
GuildMsg::GuildMsg(int nId, int nSub, size_t nTotal) : b(std::max<size_t>(nTotal, 4), 0) {
    b[0] = static_cast<uint8_t>(nId);
    Le(b, 1, static_cast<uint32_t>(nTotal - 1), 2);
    b[3] = static_cast<uint8_t>(nSub);
    b.resize(nTotal);
}

GuildMsg &GuildMsg::U8(size_t at, int v) {
    b.at(at) = static_cast<uint8_t>(v);
    return *this;
}
GuildMsg &GuildMsg::U16(size_t at, int v) {
    Le(b, at, static_cast<uint32_t>(v), 2);
    return *this;
}
GuildMsg &GuildMsg::I32(size_t at, int32_t v) {
    Le(b, at, static_cast<uint32_t>(v), 4);
    return *this;
}
GuildMsg &GuildMsg::Text(size_t at, const std::string &s) {
    Str(b, at, s);
    return *this;
}
GuildMsg &GuildMsg::Put(size_t at, const GuildBytes &r) {
    std::copy(r.begin(), r.end(), b.begin() + static_cast<long>(at));
    (void)b.at(at + r.size() - 1);
    return *this;
}
// Changes the word only; the buffer keeps its size, so the two can disagree.
GuildMsg &GuildMsg::Length(int nWord) {
    Le(b, 1, static_cast<uint32_t>(nWord), 2);
    return *this;
}

// Bytes 75 to 78 and 87 to 90 stay zero.
GuildBytes TongMemberRecordBytes(const TongMemberRecord &r) {
    GuildBytes b(91, 0);
    Str(b, 0, r.name);
    Str(b, 32, r.title);
    b[66] = static_cast<uint8_t>(r.nByte);
    Le(b, 67, static_cast<uint32_t>(r.nFirst), 4);
    Le(b, 71, static_cast<uint32_t>(r.nSecond), 4);
    Le(b, 79, static_cast<uint32_t>(r.nThird), 4);
    Le(b, 83, static_cast<uint32_t>(r.nFourth), 4);
    return b;
}

GuildBytes TongDutyRecordBytes(const std::string &title, int32_t nRank) {
    GuildBytes b(44, 0);
    Str(b, 1, title);
    Le(b, 33, static_cast<uint32_t>(nRank), 4);
    return b;
}

GuildBytes TongDirectorRecordBytes(const std::string &title, const std::string &name, int32_t v64, int32_t v68,
                                   int32_t v72, int32_t v76) {
    GuildBytes b(80, 0);
    Str(b, 0, title);
    Str(b, 32, name);
    Le(b, 64, static_cast<uint32_t>(v64), 4);
    Le(b, 68, static_cast<uint32_t>(v68), 4);
    Le(b, 72, static_cast<uint32_t>(v72), 4);
    Le(b, 76, static_cast<uint32_t>(v76), 4);
    return b;
}

GuildBytes TongListMemberBytes(const std::string &name, int32_t v32, int32_t v36, int32_t v40, int32_t v44) {
    GuildBytes b(48, 0);
    Str(b, 0, name);
    Le(b, 32, static_cast<uint32_t>(v32), 4);
    Le(b, 36, static_cast<uint32_t>(v36), 4);
    Le(b, 40, static_cast<uint32_t>(v40), 4);
    Le(b, 44, static_cast<uint32_t>(v44), 4);
    return b;
}

// No length word here: the id is followed directly by dwNpcId. The title has 32 bytes, up to the
// end.
GuildBytes TongBaseInfoSyncMsg(uint32_t dwNpcId, const std::string &title) {
    GuildBytes b(78, 0);
    b[0] = 241;
    Le(b, 1, dwNpcId, 4);
    Str(b, 46, title);
    return b;
}

} // namespace testsupport
