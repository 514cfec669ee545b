/*
 * Builds the emoji data that chat tests put into a pak: a list of entries becomes ini text, and
 * one drawn sprite serves the entries that point at it. A test usually starts from the fixed list,
 * changes or appends entries, and hands the result to the function that adds both files. Nothing
 * is kept between calls except the table of codes, which is built once and shared by reference.
 * The pak must not be open yet when the files are added.
 */
#pragma once

// The emoji catalogue of the chat tests: the 140 short codes of the fixed table in a catalogue
// file of the pak (under its UTF-8 name), every entry with one three-frame sprite, plus what a
// test adds.

#include <string>
#include <vector>

#include "support/ini_writer.h"
#include "support/sprite_pak.h"
#include "support/spr_writer.h"

namespace chattest {

constexpr const char *kEmojiSpr = "\\spr\\emoji\\face.spr";
// Frame sizes of the emoji sprite: the largest is 12 x 10.
constexpr int kEmojiFrameSizes[3][2] = {{8, 8}, {12, 10}, {10, 6}};

// The vector is a function-local static, so it is built at the first call and the returned
// reference stays valid until the process ends. Its order decides the section numbers in the ini
// text.
inline const std::vector<std::string> &FixedShortCodes() {
    static const std::vector<std::string> s_codes = {
            ":)",
            ":D",
            ":o",
            ":(",
            ":L",
            ":B",
            ":@",
            ":0",
            ":$",
            "@@",
            ":H",
            "^^",
            ":P",
            ":M",
            ":S",
            ":T",
            ":Z",
            ":F",
            ":<",
            ":\\",
            ":E",
            ":!",
            ":I",
            "^m^",
            "^0^",
            "^o^",
            ":U",
            ":-",
            ":K",
            ":W",
            "(bl)",
            "(bz)",
            "(hz)",
            "(kl)",
            "(pg)",
            "(tl)",
            "(sl)",
            "(xg)",
            "(xj)",
            "(db)",
            "(yt)",
            "(yl)",
            "(zt)",
            "(xy)",
            "(wh)",
            "(sd)",
            "(gt)",
            "(qt)",
            "(dm)",
            "(hx)",
            "(gw1)",
            "(gw2)",
            "(gw3)",
            "(gw4)",
            "(gw5)",
            "(jt)",
            "(xm)",
            "(xh)",
            "(!hx)",
            "(zyx)",
            "(lhh)",
            "(sww)",
            "(nwx)",
            "(shx)",
            "(tp)",
            "|-)",
            "(lh)",
            "(am)",
            "(cj)",
            "(!dm)",
            "(shui)",
            "(otu)",
            "(zh)",
            "(yun)",
            "(lj)",
            "(bh)",
            "!8-)",
            "!:D",
            "!:o",
            "!:(",
            "!:B",
            "!:@",
            "!:0",
            "!:#",
            "!@@",
            "!:H",
            "!^^",
            "!:|",
            "!:S",
            "!:T",
            "!:Z",
            "!:<",
            "!:L",
            "!:F",
            "!:!",
            "(!pk)",
            "!:Q",
            "(gz!)",
            "(!hh)",
            "!:U",
            "!:-",
            "!:K",
            "(!otu)",
            "(!hs)",
            "(!cy)",
            "(!fs)",
            "!|-)",
            "(!rc)",
            "(!tx)",
            "(w!g)",
            "(!xz)",
            "(!head)",
            "!:~",
            "(ice)",
            "(cup)",
            "(!)",
            "(gift)",
            "(phone)",
            "(!xh)",
            "(bear)",
            "($)",
            "(kiss)",
            "(pig)",
            "(dz)",
            "(dd)",
            "(gz)",
            "(qd)",
            "(sr)",
            "(sx)",
            "(hs)",
            "(tu)",
            "(ws)",
            "(bye)",
            "(dh)",
            "(K)",
            "(lvd)",
            "(chd)",
            "(hod)",
            "(zhq)",
            "(!?)",
    };
    return s_codes;
}

// One face of the ini file. The three strings are written as they are, so the caller supplies each
// in the encoding the reader expects.
struct CatalogueEntry {
    std::string text;
    std::string tip; // TCVN3
    std::string spr;
};

// Returns a fresh copy, so a test may edit or append entries without touching the shared codes.
// The tip is derived from the code: ":)" gets "tip :)".
inline std::vector<CatalogueEntry> FixedCatalogue() {
    std::vector<CatalogueEntry> out;
    for (const std::string &c : FixedShortCodes())
        out.push_back({c, "tip " + c, kEmojiSpr});
    return out;
}

// A non-empty count replaces the real number of entries in the header, which lets a test write a
// file whose Count disagrees with its sections or is no number.
inline std::string CatalogueIni(const std::vector<CatalogueEntry> &entries, const std::string &count = "") {
    std::vector<testsupport::IniSection> s;
    s.push_back({"List", {{"Count", count.empty() ? std::to_string(entries.size()) : count}}});
    // Sections are numbered from 1 while the vector starts at 0: entries[0] becomes Face1 and
    // entries[139] becomes Face140.
    for (size_t i = 0; i < entries.size(); ++i)
        s.push_back({"Face" + std::to_string(i + 1),
                     {{"Text", entries[i].text}, {"Tip", entries[i].tip}, {"Spr", entries[i].spr}}});
    return testsupport::IniText(s);
}

// The sprite's own size is the largest frame, 12 x 10, so the two smaller frames fit inside it.
inline testsupport::SprWriter EmojiSprite() {
    testsupport::SprWriter w;
    w.width = 12;
    w.height = 10;
    w.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // Every pixel of frame f carries the value f, and the palette has three colours, so the frames
    // differ in colour as well as size. Frame 1 has 12 * 10 = 120 equal pixels.
    for (int f = 0; f < 3; ++f) {
        const int fw = kEmojiFrameSizes[f][0], fh = kEmojiFrameSizes[f][1];
        w.AddFrame(static_cast<uint16_t>(fw), static_cast<uint16_t>(fh), 0, 0,
                   std::vector<testsupport::SprPixel>(static_cast<size_t>(fw * fh), {static_cast<uint8_t>(f), 255}));
    }
    return w;
}

// The catalogue file and the sprite into the pak (before Open).
inline void AddCatalogue(testsupport::SpritePak &pak, const std::vector<CatalogueEntry> &entries,
                         const std::string &count = "") {
    const std::string ini = CatalogueIni(entries, count);
    pak.AddFile("\\Ui\\表情大全.ini", std::vector<uint8_t>(ini.begin(), ini.end()));
    pak.AddWhole(kEmojiSpr, EmojiSprite());
}

} // namespace chattest
