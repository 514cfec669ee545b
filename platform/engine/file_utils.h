#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

// The two pak hooks through which the engine reads files out of the game's archives.
// The exists hook is asked first; the read hook is called only when it says yes.
// The read hook returns an array allocated with new[] (the engine frees it with delete[])
// and its length in *size, or null.
using PakExistsHook = bool (*)(const char *name);
using PakReadHook = unsigned char *(*)(const char *name, size_t *size);

// Process-wide file utilities. Folder paths end with "/".
class FileUtils {
public:
    static constexpr uint64_t kMaxReadBytes = 256ull << 20;

    static FileUtils &instance();

    void setWritablePath(const std::string &path);
    const std::string &writablePath() const { return m_writable; }
    void setDownloadPath(const std::string &path);
    const std::string &downloadPath() const { return m_download; }
    // The application package's assets as a plain folder (the desktop's).
    void setAssetsPath(const std::string &path);
    const std::string &assetsPath() const { return m_assets; }
    // The application package itself (a zip, a device's): when set, its "assets/" tree holds the
    // assets instead of the folder. Empty: the folder.
    void setPackagePath(const std::string &zipPath);
    const std::string &packagePath() const { return m_package; }
    static constexpr const char *kPackageAssetsPrefix = "assets/";

    void setPakHooks(PakExistsHook exists, PakReadHook read);
    PakExistsHook pakExistsHook() const { return m_pakExists; }
    PakReadHook pakReadHook() const { return m_pakRead; }

    // First existing of writable + name and assets + name, else assets + name;
    // an absolute name stays as it is.
    std::string fullPath(const std::string &name) const;
    // A plain file (not a folder) at this path; a NUL inside the path is not found.
    bool isFileExist(const std::string &path) const;
    bool isDirectoryExist(const std::string &path) const;
    // -1 when absent.
    int64_t fileSize(const std::string &path) const;

    // Read order: an absolute path as given; the pak hooks; writable + name; the asset.
    // Fails for folders, missing files and files over kMaxReadBytes.
    bool getFileData(const std::string &name, std::vector<unsigned char> &out) const;
    // One asset of the application package: the entry "assets/" + name of the package zip when
    // one is set, else the assets folder's file. Fails for missing, damaged (CRC) and folder
    // entries and those over kMaxReadBytes.
    bool readAsset(const std::string &name, std::vector<unsigned char> &out) const;
    // A whole file read from this exact path only.
    bool readWholeFile(const std::string &path, std::vector<unsigned char> &out) const;

    // Replaces the file atomically: a temporary in the same folder, flushed, then renamed.
    bool writeFileAtomic(const std::string &path, const void *data, size_t len) const;
    bool writeFileAtomic(const std::string &path, const std::string &text) const {
        return writeFileAtomic(path, text.data(), text.size());
    }

    // True when the file was removed or was not there; false otherwise, with errno kept for the
    // caller's log. Never removes a folder.
    bool removeFile(const std::string &path) const;

    // Creates the folder and its missing parents, each with mode 0700.
    bool createDirectory(const std::string &path) const;
    // Removes the folder with everything in it; symbolic links are removed, never followed.
    bool removeDirectory(const std::string &path) const;

    // Back to the state at start (tests).
    void reset();

private:
    std::string m_writable;
    std::string m_download;
    std::string m_assets;
    std::string m_package;
    PakExistsHook m_pakExists = nullptr;
    PakReadHook m_pakRead = nullptr;
};

} // namespace eng
