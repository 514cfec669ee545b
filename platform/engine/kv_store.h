#pragma once

#include <map>
#include <mutex>
#include <string>

namespace eng {

// String settings that survive restarts, kept in "kvstore.txt" of one folder: one entry per
// line, key TAB value, with backslash, tab, newline and carriage return escaped. Keys and values
// are bytes. Loaded on first use; one mutex guards it, so any thread may call.
class KeyValueStore {
public:
    static constexpr size_t kMaxFileBytes = 4u << 20; // a larger file is not read

    // The store of the engine's writable folder, created on first use.
    static KeyValueStore &instance();
    // Forgets the process-wide store (tests; the next instance() reloads).
    static void resetInstance();

    // A store over a folder of its own; an empty folder means the writable path at first use.
    explicit KeyValueStore(const std::string &folder = std::string());

    void setString(const std::string &key, const std::string &value);
    // "" when absent.
    std::string getString(const std::string &key);
    void remove(const std::string &key);
    // Writes the file so that a crash at any moment leaves the old file or the new one whole.
    bool flush();

    std::string filePath();

    // The file format, both ways. parse() keeps the good lines and returns how many it skipped.
    static int parse(const char *data, size_t len, std::map<std::string, std::string> &out);
    static std::string serialize(const std::map<std::string, std::string> &values);

private:
    void loadLocked();
    std::string folderLocked();

    std::mutex m_mutex;
    std::string m_folder;
    bool m_loaded = false;
    std::map<std::string, std::string> m_values;
};

} // namespace eng
