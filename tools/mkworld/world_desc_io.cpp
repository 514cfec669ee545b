/*
 * Parses record text into DescRecords, turns these into a WorldDesc (and a WorldArt on request),
 * and writes the resolved world back as text. The folder and in-memory readers both end in
 * ReadWorld, which parses the files, interprets one record at a time while noting placements and
 * references, loads the picture, and checks what it noted once everything is known. Asking for the
 * art selects the strict rules; without it a description is taken largely as written.
 * WriteServerDesc reads its own output back through the same path, so ServerWorldText and
 * Interpret must agree on field names, ranges and defaults.
 */
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include "tools/mkworld/desc_text.h"

namespace world {

namespace {

const char kServerWorldFile[] = "world.txt";
// The extension matters: ReadWorldFolder takes files ending in ".txt" as record files, so a
// picture named that way would be parsed as records.
const char kServerPictureFile[] = "map.pic";

// Strips spaces and tabs only; other control characters stay for HasControl to find. A text of
// nothing but blanks becomes empty, since the second loop stops at b.
std::string Trim(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t'))
        --e;
    return s.substr(b, e - b);
}

// Gives the prefix of error texts, such as "npcs.txt:12: ". Lines count from 1.
std::string At(const std::string &file, int line) {
    return file + ":" + std::to_string(line) + ": ";
}

// Returns false so that a caller can set the reason and leave in one statement. A null pError
// drops the text.
bool Fail(std::string *pError, const std::string &text) {
    if (pError)
        *pError = text;
    return false;
}

// Serves record kinds as well as field names. The dot is let in for column fields such as
// "cell.3". The loop variable is unsigned because std::isalnum is undefined for the negative
// values that UTF-8 bytes give where char is signed.
bool IsFieldName(const std::string &s) {
    if (s.empty())
        return false;
    for (unsigned char c : s)
        if (!(std::isalnum(c) || c == '_' || c == '.'))
            return false;
    return true;
}

// Bytes of 0x80 and up pass, so UTF-8 texts are accepted. A tab counts as a control character, so
// one inside a trimmed line is refused.
bool HasControl(const std::string &s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

// Splits on CR LF, LF or CR; each line at most kMaxDescLineBytes.
bool SplitLines(const std::string &file, const std::string &text, std::vector<std::string> *pLines,
                std::string *pError) {
    // For "a" CR LF "b" the first line ends at index 1, the pair moves e to 2 and the next line
    // starts at 3. A break at the very end opens no further line, so "a" LF gives one line and an
    // empty text gives none.
    size_t i = 0;
    while (i < text.size()) {
        size_t e = i;
        while (e < text.size() && text[e] != '\n' && text[e] != '\r')
            ++e;
        // The line number comes from the count of lines stored so far, so pLines must come in
        // empty.
        if (e - i > kMaxDescLineBytes)
            return Fail(pError, At(file, int(pLines->size()) + 1) + "line longer than " +
                                    std::to_string(size_t(kMaxDescLineBytes)) + " bytes");
        pLines->push_back(text.substr(i, e - i));
        if (e < text.size() && text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n')
            ++e;
        i = e + 1;
    }
    return true;
}

// Messages carry name, the file's name within its folder, instead of the full path. stat comes
// first so that folders and devices are refused and the size limit holds before memory is taken.
bool ReadWhole(const std::string &path, const std::string &name, std::string *pText, std::string *pError) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return Fail(pError, name + ": cannot open");
    if (size_t(st.st_size) > kMaxDescFileBytes)
        return Fail(pError, name + ": larger than " + std::to_string(size_t(kMaxDescFileBytes)) + " bytes");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Fail(pError, name + ": cannot open");
    std::string text(size_t(st.st_size), '\0');
    in.read(&text[0], std::streamsize(text.size()));
    // A file that shrank after stat gives fewer bytes than asked for; without this test the text
    // would end in zero bytes.
    if (size_t(in.gcount()) != text.size())
        return Fail(pError, name + ": cannot read");
    *pText = std::move(text);
    return true;
}

// ---- values ----

bool ParseI64(const std::string &s, int64_t *pOut) {
    // Twenty characters hold the longest value, -9223372036854775808. A longer text is refused
    // even if it is only padded with zeros.
    if (s.empty() || s.size() > 20)
        return false;
    errno = 0;
    char *end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    // strtoll skips leading blanks and takes a plus sign, so the first character is checked apart:
    // " 5" and "+5" fail, "-5" passes. The end test refuses "5x" and a lone "-". errno catches
    // overflow, which is why it is cleared before the call.
    if (errno != 0 || end != s.c_str() + s.size() || !(std::isdigit((unsigned char)s[0]) || s[0] == '-'))
        return false;
    *pOut = v;
    return true;
}

// Splits on runs of white space. A blank text gives an empty list, so a caller must know that a
// word exists before indexing it.
std::vector<std::string> Words(const std::string &s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// The reader of one record's fields, remembering which were given.
class FieldReader {
public:
    // Keeps a reference to the record, not a copy, so a reader must not outlive its record.
    FieldReader(const DescRecord &r, std::string *pError) : m_r(r), m_pError(pError) {}

    // Each field once unless listed as repeatable; every field known.
    bool CheckNames(const std::vector<std::string> &known, const std::vector<std::string> &repeatable,
                    bool bCells) {
        std::set<std::string> seen;
        for (const DescField &f : m_r.fields) {
            // Column fields skip both checks below. They need at least one character after the
            // dot, so "cell." alone is an unknown field. "missile." columns count only in a skill
            // record, where plain "missile" is a separate 0 or 1 field.
            bool bCell = bCells && ((f.name.compare(0, 5, "cell.") == 0 && f.name.size() > 5) ||
                                    (m_r.kind == "skill" && f.name.compare(0, 8, "missile.") == 0 && f.name.size() > 8));
            if (bCell)
                continue;
            if (std::find(known.begin(), known.end(), f.name) == known.end())
                return Fail(m_pError, At(m_r.file, f.line) + "unknown field \"" + f.name + "\" of " + m_r.kind);
            bool bRepeat = std::find(repeatable.begin(), repeatable.end(), f.name) != repeatable.end();
            // insert tells whether the name was new. Repeatable names do not enter the set, so
            // they may come any number of times.
            if (!bRepeat && !seen.insert(f.name).second)
                return Fail(m_pError, At(m_r.file, f.line) + "field \"" + f.name + "\" given twice");
        }
        return true;
    }

    // Returns the first field of that name or null; the pointer leads into the record. Once
    // CheckNames has passed, a name not listed as repeatable occurs at most once, so the first is
    // the only one.
    const DescField *Find(const char *name) const {
        for (const DescField &f : m_r.fields)
            if (f.name == name)
                return &f;
        return nullptr;
    }
    // Keeps file order, which is what gives a route its order of points and a shop its order of
    // slots.
    std::vector<const DescField *> All(const char *name) const {
        std::vector<const DescField *> out;
        for (const DescField &f : m_r.fields)
            if (f.name == name)
                out.push_back(&f);
        return out;
    }
    // Fields "<prefix><column> = text".
    CellList Cells(const std::string &prefix = "cell.") const {
        // With the prefix "missile.", the field "missile.7 = x" gives the pair ("7", "x"). The
        // column stays text here; checking it is left to the caller, as the object record does.
        CellList out;
        for (const DescField &f : m_r.fields)
            if (f.name.compare(0, prefix.size(), prefix) == 0 && f.name.size() > prefix.size())
                out.push_back({f.name.substr(prefix.size()), f.value});
        return out;
    }

    // Points at the record's header line, as an absent field has no line of its own.
    bool Missing(const char *name) { return Fail(m_pError, At(m_r.file, m_r.line) + m_r.kind + " without \"" + name + "\""); }
    bool Bad(const DescField &f, const std::string &why) {
        return Fail(m_pError, At(m_r.file, f.line) + "\"" + f.name + "\": " + why);
    }

    // An absent optional field counts as success and leaves *pOut alone, so the initialiser in the
    // description struct is the default.
    template <typename T> bool Int(const char *name, T *pOut, int64_t lo, int64_t hi, bool bRequired = false) {
        const DescField *f = Find(name);
        if (!f)
            return bRequired ? Missing(name) : true;
        return IntOf(*f, pOut, lo, hi);
    }
    // lo and hi must fit T, because the cast at the end checks nothing: 0..255 for a uint8_t
    // target, 0..UINT32_MAX for a uint32_t one. On failure *pOut is untouched.
    template <typename T> bool IntOf(const DescField &f, T *pOut, int64_t lo, int64_t hi) {
        int64_t v = 0;
        if (!ParseI64(f.value, &v))
            return Bad(f, "not a whole number: \"" + f.value + "\"");
        if (v < lo || v > hi)
            return Bad(f, std::to_string(v) + " outside " + std::to_string(lo) + ".." + std::to_string(hi));
        *pOut = T(v);
        return true;
    }
    // A list of whole numbers separated by spaces; n = 0 any count.
    bool IntsOf(const DescField &f, std::vector<int64_t> *pOut, size_t n, int64_t lo, int64_t hi) {
        // All numbers of the list share one range, so a field that mixes meanings, such as bite,
        // gets a limit wide enough for each. A failure may leave part of the list in *pOut.
        pOut->clear();
        for (const std::string &w : Words(f.value)) {
            int64_t v = 0;
            if (!ParseI64(w, &v))
                return Bad(f, "not a whole number: \"" + w + "\"");
            if (v < lo || v > hi)
                return Bad(f, std::to_string(v) + " outside " + std::to_string(lo) + ".." + std::to_string(hi));
            pOut->push_back(v);
        }
        if (n && pOut->size() != n)
            return Bad(f, "wants " + std::to_string(n) + " numbers");
        return true;
    }
    bool Ints(const char *name, std::vector<int> *pOut, int64_t lo, int64_t hi) {
        const DescField *f = Find(name);
        if (!f)
            return true;
        // The values stay 64 bits wide until the range test is done and are narrowed to int only
        // then. *pOut changes only when the whole list has passed.
        std::vector<int64_t> v;
        if (!IntsOf(*f, &v, 0, lo, hi))
            return false;
        pOut->assign(v.begin(), v.end());
        return true;
    }
    bool PointOf(const DescField &f, Point *pOut) {
        // Coordinates run from 0 to 16777216, which fits int32_t. Whether the point lies on the
        // map is left to ReadWorld, as the map's size may not have been read yet.
        std::vector<int64_t> v;
        if (!IntsOf(f, &v, 2, 0, 1 << 24))
            return false;
        pOut->x = int32_t(v[0]);
        pOut->y = int32_t(v[1]);
        return true;
    }
    bool PointField(const char *name, Point *pOut, bool bRequired) {
        const DescField *f = Find(name);
        if (!f)
            return bRequired ? Missing(name) : true;
        return PointOf(*f, pOut);
    }
    bool Text(const char *name, std::string *pOut, bool bRequired = false) {
        const DescField *f = Find(name);
        if (!f)
            return bRequired ? Missing(name) : true;
        *pOut = f->value;
        return true;
    }
    bool Bool(const char *name, bool *pOut) {
        int v = 0;
        if (!Int(name, &v, 0, 1))
            return false;
        // An absent field leaves v at 0, which looks the same as a given 0. The second lookup
        // keeps the caller's default in that case.
        if (Find(name))
            *pOut = v != 0;
        return true;
    }

    const DescRecord &record() const { return m_r; }

private:
    const DescRecord &m_r;
    std::string *m_pError;
};

// Reads "potion 3 0 1 5" as item potion, place 3, bag cell (0, 1) and wear 5; with four words wear
// is 0. Items read before a bad line stay in *pOut.
bool ReadRoleItems(FieldReader &f, std::vector<RoleItem> *pOut) {
    for (const DescField *p : f.All("item")) {
        std::vector<std::string> w = Words(p->value);
        if (w.size() != 4 && w.size() != 5)
            return f.Bad(*p, "wants \"item-key place x y [wear]\"");
        RoleItem it;
        it.item = w[0];
        // The numbers are joined again into a copy of the field, so that IntsOf can check them
        // while its messages keep the right name and line. They share the range 0..255, so wear
        // cannot exceed 255.
        DescField tmp = *p;
        tmp.value = w[1] + " " + w[2] + " " + w[3] + (w.size() == 5 ? " " + w[4] : "");
        std::vector<int64_t> v;
        if (!f.IntsOf(tmp, &v, w.size() - 1, 0, 255))
            return false;
        it.place = int(v[0]);
        it.x = int(v[1]);
        it.y = int(v[2]);
        it.wear = w.size() == 5 ? int(v[3]) : 0;
        pOut->push_back(it);
    }
    return true;
}

// Shared by role and new_role, so that both accept the same limits. Life starts at 1, while mana
// and stamina may be 0.
bool ReadStamina(FieldReader &f, int *pLife, int *pMana, int *pStamina) {
    return f.Int("life", pLife, 1, 1000000) && f.Int("mana", pMana, 0, 1000000) &&
           f.Int("stamina", pStamina, 0, 1000000);
}

// Where a placement was given, for the checks once the map is known.
struct Placement {
    Point at;
    std::string file;
    int line = 0;
};

struct Loaded {
    // A description (mkworld's input), checked in full; a server description is taken as
    // written, whatever world a test built in code.
    bool bDesc = false;
    // Set by the world record: it exposes a second one and lets ReadWorld report that there was
    // none.
    bool bWorld = false;
    // Noted while records are read; the picture itself is loaded after the last record, when the
    // map size and the cell legend are complete.
    std::string pictureName;
    int pictureLine = 0;
    std::string worldFile;
    std::vector<Placement> placements;
    // Names that must exist, by kind.
    struct Ref {
        std::string kind, key, file;
        int line;
    };
    // Collected during interpretation and resolved at the end of ReadWorld, so a record may name
    // one that comes later or in another file.
    std::vector<Ref> refs;
    std::vector<std::pair<std::string, std::pair<std::string, int>>> roleAccounts; // account, where
};

// Turns one record into its entry in *w and *art. Each kind's branch returns, so reaching the end
// means an unknown kind. A failure may leave *w, *art and *ld partly filled; ReadWorld then drops
// all three.
bool Interpret(const DescRecord &r, WorldDesc *w, WorldArt *art, Loaded *ld, std::string *pError) {
    FieldReader f(r, pError);
    // ref and place store the file and line with what they note, so that a fault found after the
    // last record still points at the field that caused it.
    auto ref = [&](const std::string &kind, const std::string &key, int line) {
        ld->refs.push_back({kind, key, r.file, line});
    };
    auto place = [&](const Point &p, int line) { ld->placements.push_back({p, r.file, line}); };
    auto needKey = [&]() {
        if (r.key.empty())
            return Fail(pError, At(r.file, r.line) + r.kind + " without a name");
        return true;
    };
    auto noKey = [&]() {
        if (!r.key.empty())
            return Fail(pError, At(r.file, r.line) + r.kind + " takes no name");
        return true;
    };

    if (r.kind == "world") {
        if (!noKey())
            return false;
        // The duplicate test in ReadWorld passes over records without a name, so a second world
        // record has to be caught here.
        if (ld->bWorld)
            return Fail(pError, At(r.file, r.line) + "a second world record");
        ld->bWorld = true;
        ld->worldFile = r.file;
        if (!f.CheckNames({"map_id", "map_folder", "map_name", "region_x0", "region_y0", "regions_x", "regions_y",
                           "entry", "town", "seed", "player_templ_male", "player_templ_female", "picture"},
                          {"town"}, false))
            return false;
        // A description needs at least one region each way, while a server description may have
        // none. The upper limits keep the map to 16 by 16 regions, which is 256 by 512 cells.
        if (!f.Int("map_id", &w->mapId, 1, 9999, true) || !f.Text("map_folder", &w->mapFolder, true) ||
            !f.Text("map_name", &w->mapName, true) || !f.Int("region_x0", &w->regionX0, 0, 255, true) ||
            !f.Int("region_y0", &w->regionY0, 0, 255, true) || !f.Int("regions_x", &w->regionsX, ld->bDesc ? 1 : 0, 16, true) ||
            !f.Int("regions_y", &w->regionsY, ld->bDesc ? 1 : 0, 16, true) || !f.PointField("entry", &w->entry, true) ||
            !f.Int("seed", &w->seed, 0, UINT32_MAX) ||
            !f.Int("player_templ_male", &w->playerTemplMale, INT32_MIN, INT32_MAX) ||
            !f.Int("player_templ_female", &w->playerTemplFemale, INT32_MIN, INT32_MAX) ||
            !f.Text("picture", &ld->pictureName, true))
            return false;
        for (char c : w->mapFolder)
            if (!(std::isalnum((unsigned char)c) || c == '_'))
                return f.Bad(*f.Find("map_folder"), "letters, digits and '_' only");
        ld->pictureLine = f.Find("picture")->line;
        // The name is joined to the description folder's path, so it has to be a plain file name.
        if (ld->pictureName.find('/') != std::string::npos || ld->pictureName.find("..") != std::string::npos)
            return f.Bad(*f.Find("picture"), "a file of the description folder");
        place(w->entry, f.Find("entry")->line);
        // One region a field, as column and row counted like region_x0 and region_y0, not from the
        // corner of the map. ReadWorld tests them against the map at the end.
        for (const DescField *p : f.All("town")) {
            std::vector<int64_t> v;
            if (!f.IntsOf(*p, &v, 2, 0, 255))
                return false;
            w->townRegions.push_back({int32_t(v[0]), int32_t(v[1])});
        }
        return true;
    }
    if (r.kind == "cell") {
        // One byte names a cell, because the picture is read byte by byte. A character that UTF-8
        // spells in several bytes is refused.
        if (r.key.size() != 1 || r.key[0] == ' ')
            return Fail(pError, At(r.file, r.line) + "a cell is named by one character");
        if (!f.CheckNames({"obstacle", "ground"}, {}, false))
            return false;
        std::string obstacle, ground;
        if (!f.Text("obstacle", &obstacle, true) || !f.Text("ground", &ground))
            return false;
        // The description's words are on the left, the characters stored in WorldDesc::cells on
        // the right. ServerWorldText writes the same four pairs, so a new obstacle needs a change
        // in both places.
        static const std::pair<const char *, char> kinds[] = {{"open", '.'}, {"wall", '#'}, {"water", 'L'}, {"tree", 'X'}};
        char value = 0;
        for (auto &k : kinds)
            if (obstacle == k.first)
                value = k.second;
        // 0 is not among the obstacle characters, so it marks a word that matched none.
        if (!value)
            return f.Bad(*f.Find("obstacle"), "one of open, wall, water, tree");
        if (art) {
            if (art->legend.count(r.key[0]))
                return Fail(pError, At(r.file, r.line) + "duplicate name \"" + r.key + "\"");
            // Keeps both meanings of the picture character: the ground colour for the art and the
            // obstacle for the map. The ground may be empty, and then no colour is looked up.
            art->legend[r.key[0]] = {ground, value};
            if (!ground.empty())
                ref("colour", ground, f.Find("ground")->line);
        }
        return true;
    }
    if (r.kind == "colour") {
        if (!needKey() || !f.CheckNames({"rgb"}, {}, false))
            return false;
        const DescField *p = f.Find("rgb");
        if (!p)
            return f.Missing("rgb");
        std::vector<int64_t> v;
        if (!f.IntsOf(*p, &v, 3, 0, 255))
            return false;
        if (art)
            art->colours[r.key] = {uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2])};
        return true;
    }
    if (r.kind == "item") {
        if (!needKey() || !f.CheckNames({"name", "class", "genre", "detail", "particular", "level", "series", "price",
                                         "size", "durability", "stack", "table", "colour"},
                                        {}, true))
            return false;
        // Shops, drops and role items list item keys separated by blanks, so a key of two words
        // could not be named there.
        if (r.key.find_first_of(" \t") != std::string::npos)
            return Fail(pError, At(r.file, r.line) + "an item is named by one word (lists name items)");
        ItemDesc it;
        it.key = r.key;
        if (!f.Text("name", &it.name, true) || !f.Int("class", &it.itemClass, 0, 255) ||
            !f.Int("genre", &it.genre, 0, 255, true) || !f.Int("detail", &it.detail, 0, UINT32_MAX) ||
            !f.Int("particular", &it.particular, 0, UINT32_MAX) || !f.Int("level", &it.level, 0, 255) ||
            !f.Int("series", &it.series, 0, 255) || !f.Int("price", &it.price, 0, INT32_MAX) ||
            !f.Int("durability", &it.durability, INT32_MIN, INT32_MAX) || !f.Int("stack", &it.stack, 1, 65535))
            return false;
        if (const DescField *p = f.Find("size")) {
            std::vector<int64_t> v;
            if (!f.IntsOf(*p, &v, 2, 1, 16))
                return false;
            it.width = int(v[0]);
            it.height = int(v[1]);
        }
        if (art) {
            // operator[] makes the entry even when the record has no table field, so each item has
            // a text in the map, possibly an empty one.
            f.Text("table", &art->itemTable[r.key]);
            art->itemCells[r.key] = f.Cells();
            if (const DescField *p = f.Find("colour")) {
                art->itemColour[r.key] = p->value;
                ref("colour", p->value, p->line);
            }
        }
        w->items.push_back(it);
        return true;
    }
    if (r.kind == "npc") {
        if (!needKey() || !f.CheckNames({"name", "role", "kind", "camp", "level", "life", "templ", "series", "home",
                                         "route", "shop", "speech", "wander", "chase", "bite", "bite_skill",
                                         "respawn_ms", "corpse_ms", "exp", "colour"},
                                        {"route"}, true))
            return false;
        NpcDesc n;
        n.key = r.key;
        std::string role;
        if (!f.Text("name", &n.name, true) || !f.Text("role", &role, true))
            return false;
        // A new role needs its word here, its NpcRole value and its entry in the roles array of
        // ServerWorldText; otherwise the server text cannot be read back.
        if (role == "shopkeeper")
            n.role = NpcRole::Shopkeeper;
        else if (role == "villager")
            n.role = NpcRole::Villager;
        else if (role == "monster")
            n.role = NpcRole::Monster;
        else if (role == "keeper")
            n.role = NpcRole::Keeper;
        else if (role == "grocer")
            n.role = NpcRole::Grocer;
        else if (role == "envoy")
            n.role = NpcRole::Envoy;
        else
            return f.Bad(*f.Find("role"), "one of shopkeeper, villager, monster, keeper, grocer, envoy");
        // templ is required, and its limit of 32767 is the most an int16_t holds.
        if (!f.Int("kind", &n.kind, 0, 255) || !f.Int("camp", &n.camp, 0, 255) || !f.Int("level", &n.level, 1, 255) ||
            !f.Int("life", &n.life, 1, 1000000) || !f.Int("templ", &n.templ, 0, 32767, true) ||
            !f.Int("series", &n.series, 0, 4) || !f.PointField("home", &n.home, true) ||
            !f.Int("shop", &n.shop, 0, 65535) || !f.Text("speech", &n.speech) ||
            !f.Int("wander", &n.wanderRange, 0, 100000) || !f.Int("chase", &n.chaseRange, 0, 100000) ||
            !f.Int("bite_skill", &n.biteSkill, 0, 65535) || !f.Int("respawn_ms", &n.respawnMs, 0, 3600000) ||
            !f.Int("corpse_ms", &n.corpseMs, 0, 3600000) || !f.Int("exp", &n.exp, 0, INT32_MAX))
            return false;
        // The three numbers are least, most and period: "5 9 1500" gives biteMin 5, biteMax 9 and
        // bitePeriodMs 1500. Equal bounds pass, "9 5 1500" does not.
        if (const DescField *p = f.Find("bite")) {
            std::vector<int64_t> v;
            if (!f.IntsOf(*p, &v, 3, 0, 3600000))
                return false;
            if (v[0] > v[1])
                return f.Bad(*p, "the least bite above the most");
            n.biteMin = int(v[0]);
            n.biteMax = int(v[1]);
            n.bitePeriodMs = int(v[2]);
        }
        // The home and each route point are noted with their own lines, so a later message about a
        // wall names the exact field.
        place(n.home, f.Find("home")->line);
        for (const DescField *p : f.All("route")) {
            Point pt;
            if (!f.PointOf(*p, &pt))
                return false;
            n.route.push_back(pt);
            place(pt, p->line);
        }
        // 0 stands for no shop and, below, for no bite skill, so neither is looked up. The id
        // becomes text because a Ref holds its key as text.
        if (n.shop)
            ref("shop", std::to_string(n.shop), f.Find("shop")->line);
        if (n.biteSkill)
            ref("skill", std::to_string(n.biteSkill), f.Find("bite_skill")->line);
        if (art) {
            art->npcCells[r.key] = f.Cells();
            if (const DescField *p = f.Find("colour")) {
                art->npcColour[r.key] = p->value;
                ref("colour", p->value, p->line);
            }
        }
        w->npcs.push_back(n);
        return true;
    }
    if (r.kind == "training") {
        TrainingDesc t;
        t.key = r.key;
        if (!needKey() || !f.CheckNames({"name", "at"}, {}, false) || !f.Text("name", &t.name, true) ||
            !f.PointField("at", &t.at, true))
            return false;
        place(t.at, f.Find("at")->line);
        w->training.push_back(t);
        return true;
    }
    if (r.kind == "ground") {
        if (!needKey() || !f.CheckNames({"name", "kind", "data", "at", "item", "money", "colour"}, {}, false))
            return false;
        GroundDesc g;
        g.key = r.key;
        if (!f.Text("name", &g.name, true) || !f.Int("kind", &g.kind, 0, 255, true) ||
            !f.Int("data", &g.dataId, 1, 65535, true) || !f.PointField("at", &g.at, true) ||
            !f.Text("item", &g.item) || !f.Int("money", &g.money, 0, INT32_MAX))
            return false;
        place(g.at, f.Find("at")->line);
        // Only a description is held to this. A server description carries no object records, and
        // its references are not checked.
        ref("object", std::to_string(g.dataId), f.Find("data")->line);
        if (!g.item.empty())
            ref("item", g.item, f.Find("item")->line);
        if (art)
            if (const DescField *p = f.Find("colour")) {
                art->groundColour[r.key] = p->value;
                ref("colour", p->value, p->line);
            }
        w->ground.push_back(g);
        return true;
    }
    if (r.kind == "skill") {
        SkillDesc s;
        // The id is the record's name, so "[skill 7]" gives id 7. Wrapping the name in a field
        // lets IntOf check its range and report the header's line. needKey goes first, to give an
        // empty name its own message.
        DescField keyField{"skill", r.key, r.line};
        if (!needKey() || !f.IntOf(keyField, &s.id, 1, 65535))
            return false;
        if (!f.CheckNames({"range", "damage", "cooldown_ms", "missile", "name", "script", "hand"}, {}, true))
            return false;
        bool bHand = false;
        if (!f.Bool("hand", &bHand))
            return false;
        if (!f.Int("range", &s.range, 0, 100000, true) || !f.Int("damage", &s.damage, 0, 1000000) ||
            !f.Int("cooldown_ms", &s.cooldownMs, 0, 3600000) || !f.Bool("missile", &s.missile))
            return false;
        if (art) {
            // The art of a skill is keyed by its id, with the skill's own columns and its missile
            // columns kept apart. If several skills set hand, the last one read is kept.
            art->skillCells[s.id] = f.Cells();
            art->missileCells[s.id] = f.Cells("missile.");
            if (bHand)
                art->handSkill = s.id;
            f.Text("name", &art->skillName[s.id]);
            if (const DescField *p = f.Find("script")) {
                art->skillScript[s.id] = p->value;
                ref("level script", p->value, p->line);
            }
        }
        w->skills.push_back(s);
        return true;
    }
    if (r.kind == "shop") {
        ShopDesc s;
        DescField keyField{"shop", r.key, r.line};
        if (!needKey() || !f.IntOf(keyField, &s.id, 1, 65535) || !f.CheckNames({"goods"}, {"goods"}, false))
            return false;
        // The words of all goods fields form one list in file order, so a long shop may be spread
        // over several lines.
        for (const DescField *p : f.All("goods"))
            for (const std::string &k : Words(p->value)) {
                // An empty slot is stored like an item so that later goods keep their position:
                // "potion - weapon" puts weapon at index 2. Only real keys are noted for lookup.
                s.goods.push_back(k);
                if (k != kEmptySlot)
                    ref("item", k, p->line);
            }
        w->shops.push_back(s);
        return true;
    }
    if (r.kind == "drops") {
        if (!noKey() || !f.CheckNames({"items", "money", "money_data"}, {}, false))
            return false;
        if (const DescField *p = f.Find("items"))
            for (const std::string &k : Words(p->value)) {
                w->drops.items.push_back(k);
                ref("item", k, p->line);
            }
        if (const DescField *p = f.Find("money")) {
            std::vector<int64_t> v;
            if (!f.IntsOf(*p, &v, 2, 0, INT32_MAX))
                return false;
            if (v[0] > v[1])
                return f.Bad(*p, "the least above the most");
            w->drops.moneyMin = int32_t(v[0]);
            w->drops.moneyMax = int32_t(v[1]);
        }
        if (!f.Int("money_data", &w->drops.moneyDataId, 0, 65535))
            return false;
        // 0 means that no object row is named, so there is nothing to look up.
        if (w->drops.moneyDataId)
            ref("object", std::to_string(w->drops.moneyDataId), f.Find("money_data")->line);
        return true;
    }
    if (r.kind == "figure") {
        // Figures, like colours, sounds and objects, end up in the art alone, so ServerWorldText
        // writes none of them.
        std::string colour;
        if (!needKey() || !f.CheckNames({"colour"}, {}, false) || !f.Text("colour", &colour, true))
            return false;
        for (char c : r.key)
            if (!(std::isalnum((unsigned char)c) || c == '_'))
                return Fail(pError, At(r.file, r.line) + "a figure is named by letters, digits and '_'");
        ref("colour", colour, f.Find("colour")->line);
        if (art)
            art->figures[r.key] = colour;
        return true;
    }
    if (r.kind == "sound") {
        WorldArt::SoundArt snd;
        snd.path = r.key;
        if (!needKey() || !f.CheckNames({"ms", "hz", "ui", "game"}, {}, false) ||
            !f.Int("ms", &snd.ms, 1, 10000, true) || !f.Int("hz", &snd.hz, 20, 20000, true) ||
            !f.Int("ui", &snd.ui, 0, 9) || !f.Int("game", &snd.game, 0, 19))
            return false;
        // needKey has already refused an empty name, so path[0] exists. The name of the record is
        // the path itself.
        if (snd.path.find("..") != std::string::npos || snd.path.find('\\') != std::string::npos ||
            snd.path[0] == '/')
            return Fail(pError, At(r.file, r.line) + "a sound path below the archive root with '/'");
        if (art)
            art->sounds.push_back(snd);
        return true;
    }
    if (r.kind == "object") {
        WorldArt::ObjectArt o;
        DescField keyField{"object", r.key, r.line};
        if (!needKey() || !f.IntOf(keyField, &o.id, 1, 65535) ||
            !f.CheckNames({"name", "kind", "image", "colour"}, {}, true) || !f.Text("name", &o.name, true) ||
            !f.Text("kind", &o.kind, true) || !f.Text("image", &o.image) || !f.Text("colour", &o.colour))
            return false;
        if (!o.colour.empty())
            ref("colour", o.colour, f.Find("colour")->line);
        // The column must be a whole number from 1 to 54, so "cell.0" and "cell.x" are both
        // refused. The message gives the header's line because a CellList keeps no line numbers.
        for (const auto &c : f.Cells()) {
            int64_t col = 0;
            if (!ParseI64(c.first, &col) || col < 1 || col > 54)
                return Fail(pError, At(r.file, r.line) + "object cells are columns 1..54, not \"" + c.first + "\"");
        }
        o.cells = f.Cells();
        if (art)
            art->objects.push_back(o);
        return true;
    }
    if (r.kind == "account") {
        if (!needKey() || !f.CheckNames({"digest", "result"}, {}, false))
            return false;
        AccountDesc a;
        a.name = r.key;
        if (!f.Text("digest", &a.digest, true) || !f.Int("result", &a.result, 0, 255))
            return false;
        // Lower-case hex digits are refused as well. A server description keeps whatever text it
        // was given.
        if (ld->bDesc &&
            (a.digest.size() != 32 || a.digest.find_first_not_of("0123456789ABCDEF") != std::string::npos))
            return f.Bad(*f.Find("digest"), "32 upper-case hex digits");
        // ReadWorld leaves accounts and roles out of its own duplicate test, so each of the two
        // branches does its own.
        for (const AccountDesc &o : w->accounts)
            if (o.name == a.name)
                return Fail(pError, At(r.file, r.line) + "duplicate name \"" + a.name + "\"");
        w->accounts.push_back(a);
        return true;
    }
    if (r.kind == "role" || r.kind == "new_role") {
        bool bNew = r.kind == "new_role";
        // The two kinds share a branch but differ in the header: new_role must have no name, role
        // must have one.
        if (bNew ? !noKey() : !needKey())
            return false;
        std::vector<std::string> names = {"level", "money", "life", "mana", "stamina", "skills", "left_skill", "item"};
        if (bNew)
            names.push_back("native_places");
        else
            names.insert(names.end(), {"account", "sex", "faction", "series", "time"});
        if (!f.CheckNames(names, {"item"}, false))
            return false;
        std::vector<int> skills;
        std::vector<RoleItem> items;
        if (!f.Ints("skills", &skills, 1, 65535) || !ReadRoleItems(f, &items))
            return false;
        // ReadRoleItems has accepted each item field as four or five words, so the first word
        // exists.
        for (const DescField *p : f.All("item"))
            ref("item", Words(p->value)[0], p->line);
        if (const DescField *p = f.Find("skills"))
            for (int s : skills)
                ref("skill", std::to_string(s), p->line);
        // The world holds a single NewRoleDesc, so it is filled in place and absent fields keep
        // its defaults.
        if (bNew) {
            NewRoleDesc &n = w->newRole;
            n.skills = skills;
            n.items = items;
            return f.Int("level", &n.level, 1, 255) && f.Int("money", &n.money, 0, INT32_MAX) &&
                   ReadStamina(f, &n.life, &n.mana, &n.stamina) && f.Int("left_skill", &n.leftSkill, 0, 65535) &&
                   f.Ints("native_places", &n.nativePlaces, 0, 65535);
        }
        RoleDesc role;
        role.name = r.key;
        role.skills = skills;
        role.items = items;
        std::string account;
        if (!f.Text("account", &account, true) || !f.Int("sex", &role.sex, 0, 1) ||
            !f.Int("level", &role.level, 1, 255) || !f.Int("faction", &role.faction, 0, 255) ||
            !f.Int("series", &role.series, 0, 4) || !f.Int("time", &role.time, INT32_MIN, INT32_MAX) ||
            !f.Int("money", &role.money, 0, INT32_MAX) || !ReadStamina(f, &role.life, &role.mana, &role.stamina) ||
            !f.Int("left_skill", &role.leftSkill, 0, 65535))
            return false;
        // Role names are unique across all accounts, not just within one.
        for (const AccountDesc &a : w->accounts)
            for (const RoleDesc &o : a.roles)
                if (o.name == role.name)
                    return Fail(pError, At(r.file, r.line) + "duplicate name \"" + role.name + "\"");
        // This relies on ReadWorld having moved the account records to the front, so that each
        // account of the description is in w->accounts before the first role is read.
        for (AccountDesc &a : w->accounts)
            if (a.name == account) {
                a.roles.push_back(role);
                return true;
            }
        return f.Bad(*f.Find("account"), "no account \"" + account + "\" before this role");
    }
    return Fail(pError, At(r.file, r.line) + "unknown record kind \"" + r.kind + "\"");
}

// Fills w->cells, one byte a cell, and needs regionsX and regionsY to be set. With a legend each
// drawn character is translated to its obstacle character; without one the text already holds
// those. The art keeps the rows as drawn.
bool ReadPicture(const std::string &name, const std::string &text, WorldDesc *w, WorldArt *art,
                 const std::map<char, char> *pLegend, std::string *pError) {
    if (text.size() > kMaxDescFileBytes)
        return Fail(pError, name + ": larger than " + std::to_string(size_t(kMaxDescFileBytes)) + " bytes");
    std::vector<std::string> lines;
    if (!SplitLines(name, text, &lines, pError))
        return false;
    // Two regions across and three down make 32 columns and 96 rows.
    const size_t rows = size_t(w->regionsY) * 32, cols = size_t(w->regionsX) * 16;
    if (lines.size() != rows)
        return Fail(pError, At(name, int(std::min(lines.size(), rows)) + 1) + "the picture has " +
                                std::to_string(lines.size()) + " rows, the map " + std::to_string(rows));
    w->cells.clear();
    for (size_t r = 0; r < rows; ++r) {
        const std::string &row = lines[r];
        if (row.size() != cols)
            return Fail(pError, At(name, int(r) + 1) + "a row of " + std::to_string(row.size()) + " cells, the map has " +
                                    std::to_string(cols));
        std::string cells(cols, '.');
        for (size_t c = 0; c < cols; ++c) {
            // Without a legend any printable character except the space is kept as it is, '.'
            // being open and the others obstacles.
            if (!pLegend && (unsigned char)row[c] > 0x20 && (unsigned char)row[c] < 0x7F) {
                cells[c] = row[c];
                continue;
            }
            // Without a legend the iterator is only a placeholder. pLegend is tested first below,
            // so the placeholder is not compared.
            auto it = pLegend ? pLegend->find(row[c]) : std::map<char, char>::const_iterator();
            if (!pLegend || it == pLegend->end()) {
                // An unprintable byte is shown as its number, which keeps the message readable.
                std::string shown = (unsigned char)row[c] >= 0x20 && (unsigned char)row[c] < 0x7F
                                        ? std::string("'") + row[c] + "'"
                                        : "byte " + std::to_string((unsigned char)row[c]);
                return Fail(pError, At(name, int(r) + 1) + "unknown cell character " + shown + " in column " +
                                        std::to_string(c + 1));
            }
            cells[c] = it->second;
        }
        w->cells.push_back(cells);
        if (art)
            art->picture.push_back(row);
    }
    return true;
}

std::string PointText(const Point &p) {
    return std::to_string(p.x) + " " + std::to_string(p.y);
}

// Gives the form that FieldReader::Ints reads: 1, 2 and 3 become "1 2 3".
std::string JoinInts(const std::vector<int> &v) {
    std::string s;
    for (int i : v)
        s += (s.empty() ? "" : " ") + std::to_string(i);
    return s;
}

// Reads record files and the picture their [world] record names; dir is the description folder
// (for its files), empty for texts in memory.
bool ReadWorld(const std::string &dir, const std::vector<std::pair<std::string, std::string>> &files,
               const std::function<bool(const std::string &, std::string *, std::string *)> &picture,
               WorldDesc *pOut, WorldArt *pArt, std::string *pError);

} // namespace

// Appends to *pOut, so one list can gather the records of several files. It knows only the forms
// of a line; which kinds and fields exist is decided by Interpret. On failure the records added so
// far stay in the list.
bool ParseRecords(const std::string &fileName, const std::string &text, std::vector<DescRecord> *pOut,
                  std::string *pError) {
    if (text.size() > kMaxDescFileBytes)
        return Fail(pError, fileName + ": larger than " + std::to_string(size_t(kMaxDescFileBytes)) + " bytes");
    std::vector<std::string> lines;
    if (!SplitLines(fileName, text, &lines, pError))
        return false;
    // Marks where this file's records begin. Without it, a field ahead of the file's first header
    // would join the last record of the previous file.
    const size_t nBefore = pOut->size();
    for (size_t i = 0; i < lines.size(); ++i) {
        const int line = int(i) + 1;
        std::string s = Trim(lines[i]);
        // A '#' opens a comment only in the first column; an indented one is read as data. The
        // empty test comes first, so lines[i] has a character to look at.
        if (s.empty() || lines[i][0] == '#')
            continue;
        if (HasControl(s))
            return Fail(pError, At(fileName, line) + "a control character");
        if (s[0] == '[') {
            // A lone "[" fails here too, so s has at least two characters when the brackets are
            // cut off below.
            if (s.back() != ']')
                return Fail(pError, At(fileName, line) + "a record header without its ']'");
            std::string inner = Trim(s.substr(1, s.size() - 2));
            // "[npc wolf1]" gives the kind "npc" and the key "wolf1". "[drops]" has no space, so
            // substr takes the whole text and the key is empty. Only the first space splits, so a
            // key may itself contain spaces.
            size_t sp = inner.find(' ');
            DescRecord r;
            r.kind = inner.substr(0, sp);
            r.key = sp == std::string::npos ? "" : Trim(inner.substr(sp + 1));
            r.file = fileName;
            r.line = line;
            if (!IsFieldName(r.kind))
                return Fail(pError, At(fileName, line) + "a record header without its kind");
            if (r.key.find_first_of("[]") != std::string::npos)
                return Fail(pError, At(fileName, line) + "'[' or ']' in a record name");
            // pOut holds the records of all files read so far, so the limit applies to the whole
            // description.
            if (pOut->size() >= kMaxDescRecords)
                return Fail(pError, At(fileName, line) + "more than " + std::to_string(size_t(kMaxDescRecords)) +
                                        " records");
            pOut->push_back(std::move(r));
            continue;
        }
        // Only the first '=' splits, so a value may contain more: "speech = a = b" gives the value
        // "a = b". An empty value is allowed.
        size_t eq = s.find('=');
        if (eq == std::string::npos)
            return Fail(pError, At(fileName, line) + "neither \"[kind name]\" nor \"field = value\"");
        DescField f{Trim(s.substr(0, eq)), Trim(s.substr(eq + 1)), line};
        if (!IsFieldName(f.name))
            return Fail(pError, At(fileName, line) + "a field name of letters, digits, '_' and '.' only");
        if (pOut->size() == nBefore)
            return Fail(pError, At(fileName, line) + "a field before the first record");
        pOut->back().fields.push_back(std::move(f));
    }
    return true;
}

// Takes the ".txt" files directly in dir, whatever their names, and does not descend into
// subfolders' contents.
bool ReadWorldFolder(const std::string &dir, WorldDesc *pOut, WorldArt *pArt, std::string *pError) {
    std::vector<std::string> names;
    DIR *d = ::opendir(dir.c_str());
    if (!d)
        return Fail(pError, dir + ": cannot open the folder");
    while (dirent *e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > 4 && n.compare(n.size() - 4, 4, ".txt") == 0)
            names.push_back(n);
        // One name above the limit is enough to fail, so the listing stops there instead of
        // collecting the rest.
        if (names.size() > kMaxDescFiles)
            break;
    }
    ::closedir(d);
    if (names.size() > kMaxDescFiles)
        return Fail(pError, dir + ": more than " + std::to_string(size_t(kMaxDescFiles)) + " record files");
    // readdir promises no order. Sorting fixes the order of the records, and with it the order of
    // items, NPCs and shops in the world.
    std::sort(names.begin(), names.end());

