/*
 * Builds the bytes of server and client chat messages by appending fields to a growing vector.
 * Messages with a length field start with the id and two zero bytes as its place; Finish fills
 * them in from the final size, so the whole body has to be appended first. The notify and ladder
 * result messages carry no length field and are returned as built.
 */
#include "support/chat_msg_writer.h"

#include <cstring>

namespace testsupport {

namespace {

// The shift is done on the unsigned form, lowest byte first: 258 becomes 02 01 00 00 and -1
// becomes FF FF FF FF.
void Put32(ChatBytes &m, int32_t v) {
    for (int i = 0; i < 4; ++i)
        m.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

// Writes exactly width bytes whatever the text's length. A text that fills the width has no ending
// zero, and an empty one gives plain zero bytes.
void PutField(ChatBytes &m, const std::string &s, size_t width) {
    for (size_t i = 0; i < width; ++i)
        m.push_back(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

void PutText(ChatBytes &m, const std::string &s) {
    m.insert(m.end(), s.begin(), s.end());
    m.push_back(0);
}

// Bytes 1 and 2 hold the length's place, which puts the sub-id at offset 3 and the body at offset
// 4.
ChatBytes Start(uint8_t id, uint8_t sub) {
    return ChatBytes{id, 0, 0, sub};
}

// The length leaves out the id byte: a subscribe message of 12 bytes gets 11, stored as 0B 00.
ChatBytes Finish(ChatBytes m) {
    const int nLengthField = static_cast<int>(m.size()) - 1;
    return WithLengthField(std::move(m), nLengthField);
}

} // namespace

// The value is not compared with the real size, so a message can be given a length that disagrees
// with its bytes. m needs at least three bytes, and only the low 16 bits are kept.
ChatBytes WithLengthField(ChatBytes m, int nLengthField) {
    m[1] = static_cast<uint8_t>(nLengthField & 0xFF);
    m[2] = static_cast<uint8_t>((nLengthField >> 8) & 0xFF);
    return m;
}

ChatBytes WriteNotifyClient(uint8_t sub, int32_t value) {
    ChatBytes m{152, sub};
    Put32(m, value);
    return m;
}

ChatBytes WriteChatChannelId(const std::string &name, int32_t id, uint8_t b40, uint8_t b41) {
    ChatBytes m = Start(251, 3);
    PutField(m, name, 32);
    Put32(m, id);
    m.push_back(b40);
    m.push_back(b41);
    return Finish(m);
}

ChatBytes WriteChatPrivate(const std::string &sender, const std::string &text) {
    ChatBytes m = Start(251, 7);
    PutField(m, "", 4);
    PutField(m, sender, 32);
    // The length is a single byte and no zero ends the text, so a text should stay within 255
    // bytes.
    m.push_back(static_cast<uint8_t>(text.size()));
    m.insert(m.end(), text.begin(), text.end());
    return Finish(m);
}

ChatBytes WriteChatChannel(const std::string &sender, int32_t channel, const std::string &text) {
    ChatBytes m = Start(251, 8);
    PutField(m, "", 4);
    PutField(m, sender, 32);
    Put32(m, channel);
    m.push_back(static_cast<uint8_t>(text.size()));
    m.insert(m.end(), text.begin(), text.end());
    return Finish(m);
}

ChatBytes WriteChatEcho(uint8_t mode, int32_t channel, const std::string &peer, const std::string &text) {
    ChatBytes m = Start(251, 11);
    PutField(m, "", 4);
    m.push_back(mode);
    Put32(m, channel);
    // The peer field exists only for channel -1 and moves what follows by 32 bytes: the total is
    // 46 + T with it and 14 + T without it, T being the text's length.
    if (channel == -1)
        PutField(m, peer, 32);
    m.push_back(static_cast<uint8_t>(text.size()));
    m.insert(m.end(), text.begin(), text.end());
    return Finish(m);
}

ChatBytes WriteClientChatQuery(const std::string &channel) {
    ChatBytes m = Start(251, CHAT_EXT_QUERY_CHANNEL);
    // Cutting to 31 bytes keeps the last byte of the 32 at zero, so the name is ended even when it
    // is too long.
    PutField(m, channel.substr(0, 31), 32);
    return Finish(m);
}

ChatBytes WriteClientChatSubscribe(uint32_t channel, bool subscribe) {
    ChatBytes m = Start(251, CHAT_EXT_SUBSCRIBE);
    Put32(m, static_cast<int32_t>(channel));
    Put32(m, subscribe ? 1 : 0);
    return Finish(m);
}

namespace {

// The text, then the attachment behind its 0x11.
void PutLine(ChatBytes &m, const std::string &text, const std::string &attachment) {
    m.insert(m.end(), text.begin(), text.end());
    if (!attachment.empty()) {
        m.push_back(0x11);
        m.insert(m.end(), attachment.begin(), attachment.end());
    }
}

// The extra 1 is the 0x11 that PutLine writes: a text of 5 with an attachment of 3 gives 9. It
// must count just what PutLine appends.
uint8_t LineSize(const std::string &text, const std::string &attachment) {
    return static_cast<uint8_t>(text.size() + (attachment.empty() ? 0 : attachment.size() + 1));
}

} // namespace

ChatBytes WriteClientChatChannel(uint32_t channel, uint8_t cost, uint8_t kind, const std::string &text,
                                 const std::string &attachment) {
    // The 0x12 is joined on before the line is measured, so "hi" counts as 3 bytes.
    const std::string line = "\x12" + text;
    ChatBytes m = Start(251, CHAT_EXT_CHANNEL);
    Put32(m, -1);
    m.push_back(1);
    Put32(m, static_cast<int32_t>(channel));
    m.push_back(cost);
    m.push_back(LineSize(line, attachment));
    m.push_back(kind);
    PutLine(m, line, attachment);
    return Finish(m);
}

ChatBytes WriteClientChatPrivate(const std::string &receiver, const std::string &text, const std::string &attachment) {
    ChatBytes m = Start(251, CHAT_EXT_PRIVATE);
    Put32(m, -1);
    PutField(m, receiver.substr(0, 31), 32);
    m.push_back(LineSize(text, attachment));
    PutLine(m, text, attachment);
    return Finish(m);
}

ChatBytes WriteFriendName(uint8_t sub, uint8_t result, const std::string &name) {
    ChatBytes m = Start(252, sub);
    m.push_back(result);
    PutField(m, "", 4);
    PutText(m, name);
    return Finish(m);
}

ChatBytes WriteFriendRelation(uint8_t kind, int32_t value, const std::string &name) {
    ChatBytes m = Start(252, 9);
    m.push_back(kind);
    Put32(m, value);
    m.push_back(0);
    PutText(m, name);
    return Finish(m);
}

ChatBytes WriteFriendStatus(uint8_t status, const std::vector<std::string> &names) {
    ChatBytes m = Start(252, 10);
    m.push_back(status);
    for (const std::string &n : names)
        PutText(m, n);
    return Finish(m);
}

ChatBytes WriteFriendGroupNames(const std::string &group, const std::vector<std::string> &names) {
    ChatBytes m = Start(252, 12);
    PutText(m, group);
    for (const std::string &n : names)
        PutText(m, n);
    return Finish(m);
}

ChatBytes WriteFriendList(const std::vector<FriendGroup> &groups) {
    ChatBytes m = Start(252, 4);
    m.push_back(0);
    // A 1 opens a group, a 2 opens an entry and a 0 ends the list. Entries carry no group name;
    // they belong to the group written last before them.
    for (const FriendGroup &g : groups) {
        m.push_back(1);
        PutText(m, g.line);
        for (const FriendEntry &e : g.entries) {
            m.push_back(2);
            m.push_back(e.status);
            PutText(m, e.name);
            Put32(m, static_cast<int32_t>(e.value));
        }
    }
    m.push_back(0);
    return Finish(m);
}

ChatBytes WriteLadderList(int32_t n, const std::vector<int32_t> &ids) {
    // There is no sub-id here, so n starts at offset 3. It is written as given and may differ from
    // the number of ids.
    ChatBytes m{146, 0, 0};
    Put32(m, n);
    for (int32_t id : ids)
        Put32(m, id);
    return Finish(m);
}

ChatBytes WriteLadderResult(int32_t ladder, const std::vector<LadderEntry> &entries) {
    ChatBytes m{145};
    Put32(m, ladder);
    // Ten slots of 74 bytes are written in any case, which with the 5 bytes in front makes 745.
    // Missing entries become zero slots and those past the tenth are dropped.
    for (size_t k = 0; k < 10; ++k) {
        const LadderEntry e = k < entries.size() ? entries[k] : LadderEntry{};
        PutField(m, e.text, 64);
        m.push_back(e.kind1);
        PutField(m, "", 4);
        Put32(m, e.value);
        m.push_back(e.kind2);
    }
    return m;
}

ChatBytes WriteShowMsg(uint16_t number, const std::vector<uint8_t> &args) {
    ChatBytes m{127, 0, 0, static_cast<uint8_t>(number & 0xFF), static_cast<uint8_t>(number >> 8)};
    m.insert(m.end(), args.begin(), args.end());
    return Finish(m);
}

ChatBytes WriteShowMsgParam(uint16_t number, int32_t param) {
    ChatBytes a;
    Put32(a, param);
    return WriteShowMsg(number, a);
}

ChatBytes WriteShowMsgText(uint16_t number, const std::string &text) {
    ChatBytes a(text.begin(), text.end());
    a.push_back(0);
    return WriteShowMsg(number, a);
}

} // namespace testsupport
