#pragma once

// An ini-backed layout reader for the renderer's tests, which do not link the UI base: the file
// loaded once through KIniFile, sections with the layout prefix, numbers by the leading-number
// rule, pairs "a,b". It counts the values it reads. Header-only, as it needs the render layer.

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "base/ini_file.h"
#include "render/layout_values.h"
#include "support/game_world_layout.h"

namespace testsupport {

class IniLayoutReader final : public iLayoutReader {
public:
    // Registers itself for its life; the previous reader comes back after it.
    IniLayoutReader() : m_pPrev(g_SetLayoutReader(this)) {}
    ~IniLayoutReader() { g_SetLayoutReader(m_pPrev); }
    IniLayoutReader(const IniLayoutReader &) = delete;
    IniLayoutReader &operator=(const IniLayoutReader &) = delete;

    double Float(const char *pFile, const char *pSection, const char *pKey) override {
        std::string v = Value(pFile, pSection, pKey);
        return std::strtod(v.c_str(), nullptr);
    }
    eng::Vec2 Point(const char *pFile, const char *pSection, const char *pKey) override {
        std::string v = Value(pFile, pSection, pKey);
        char *end = nullptr;
        const char *p = v.c_str();
        const double x = std::strtod(p, &end);
        if (end == p || *end != ',')
            return eng::Vec2(0, 0);
        p = end + 1;
        const double y = std::strtod(p, &end);
        if (end == p)
            return eng::Vec2(0, 0);
        return eng::Vec2(static_cast<float>(x), static_cast<float>(y));
    }

    int reads() const { return m_nReads; }

private:
    std::string Value(const char *pFile, const char *pSection, const char *pKey) {
        ++m_nReads;
        std::unique_ptr<KIniFile> &ini = m_Files[pFile ? pFile : ""];
        if (!ini) {
            ini = std::make_unique<KIniFile>();
            if (!ini->Load(pFile))
                ini->Clear();
        }
        char buf[64] = {};
        const std::string section = std::string(kLayoutSectionPrefix) + (pSection ? pSection : "");
        ini->GetString(section.c_str(), pKey ? pKey : "", "", buf, sizeof buf);
        return buf;
    }

    iLayoutReader *m_pPrev;
    std::map<std::string, std::unique_ptr<KIniFile>> m_Files;
    int m_nReads = 0;
};

} // namespace testsupport
