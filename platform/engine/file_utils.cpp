/*
 * Finds, reads, writes and removes files for the engine. A relative name is looked up in the pak
 * hooks, then the writable folder, then the assets, which come from the package zip when one is
 * set and from a plain folder otherwise. Reads fill the caller's buffer whole or leave it empty
 * and return false. Setting a path, a completed write and reset move the content epoch on, so that
 * remembered misses are tried again.
 */
#include "platform/engine/file_utils.h"

#include "platform/engine/content_epoch.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

namespace eng {
namespace {

// An empty path stays empty; a slash added to it would turn an unset folder into the file system
// root.
std::string WithSlash(const std::string &p) {
    if (p.empty() || p.back() == '/')
        return p;
    return p + "/";
}

// The C calls stop at the first NUL, so a name holding one would silently reach a different,
// shorter path.
bool HasNul(const std::string &p) { return p.find('\0') != std::string::npos; }

bool StatFile(const std::string &p, struct stat &st) {
    if (p.empty() || HasNul(p))
        return false;
    return ::stat(p.c_str(), &st) == 0;
}

bool RemoveTree(const std::string &path) {
    struct stat st;
    // lstat does not follow links, so a link to a folder is unlinked itself and the folder it
    // points to keeps its contents. A path that is already gone counts as removed.
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(path.c_str()) == 0;
    DIR *d = ::opendir(path.c_str());
    if (!d)
        return false;
    bool ok = true;
    while (dirent *e = ::readdir(d)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, ".."))
            continue;
        // The recursive call stands before ok, so one entry that fails does not keep the others
        // from being removed.
        ok = RemoveTree(path + "/" + e->d_name) && ok;
    }
    ::closedir(d);
    return ::rmdir(path.c_str()) == 0 && ok;
}

// The whole of one entry; a size that disagrees with the header or a bad CRC fails.
bool ReadZipEntry(const std::string &zip, const std::string &entry, std::vector<unsigned char> &out, uint64_t max) {
    out.clear();
    unzFile uf = unzOpen64(zip.c_str());
    if (!uf)
        return false;
    bool ok = false;
    unz_file_info64 info;
    // Names match with case. The size limit is checked before the buffer is resized, so a header
    // with a huge size costs no memory.
    if (unzLocateFile(uf, entry.c_str(), 1) == UNZ_OK &&
        unzGetCurrentFileInfo64(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
        info.uncompressed_size <= max && unzOpenCurrentFile(uf) == UNZ_OK) {
        out.resize(static_cast<size_t>(info.uncompressed_size));
        ok = true;
        size_t got = 0;
        while (ok && got < out.size()) {
            // Reads go in steps of at most 1 MiB, so an entry of 2.5 MiB takes at least three. A
            // return of 0 inside the loop means the data ended before the stated size.
            size_t chunk = std::min<size_t>(out.size() - got, 1u << 20);
            int n = unzReadCurrentFile(uf, out.data() + got, static_cast<unsigned>(chunk));
            if (n <= 0)
                ok = false;
            else
                got += static_cast<size_t>(n);
        }
        unsigned char extra;
        if (ok && unzReadCurrentFile(uf, &extra, 1) != 0)
            ok = false; // longer than its header says
        // minizip reports a CRC mismatch only on this close, and only when the entry was read to
        // its end.
        if (unzCloseCurrentFile(uf) != UNZ_OK)
            ok = false;
    }
    unzClose(uf);
    if (!ok)
        out.clear();
    return ok;
}

} // namespace

FileUtils &FileUtils::instance() {
    static FileUtils s;
    return s;
}

// Another folder finds other files: a miss remembered under the old one no longer holds.
void FileUtils::setWritablePath(const std::string &path) {
    m_writable = WithSlash(path);
    noteContentChanged();
}
void FileUtils::setDownloadPath(const std::string &path) {
    m_download = WithSlash(path);
    noteContentChanged();
}
void FileUtils::setAssetsPath(const std::string &path) {
    m_assets = WithSlash(path);
    noteContentChanged();
}
void FileUtils::setPackagePath(const std::string &zipPath) {
    m_package = zipPath;
    noteContentChanged();
}

void FileUtils::setPakHooks(PakExistsHook exists, PakReadHook read) {
    m_pakExists = exists;
    m_pakRead = read;
}

// Only plain folders are searched here, not the paks or the package, so the result may differ from
// the source getFileData reads. A name found nowhere still gives its path under the assets.
std::string FileUtils::fullPath(const std::string &name) const {
    if (!name.empty() && name[0] == '/')
        return name;
    if (!m_writable.empty() && isFileExist(m_writable + name))
        return m_writable + name;
    if (isFileExist(m_assets + name))
        return m_assets + name;
    return m_assets + name;
}