    std::vector<std::pair<std::string, std::string>> files;
    for (const std::string &n : names) {
        std::string text;
        if (!ReadWhole(dir + "/" + n, n, &text, pError))
            return false;
        files.push_back({n, std::move(text)});
    }
    // Passed as a function because the picture's name is known only after the world record has
    // been interpreted.
    auto picture = [&](const std::string &name, std::string *pText, std::string *pWhy) {
        return ReadWhole(dir + "/" + name, name, pText, pWhy);
    };
    return ReadWorld(dir, files, picture, pOut, pArt, pError);
}

bool ReadWorldTexts(const std::vector<std::pair<std::string, std::string>> &files, const std::string &pictureText,
                    WorldDesc *pOut, std::string *pError) {
    // The name is ignored, though the world record must still give one. No art is passed on, so
    // texts in memory go by the looser rules of a server description.
    auto picture = [&](const std::string &, std::string *pText, std::string *) {
        *pText = pictureText;
        return true;
    };
    return ReadWorld("", files, picture, pOut, nullptr, pError);
}

namespace {

// Works on local objects and moves them out at the end, so a failure leaves *pOut and *pArt as
// they were. The order is fixed by need: the picture wants the map size and legend from the
// records, and the placement test wants the cells from the picture.
bool ReadWorld(const std::string &dir, const std::vector<std::pair<std::string, std::string>> &files,
               const std::function<bool(const std::string &, std::string *, std::string *)> &picture,
               WorldDesc *pOut, WorldArt *pArt, std::string *pError) {
    if (files.size() > kMaxDescFiles)
        return Fail(pError, "more than " + std::to_string(size_t(kMaxDescFiles)) + " record files");
    std::vector<DescRecord> records;
    for (const auto &file : files) {
        const std::string &n = file.first;
        if (!ParseRecords(n, file.second, &records, pError))
            return false;
        if (records.size() > kMaxDescRecords)
            return Fail(pError, n + ": more than " + std::to_string(size_t(kMaxDescRecords)) + " records");
    }

    WorldDesc w;
    WorldArt art;
    Loaded ld;
    // A caller that wants the art is reading mkworld's input; a server description has none to
    // give. This flag turns on the checks further down.
    ld.bDesc = pArt != nullptr;
    // Accounts first, so a role may come in any file.
    std::stable_partition(records.begin(), records.end(), [](const DescRecord &r) { return r.kind == "account"; });
    // Remembers where each pair of kind and name was first given, for the message about a second
    // one. The kind is part of the key, so an npc and an item may share a name.
    std::map<std::pair<std::string, std::string>, std::pair<std::string, int>> seen;
    for (const DescRecord &r : records) {
        if (!r.key.empty() && r.kind != "account" && r.kind != "role") {
            auto ins = seen.insert({{r.kind, r.key}, {r.file, r.line}});
            if (!ins.second)
                return Fail(pError, At(r.file, r.line) + "duplicate name \"" + r.key + "\" (first at " +
                                        ins.first->second.first + ":" + std::to_string(ins.first->second.second) + ")");
        }
        if (!Interpret(r, &w, &art, &ld, pError))
            return false;
    }
    if (!ld.bWorld)
        return Fail(pError, (dir.empty() ? std::string("the description") : dir) + ": no [world] record");

    // ReadPicture needs only the obstacle of each character; the ground colour stays in
    // art.legend.
    std::map<char, char> legend;
    for (const auto &k : art.legend)
        legend[k.first] = k.second.obstacle;
    std::string pictureText;
    if (!picture(ld.pictureName, &pictureText, pError) ||
        !ReadPicture(ld.pictureName, pictureText, &w, &art, ld.bDesc ? &legend : nullptr, pError))
        return false;

    for (const Placement &p : ld.bDesc ? ld.placements : std::vector<Placement>()) {
        std::string where = At(p.file, p.line) + "(" + std::to_string(p.at.x) + ", " + std::to_string(p.at.y) + ") ";
        // A region is 512 by 1024 map units. With region_x0 = 3 and two columns, x runs from 1536
        // to 2559 and 2560 is outside. The bounds are tested before IsOpen so that a point off the
        // map is not reported as a wall.
        const int64_t x0 = int64_t(w.regionX0) * 512, y0 = int64_t(w.regionY0) * 1024;
        if (p.at.x < x0 || p.at.y < y0 || p.at.x >= x0 + int64_t(w.regionsX) * 512 ||
            p.at.y >= y0 + int64_t(w.regionsY) * 1024)
            return Fail(pError, where + "is outside the map");
        if (!w.IsOpen(p.at.x, p.at.y))
            return Fail(pError, where + "is in a wall");
    }
    for (const Loaded::Ref &r : ld.bDesc ? ld.refs : std::vector<Loaded::Ref>()) {
        // ok starts as true, so a kind without a branch below passes unchecked. A new kind of
        // reference needs its own branch here.
        bool ok = true;
        if (r.kind == "item")
            ok = w.FindItem(r.key) != nullptr;
        else if (r.kind == "skill")
            ok = w.FindSkill(std::atoi(r.key.c_str())) != nullptr;
        else if (r.kind == "shop")
            ok = std::any_of(w.shops.begin(), w.shops.end(), [&](const ShopDesc &s) { return std::to_string(s.id) == r.key; });
        else if (r.kind == "colour")
            ok = art.colours.count(r.key) != 0;
        else if (r.kind == "level script") {
            // Backslashes in a script name become slashes for the disk, so "a\b.lua" is looked for
            // as files/a/b.lua in the description folder. A name containing ".." counts as not
            // found.
            std::string disk = r.key;
            std::replace(disk.begin(), disk.end(), '\\', '/');
            struct stat st;
            ok = disk.find("..") == std::string::npos &&
                 ::stat((dir + "/files/" + disk).c_str(), &st) == 0 && S_ISREG(st.st_mode);
        } else if (r.kind == "object")
            ok = std::any_of(art.objects.begin(), art.objects.end(),
                             [&](const WorldArt::ObjectArt &o) { return std::to_string(o.id) == r.key; });
        if (!ok)
            return Fail(pError, At(r.file, r.line) + "no " + r.kind + " \"" + r.key + "\"");
    }
    // These are region numbers, not map units: with region_x0 = 3 and regions_x = 2, columns 3 and
    // 4 are accepted.
    for (const Point &t : ld.bDesc ? w.townRegions : std::vector<Point>())
        if (t.x < w.regionX0 || t.y < w.regionY0 || t.x >= w.regionX0 + w.regionsX || t.y >= w.regionY0 + w.regionsY)
            return Fail(pError, At(ld.worldFile, 1) + "a town region outside the map");

    *pOut = std::move(w);
    if (pArt)
        *pArt = std::move(art);
    return true;
}

} // namespace

