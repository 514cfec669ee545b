/*
 * Writes a small, consistent set of NPC resource tables through NpcResWriter: two part-built
 * kinds, one ordinary kind, and the shadow, sound, state and effect tables around them. The
 * helpers produce the part, layer, style and draw order tables, and AddNpcDrawPreset ties them
 * together by file name, so a name in the kind table must match the table written under it.
 * PresetSprite separately makes a tiny sprite; the tables only name sprite files and do not create
 * them.
 */
#include "support/npc_draw_preset.h"

#include <string>
#include <vector>

namespace testsupport {

namespace {

using Rows = NpcResWriter::Rows;

// A part table of nRows rows with files for the first two actions, and its info sibling.
void PartTable(NpcResWriter &w, const std::string &name, const std::string &part, int nRows,
               const std::string &special = "") {
    // RideStand stays blank in both tables, so the rows name files for the first two actions only,
    // such as "helm_3_0.spr" and "helm_3_1.spr" for row 3.
    Rows res = {{"Name", "FreeStand1", "Walk", "RideStand", NpcResWriter::kInternalColumn}};
    Rows info = {{"Name", "FreeStand1", "Walk", "RideStand"}};
    for (int r = 0; r < nRows; ++r) {
        const std::string row = std::to_string(r);
        res.push_back({"v" + row, part + "_" + row + "_0.spr", part + "_" + row + "_1.spr", "", "0"});
        info.push_back({"v" + row, "64,8,1", "64,8,1", ""});
    }
    // Index 0 is the header, so this replaces the Walk info of value row 2. It needs nRows of at
    // least 3.
    if (!special.empty())
        info[3][2] = special;
    w.Table(name, res);
    w.Table(NpcResWriter::InfoOf(name), info);
}

// Writes the effect siblings of a part table, so name must be the one given to PartTable. The two
// rows here match the two rows of the weapon and horse tables.
void LayerTable(NpcResWriter &w, const std::string &name, const std::string &prefix, const std::string &color) {
    Rows eff = {{"Name", "FreeStand1", "Walk", "RideStand", "Color"}};
    Rows info = {{"Name", "FreeStand1", "Walk", "RideStand"}};
    for (int r = 0; r < 2; ++r) {
        const std::string row = std::to_string(r);
        eff.push_back({"v" + row, prefix + "_" + row + "_0.spr", prefix + "_" + row + "_1.spr", "", color});
        info.push_back({"v" + row, "64,8,1", "64,8,1", ""});
    }
    w.Table(NpcResWriter::EffectOf(name), eff);
    w.Table(NpcResWriter::EffectInfoOf(name), info);
}

Rows StyleTable(bool bRiding) {
    Rows rows = {{"Style"}};
    for (int a = 0; a <= 15; ++a)
        rows[0].push_back("a" + std::to_string(a));
    for (int s = 0; s < 2; ++s) {
        std::vector<std::string> row = {"style" + std::to_string(s)};
        // On foot, actions 3 to 6 map to Walk and the other ones to FreeStand1; riding maps all 16
        // to Walk. Both styles get equal rows.
        for (int a = 0; a <= 15; ++a)
            row.push_back(bRiding || (a >= 3 && a <= 6) ? "Walk" : "FreeStand1");
        rows.push_back(row);
    }
    return rows;
}

// Gives all 16 directions the same order; the keys count from Dir1, not Dir0.
std::vector<IniSection> Order(const std::string &row) {
    std::vector<std::pair<std::string, std::string>> dirs;
    for (int d = 1; d <= 16; ++d)
        dirs.push_back({"Dir" + std::to_string(d), row});
    return {{"DEFAULT", dirs}};
}

} // namespace

// nFrames is the whole count and is not multiplied by nDirs: 64 frames with 8 directions adds 64,
// not 512.
SprWriter PresetSprite(int nFrames, int nDirs, int nInterval) {
    SprWriter s;
    s.width = 1;
    s.height = 1;
    s.directions = static_cast<uint16_t>(nDirs);
    s.interval = static_cast<uint16_t>(nInterval);
    s.palette = {{1, 2, 3}};
    for (int i = 0; i < nFrames; ++i)
        s.AddFrame(1, 1, 0, 0, {{0, 255}});
    return s;
}

void AddNpcDrawPreset(NpcResWriter &w) {
    w.Table(NpcResWriter::kActionTable, {{"Name"}, {"FreeStand1"}, {"Walk"}, {"RideStand"}});
    w.Table(NpcResWriter::kNpcActionTable, {{"Name"}, {"Stand"}, {"Walk"}});

    // ManyMan's six empty cells keep weapon.txt under P8, the last column. Wolf names no part
    // files and is served by the ordinary tables further down.
    Rows kinds = {{"Name", "CharacterType", "ResFilePath", "PartFileName", "WeaponActionTab1", "WeaponActionTab2",
                   "ActionRenderOrderTab", "Helm", "Cloak", "Armor", "Sword", "Horse", "Mantle", "P8"},
                  {"MainMan", "SpecialNpc", "spr\\man", "man_part.txt", "man_walk.txt", "man_ride.txt", "man_order.ini",
                   "helm.txt", "cloak.txt", "armor.txt", "weapon.txt", "horse.txt", "mantle.txt"},
                  {"Wolf", "Normal", "spr\\npc\\wolf"},
                  {"ManyMan", "SpecialNpc", "spr\\man", "many_part.txt", "man_walk.txt", "man_ride.txt",
                   "many_order.ini", "", "", "", "", "", "", "weapon.txt"}};
    w.Table(NpcResWriter::kKindTable, kinds);
    w.Table("man_part.txt", {{"Name", "x", "c3", "c4", "c5", "c6"},
                             {"r2", "x", "", "Helm"},
                             {"r3", "x", "Cloak", "Armor"},
                             {"r4", "x", "Sword"},
                             {"r5", "x", "Horse"},
                             {"r6", "x", "Mantle"}});
    Rows many = {{"Name", "x", "c3", "c4", "c5", "c6"}};
    for (int r = 2; r <= 6; ++r) {
        std::vector<std::string> row = {"r" + std::to_string(r), "x"};
        // Numbers the cells four to a row, P0 to P19: r4 with c3 gives (4 - 2) * 4 + 0 = P8, the
        // cell that holds Sword in man_part.txt.
        for (int c = 3; c <= 6; ++c)
            row.push_back("P" + std::to_string((r - 2) * 4 + (c - 3)));
        many.push_back(row);
    }
    w.Table("many_part.txt", many);

    PartTable(w, "helm.txt", "helm", 29);
    PartTable(w, "cloak.txt", "cloak", 41);
    // Armor has exactly the three rows that the special Walk info needs.
    PartTable(w, "armor.txt", "armor", 3, "64,8,3");
    PartTable(w, "weapon.txt", "weapon", 2);
    PartTable(w, "horse.txt", "horse", 2);
    PartTable(w, "mantle.txt", "mantle", 2);
    LayerTable(w, "weapon.txt", "weff", "0x20");
    LayerTable(w, "horse.txt", "heff", "0x30");
    w.Table("man_walk.txt", StyleTable(false));
    w.Table("man_ride.txt", StyleTable(true));
    // The part numbers follow the same cell count in man_part.txt: Mantle 16, Armor 5, Cloak 4,
    // Sword 8, Helm 1, Horse 12. Moving a part there means changing this list.
    w.Ini("man_order.ini", Order("0,16,5,4,8,1,12")); // a key, then the parts
    // A key and then 20 entries, all part 8, the one part ManyMan has a table for.
    std::string twenty = "0,8";
    for (int i = 1; i < 20; ++i)
        twenty += ",8";
    w.Ini("many_order.ini", Order(twenty));

    w.Table(NpcResWriter::kShadowTable,
            {{"Name", "s0", "n0", "s1", "n1"}, {"MainMan", "shadow0.spr", "64,8,1", "shadow1.spr", "64,8,1"}});
    w.Table(NpcResWriter::kSoundTable, {{"Row", "MainMan"}, {"0", "Man\\St.WAV"}, {"1", ""}});

    w.Table(NpcResWriter::kOrdinaryRes, {{"Name", "Stand", "Walk"}, {"Wolf", "wolf_st.spr", "wolf_wk.spr"}});
    w.Table(NpcResWriter::kOrdinaryInfo, {{"Name", "Stand", "Walk"}, {"Wolf", "64,8,1", "64,8,1"}});
    w.Table(NpcResWriter::kOrdinarySound, {{"Name", "Stand", "Walk"}, {"Wolf", "", ""}});

    Rows states = {{"Name", "Spr", "Pos", "Kind", "c5", "c6", "F", "D", "I", "c10"}};
    // Every id gets a row, even without a sprite, so state n stays n rows below the header. Ids 5,
    // 232 and 233 sit at the head, 7 keeps Body with its own c6 and c10, and 300 to 307 sit at the
    // foot.
    for (int id = 1; id <= 307; ++id) {
        std::string spr = "\\spr\\state\\s" + std::to_string(id) + ".spr";
        std::vector<std::string> row = {"s" + std::to_string(id), "", "Body", "Loop", "0", "0", "4", "1", "4", "0"};
        if (id == 5 || id == 232 || id == 233) {
            row[1] = spr;
            row[2] = "Head";
        } else if (id == 7) {
            row[1] = spr;
            row[5] = "2";
            row[9] = "10";
        } else if (id >= 300) {
            row[1] = spr;
            row[2] = "Foot";
            row[9] = "4";
        }
        states.push_back(row);
    }
    w.Table(NpcResWriter::kStateTable, states);

    // Effect 0 has a name but no sprite, so both the empty and the filled case are present.
    Rows effects = {{"Id", "Name", "Spr"}, {"0", "levelup", ""}, {"1", "revive", "\\spr\\skill\\revive.spr"}};
    w.Table(NpcResWriter::kEffectTable, effects);
}

} // namespace testsupport
