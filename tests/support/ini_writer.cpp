#include "support/ini_writer.h"

#include "base/file_standin.h"

namespace testsupport {

std::string IniText(const std::vector<IniSection> &sections) {
    std::string out;
    for (const IniSection &s : sections) {
        out += s.name.empty() || s.name[0] != '[' ? "[" + s.name + "]" : s.name;
        out += "\r\n";
        for (const auto &kv : s.keys)
            out += kv.first + "=" + kv.second + "\r\n";
        out += "\r\n";
    }
    return out;
}

std::vector<unsigned char> IniPacked(const std::string &text, uint32_t codec, int nTextLenDelta) {
    std::vector<unsigned char> packed(fsi::CodecBound(text.size()));
    size_t len = 0;
    uint32_t use = codec == 2 ? 2 : 0;
    fsi::CodecEncode(use, text.data(), text.size(), packed.data(), &len);
    packed.resize(len);
    std::vector<unsigned char> out;
    auto put = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    out.reserve(16 + packed.size());
    put(0x4B434150); // "PACK"
    put(static_cast<uint32_t>(static_cast<int64_t>(text.size()) + nTextLenDelta));
    put(static_cast<uint32_t>(packed.size()));
    put(codec);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

} // namespace testsupport
