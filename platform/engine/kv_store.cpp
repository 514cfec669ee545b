/*
 * Keeps string pairs in memory and stores them as a text file with one escaped key, a tab and an
 * escaped value per line. The file is read on first use by whichever call comes first, and changes
 * stay in memory until flush() rewrites the whole file. Methods ending in Locked expect m_mutex to
 * be held already; it is not recursive, so they must not call a public method that locks it.
 */
#include "platform/engine/kv_store.h"

#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

#include "platform/engine/file_utils.h"
#include "platform/host/log.h"

namespace eng {
namespace {

const char *const kTag = "KeyValueStore";
const char *const kFileName = "kvstore.txt";

// A function-local static, so it is ready even when another file's static constructor asks for the
// store.
std::mutex &InstanceMutex() {
    static std::mutex m;
    return m;
}

std::unique_ptr<KeyValueStore> &Instance() {
    static std::unique_ptr<KeyValueStore> s;
    return s;
}

// Appends to out without clearing it, which lets serialize() build the whole text in one string.
// After escaping, a raw tab or line feed can only be a separator.
void Escape(const std::string &in, std::string &out) {
    for (char c : in) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
}

bool Unescape(const char *p, size_t n, std::string &out) {
    out.clear();
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != '\\') {
            out += p[i];
            continue;
        }
        // A backslash as the last character has nothing to escape, so the text is malformed.
        if (++i == n)
            return false;
        switch (p[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        // An unknown escape is refused rather than guessed, and parse() then skips the line.
        default:
            return false;
        }
    }
    return true;
}

// The rename is durable only once the folder itself is on disk.
void SyncFolder(const std::string &folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

KeyValueStore &KeyValueStore::instance() {
    std::lock_guard<std::mutex> g(InstanceMutex());
    if (!Instance())
        Instance().reset(new KeyValueStore());
    return *Instance();
}

// References obtained from instance() earlier are invalid after this.
void KeyValueStore::resetInstance() {
    std::lock_guard<std::mutex> g(InstanceMutex());
    Instance().reset();
}

KeyValueStore::KeyValueStore(const std::string &folder) : m_folder(folder) {
    if (!m_folder.empty() && m_folder.back() != '/')
        m_folder += '/';
}

std::string KeyValueStore::folderLocked() {
    // An empty folder is looked up on first use rather than in the constructor, and then kept.
    if (m_folder.empty())
        m_folder = FileUtils::instance().writablePath();
    return m_folder;
}

std::string KeyValueStore::filePath() {
    std::lock_guard<std::mutex> g(m_mutex);
    return folderLocked() + kFileName;
}

void KeyValueStore::loadLocked() {
    if (m_loaded)
        return;
    // Set before the reading starts, so the file is tried once per object, whatever the outcome.
    m_loaded = true;
    m_values.clear();
    std::string path = folderLocked() + kFileName;
    const FileUtils &fu = FileUtils::instance();
    int64_t size = fu.fileSize(path);
    if (size < 0)
        return; // no file yet: an empty store
    // Checked before reading, so an oversized file is not brought into memory. The size is tested
    // again afterwards, since the file may have grown in between.
    if (static_cast<uint64_t>(size) > kMaxFileBytes) {
        host::log(host::LogLevel::Warn, kTag, "%s is too large (%lld bytes), starting empty", path.c_str(),
                  static_cast<long long>(size));
        return;
    }
    std::vector<unsigned char> data;
    if (!fu.readWholeFile(path, data) || data.size() > kMaxFileBytes) {
        host::log(host::LogLevel::Warn, kTag, "cannot read %s", path.c_str());
        return;
    }
    int skipped = parse(reinterpret_cast<const char *>(data.data()), data.size(), m_values);
    if (skipped)
        host::log(host::LogLevel::Warn, kTag, "%s: %d malformed lines skipped", path.c_str(), skipped);
}

// Splits each line at its first raw tab. Blank lines are ignored, a line without a tab or with a
// bad escape is counted as skipped, a later duplicate key wins, and a last line without a line
// feed still counts.
int KeyValueStore::parse(const char *p, size_t n, std::map<std::string, std::string> &out) {
    size_t start = 0;
    int skipped = 0;
    std::string key, value;
    while (p && start < n) {
        size_t end = start;
        while (end < n && p[end] != '\n')
            ++end;
        size_t tab = start;
        while (tab < end && p[tab] != '\t')
            ++tab;
        if (end > start) {
            // In a line holding ab, a tab and xyz, tab - start is 2 and end - tab - 1 is 3.
            if (tab < end && Unescape(p + start, tab - start, key) && Unescape(p + tab + 1, end - tab - 1, value))
                out[key] = value;
            else
                ++skipped;
        }
        start = end + 1;
    }
    return skipped;
}

std::string KeyValueStore::serialize(const std::map<std::string, std::string> &values) {
    std::string text;
    for (const auto &kv : values) {
        Escape(kv.first, text);
        text += '\t';
        Escape(kv.second, text);
        text += '\n';
    }
    return text;
}

void KeyValueStore::setString(const std::string &key, const std::string &value) {
    std::lock_guard<std::mutex> g(m_mutex);
    loadLocked();
    m_values[key] = value;
}

std::string KeyValueStore::getString(const std::string &key) {
    std::lock_guard<std::mutex> g(m_mutex);
    loadLocked();
    auto it = m_values.find(key);
    // A missing key and a stored empty value both come back as an empty string.
    return it == m_values.end() ? std::string() : it->second;
}

void KeyValueStore::remove(const std::string &key) {
    std::lock_guard<std::mutex> g(m_mutex);
    loadLocked();
    m_values.erase(key);
}

bool KeyValueStore::flush() {
    std::lock_guard<std::mutex> g(m_mutex);
    // Without this, a flush before any other access would replace the stored file with an empty
    // one.
    loadLocked();
    std::string text = serialize(m_values);
    std::string folder = folderLocked();
    // Built here because filePath() would lock m_mutex a second time.
    std::string path = folder + kFileName;
    if (!FileUtils::instance().writeFileAtomic(path, text)) {
        host::log(host::LogLevel::Error, kTag, "cannot write %s", path.c_str());
        return false;
    }
    // Runs only after a successful write, and its own failure is not reported.
    SyncFolder(folder);
    return true;
}

} // namespace eng
