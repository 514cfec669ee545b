#pragma once

// Encoded text: markup text rewritten in place into one-byte control units.
//
// Units (first byte, length): 0x02 and 0x04 colour / border colour start, 4 bytes (the
// kind and three colour bytes); 0x06 inline picture, 3 bytes (the kind and a little-endian
// 16-bit picture number); 0x03, 0x05 their ends and 0x0A line break, 1 byte; any other byte
// is one character. Walkers drop a unit cut by the length.
//
// All functions work in the caller's buffer and keep no state (apart from the inline
// picture sink), so they may run on any thread for distinct buffers.

enum {
    ENCODE_TEXT_COLOR = 0x02,
    ENCODE_TEXT_COLOR_END = 0x03,
    ENCODE_TEXT_BORDER = 0x04,
    ENCODE_TEXT_BORDER_END = 0x05,
    ENCODE_TEXT_PIC = 0x06,
    ENCODE_TEXT_ENTER = 0x0A,
};

// Length of the unit starting with this byte.
inline int TEncodedUnitLen(unsigned char kind) {
    return (kind == ENCODE_TEXT_COLOR || kind == ENCODE_TEXT_BORDER) ? 4 : kind == ENCODE_TEXT_PIC ? 3 : 1;
}

// Rewrites nLen bytes in place and returns the new length (0 for a null text); a terminator
// is written at the new length when it is below nLen. CR (and a following LF) becomes LF;
// TAB, LF and bytes from 0x20 up stay; other bytes below 0x20 go. The tags <enter>, <color>,
// <bclr>, <pic> (exact names, '=' or '>' within 255 bytes) vanish, or with an empty value
// ("<enter=>") become their unit: 0x0A, 0x03, 0x05, 0x06 0 0. Anything else stays as text,
// so "</color>" is text and the closing colour tag is "<color>".
int TEncodeText(char *pText, int nLen);
inline int _TEncodeText(char *pText, int nLen) {
    return TEncodeText(pText, nLen);
}
inline int TEncodeText_(char *pText, int nLen) {
    return TEncodeText(pText, nLen);
}

// Replaces every whole occurrence of pSearch in the text (a buffer of nSize bytes), cutting
// the result to nSize - 1 bytes. An empty searched text changes nothing.
void TReplaceText(char *pText, const char *pSearch, const char *pReplace, int nSize);

// "r,g,b" (fields of at most 15 characters) gives opaque ARGB 0xFF000000 + (r & 0xFF) * 65536
// + g * 256 + b; a text without ',' in its first 16 characters is a plain decimal number.
// Without a closing ',' after green the colour holds red alone; a blue field over 15
// characters leaves red and green. Null gives 0.
int TEncodeColor(const char *pText);

// Removes the units of this kind; returns the new length, writes no terminator.
int TClearSpecialCtrlInEncodedText(char *pText, int nLen, unsigned char cKind);
// Position of the first unit of this kind at or after nStart, or -1.
int TFindSpecialCtrlInEncodedText(const char *pText, int nLen, int nStart, unsigned char cKind);
// Keeps TAB, LF, bytes from 0x20 up and whole 0x02/0x04/0x06 units (stopping before one that
// reaches or passes the length), drops every other control byte; terminates when shorter.
int TFilterEncodedText(char *pText, int nLen);
// Filters, then removes every unit; returns the characters kept, writes no terminator.
int TRemoveCtrlInEncodedText(char *pText, int nLen);

// A text to show in at most nLimit bytes: the text itself when shorter, else its first
// nLimit - 3 bytes and ".." in pBuffer (nLimit bytes), "." for a limit of 2, null below that
// or without a text or buffer. nLen < 0 measures the text.
const char *TGetLimitLenString(const char *pText, int nLen, char *pBuffer, int nLimit);
// min(length, nCount); 0 for a null text or nCount <= 0. The flag has no effect.
int TSplitString(const char *pText, int nCount, int nFlag);
// A split position at or below nLimit - 4 that never falls inside a unit: 0 for a null text,
// nLen when nLimit exceeds it, 4 when nLimit <= 4. The flag has no effect.
int TSplitEncodedString(const char *pText, int nLen, int nLimit, int nFlag);

// The inline-picture sink of the encoded-text drawers; nothing registers one yet.
class IInlinePicEngineSink {
public:
    virtual ~IInlinePicEngineSink() = default;
};
extern IInlinePicEngineSink *g_pIInlinePicSink;
// 1 when stored, 0 when another sink is registered already. Main thread only.
int AdviseEngine(IInlinePicEngineSink *pSink);
// Empties the slot when it holds this sink; always 1.
int UnAdviseEngine(IInlinePicEngineSink *pSink);
