/*
 * Reads a settings file whole into memory under a size cap, and passes the text with its path to
 * eng::applySettingsText once the read has succeeded.
 */
#include "desktop/settings_file.h"

#include <fstream>
#include <iterator>

#include "platform/engine/launch_values.h"

namespace {

constexpr size_t kMaxFileBytes = 1u << 20;

} // namespace

bool ReadSettingsFile(const std::string &path, std::string *text, std::string *error) {
    text->clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot read " + path;
        return false;
    }
    char buf[4096];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text->append(buf, static_cast<size_t>(in.gcount()));
        // Tested after each chunk of up to 4096 bytes. Clearing here means *text is empty after
        // either failure, never a truncated file.
        if (text->size() > kMaxFileBytes) {
            text->clear();
            if (error)
                *error = path + " is larger than 1 MiB";
            return false;
        }
    }
    return true;
}

bool LoadSettingsFile(const std::string &path, std::string *error) {
    std::string text;
    if (!ReadSettingsFile(path, &text, error))
        return false;
    eng::applySettingsText(text, path);
    return true;
}
