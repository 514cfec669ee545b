/*
 * Reads positions, sizes and numbers of the interface from ini files and places nodes by them.
 * Lookups go through GetIni, which loads a file once and keeps it, and through a reader that
 * prefixes the section name and parses the text. A position is the sum of a fixed offset,
 * fractions of the screen, the parent and the node itself, and safe-area insets. Nodes placed with
 * a safe area are remembered, with a reference held, until they are released or Reload drops
 * everything. The renderer reads through the same functions by an object registered at start-up.
 */
#include "ui/base/layout.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "base/ini_file.h"
#include "platform/engine/director.h"
#include "platform/engine/node.h"
#include "platform/host/log.h"
#include "render/layout_values.h"

namespace {

using FileCache = std::map<std::string, std::unique_ptr<KIniFile>, std::less<>>;

// A null entry stands for a file that failed to load.
FileCache &Files() {
    static FileCache s_files;
    return s_files;
}

// The records own one reference on their nodes, given back when the list goes.
struct SafeAreaList {
    std::vector<KuiLayout::SafeAreaPositionBinding> records;
    ~SafeAreaList() { ReleaseAll(); }
    void ReleaseAll() {
        std::vector<KuiLayout::SafeAreaPositionBinding> old;
        // Emptied before the releases: the last release destroys a node, and code run by that can
        // reach this list again.
        old.swap(records);
        for (auto &r : old)
            r.node->release();
    }
};

SafeAreaList &SafeAreas() {
    // The director is made before the list, so at exit it is destroyed after the list has
    // given its nodes back.
    static SafeAreaList &s_list = []() -> SafeAreaList & {
        eng::Director::instance();
        static SafeAreaList list;
        return list;
    }();
    return s_list;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The leading decimal number of the text: blanks, a sign, digits with an optional fraction and
// an optional exponent. False when no digit begins it; *pUsed is the bytes consumed.
bool ScanNumber(const char *p, size_t n, size_t *pUsed, double *pOut) {
    if (n > KuiLayout::VALUE_TEXT_MAX)
        n = KuiLayout::VALUE_TEXT_MAX;
    size_t i = 0;
    while (i < n && IsBlank(p[i]))
        ++i;
    size_t start = i;
    if (i < n && (p[i] == '+' || p[i] == '-'))
        ++i;
    // Counts digits on both sides of the point, so "5." and ".5" are numbers and a lone "." is
    // not.
    size_t digits = 0;
    while (i < n && IsDigit(p[i]))
        ++i, ++digits;
    if (i < n && p[i] == '.') {
        ++i;
        while (i < n && IsDigit(p[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    // The exponent is taken only if a digit follows: "1e3" is 1000, while "12em" is 12 with two
    // bytes used.
    if (i < n && (p[i] == 'e' || p[i] == 'E')) {
        size_t j = i + 1;
        if (j < n && (p[j] == '+' || p[j] == '-'))
            ++j;
        if (j < n && IsDigit(p[j])) {
            while (j < n && IsDigit(p[j]))
                ++j;
            i = j;
        }
    }
    // Only the scanned decimal form reaches strtod, so no hexadecimal, "inf" or "nan".
    char buf[KuiLayout::VALUE_TEXT_MAX + 1];
    std::memcpy(buf, p + start, i - start);
    buf[i - start] = 0;
    // Overflowing text such as 1e999 gives infinity and is turned into 0, yet still counts as a
    // number found.
    double d = std::strtod(buf, nullptr);
    *pOut = std::isfinite(d) ? d : 0.0;
    *pUsed = i;
    return true;
}

// "VelmarossaMobile." + section into buf; false when it cannot be a section name.
bool SectionName(const char *pSection, char (&buf)[KIniFile::SECTION_NAME_MAX + 2]) {
    // The buffer has room for SECTION_NAME_MAX characters and the terminator. A null section means
    // the bare prefix; a longer name is refused rather than cut, since a cut name could match
    // another section.
    size_t prefix = std::strlen(KuiLayout::kSectionPrefix);
    size_t len = pSection ? std::strlen(pSection) : 0;
    if (prefix + len > KIniFile::SECTION_NAME_MAX)
        return false;
    std::memcpy(buf, KuiLayout::kSectionPrefix, prefix);
    if (len)
        std::memcpy(buf + prefix, pSection, len);
    buf[prefix + len] = 0;
    return true;
}

// One section of one loaded file, read with the layout rules.
class SectionReader {
public:
    // A null file or unusable section is accepted here; m_bOk then makes each read report an
    // absent key, so callers need no check of their own.
    SectionReader(const KIniFile *pIni, const char *pSection) : m_pIni(pIni) {
        m_bOk = pIni && SectionName(pSection, m_szSection);
    }
    bool ok() const { return m_bOk; }
    // The value text cut to VALUE_TEXT_MAX; null when the key is absent.
    const char *Value(const char *pKey, char (&buf)[KuiLayout::VALUE_TEXT_MAX + 1]) const {
        if (!m_bOk || !pKey)
            return nullptr;
        if (!m_pIni->GetString(m_szSection, pKey, "", buf, sizeof buf))
            return nullptr;
        return buf;
    }
    double Number(const char *pKey) const {
        char buf[KuiLayout::VALUE_TEXT_MAX + 1];
        const char *v = Value(pKey, buf);
        return v ? KuiLayout::ParseNumber(v, std::strlen(v)) : 0.0;
    }
    bool Pair(const char *pKey, eng::Vec2 *pOut) const {
        char buf[KuiLayout::VALUE_TEXT_MAX + 1];
        const char *v = Value(pKey, buf);
        return v && KuiLayout::ParsePair(v, std::strlen(v), pOut);
    }
    bool String(const char *pKey, char *pBuffer, int nSize) const {
        return m_bOk && pKey && m_pIni->GetString(m_szSection, pKey, "", pBuffer, nSize) && pBuffer[0];
    }

private:
    const KIniFile *m_pIni;
    bool m_bOk;
    char m_szSection[KIniFile::SECTION_NAME_MAX + 2];
};

// The resolved name without building a string: bare names go through buf.
std::string_view Resolve(const char *pFile, std::string &buf) {
    if (!pFile)
        pFile = "";
    // A name with a slash is returned as a view of pFile itself, any other as a view of buf, so
    // the result lasts only as long as they do.
    if (std::strchr(pFile, '/') || std::strchr(pFile, '\\'))
        return pFile;
    buf.assign(KuiLayout::kConfigFolder);
    buf.append(pFile);
    return buf;
}

bool IsUnder(const eng::Node *pNode, const eng::Node *pRoot) {
    for (const eng::Node *p = pNode; p; p = p->parent())
        if (p == pRoot)
            return true;
    return false;
}

} // namespace

std::string KuiLayout::ResolveIniPath(const char *pFile) {
    std::string buf;
    return std::string(Resolve(pFile, buf));
}

// Returns a pointer the cache owns, valid until Reload. A failed load is cached as null too, so a
// missing file is tried once and not on each read.
KIniFile *KuiLayout::GetIni(const char *pFile) {
    if (!pFile || !pFile[0])
        return nullptr;
    // Reused across calls (main thread only), so a cached read allocates nothing.
    static std::string s_name;
    std::string_view name = Resolve(pFile, s_name);
    FileCache &files = Files();
    auto it = files.find(name);
    if (it != files.end())
        return it->second.get();
    std::string key(name);
    auto ini = std::make_unique<KIniFile>();
    if (!ini->Load(key.c_str(), 0))
        ini.reset();
    KIniFile *p = ini.get();
    files.emplace(std::move(key), std::move(ini));
    return p;
}

double KuiLayout::Float(const char *pFile, const char *pSection, const char *pKey) {
    return SectionReader(GetIni(pFile), pSection).Number(pKey);
}

eng::Vec2 KuiLayout::Point(const char *pFile, const char *pSection, const char *pKey) {
    eng::Vec2 p(0, 0);
    if (!SectionReader(GetIni(pFile), pSection).Pair(pKey, &p))
        p = eng::Vec2(0, 0);
    return p;
}

bool KuiLayout::OptionalString(const char *pFile, const char *pSection, const char *pKey, char *pBuffer, int nSize) {
    if (!pFile || !pFile[0] || !pBuffer || nSize <= 0)
        return false;
    const KIniFile *ini = GetIni(pFile);
    if (!ini)
        return false;
    pBuffer[0] = 0;
    return SectionReader(ini, pSection).String(pKey, pBuffer, nSize);
}

// Adds up the parts the section has. With Position 10,20, ParentAlign 0.5,1, a visible size of 960
// x 640 and origin 0,0 the result is 490,660. ParentAlign is a fraction of the visible screen, not
// of the node's parent.
eng::Vec2 KuiLayout::Position(const char *pFile, const char *pSection) {
    eng::Vec2 point(0, 0);
    SectionReader sec(GetIni(pFile), pSection);
    if (!sec.ok())
        return point;
    eng::Vec2 v;
    if (sec.Pair("Position", &v))
        point = v;
    if (sec.Pair("ParentAlign", &v)) {
        const eng::Director &d = eng::Director::instance();
        point.x += d.visibleSize().width * v.x + d.visibleOrigin().x;
        point.y += d.visibleSize().height * v.y + d.visibleOrigin().y;
    }
    char words[VALUE_TEXT_MAX + 1];
    // The words are searched for anywhere in the value, so several can be combined in any order.
    // Each inset moves the point inwards: left and bottom add, right and top subtract.
    if (sec.String("SafeArea", words, sizeof words)) {
        const SafeAreaInsets &in = MutableSafeAreaInsets();
        if (std::strstr(words, "Left"))
            point.x += in.left;
        if (std::strstr(words, "Right"))
            point.x -= in.right;
        if (std::strstr(words, "Top"))
            point.y -= in.top;
        if (std::strstr(words, "Bottom"))
            point.y += in.bottom;
    }
    return point;
}

// Adds a fraction of the parent's content size: 0.5,1 in a 300 x 200 parent moves the point by
// 150,200. The parent must have its final size by now.
eng::Vec2 KuiLayout::PositionInParent(const char *pFile, const char *pSection, const eng::Node *pParent) {
    eng::Vec2 point = Position(pFile, pSection);
    eng::Vec2 f;
    if (pParent && SectionReader(GetIni(pFile), pSection).Pair("ParentContentAlign", &f)) {
        point.x += pParent->contentSize().width * f.x;
        point.y += pParent->contentSize().height * f.y;
    }
    return point;
}

// Shifts by a fraction of the node's own size: -0.5 on a width of 80 moves it 40 to the left.
void KuiLayout::ApplyContentAlign(const eng::Node *pNode, const char *pFile, const char *pSection, eng::Vec2 *pPoint) {
    if (!pNode || !pPoint)
        return;
    eng::Vec2 f;
    if (SectionReader(GetIni(pFile), pSection).Pair("ContentAlign", &f)) {
        pPoint->x += pNode->contentSize().width * f.x;
        pPoint->y += pNode->contentSize().height * f.y;
    }
}

// Records the node with the file and section it was placed by, if that section has a SafeArea
// value. The list holds one reference per node, however often it is registered.
void KuiLayout::RegisterSafeAreaPosition(eng::Node *pNode, const char *pFile, const char *pSection) {
    if (!pNode)
        return;
    char words[VALUE_TEXT_MAX + 1];
    if (!SectionReader(GetIni(pFile), pSection).String("SafeArea", words, sizeof words))
        return;
    auto &records = SafeAreas().records;
    // Nodes that only the list still holds belong to closed scenes: let them go now.
    std::vector<eng::Node *> dropped;
    for (size_t i = 0; i < records.size();) {
        // pNode itself is exempt: its record is to be updated below, not dropped.
        if (records[i].node != pNode && records[i].node->refCount() == 1) {
            dropped.push_back(records[i].node);
            records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // Released after the loop, since destroying a node can change the list being walked.
    for (eng::Node *n : dropped)
        n->release();
    for (auto &r : records) {
        if (r.node == pNode) {
            r.file = pFile ? pFile : "";
            r.section = pSection ? pSection : "";
            return;
        }
    }
    pNode->retain();
    records.push_back({pNode, pFile ? pFile : "", pSection ? pSection : ""});
}

// Drops the records of pRoot and everything below it. The releases wait until the walk is over,
// because IsUnder follows parent pointers that destroying a node could break.
void KuiLayout::ReleaseSafeAreaRecords(const eng::Node *pRoot) {
    if (!pRoot)
        return;
    auto &records = SafeAreas().records;
    std::vector<eng::Node *> dropped;
    for (size_t i = 0; i < records.size();) {
        if (IsUnder(records[i].node, pRoot)) {
            dropped.push_back(records[i].node);
            records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    for (eng::Node *n : dropped)
        n->release();
}

// Position() reads these at each call; changing them does not move nodes already placed.
KuiLayout::SafeAreaInsets &KuiLayout::MutableSafeAreaInsets() {
    static SafeAreaInsets s_insets;
    return s_insets;
}

const std::vector<KuiLayout::SafeAreaPositionBinding> &KuiLayout::SafeAreaPositionBindings() {
    return SafeAreas().records;
}

// Casting a double outside the int range is undefined, so such values are held at the ends and NaN
// becomes 0. Others lose their fraction: 2.9 gives 2, -2.9 gives -2.
int KuiLayout::ToInt(double d) {
    if (std::isnan(d))
        return 0;
    if (d >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (d <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(d);
}

double KuiLayout::ParseNumber(const char *pText, size_t nLen) {
    double d = 0;
    size_t used = 0;
    if (!pText || !ScanNumber(pText, nLen, &used, &d))
        return 0.0;
    return d;
}

bool KuiLayout::ParsePair(const char *pText, size_t nLen, eng::Vec2 *pOut) {
    if (!pText || !pOut)
        return false;
    if (nLen > VALUE_TEXT_MAX)
        nLen = VALUE_TEXT_MAX;
    double a = 0, b = 0;
    size_t used = 0, used2 = 0;
    // The comma must directly follow the first number: "10, 20" is read, "10 ,20" is not. Text
    // after the second number is ignored.
    if (!ScanNumber(pText, nLen, &used, &a) || used >= nLen || pText[used] != ',')
        return false;
    ++used;
    if (!ScanNumber(pText + used, nLen - used, &used2, &b))
        return false;
    // 1e39 fits a double but not a float, so the check comes after narrowing.
    float fa = static_cast<float>(a), fb = static_cast<float>(b);
    if (!std::isfinite(fa) || !std::isfinite(fb))
        return false;
    *pOut = eng::Vec2(fa, fb);
    return true;
}

// The renderer reads its layout numbers through KuiLayout, registered when the program starts.
// A file that cannot be read gives every value its default, with one log line.
class KuiLayoutReader final : public iLayoutReader {
public:
    double Float(const char *pFile, const char *pSection, const char *pKey) override {
        NoteMissing(pFile);
        return KuiLayout::Float(pFile, pSection, pKey);
    }
    eng::Vec2 Point(const char *pFile, const char *pSection, const char *pKey) override {
        NoteMissing(pFile);
        return KuiLayout::Point(pFile, pSection, pKey);
    }
    void Forget() { m_Missing.clear(); }

private:
    void NoteMissing(const char *pFile) {
        if (KuiLayout::GetIni(pFile))
            return;
        std::string name = KuiLayout::ResolveIniPath(pFile);
        // insert reports true only for a new name, which gives one log line per file until Forget.
        if (m_Missing.insert(name).second)
            host::log(host::LogLevel::Warn, "KuiLayout", "layout file %s cannot be read", name.c_str());
    }
    std::set<std::string> m_Missing;
};

namespace {
KuiLayoutReader s_LayoutReader;
// Registers the reader during static initialization; it stands after s_LayoutReader so that the
// object is already constructed.
[[maybe_unused]] const bool s_bLayoutReaderSet = (g_SetLayoutReader(&s_LayoutReader), true);
} // namespace

// Invalidates each pointer got from GetIni. Nodes already placed keep their positions, but their
// safe-area records are gone until they are laid out again.
void KuiLayout::Reload() {
    SafeAreas().ReleaseAll();
    Files().clear();
    // The renderer's cached values came from the files just dropped.
    s_LayoutReader.Forget();
    if (g_GetLayoutReader() == &s_LayoutReader)
        g_SetLayoutReader(&s_LayoutReader);
}

// The node needs its final content size before this call, as ContentAlign is worked out once from
// it.
void ApplyLayoutToNode(eng::Node *pNode, const char *pFile, const char *pSection) {
    if (!pNode)
        return;
    eng::Vec2 point = KuiLayout::Position(pFile, pSection);
    KuiLayout::ApplyContentAlign(pNode, pFile, pSection, &point);
    pNode->setPosition(point);
    KuiLayout::RegisterSafeAreaPosition(pNode, pFile, pSection);
}

// Unlike ApplyLayoutToNode, this leaves no safe-area record.
void ApplyLayoutInParent(eng::Node *pNode, const eng::Node *pParent, const char *pFile, const char *pSection) {
    if (!pNode)
        return;
    eng::Vec2 point = KuiLayout::PositionInParent(pFile, pSection, pParent);
    KuiLayout::ApplyContentAlign(pNode, pFile, pSection, &point);
    pNode->setPosition(point);
}

// Scales the node to cover a fraction of the visible size: 1 with 960 visible and 480 content
// gives 2. A zero or missing fraction leaves that axis alone, and zero content is skipped to avoid
// dividing by it.
void ApplyLayoutScaleToScreen(eng::Node *pNode, const char *pFile, const char *pSection) {
    if (!pNode)
        return;
    eng::Vec2 f = KuiLayout::Point(pFile, pSection, "ScaleToScreen");
    const eng::Size &visible = eng::Director::instance().visibleSize();
    const eng::Size &content = pNode->contentSize();
    if (f.x != 0 && content.width != 0)
        pNode->setScaleX(f.x * visible.width / content.width);
    if (f.y != 0 && content.height != 0)
        pNode->setScaleY(f.y * visible.height / content.height);
}
