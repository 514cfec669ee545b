/*
 * Gathers layout sections by file and writes them out as ini text. Tables meet by resolved path,
 * so a bare name and its full path count as one file, both when merging and when writing.
 * GameLayouts merges its three sources on the first call and returns that same table afterwards.
 */
#include "support/layout_kit.h"

#include <map>

#include "support/app_assets.h"
#include "support/auto_play_layouts.h"
#include "support/files.h"
#include "support/ini_writer.h"
#include "support/main_scene_layout.h"

namespace testsupport {

namespace {
const char *const kPrefix = "VelmarossaMobile.";
}

std::string LayoutFilePath(const std::string &name) {
    // A name with either kind of slash is already a path and stays as it is; "scene_login.ini"
    // becomes "ui/config/scene_login.ini".
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        return name;
    return "ui/config/" + name;
}

void MergeLayouts(LayoutTable &table, const LayoutTable &extra) {
    for (const LayoutFile &f : extra) {
        LayoutFile *target = nullptr;
        for (LayoutFile &t : table)
            if (LayoutFilePath(t.name) == LayoutFilePath(f.name))
                target = &t;
        if (!target) {
            // push_back may move the table's elements, so the pointer to the new entry is taken
            // after it.
            table.push_back({f.name, {}});
            target = &table.back();
        }
        target->sections.insert(target->sections.end(), f.sections.begin(), f.sections.end());
    }
}

bool WriteLayoutFiles(const std::string &root, const LayoutTable &table) {
    std::map<std::string, std::vector<IniSection>> files;
    for (const LayoutFile &f : table) {
        auto &sections = files[LayoutFilePath(f.name)];
        for (const LayoutSection &s : f.sections)
            sections.push_back({kPrefix + s.name, s.keys});
    }
    // An empty root gets no slash, which would turn the relative paths into absolute ones.
    std::string base = root.empty() || root.back() == '/' ? root : root + "/";
    for (auto &entry : files) {
        std::string path = entry.first;
        for (char &c : path)
            if (c == '\\')
                c = '/';
        if (!WriteFile(base + path, IniText(entry.second)))
            return false;
    }
    return true;
}

const LayoutTable &GameLayouts() {
    static const LayoutTable s_layouts = [] {
        LayoutTable t;
        MergeLayouts(t, AppLayouts());
        MergeLayouts(t, MainSceneLayoutTable());
        MergeLayouts(t, AutoPlayPanelLayouts());
        return t;
    }();
    return s_layouts;
}

} // namespace testsupport
