#include "base/script_value_set.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/script_file.h"
#include "platform/engine/file_utils.h"

KScriptValueSet g_ScriptValueSet;

namespace {

void CopyField(char *pOut, size_t nSize, const char *pIn) {
    size_t n = pIn ? strnlen(pIn, nSize - 1) : 0;
    if (n)
        std::memcpy(pOut, pIn, n);
    pOut[n] = 0;
}

bool Same(const char *a, const char *b) { return a && b && std::strcmp(a, b) == 0; }

// Stand-in for the ini file of the file layer: sections and keys in file order, values untrimmed,
// keys before any section under "[MAIN]"; saved as text with CR LF.
struct IniText {
    struct Section {
        std::string name; // with its brackets
        std::vector<std::pair<std::string, std::string>> keys;
    };
    std::vector<Section> sections;

    Section *Find(const std::string &name) {
        for (Section &s : sections)
            if (s.name == name)
                return &s;
        return nullptr;
    }

    void Parse(const std::vector<unsigned char> &buf) {
        std::string cur = "[MAIN]";
        size_t i = 0;
        while (i < buf.size()) {
            size_t j = i;
            while (j < buf.size() && buf[j] != '\r' && buf[j] != '\n')
                ++j;
            std::string line(buf.begin() + i, buf.begin() + j);
            i = j < buf.size() ? j + 1 : j;
            if (line.empty())
                continue;
            if (line[0] == '[') {
                size_t close = line.find(']');
                cur = close == std::string::npos ? line : line.substr(0, close + 1);
                if (!Find(cur))
                    sections.push_back({cur, {}});
                continue;
            }
            if (line[0] == ';' || line[0] == '#')
                continue;
            size_t eq = line.find('=');
            Write(cur, line.substr(0, eq), eq == std::string::npos ? std::string() : line.substr(eq + 1));
        }
    }

    void Write(const std::string &section, const std::string &key, const std::string &value) {
        Section *s = Find(section);
        if (!s) {
            sections.push_back({section, {}});
            s = &sections.back();
        }
        for (auto &kv : s->keys)
            if (kv.first == key) {
                kv.second = value;
                return;
            }
        s->keys.emplace_back(key, value);
    }

    std::string Text() const {
        std::string out;
        for (const Section &s : sections) {
            out += s.name + "\r\n";
            for (const auto &kv : s.keys)
                out += kv.first + "=" + kv.second + "\r\n";
            out += "\r\n";
        }
        return out;
    }
};

} // namespace

KScriptValueSet::~KScriptValueSet() {
    while (KNode *p = m_StringList.RemoveHead())
        delete p;
    while (KNode *p = m_IntegerList.RemoveHead())
        delete p;
}

int KScriptValueSet::Load(const char *pPath) {
    std::vector<unsigned char> buf;
    if (!pPath || !g_ScriptReadFile(pPath, buf))
        return 0;
    IniText ini;
    ini.Parse(buf);
    if (IniText::Section *s = ini.Find("[StringValue]"))
        for (const auto &kv : s->keys) {
            char value[100];
            CopyField(value, sizeof(value), kv.second.c_str());
            AddValue(kv.first.c_str(), value);
        }
    if (IniText::Section *s = ini.Find("[IntegerValue]"))
        for (const auto &kv : s->keys)
            AddValue(kv.first.c_str(), std::atoi(kv.second.substr(0, 63).c_str()));
    return 1;
}

int KScriptValueSet::Save(const char *pPath) {
    std::string disk;
    if (!pPath || !g_ScriptDiskPath(pPath, std::strlen(pPath), disk))
        return 0;
    IniText ini;
    std::vector<unsigned char> buf;
    if (eng::FileUtils::instance().readWholeFile(disk, buf))
        ini.Parse(buf);
    for (KNode *p = m_StringList.GetHead(); p; p = p->GetNext()) {
        TStringValueNode *n = static_cast<TStringValueNode *>(p);
        ini.Write("[StringValue]", n->m_szName, n->m_szValue);
    }
    for (KNode *p = m_IntegerList.GetHead(); p; p = p->GetNext()) {
        TIntegerValueNode *n = static_cast<TIntegerValueNode *>(p);
        ini.Write("[IntegerValue]", n->m_szName, std::to_string(n->m_nValue));
    }
    return eng::FileUtils::instance().writeFileAtomic(disk, ini.Text()) ? 1 : 0;
}

void KScriptValueSet::AddValue(const char *pName, const char *pValue) {
    TStringValueNode *n = new TStringValueNode;
    CopyField(n->m_szName, sizeof(n->m_szName), pName);
    CopyField(n->m_szValue, sizeof(n->m_szValue), pValue);
    m_StringList.AddTail(n);
}

void KScriptValueSet::AddValue(const char *pName, int nValue) {
    TIntegerValueNode *n = new TIntegerValueNode;
    CopyField(n->m_szName, sizeof(n->m_szName), pName);
    n->m_nValue = nValue;
    m_IntegerList.AddTail(n);
}

KNode *KScriptValueSet::SearchValue(const char *pName, int nKind) {
    if (!pName)
        return nullptr;
    if (nKind == 0) {
        for (KNode *p = m_StringList.GetHead(); p; p = p->GetNext())
            if (Same(static_cast<TStringValueNode *>(p)->m_szName, pName))
                return p;
    } else if (nKind == 1) {
        for (KNode *p = m_IntegerList.GetHead(); p; p = p->GetNext())
            if (Same(static_cast<TIntegerValueNode *>(p)->m_szName, pName))
                return p;
    }
    return nullptr;
}

int KScriptValueSet::SetValue(const char *pName, const char *pValue) {
    if (TStringValueNode *n = static_cast<TStringValueNode *>(SearchValue(pName, 0))) {
        CopyField(n->m_szValue, sizeof(n->m_szValue), pValue);
        return 1;
    }
    AddValue(pName, pValue);
    return 0;
}

int KScriptValueSet::SetValue(const char *pName, int nValue) {
    if (TIntegerValueNode *n = static_cast<TIntegerValueNode *>(SearchValue(pName, 1))) {
        n->m_nValue = nValue;
        return 1;
    }
    AddValue(pName, nValue);
    return 0;
}

int KScriptValueSet::GetValue(const char *pName, char *pBuffer) {
    if (!pBuffer)
        return 0;
    if (TStringValueNode *n = static_cast<TStringValueNode *>(SearchValue(pName, 0))) {
        std::memcpy(pBuffer, n->m_szValue, sizeof(n->m_szValue));
        return 1;
    }
    pBuffer[0] = 0;
    return 0;
}

int KScriptValueSet::GetValue(const char *pName, int *pValue) {
    if (!pValue)
        return 0;
    if (TIntegerValueNode *n = static_cast<TIntegerValueNode *>(SearchValue(pName, 1))) {
        *pValue = n->m_nValue;
        return 1;
    }
    *pValue = 0;
    return 0;
}