// Writes values in the form Interpret reads and checks none of them; WriteServerDesc does that by
// reading back. A field added to WorldDesc must be added here as well, and the comparison there
// will not reveal an omission, since both texts would lack the field.
std::string ServerWorldText(const WorldDesc &w) {
    std::ostringstream o;
    o << "# Written by mkworld from the world description; every id resolved.\n\n";
    o << "[world]\nmap_id = " << w.mapId << "\nmap_folder = " << w.mapFolder << "\nmap_name = " << w.mapName
      << "\nregion_x0 = " << w.regionX0 << "\nregion_y0 = " << w.regionY0 << "\nregions_x = " << w.regionsX
      << "\nregions_y = " << w.regionsY << "\nentry = " << PointText(w.entry);
    for (const Point &t : w.townRegions)
        o << "\ntown = " << PointText(t);
    o << "\nseed = " << w.seed << "\nplayer_templ_male = " << w.playerTemplMale
      << "\nplayer_templ_female = " << w.playerTemplFemale << "\npicture = " << kServerPictureFile << "\n\n";
    // Each obstacle character stands for itself. The reader interprets these records but takes the
    // server picture without translating it.
    o << "[cell .]\nobstacle = open\n\n[cell #]\nobstacle = wall\n\n[cell L]\nobstacle = water\n\n"
         "[cell X]\nobstacle = tree\n\n";
    // The uint8_t fields are cast to int because a stream would print them as characters.
    for (const ItemDesc &i : w.items)
        o << "[item " << i.key << "]\nname = " << i.name << "\nclass = " << int(i.itemClass)
          << "\ngenre = " << int(i.genre) << "\ndetail = " << i.detail << "\nparticular = " << i.particular
          << "\nlevel = " << int(i.level) << "\nseries = " << int(i.series) << "\nprice = " << i.price
          << "\nsize = " << i.width << " " << i.height << "\ndurability = " << i.durability
          << "\nstack = " << i.stack << "\n\n";
    // Indexed by the NpcRole value, so the order must be that of the enum and the words those that
    // Interpret knows.
    static const char *roles[] = {"shopkeeper", "villager", "monster", "keeper", "grocer", "envoy"};
    for (const NpcDesc &n : w.npcs) {
        o << "[npc " << n.key << "]\nname = " << n.name << "\nrole = " << roles[int(n.role)] << "\nkind = " << n.kind
          << "\ncamp = " << n.camp << "\nlevel = " << n.level << "\nlife = " << n.life << "\ntempl = " << n.templ
          << "\nseries = " << n.series << "\nhome = " << PointText(n.home);
        // One line a point, in order; the reader collects repeated route fields in the same order.
        for (const Point &p : n.route)
            o << "\nroute = " << PointText(p);
        o << "\nshop = " << n.shop;
        if (!n.speech.empty())
            o << "\nspeech = " << n.speech;
        o << "\nwander = " << n.wanderRange << "\nchase = " << n.chaseRange << "\nbite = " << n.biteMin << " "
          << n.biteMax << " " << n.bitePeriodMs << "\nbite_skill = " << n.biteSkill << "\nrespawn_ms = "
          << n.respawnMs << "\ncorpse_ms = " << n.corpseMs << "\nexp = " << n.exp << "\n\n";
    }
    for (const GroundDesc &g : w.ground) {
        o << "[ground " << g.key << "]\nname = " << g.name << "\nkind = " << g.kind << "\ndata = " << g.dataId
          << "\nat = " << PointText(g.at);
        if (!g.item.empty())
            o << "\nitem = " << g.item;
        o << "\nmoney = " << g.money << "\n\n";
    }
    for (const TrainingDesc &t : w.training)
        o << "[training " << t.key << "]\nname = " << t.name << "\nat = " << PointText(t.at) << "\n\n";
    for (const SkillDesc &s : w.skills)
        o << "[skill " << s.id << "]\nrange = " << s.range << "\ndamage = " << s.damage
          << "\ncooldown_ms = " << s.cooldownMs << "\nmissile = " << (s.missile ? 1 : 0) << "\n\n";
    for (const ShopDesc &s : w.shops) {
        o << "[shop " << s.id << "]\n";
        // One line a slot, the empty mark included, so positions come back unchanged.
        for (const std::string &g : s.goods)
            o << "goods = " << g << "\n";
        o << "\n";
    }
    o << "[drops]\n";
    if (!w.drops.items.empty()) {
        o << "items =";
        for (const std::string &i : w.drops.items)
            o << " " << i;
        o << "\n";
    }
    o << "money = " << w.drops.moneyMin << " " << w.drops.moneyMax << "\nmoney_data = " << w.drops.moneyDataId
      << "\n\n";
    // Wear of 0 is left out: "potion 3 0 1" reads back with wear 0.
    auto items = [&](const std::vector<RoleItem> &v) {
        for (const RoleItem &i : v)
            o << "item = " << i.item << " " << i.place << " " << i.x << " " << i.y
              << (i.wear ? " " + std::to_string(i.wear) : std::string()) << "\n";
    };
    // Records do not nest, so each role names its account in a field.
    for (const AccountDesc &a : w.accounts) {
        o << "[account " << a.name << "]\ndigest = " << a.digest << "\nresult = " << a.result << "\n\n";
        for (const RoleDesc &r : a.roles) {
            o << "[role " << r.name << "]\naccount = " << a.name << "\nsex = " << r.sex << "\nlevel = " << r.level
              << "\nfaction = " << r.faction << "\nseries = " << r.series << "\ntime = " << r.time
              << "\nmoney = " << r.money << "\nlife = " << r.life << "\nmana = " << r.mana << "\nstamina = "
              << r.stamina << "\n";
            // An empty list is left out, as an absent field gives the same empty list on reading.
            if (!r.skills.empty())
                o << "skills = " << JoinInts(r.skills) << "\n";
            o << "left_skill = " << r.leftSkill << "\n";
            items(r.items);
            o << "\n";
        }
    }
    const NewRoleDesc &n = w.newRole;
    o << "[new_role]\nlevel = " << n.level << "\nmoney = " << n.money << "\nlife = " << n.life << "\nmana = " << n.mana
      << "\nstamina = " << n.stamina << "\n";
    if (!n.skills.empty())
        o << "skills = " << JoinInts(n.skills) << "\n";
    o << "left_skill = " << n.leftSkill << "\n";
    items(n.items);
    if (!n.nativePlaces.empty())
        o << "native_places = " << JoinInts(n.nativePlaces) << "\n";
    return o.str();
}

