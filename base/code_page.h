#pragma once

// Text code pages: TCVN3 (TCVN 5712:1993, VN3), UTF-8 and GBK.
//
// Interface text is mostly TCVN3, sometimes UTF-8 (then usually marked by a leading 0x12);
// the engine draws UTF-8 only, so everything drawn goes through tcvn2utf8 (flag 1). Typed
// text goes back through utf2tcvn. Pak paths and the Chinese names of the settings tables
// are GBK and convert with gbk2utf8 / utf2gbk.
//
// Constant TCVN3 texts
// --------------------
// Where the system holds a text as TCVN3 (system messages, most interface texts, anything
// sent to or compared with the servers), write it readably as a UTF-8 literal and let the
// converter make its bytes once; never type TCVN3 bytes by hand.
//
//   - At compile time, for fixed texts (no run-time cost, usable in constexpr data):
//         static constexpr auto kNoMoney = g_MakeTcvn("Không đủ tiền");
//         kNoMoney.c_str();  kNoMoney.size();   // TCVN3 bytes, zero-terminated
//         static_assert(kNoMoney.exact());      // every character had a TCVN3 code
//   - At run time (texts assembled from UTF-8 pieces), cache the result in a static:
//         static const std::string s = g_Utf8ToTcvn("Đã lưu");
//
// Both map a character TCVN3 lacks to '?', never to a control byte, so the result can be
// put into fixed buffers and server messages as it is. utf2tcvn is the converter of typed
// text with the system's own rules (see below); do not use it for constants.
//
// All functions here are stateless and may run on any thread.

#include <cstddef>
#include <cstdint>
#include <string>

// The TCVN3 letter table: the 67 lower-case Vietnamese letters that ASCII lacks (a with its
// five tones, â and its five, ă and its five, e, ê, i, o, ô, ơ, u, ư, y, đ; tones in the order
// acute, grave, hook above, tilde, dot below), then their 67 capitals in the same order. A
// toned capital carries the byte of its lower-case form; only Ă Â Ê Ô Ơ Ư Đ have their own
// bytes (0xA1..0xA7). The code-point array ends with a 0.
constexpr int kTcvnLetterCount = 134;
// clang-format off
inline constexpr unsigned char g_TcvnBytes[kTcvnLetterCount] = {
    0xB8, 0xB5, 0xB6, 0xB7, 0xB9,  0xA9, 0xCA, 0xC7, 0xC8, 0xC9, 0xCB,  0xA8, 0xBE, 0xBB, 0xBC, 0xBD, 0xC6,
    0xD0, 0xCC, 0xCE, 0xCF, 0xD1,  0xAA, 0xD5, 0xD2, 0xD3, 0xD4, 0xD6,  0xDD, 0xD7, 0xD8, 0xDC, 0xDE,
    0xE3, 0xDF, 0xE1, 0xE2, 0xE4,  0xAB, 0xE8, 0xE5, 0xE6, 0xE7, 0xE9,  0xAC, 0xED, 0xEA, 0xEB, 0xEC, 0xEE,
    0xF3, 0xEF, 0xF1, 0xF2, 0xF4,  0xAD, 0xF8, 0xF5, 0xF6, 0xF7, 0xF9,  0xFD, 0xFA, 0xFB, 0xFC, 0xFE,  0xAE,

    0xB8, 0xB5, 0xB6, 0xB7, 0xB9,  0xA2, 0xCA, 0xC7, 0xC8, 0xC9, 0xCB,  0xA1, 0xBE, 0xBB, 0xBC, 0xBD, 0xC6,
    0xD0, 0xCC, 0xCE, 0xCF, 0xD1,  0xA3, 0xD5, 0xD2, 0xD3, 0xD4, 0xD6,  0xDD, 0xD7, 0xD8, 0xDC, 0xDE,
    0xE3, 0xDF, 0xE1, 0xE2, 0xE4,  0xA4, 0xE8, 0xE5, 0xE6, 0xE7, 0xE9,  0xA5, 0xED, 0xEA, 0xEB, 0xEC, 0xEE,
    0xF3, 0xEF, 0xF1, 0xF2, 0xF4,  0xA6, 0xF8, 0xF5, 0xF6, 0xF7, 0xF9,  0xFD, 0xFA, 0xFB, 0xFC, 0xFE,  0xA7,
};
inline constexpr uint32_t g_TcvnCodes[kTcvnLetterCount + 1] = {
    0x00E1, 0x00E0, 0x1EA3, 0x00E3, 0x1EA1,  0x00E2, 0x1EA5, 0x1EA7, 0x1EA9, 0x1EAB, 0x1EAD,
    0x0103, 0x1EAF, 0x1EB1, 0x1EB3, 0x1EB5, 0x1EB7,
    0x00E9, 0x00E8, 0x1EBB, 0x1EBD, 0x1EB9,  0x00EA, 0x1EBF, 0x1EC1, 0x1EC3, 0x1EC5, 0x1EC7,
    0x00ED, 0x00EC, 0x1EC9, 0x0129, 0x1ECB,
    0x00F3, 0x00F2, 0x1ECF, 0x00F5, 0x1ECD,  0x00F4, 0x1ED1, 0x1ED3, 0x1ED5, 0x1ED7, 0x1ED9,
    0x01A1, 0x1EDB, 0x1EDD, 0x1EDF, 0x1EE1, 0x1EE3,
    0x00FA, 0x00F9, 0x1EE7, 0x0169, 0x1EE5,  0x01B0, 0x1EE9, 0x1EEB, 0x1EED, 0x1EEF, 0x1EF1,
    0x00FD, 0x1EF3, 0x1EF7, 0x1EF9, 0x1EF5,  0x0111,

    0x00C1, 0x00C0, 0x1EA2, 0x00C3, 0x1EA0,  0x00C2, 0x1EA4, 0x1EA6, 0x1EA8, 0x1EAA, 0x1EAC,
    0x0102, 0x1EAE, 0x1EB0, 0x1EB2, 0x1EB4, 0x1EB6,
    0x00C9, 0x00C8, 0x1EBA, 0x1EBC, 0x1EB8,  0x00CA, 0x1EBE, 0x1EC0, 0x1EC2, 0x1EC4, 0x1EC6,
    0x00CD, 0x00CC, 0x1EC8, 0x0128, 0x1ECA,
    0x00D3, 0x00D2, 0x1ECE, 0x00D5, 0x1ECC,  0x00D4, 0x1ED0, 0x1ED2, 0x1ED4, 0x1ED6, 0x1ED8,
    0x01A0, 0x1EDA, 0x1EDC, 0x1EDE, 0x1EE0, 0x1EE2,
    0x00DA, 0x00D9, 0x1EE6, 0x0168, 0x1EE4,  0x01AF, 0x1EE8, 0x1EEA, 0x1EEC, 0x1EEE, 0x1EF0,
    0x00DD, 0x1EF2, 0x1EF6, 0x1EF8, 0x1EF4,  0x0110,
    0,
};
// clang-format on

