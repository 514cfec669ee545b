#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/ini_writer.h"

namespace testsupport {

// The chat channel file "\Ui\Ui3\消息集合面板_左.ini": nine resources in the positions the chat
// display names (CH_NEARBY, CH_TEAM, CH_WORLD, CH_FACTION, CH_SYSTEM, CH_CITY, CH_TONG,
// CH_MISSION, CH_JABBER) with short names, menu texts (TCVN3) and format names. Any key of a
// resource can be set or left out ("" removes it); extra "Channel%d" keys can be added.
class ChatChannelWriter {
public:
    // The archive path as the client holds it (UTF-8) and its GBK form, under which it is stored.
    static const char *Path();
    static std::string GbkPath();

    ChatChannelWriter();
    // Resource at position n: key = value ("" drops the key).
    ChatChannelWriter &Set(int n, const std::string &key, const std::string &value);
    // Key of section "Channels" ("" drops it).
    ChatChannelWriter &SetChannels(const std::string &key, const std::string &value);
    // Exactly n "Channel%d" keys (more than nine add sections named "CH_EXTRA%d").
    ChatChannelWriter &Count(int n);

    std::string Text() const;
    std::vector<unsigned char> Bytes() const {
        const std::string t = Text();
        return std::vector<unsigned char>(t.begin(), t.end());
    }

private:
    std::vector<std::pair<std::string, std::map<std::string, std::string>>> m_Resources;
    std::map<std::string, std::string> m_Channels;
    int m_nCount = 9;
};

} // namespace testsupport