// The last row ends in a line break too, which SplitLines does not count as another row.
std::string ServerPictureText(const WorldDesc &w) {
    std::string s;
    for (const std::string &row : w.cells)
        s += row + "\n";
    return s;
}

// Files written before a failure are left in place; removing them is up to the caller.
bool WriteServerDesc(const WorldDesc &w, const std::string &dir, std::string *pError) {
    std::string server = dir + "/server";
    std::error_code ec;
    std::filesystem::create_directories(server, ec);
    // A folder that already exists is no error for create_directories, so writing into it again is
    // possible.
    if (ec || !std::filesystem::is_directory(server, ec))
        return Fail(pError, server + ": cannot make the folder");
    const std::string text = ServerWorldText(w);
    const std::pair<std::string, std::string> files[] = {{kServerWorldFile, text},
                                                         {kServerPictureFile, ServerPictureText(w)}};
    for (const auto &f : files) {
        std::ofstream out(server + "/" + f.first, std::ios::binary | std::ios::trunc);
        out.write(f.second.data(), std::streamsize(f.second.size()));
        out.close();
        // Tested after close, because buffered bytes may fail only when they are flushed. A failed
        // open shows here as well.
        if (!out)
            return Fail(pError, server + "/" + f.first + ": cannot write");
    }
    // What the devserver will read must be what was meant: a text with a line break, a name
    // with a bracket or a cell row of the wrong length would not come back.
    WorldDesc back;
    std::string why;
    // ReadServerDesc adds "/server" itself, so it is given dir and not server.
    if (!ReadServerDesc(dir, &back, &why))
        return Fail(pError, "the server description does not read back: " + why);
    // Comparing texts covers each field that ServerWorldText writes; the cells are compared apart
    // because they live in the picture file. A name that ends in a space, for instance, comes back
    // trimmed and is caught here.
    if (ServerWorldText(back) != text || back.cells != w.cells)
        return Fail(pError, server + ": the server description does not read back as written");
    return true;
}

// Passing no art makes ReadWorld skip the legend and the checks of placements, references, town
// regions and digest form.
bool ReadServerDesc(const std::string &dir, WorldDesc *pOut, std::string *pError) {
    return ReadWorldFolder(dir + "/server", pOut, nullptr, pError);
}

} // namespace world