bool FileUtils::isFileExist(const std::string &path) const {
    struct stat st;
    return StatFile(path, st) && S_ISREG(st.st_mode);
}

bool FileUtils::isDirectoryExist(const std::string &path) const {
    struct stat st;
    return StatFile(path, st) && S_ISDIR(st.st_mode);
}

int64_t FileUtils::fileSize(const std::string &path) const {
    struct stat st;
    if (!StatFile(path, st) || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<int64_t>(st.st_size);
}

bool FileUtils::readWholeFile(const std::string &path, std::vector<unsigned char> &out) const {
    out.clear();
    int64_t size = fileSize(path);
    if (size < 0 || static_cast<uint64_t>(size) > kMaxReadBytes)
        return false;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    out.resize(static_cast<size_t>(size));
    // An empty file is a success with an empty buffer. A file that shrinks after its size was
    // taken gives a short read and fails.
    size_t got = size ? std::fread(out.data(), 1, out.size(), f) : 0;
    std::fclose(f);
    if (got != out.size()) {
        out.clear();
        return false;
    }
    return true;
}

bool FileUtils::getFileData(const std::string &name, std::vector<unsigned char> &out) const {
    out.clear();
    if (name.empty() || HasNul(name))
        return false;
    if (name[0] == '/')
        return readWholeFile(name, out);
    // A pak entry wins over loose files. If its read gives null or exceeds the limit, the search
    // goes on with the writable folder.
    if (m_pakExists && m_pakRead && m_pakExists(name.c_str())) {
        size_t size = 0;
        unsigned char *data = m_pakRead(name.c_str(), &size);
        if (data) {
            bool ok = size <= kMaxReadBytes;
            if (ok)
                out.assign(data, data + size);
            // The read hook hands over ownership of a buffer that must come from new[].
            delete[] data;
            if (ok)
                return true;
        }
    }
    if (!m_writable.empty() && readWholeFile(m_writable + name, out))
        return true;
    return readAsset(name, out);
}

bool FileUtils::readAsset(const std::string &name, std::vector<unsigned char> &out) const {
    out.clear();
    if (name.empty() || HasNul(name) || name[0] == '/')
        return false;
    // Once a package is set the assets folder is not tried, even for a name the package lacks. A
    // name ending in a slash is a folder entry and has no data.
    if (!m_package.empty())
        return name.back() != '/' && ReadZipEntry(m_package, kPackageAssetsPrefix + name, out, kMaxReadBytes);
    return readWholeFile(m_assets + name, out);
}

bool FileUtils::writeFileAtomic(const std::string &path, const void *data, size_t len) const {
    if (path.empty() || HasNul(path))
        return false;
    // The temporary file lies beside the target because rename replaces a file in one step only
    // within one file system. Readers see the old content or the new, not a part.
    std::string tmp = path + ".tmp-XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0)
        return false;
    const char *p = static_cast<const char *>(data);
    size_t left = len;
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        // write may take less than asked: with 10 bytes left and 4 taken, the next round starts 4
        // bytes on with 6 left.
        p += n;
        left -= static_cast<size_t>(n);
    }
    // Data is synced before the rename, so the final name is not given to content that has yet to
    // reach the disk. The close runs even after a failure, to free the descriptor.
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(tmp.c_str());
    else
        noteContentChanged();
    return ok;
}

bool FileUtils::createDirectory(const std::string &path) const {
    if (path.empty() || HasNul(path))
        return false;
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    // Each slash after the first character, and the end, closes one level to create: "/a/b" makes
    // "/a" at i = 2 and "/a/b" at i = 4. Levels made before a failure stay.
    for (size_t i = 1; i <= p.size(); ++i) {
        if (i != p.size() && p[i] != '/')
            continue;
        std::string part = p.substr(0, i);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (!isDirectoryExist(part))
            return false; // a file stands where a folder should be
    }
    return true;
}

bool FileUtils::removeDirectory(const std::string &path) const {
    if (path.empty() || HasNul(path))
        return false;
    std::string p = path;
    // With a trailing slash lstat would follow a link to its folder; stripped, the link itself is
    // removed. A lone "/" is kept as it is.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return RemoveTree(p);
}

bool FileUtils::removeFile(const std::string &path) const {
    if (path.empty() || HasNul(path)) {
        // Set so that a caller reading errno after a false return finds a reason here too, as it
        // does after a failed unlink.
        errno = EINVAL;
        return false;
    }
    if (::unlink(path.c_str()) == 0)
        return true;
    return errno == ENOENT;
}

void FileUtils::reset() {
    *this = FileUtils();
    noteContentChanged();
}

} // namespace eng