namespace code_page_detail {

// Code point -> TCVN3 byte for the table's letters (first entry wins), 0 for the rest.
// The table's letters lie in U+00C0..U+01B0 and U+1EA0..U+1EF9.
struct KTcvnReverse {
    unsigned char m_Low[0x200];
    unsigned char m_High[0x60];
    constexpr KTcvnReverse() : m_Low(), m_High() {
        for (int i = kTcvnLetterCount - 1; i >= 0; --i) {
            uint32_t c = g_TcvnCodes[i];
            if (c < 0x200)
                m_Low[c] = g_TcvnBytes[i];
            else if (c >= 0x1EA0 && c < 0x1F00)
                m_High[c - 0x1EA0] = g_TcvnBytes[i];
        }
    }
    constexpr unsigned char operator()(uint32_t c) const {
        if (c < 0x200)
            return m_Low[c];
        if (c >= 0x1EA0 && c < 0x1F00)
            return m_High[c - 0x1EA0];
        return 0;
    }
};
inline constexpr KTcvnReverse g_TcvnReverse{};

// Decodes one well-formed UTF-8 character at text[i] (i < len, text[i] != 0), advances i
// and gives its strict TCVN3 byte: '?' for malformed bytes, control bytes other than TAB,
// LF and CR, and characters TCVN3 lacks (which also clear exact).
constexpr char tcvnOfUtf8(const char *text, size_t len, size_t &i, bool &exact) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
        ++i;
        if (b >= 0x20 || b == '\t' || b == '\n' || b == '\r')
            return static_cast<char>(b);
        exact = false;
        return '?';
    }
    size_t n = 0;
    uint32_t c = 0, min = 0;
    if ((b & 0xE0) == 0xC0) {
        n = 1, c = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 2, c = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 3, c = b & 0x07, min = 0x10000;
    } else {
        ++i;
        exact = false;
        return '?';
    }
    for (size_t k = 1; k <= n; ++k) {
        if (i + k >= len || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
            i += k;
            exact = false;
            return '?';
        }
        c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += n + 1;
    unsigned char t = (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) ? 0 : g_TcvnReverse(c);
    if (t)
        return static_cast<char>(t);
    exact = false;
    return '?';
}

} // namespace code_page_detail

