#pragma once

// Writers of the chat, friend, notify, ladder and system-text server messages: fields by name,
// exact little-endian bytes from the id byte on. Names and texts are written as given (TCVN3
// bytes), fixed name fields padded with 0 or cut to their width.

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

using ChatBytes = std::vector<uint8_t>;

// Sets the uint16 length field (total - 1 by default) of a variable message.
ChatBytes WithLengthField(ChatBytes m, int nLengthField);

// 152, S2C_NOTIFY_CLIENT, 6 bytes.
ChatBytes WriteNotifyClient(uint8_t sub, int32_t value);

// 251, S2C_EXTEND_CHAT.
ChatBytes WriteChatChannelId(const std::string &name, int32_t id, uint8_t b40, uint8_t b41);
ChatBytes WriteChatPrivate(const std::string &sender, const std::string &text);
ChatBytes WriteChatChannel(const std::string &sender, int32_t channel, const std::string &text);
// Sub 11: channel -1 is a private line to peer.
ChatBytes WriteChatEcho(uint8_t mode, int32_t channel, const std::string &peer, const std::string &text);

// 251, C2S_EXTEND_CHAT, as the chat panels build it: the client's sub-ids.
enum {
    CHAT_EXT_QUERY_CHANNEL = 2,
    CHAT_EXT_SUBSCRIBE = 6,
    CHAT_EXT_PRIVATE = 7,
    CHAT_EXT_CHANNEL = 8,
};
// Sub 2, 36 bytes: the channel name cut to 31 bytes.
ChatBytes WriteClientChatQuery(const std::string &channel);
// Sub 6, 12 bytes.
ChatBytes WriteClientChatSubscribe(uint32_t channel, bool subscribe);
// Sub 8, 16 + T + A bytes: T counts the 0x12 byte before the text, A is 0 without an attachment,
// else its length + 1 (the 0x11 before it).
ChatBytes WriteClientChatChannel(uint32_t channel, uint8_t cost, uint8_t kind, const std::string &text,
                                 const std::string &attachment = {});
// Sub 7, 41 + T + A bytes: the receiver's name (display code page) in 32 bytes, the text without
// a leading 0x12.
ChatBytes WriteClientChatPrivate(const std::string &receiver, const std::string &text,
                                 const std::string &attachment = {});

// 252, S2C_EXTEND_FRIEND.
ChatBytes WriteFriendName(uint8_t sub, uint8_t result, const std::string &name); // subs 0 and 1
ChatBytes WriteFriendRelation(uint8_t kind, int32_t value, const std::string &name);
ChatBytes WriteFriendStatus(uint8_t status, const std::vector<std::string> &names);
ChatBytes WriteFriendGroupNames(const std::string &group, const std::vector<std::string> &names);
struct FriendEntry {
    uint8_t status = 0;
    std::string name;
    uint32_t value = 0;
};
struct FriendGroup {
    std::string line; // name, line feed, data
    std::vector<FriendEntry> entries;
};
ChatBytes WriteFriendList(const std::vector<FriendGroup> &groups);

// 146, S2C_LADDER_LIST; 145, S2C_LADDER_RESULT, 745 bytes.
ChatBytes WriteLadderList(int32_t n, const std::vector<int32_t> &ids);
struct LadderEntry {
    std::string text; // up to 64 bytes
    uint8_t kind1 = 0, kind2 = 0;
    int32_t value = 0;
};
ChatBytes WriteLadderResult(int32_t ladder, const std::vector<LadderEntry> &entries);

// 127, S2C_SHOW_MSG: the number, then the argument bytes as given.
ChatBytes WriteShowMsg(uint16_t number, const std::vector<uint8_t> &args = {});
ChatBytes WriteShowMsgParam(uint16_t number, int32_t param);
ChatBytes WriteShowMsgText(uint16_t number, const std::string &text); // text and its NUL

} // namespace testsupport
