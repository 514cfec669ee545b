/*
 * Builds the text of a chat channel INI file from two editable stores: an ordered list of resource
 * sections and the keys of section "Channels". The constructor fills in the defaults, the chained
 * setters change or extend them, and Text() renders the current state without altering it. A
 * resource's position ties its "Channel%d" key to its section, so a renamed resource shows the new
 * name in both places.
 */
#include "support/chat_channel_writer.h"

#include "base/code_page.h"

namespace testsupport {

namespace {

struct KDefault {
    const char *name;
    const char *format;
    const char *menu; // UTF-8, written as TCVN3
    const char *shortName;
};

// The order fixes the positions used by Set() and the "Channel%d" keys: 0 is CH_NEARBY, 8 is
// CH_JABBER.
const KDefault kDefaults[9] = {
    {"CH_NEARBY", "\\S", "Lân cận", "ln"},     {"CH_TEAM", "<Team#>", "Tổ đội", "td"},
    {"CH_WORLD", "WORLD", "Thế giới", "tg"},   {"CH_FACTION", "<Faction#>", "Môn phái", "mp"},
    {"CH_SYSTEM", "GM", "Hệ thống", "ht"},     {"CH_CITY", "CITY", "Thành thị", "tt"},
    {"CH_TONG", "<Tong#>", "Bang hội", "bh"},  {"CH_MISSION", "MISSION", "Nhiệm vụ", "nv"},
    {"CH_JABBER", "JABBER", "Tán gẫu", "tgu"},
};

} // namespace

const char *ChatChannelWriter::Path() {
    return "\\Ui\\Ui3\\消息集合面板_左.ini";
}

std::string ChatChannelWriter::GbkPath() {
    return utf2gbk(Path());
}

ChatChannelWriter::ChatChannelWriter() {
    for (const KDefault &d : kDefaults) {
        // d.name + 3 skips the "CH_" that the default names start with, so CH_TEAM gets ShortName0
        // "TEAM".
        std::map<std::string, std::string> keys = {
            {"TextColor", "255,255,255"},
            {"TextBorderColor", "0,0,0"},
            {"ShortName0", d.name + 3},
            {"ShortName1", d.shortName},
            {"FormatName", d.format},
            {"MenuText", utf2tcvn(d.menu, 1)},
            {"MenuBkColor", "10,20,30"},
            {"NeverClose", std::string(d.name) == "CH_NEARBY" || std::string(d.name) == "CH_SYSTEM" ? "1" : "0"},
            {"Sound", "\\sound\\chat.wav"},
            {"SendMsgInterval", "5"},
            {"SendMsgNum", "3"},
        };
        m_Resources.push_back({d.name, keys});
    }
    m_Channels["DefaultChannel"] = "CH_NEARBY";
}

ChatChannelWriter &ChatChannelWriter::Set(int n, const std::string &key, const std::string &value) {
    // Set(10, ...) on the nine defaults first adds CH_EXTRA9 and CH_EXTRA10. m_nCount is left
    // alone, so added sections reach Text() only once Count() covers them. n must not be negative.
    while (static_cast<int>(m_Resources.size()) <= n)
        m_Resources.push_back({"CH_EXTRA" + std::to_string(m_Resources.size()), {{"FormatName", "EXTRA"}}});
    // "Name" renames the section itself, so here an empty value gives an empty name instead of
    // dropping a key.
    if (key == "Name")
        m_Resources[static_cast<size_t>(n)].first = value;
    else if (value.empty())
        m_Resources[static_cast<size_t>(n)].second.erase(key);
    else
        m_Resources[static_cast<size_t>(n)].second[key] = value;
    return *this;
}

ChatChannelWriter &ChatChannelWriter::SetChannels(const std::string &key, const std::string &value) {
    if (value.empty())
        m_Channels.erase(key);
    else
        m_Channels[key] = value;
    return *this;
}

ChatChannelWriter &ChatChannelWriter::Count(int n) {
    m_nCount = n;
    // The list only grows: after Count(3) the other resources are hidden from Text(), and Count(9)
    // shows them again.
    while (static_cast<int>(m_Resources.size()) < n)
        m_Resources.push_back({"CH_EXTRA" + std::to_string(m_Resources.size()), {{"FormatName", "EXTRA"}}});
    return *this;
}

std::string ChatChannelWriter::Text() const {
    std::vector<IniSection> sections;
    IniSection channels{"Channels", {}};
    for (int i = 0; i < m_nCount && i < static_cast<int>(m_Resources.size()); ++i)
        channels.keys.emplace_back("Channel" + std::to_string(i), m_Resources[static_cast<size_t>(i)].first);
    // These follow the numbered keys in sorted order. They are appended, so
    // SetChannels("Channel0", ...) adds a second Channel0 and leaves the first in place.
    for (const auto &kv : m_Channels)
        channels.keys.push_back(kv);
    sections.push_back(channels);
    for (int i = 0; i < m_nCount && i < static_cast<int>(m_Resources.size()); ++i) {
        IniSection s{m_Resources[static_cast<size_t>(i)].first, {}};
        for (const auto &kv : m_Resources[static_cast<size_t>(i)].second)
            s.keys.push_back(kv);
        sections.push_back(s);
    }
    return IniText(sections);
}

} // namespace testsupport