// The TCVN3 byte of a table letter, 0 when the table lacks the code point. Constant data:
// the answers of the reverse lookup without any shared mutable cache.
constexpr unsigned char g_TcvnByteOf(uint32_t code) {
    return code_page_detail::g_TcvnReverse(code);
}

// A TCVN3 text made at compile time from a UTF-8 literal (see the top of this file).
template <size_t N> class KTcvnText {
public:
    constexpr explicit KTcvnText(const char (&utf8)[N]) : m_Text(), m_nLen(0), m_bExact(true) {
        size_t i = 0;
        while (i < N && utf8[i] != 0) {
            m_Text[m_nLen++] = code_page_detail::tcvnOfUtf8(utf8, N, i, m_bExact);
        }
        m_Text[m_nLen] = 0;
    }
    constexpr const char *c_str() const { return m_Text; }
    constexpr int size() const { return m_nLen; }
    // True when every character had a TCVN3 code (nothing became '?').
    constexpr bool exact() const { return m_bExact; }
    std::string str() const { return std::string(m_Text, static_cast<size_t>(m_nLen)); }

private:
    char m_Text[N];
    int m_nLen;
    bool m_bExact;
};

template <size_t N> constexpr KTcvnText<N> g_MakeTcvn(const char (&utf8)[N]) {
    return KTcvnText<N>(utf8);
}

// The same conversion at run time: well-formed UTF-8 decoded strictly; ASCII printable, TAB,
// LF and CR kept; table letters mapped; every other character (and every malformed byte)
// becomes '?'.
std::string g_Utf8ToTcvn(const char *utf8);

// The system's conversions. Inputs are zero-terminated (a null text counts as empty); each
// result is a new string. Flag 0 returns a plain copy.
//
// tcvn2utf8: a text of two or more bytes starting with 0x12 gives the rest unchanged; a
// text that is well-formed UTF-8 (ASCII and "" included) comes back unchanged; any other
// text is mapped byte by byte, TCVN3 letters to their UTF-8 and other bytes copied. So the
// result need not be valid UTF-8: labels must accept that.
std::string tcvn2utf8(const char *text, int flag);
std::string tcvn2utf8(const char *text, size_t len, int flag);
inline std::string tcvn2utf8(const std::string &text, int flag) {
    return tcvn2utf8(text.data(), text.size(), flag);
}
// The same into a caller's buffer of cap bytes, unterminated, for texts converted every frame.
// False (and *pLen 0) when the result would not fit: 3 x len bytes always do.
bool tcvn2utf8(const char *text, size_t len, int flag, char *out, size_t cap, size_t *pLen);

// utf2tcvn: typed UTF-8 to TCVN3. Decoding is lenient (continuation bytes contribute their
// low six bits whatever their top bits; sequences of up to six bytes) and stops at the first
// byte it cannot decode, dropping the rest. Table letters give their byte (capitals with a
// tone give the lower-case byte), other code points their low eight bits; but a character
// that would give a control byte other than TAB, LF or CR becomes '?', so typed text never
// smuggles terminators, control units or the UTF-8 marker. Texts of more than 999,999
// characters give "".
std::string utf2tcvn(const char *text, int flag);
inline std::string utf2tcvn(const std::string &text, int flag) {
    return utf2tcvn(text.c_str(), flag);
}

// GBK <-> UTF-8 through iconv, one converter per call. Any failure (no converter, a character
// without a form on the other side, malformed input, output over 2 x length + 2 bytes) and an
// empty result give the input unchanged.
std::string gbk2utf8(const char *text, int flag);
std::string utf2gbk(const char *text);
inline std::string gbk2utf8(const std::string &text, int flag) {
    return gbk2utf8(text.c_str(), flag);
}
inline std::string utf2gbk(const std::string &text) {
    return utf2gbk(text.c_str());
}

// The code point of the first table entry holding the byte (so a shared byte gives the
// lower-case letter), or 0.
uint32_t lookUpChar(unsigned char byte);
// True when pos lies outside 0..len-1, or the byte there is ASCII or has a letter.
bool isValidVN(const char *text, int len, int pos);
// The TCVN3 byte of a code point: a table letter's byte, else the low eight bits.
unsigned char UnicodeToTCVN(uint32_t code);
