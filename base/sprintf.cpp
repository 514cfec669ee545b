/*
 * Formats text with one parser, Format, which walks the format string and sends its output to a
 * Sink. The Sink knows where the next character goes and how much room is left, and a false result
 * from it stops the parser. Digits and Padded turn arguments into padded text on the way. The t_v
 * functions choose the room and the mode and add the terminator; the variadic ones wrap them.
 */
#include "base/sprintf.h"

#include <cstdint>
#include <cstring>

#include "base/str_base.h"

namespace {

// Writes into a buffer of a given room (SIZE_MAX for unbounded); a null buffer only counts.
struct Sink {
    char *p;
    size_t room; // characters that may still be written
    int count = 0;

    bool Put(char c) {
        if (room == 0)
            return false;
        if (p)
            p[count] = c;
        ++count;
        --room;
        return true;
    }
    bool Fill(char c, int n) {
        if (n <= 0)
            return true;
        size_t k = static_cast<size_t>(n) < room ? static_cast<size_t>(n) : room;
        if (p)
            std::memset(p + count, c, k);
        count += static_cast<int>(k);
        room -= k;
        return k == static_cast<size_t>(n);
    }
    // Writes as much as fits and returns false if the text was cut, so a full buffer keeps the
    // longest prefix.
    bool Text(const char *s, size_t n) {
        size_t k = n < room ? n : room;
        if (p)
            std::memcpy(p + count, s, k);
        count += static_cast<int>(k);
        room -= k;
        return k == n;
    }
};

// Converts v in base 10 or 16 into the end of buf; returns the first digit.
char *Digits(uint32_t v, unsigned base, bool upper, char *end) {
    // Digits come out lowest first, so they are written backwards from end. Nothing terminates
    // them; the caller takes the length as end minus the result.
    const char *digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char *p = end;
    if (v == 0)
        *--p = '0';
    while (v) {
        *--p = digits[v % base];
        v /= base;
    }
    return p;
}

// Writes text (with an optional leading sign) padded to width.
bool Padded(Sink &out, const char *text, size_t len, bool negative, int width, bool left, bool zero) {
    int total = static_cast<int>(len) + (negative ? 1 : 0);
    int pad = width > total ? width - total : 0;
    char fill = zero ? '0' : ' ';
    if (left) {
        if (negative && !out.Put('-'))
            return false;
        return out.Text(text, len) && out.Fill(fill, pad);
    }
    // The sign goes before zeros but after spaces: -42 in width 6 gives "-00042" or "   -42".
    if (zero) {
        if (negative && !out.Put('-'))
            return false;
        return out.Fill(fill, pad) && out.Text(text, len);
    }
    if (!out.Fill(fill, pad))
        return false;
    if (negative && !out.Put('-'))
        return false;
    return out.Text(text, len);
}

// The bounded flag changes more than the limit: only with it does %f convert and a null string
// print as "(null)", and an unknown conversion is dropped instead of copied.
int Format(Sink &out, const char *fmt, va_list ap, bool bounded) {
    for (const char *f = fmt; *f;) {
        if (*f != '%') {
            const char *run = f;
            while (*f && *f != '%')
                ++f;
            if (!out.Text(run, f - run))
                break;
            continue;
        }
        const char *spec = f++;
        bool left = false, zero = false;
        int width = 0;
        if (*f == '-') {
            left = true;
            ++f;
        }
        while (*f == '0') {
            zero = true;
            ++f;
        }
        while (*f >= '0' && *f <= '9') {
            // Takes no more digits once width reaches 100000, so it stays below 1000000 and can't
            // overflow; further digits are skipped.
            if (width < 100000)
                width = width * 10 + (*f - '0');
            ++f;
        }
        char letter = *f;
        if (!letter)
            break; // a "%" at the end of the format ends the output
        char num[48];
        char *end = num + sizeof(num);
        bool ok = true;
        switch (letter) {
        case '%':
            ok = out.Put('%');
            break;
        case 'd': {
            int v = va_arg(ap, int);
            bool neg = v < 0;
            // Negating as unsigned keeps the lowest int valid: -2147483648 becomes 2147483648.
            uint32_t u = neg ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
            char *s = Digits(u, 10, false, end);
            ok = Padded(out, s, end - s, neg, width, left, zero);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            uint32_t u = va_arg(ap, unsigned int);
            char *s = Digits(u, letter == 'u' ? 10 : 16, letter == 'X', end);
            ok = Padded(out, s, end - s, false, width, left, zero);
            break;
        }
        case 'c': {
            char c = static_cast<char>(va_arg(ap, int));
            ok = Padded(out, &c, 1, false, width, left, zero);
            break;
        }
        case 's': {
            const char *s = va_arg(ap, const char *);
            if (!bounded) {
                // A null or empty string writes nothing here, not even the padding of its width.
                if (s && *s)
                    ok = Padded(out, s, g_StrLen(s), false, width, left, zero);
            } else {
                if (!s)
                    s = "(null)";
                ok = Padded(out, s, g_StrLen(s), false, width, left, zero);
            }
            break;
        }
        case 'f':
            if (bounded) {
                double v = va_arg(ap, double);
                bool neg = v < 0;
                // ftoa gets the magnitude and Padded the sign. -0.5 gives "-.50", as ftoa writes
                // no leading zero.
                int n = ftoa(static_cast<float>(neg ? -v : v), num, 2);
                ok = Padded(out, num, n, neg, width, left, zero);
                break;
            }
            [[fallthrough]];
        default:
            if (!bounded) {
                // Not a conversion: the character before the letter, then go on with the letter.
                ok = out.Put(f > spec ? f[-1] : '%');
                // Cancels the advance at the end of the loop, so the letter is read next as plain
                // text: "%5q" gives "5q".
                f -= 1;
            }
            break;
        }
        if (!ok)
            break;
        f += 1;
    }
    return out.count;
}

} // namespace

int t_vsprintf(char *pBuffer, const char *pFormat, va_list ap) {
    if (!pFormat)
        return 0;
    Sink out{pBuffer, SIZE_MAX};
    int n = Format(out, pFormat, ap, false);
    if (pBuffer)
        pBuffer[n] = 0;
    return n;
}

int t_vsnprintf(char *pBuffer, size_t nSize, const char *pFormat, va_list ap) {
    if (!pBuffer || nSize == 0)
        return 0;
    // Done before the format is checked, so a null format leaves an empty string.
    pBuffer[0] = 0;
    if (!pFormat)
        return 0;
    // One byte is kept back for the terminator. The result counts what was written, not what the
    // full text needs: "hello" into 4 bytes gives "hel" and 3.
    Sink out{pBuffer, nSize - 1};
    int n = Format(out, pFormat, ap, true);
    pBuffer[n] = 0;
    return n;
}

int t_sprintf(char *pBuffer, const char *pFormat, ...) {
    va_list ap;
    va_start(ap, pFormat);
    int n = t_vsprintf(pBuffer, pFormat, ap);
    va_end(ap);
    return n;
}

int t_snprintf(char *pBuffer, size_t nSize, const char *pFormat, ...) {
    va_list ap;
    va_start(ap, pFormat);
    int n = t_vsnprintf(pBuffer, nSize, pFormat, ap);
    va_end(ap);
    return n;
}

int t_printf(const char *pFormat, ...) {
    va_list ap;
    va_start(ap, pFormat);
    int n = t_vsprintf(nullptr, pFormat, ap);
    va_end(ap);
    return n;
}
