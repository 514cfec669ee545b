/*
 * Parses an XML property list into a string map with a small reader that moves one cursor through
 * the text. parsePlistStringDict() steps over the prolog and the plist wrapper, then readDict()
 * alternates between a key and its value, storing strings and having skipElement() pass over other
 * kinds. The reader's methods share that cursor, so they must be called in the order of the
 * markup. A false result ends the whole parse, and the output map is then left empty.
 */
#include "platform/engine/plist.h"

#include <cstring>
#include <vector>

#include "platform/engine/file_utils.h"

namespace eng {

namespace {

// Limits the recursion of skipElement(), and with it the stack that deeply nested input can use.
constexpr int kMaxDepth = 64;

class Reader {
public:
    Reader(const char *p, size_t n) : m_p(p), m_n(n) {}

    bool atEnd() const { return m_i >= m_n; }
    bool startsWith(const char *s) const {
        size_t k = std::strlen(s);
        // m_i never passes m_n, so this subtraction cannot wrap around.
        return m_n - m_i >= k && std::memcmp(m_p + m_i, s, k) == 0;
    }
    void skipSpace() {
        while (m_i < m_n && (m_p[m_i] == ' ' || m_p[m_i] == '\t' || m_p[m_i] == '\r' || m_p[m_i] == '\n'))
            ++m_i;
    }
    // Skips past the next occurrence of s; false when there is none.
    bool skipPast(const char *s) {
        size_t k = std::strlen(s);
        for (size_t j = m_i; j + k <= m_n; ++j)
            if (std::memcmp(m_p + j, s, k) == 0) {
                m_i = j + k;
                return true;
            }
        m_i = m_n;
        return false;
    }
    // Skips white space, comments, processing instructions and declarations.
    bool skipMisc() {
        for (;;) {
            skipSpace();
            // Tested before the general "<!" case: a comment may contain '>', which would end it
            // too early there.
            if (startsWith("<!--")) {
                if (!skipPast("-->"))
                    return false;
            } else if (startsWith("<?")) {
                if (!skipPast("?>"))
                    return false;
            } else if (startsWith("<!") && !startsWith("<![CDATA[")) {
                if (!skipPast(">"))
                    return false;
            } else {
                // Also reached at the end of the data; the readTag() that callers make next then
                // fails.
                return true;
            }
        }
    }
    // A tag at the cursor: its name, whether it closes (</x>) and whether it is empty (<x/>).
    bool readTag(std::string &name, bool &closing, bool &empty) {
        if (atEnd() || m_p[m_i] != '<')
            return false;
        ++m_i;
        closing = m_i < m_n && m_p[m_i] == '/';
        if (closing)
            ++m_i;
        // The name stops at '/' as well as at white space, so <true/> and <true /> both give
        // "true".
        size_t start = m_i;
        while (m_i < m_n && m_p[m_i] != '>' && m_p[m_i] != '/' && m_p[m_i] != ' ' && m_p[m_i] != '\t' &&
               m_p[m_i] != '\r' && m_p[m_i] != '\n')
            ++m_i;
        name.assign(m_p + start, m_i - start);
        // Attributes are skipped; quoted values may hold '>'.
        char quote = 0;
        while (m_i < m_n) {
            char c = m_p[m_i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
            ++m_i;
        }
        if (m_i >= m_n || name.empty())
            return false;
        // The character just before '>' decides. In <string/> it is the slash; in <string a="b/">
        // it is the closing quote, so that tag is not empty.
        empty = m_p[m_i - 1] == '/' && !closing;
        ++m_i;
        return true;
    }
    // Character data up to the next tag, entities and CDATA decoded.
    bool readText(std::string &out) {
        out.clear();
        while (m_i < m_n) {
            // CDATA and comments also begin with '<', so both are tested before the plain '<' that
            // ends the text. That '<' is not consumed, because readTag() expects to find it.
            if (startsWith("<![CDATA[")) {
                m_i += 9;
                size_t start = m_i;
                if (!skipPast("]]>"))
                    return false;
                // The cursor already stands after the three characters of the terminator. For
                // <![CDATA[ab]]> at offset 0, start is 9 and the cursor 14, so 14 - 3 - 9 = 2
                // characters are copied.
                out.append(m_p + start, m_i - 3 - start);
                continue;
            }
            if (startsWith("<!--")) {
                if (!skipPast("-->"))
                    return false;
                continue;
            }
            char c = m_p[m_i];
            if (c == '<')
                return true;
            if (c == '&') {
                if (!readEntity(out))
                    return false;
                continue;
            }
            out.push_back(c);
            ++m_i;
        }
        // Text has to be followed by a tag, so running out of data is a failure.
        return false;
    }
    // Skips one element whose start tag has just been read.
    bool skipElement(const std::string &name, int depth) {
        // readDict() passes depth 1 for the value itself, so 64 nested levels are accepted and a
        // 65th fails.
        if (depth > kMaxDepth)
            return false;
        std::string text, inner;
        for (;;) {
            if (!readText(text))
                return false;
            bool closing = false, empty = false;
            if (!readTag(inner, closing, empty))
                return false;
            // Inner elements consume their own end tags in the recursive call, so an end tag seen
            // here must be this element's.
            if (closing)
                return inner == name;
            if (!empty && !skipElement(inner, depth + 1))
                return false;
        }
    }

private:
    bool readEntity(std::string &out) {
        // The cursor is on '&'. The search stops after 10 characters between '&' and ';', so a
        // stray '&' fails quickly instead of scanning the rest of the text.
        size_t semi = m_i + 1;
        while (semi < m_n && semi - m_i <= 10 && m_p[semi] != ';')
            ++semi;
        if (semi >= m_n || m_p[semi] != ';')
            return false;
        std::string ent(m_p + m_i + 1, semi - m_i - 1);
        m_i = semi + 1;
        if (ent == "lt")
            out.push_back('<');
        else if (ent == "gt")
            out.push_back('>');
        else if (ent == "amp")
            out.push_back('&');
        else if (ent == "quot")
            out.push_back('"');
        else if (ent == "apos")
            out.push_back('\'');
        else if (ent.size() >= 2 && ent[0] == '#')
            return appendCode(ent, out);
        else
            return false;
        return true;
    }
    static bool appendCode(const std::string &ent, std::string &out) {
        bool hex = ent[1] == 'x' || ent[1] == 'X';
        // Digits start after "#" or "#x"; a reference without digits, such as &#x;, is refused.
        size_t k = hex ? 2 : 1;
        if (k >= ent.size())
            return false;
        unsigned long c = 0;
        for (; k < ent.size(); ++k) {
            char d = ent[k];
            int v;
            if (d >= '0' && d <= '9')
                v = d - '0';
            else if (hex && d >= 'a' && d <= 'f')
                v = d - 'a' + 10;
            else if (hex && d >= 'A' && d <= 'F')
                v = d - 'A' + 10;
            else
                return false;
            c = c * (hex ? 16 : 10) + static_cast<unsigned long>(v);
            // Checked after each digit, so c is at most 0x10FFFF before the next multiplication
            // and cannot overflow however many digits follow.
            if (c > 0x10FFFF)
                return false;
        }
        // Zero and the surrogate range D800 to DFFF are refused, as they do not stand for
        // characters in UTF-8 text.
        if (c == 0 || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        // Encodes c as one to four bytes of UTF-8, six bits to each trailing byte. &#x20AC; takes
        // the three-byte branch and gives E2 82 AC.
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
        return true;
    }

    // Borrowed from the caller, so the buffer must outlive the reader.
    const char *m_p;
    size_t m_n;
    size_t m_i = 0;
};

// Reads the dict body after its start tag, up to and including </dict>.
bool readDict(Reader &r, PlistStringDict &out) {
    std::string name, key, text;
    bool closing = false, empty = false;
    for (;;) {
        if (!r.skipMisc() || !r.readTag(name, closing, empty))
            return false;
        // Each value is consumed with its end tag, so an end tag in the place of a key can only
        // close this dict.
        if (closing)
            return name == "dict";
        if (name != "key")
            return false;
        if (empty) {
            key.clear();
        } else {
            // The key must hold text alone: a child element in it arrives as a start tag and fails
            // the test on closing.
            if (!r.readText(key) || !r.readTag(name, closing, empty) || !closing || name != "key")
                return false;
        }
        // A key with no value meets </dict> here, and the closing flag turns that into a failure.
        if (!r.skipMisc() || !r.readTag(name, closing, empty) || closing)
            return false;
        if (name == "string") {
            if (empty) {
                out[key].clear();
                continue;
            }
            if (!r.readText(text) || !r.readTag(name, closing, empty) || !closing || name != "string")
                return false;
            // A repeated key keeps the last string given for it.
            out[key] = text;
        } else if (!empty && !r.skipElement(name, 1)) {
            return false;
        }
    }
}

} // namespace

bool parsePlistStringDict(const char *data, size_t len, PlistStringDict &out) {
    out.clear();
    if (!data)
        return false;
    Reader r(data, len);
    std::string name;
    bool closing = false, empty = false;
    // The prolog and the <plist> wrapper, then the first element must be the dict.
    for (;;) {
        if (!r.skipMisc() || !r.readTag(name, closing, empty) || closing) {
            out.clear();
            return false;
        }
        // Goes round again for the element inside the wrapper. An empty <plist/> falls through and
        // fails the test for "dict" below.
        if (name == "plist" && !empty)
            continue;
        break;
    }
    if (name != "dict") {
        out.clear();
        return false;
    }
    // <dict/> has no body or end tag to read, and counts as a valid, empty dictionary.
    if (empty)
        return true;
    if (!readDict(r, out)) {
        out.clear();
        return false;
    }
    // What follows </dict> is not looked at, so a missing </plist> goes unnoticed.
    return true;
}

bool loadPlistStringDict(const std::string &name, PlistStringDict &out) {
    out.clear();
    std::vector<unsigned char> bytes;
    if (!FileUtils::instance().getFileData(name, bytes))
        return false;
    return parsePlistStringDict(reinterpret_cast<const char *>(bytes.data()), bytes.size(), out);
}

} // namespace eng
