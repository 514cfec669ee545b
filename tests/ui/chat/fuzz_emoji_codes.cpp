// Any catalogue file, then the same bytes as chat text: at most Count entries, codes within
// their buffers, and valid text stays valid with no catalogue emoji past U+FFFE left in it.
#include <cstdlib>
#include <string>

#include "base/ini_file.h"
#include "chat_fuzz_world.h"
#include "platform/engine/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string root = chattest::StartChatFuzzWorld(false);
    const std::string input(reinterpret_cast<const char *>(data), size);
    // The catalogue from the input: a file of the folder, which the pak does not hold.
    if (!testsupport::WriteLogical(root, "\\Ui\\表情大全.ini", input))
        std::abort();
    Emoji::unloadEmoji();
    Emoji::loadEmoji();
    KIniFile ini;
    int nCount = 0;
    if (ini.LoadFromBuffer(data, size))
        ini.GetInteger("List", "Count", 0, &nCount);
    const std::vector<EmojiItem> &list = Emoji::getEmojList();
    if (static_cast<int64_t>(list.size()) > std::max(nCount, 0))
        std::abort();
    for (const EmojiItem &e : list)
        if (e.shortCode.empty() || e.shortCode.size() > Emoji::SPR_PATH_MAX || e.tip.size() > 4 * Emoji::SPR_PATH_MAX)
            std::abort();
    const bool bValid = eng::utf8Encode(eng::utf8Decode(input)) == input;
    const std::string out = Emoji::replaceEmojToShortCode(input);
    if (bValid) {
        if (eng::utf8Encode(eng::utf8Decode(out)) != out)
            std::abort();
        for (uint32_t cp : eng::utf8Decode(out))
            if (cp > 0xFFFE && Emoji::itemOf(cp))
                std::abort();
    }
    Emoji::breakEmojiAndText(input);
    return 0;
}
