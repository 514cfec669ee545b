/*
 * Produces ini text from sections and keys, and wraps such text in a 16-byte header followed by
 * its packed bytes. The two steps are separate, so any text can be packed.
 */
#include "support/ini_writer.h"

#include "base/codec.h"

namespace testsupport {

std::string IniText(const std::vector<IniSection> &sections) {
    std::string out;
    for (const IniSection &s : sections) {
        // Only the first character is tested, and an empty name gives "[]".
        out += s.name.empty() || s.name[0] != '[' ? "[" + s.name + "]" : s.name;
        out += "\r\n";
        for (const auto &kv : s.keys)
            out += kv.first + "=" + kv.second + "\r\n";
        out += "\r\n";
    }
    return out;
}

std::vector<unsigned char> IniPacked(const std::string &text, uint32_t codec, int nTextLenDelta) {
    int use = codec == CODEC_LZO ? CODEC_LZO : CODEC_NONE;
    KCodec *pCodec = nullptr;
    g_InitCodec(&pCodec, use);
    std::string plain = text;
    std::vector<unsigned char> packed(pCodec ? pCodec->GetPackLen(plain.size()) : 0);
    TCodeInfo info = {plain.empty() ? nullptr : &plain[0], plain.size(), reinterpret_cast<char *>(packed.data()), 0};
    // If packing fails, the payload is empty but the header is still written.
    if (!pCodec || !pCodec->Encode(&info))
        info.dwPackLen = 0;
    g_FreeCodec(&pCodec, use);
    packed.resize(size_t(info.dwPackLen));
    std::vector<unsigned char> out;
    auto put = [&out](uint32_t v) {
        // Lowest byte first, so 0x4B434150 comes out as the characters P, A, C, K.
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    out.reserve(16 + packed.size());
    put(0x4B434150); // "PACK"
    // Only the stated length shifts: 10 characters with a delta of -3 record 7, while the payload
    // stays whole.
    put(static_cast<uint32_t>(static_cast<int64_t>(text.size()) + nTextLenDelta));
    put(static_cast<uint32_t>(packed.size()));
    put(codec);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

} // namespace testsupport
