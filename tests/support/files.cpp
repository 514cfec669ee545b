/*
 * Gives tests a scratch folder that lives as long as its object, and reads and writes whole files
 * in one call. The text versions go through the byte versions, which open in binary mode, so line
 * ends are kept as given.
 */
#include "support/files.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "vmtest-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer.
    char *made = mkdtemp(tmpl.data());
    m_path = made ? made : tmpl;
}

TempDir::~TempDir() {
    // With an error code, a failed removal is dropped instead of thrown from the destructor.
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

std::string TempDir::file(const std::string &name) const { return m_path + "/" + name; }

bool WriteFile(const std::string &path, const std::vector<unsigned char> &bytes) {
    std::error_code ec;
    fs::path p(path);
    if (p.has_parent_path())
        fs::create_directories(p.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

bool WriteFile(const std::string &path, const std::string &text) {
    return WriteFile(path, std::vector<unsigned char>(text.begin(), text.end()));
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<unsigned char> ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadText(const std::string &path) {
    auto bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

bool FileExists(const std::string &path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

} // namespace testsupport
