// Ini reader: text and packed forms, typed reads of every section and key, and
// for text that parses, save and parse again gives the same file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/ini_file.h"

namespace {

// Walks the file by name: an empty name asks for the first section or key, and the name just
// returned asks for the one after it, until a call returns false. The key buffer has room for a
// name as long as the whole input plus its terminator.
void ReadAll(const KIniFile &ini, size_t nMax) {
    std::vector<char> sec(KIniFile::SECTION_LINE_MAX + 1), key(nMax + 1), out(64);
    std::string prev;
    for (bool more = ini.GetNextSection("", sec.data(), static_cast<int>(sec.size())); more;
         more = ini.GetNextSection(prev.c_str(), sec.data(), static_cast<int>(sec.size()))) {
        // The name is copied because the next call needs it as input while it writes the following
        // name into sec.
        prev = sec.data();
        std::string prevKey;
        for (bool k = ini.GetNextKey(prev.c_str(), "", key.data(), static_cast<int>(key.size())); k;
             k = ini.GetNextKey(prev.c_str(), prevKey.c_str(), key.data(), static_cast<int>(key.size()))) {
            prevKey = key.data();
            const char *s = prev.c_str(), *n = prevKey.c_str();
            int i = 0, a = 0, b = 0, arr[8];
            float f = 0, fa = 0, fb = 0, farr[8];
            double d = 0;
            RECT r;
            unsigned char st[16];
            ini.GetString(s, n, "", out.data(), static_cast<int>(out.size()));
            ini.GetInteger(s, n, 0, &i);
            ini.GetInteger2(s, n, &a, &b);
            ini.GetFloat(s, n, 0, &f);
            ini.GetDouble(s, n, 0, &d);
            ini.GetFloat2(s, n, &fa, &fb);
            ini.GetFloat8(s, n, farr);
            ini.GetInt8(s, n, arr);
            ini.GetInt5(s, n, arr);
            ini.GetRect(s, n, &r);
            ini.GetBool(s, n, &i);
            ini.GetStruct(s, n, st, sizeof(st));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    KIniFile ini;
    if (!ini.LoadFromBuffer(data, size))
        return 0;
    ReadAll(ini, size);
    std::string saved;
    ini.SaveToText(saved);
    KIniFile again;
    // Refused input is skipped above, but a text produced by SaveToText must load.
    if (!again.LoadFromBuffer(saved.data(), saved.size()))
        std::abort();
    std::string savedAgain;
    again.SaveToText(savedAgain);
    // The two saved texts are compared with each other, not with the input, whose layout need not
    // survive a save.
    if (savedAgain != saved || again.GetSectionCount() != ini.GetSectionCount())
        std::abort();
    // Writes over what was read.
    again.WriteString("Fuzz", "k", "value");
    // The struct length is capped at 255 bytes, however long the input is.
    again.WriteStruct("Fuzz", "s", data, static_cast<int>(size < 255 ? size : 255));
    return 0;
}
