#pragma once

#include <string>
#include <vector>

namespace testsupport {

// A fresh folder removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return m_path; }
    // path() + "/" + name
    std::string file(const std::string &name) const;

private:
    std::string m_path;
};

// Whole-file helpers; parent folders are created on write.
bool WriteFile(const std::string &path, const std::vector<unsigned char> &bytes);
bool WriteFile(const std::string &path, const std::string &text);
std::vector<unsigned char> ReadFile(const std::string &path);
std::string ReadText(const std::string &path);
bool FileExists(const std::string &path);

} // namespace testsupport
