/*
 * Turns a world description into a finished world folder: four pak archives, an assets folder, the
 * server's description and a manifest of sizes and hashes. Build reads the description, a Builder
 * writes loose files below a staging folder, and Pack gathers those into the archives by group.
 * While the Builder writes tables and the map it notes the sprites they name in m_sprites, so the
 * drawing of these has to come after the steps that name them. The work happens in "<out>.tmp",
 * which takes the old world's place only at the end; an earlier failure leaves the old world as it
 * was. File lists are sorted and random draws start from the seed, so the output does not depend
 * on the order the file system lists things in.
 */
#include "tools/mkworld/mkworld.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <openssl/evp.h>
#include <system_error>

#include "base/code_page.h"
#include "core/player/item_tables.h"
#include "net/account_messages.h"
#include "support/chat_channel_writer.h"
#include "support/creation_kit.h"
#include "support/files.h"
#include "support/ini_writer.h"
#include "support/hud_assets.h"
#include "support/item_table_writer.h"
#include "support/chat_layouts.h"
#include "support/common_dialog_layouts.h"
#include "support/dialog_layouts.h"
#include "support/friend_kit.h"
#include "support/guild_kit.h"
#include "support/item_window_layouts.h"
#include "support/trade_layouts.h"
#include "support/desc_layouts.h"
#include "support/stall_layouts.h"
#include "support/task_kit.h"
#include "support/layout_kit.h"
#include "support/login_kit.h"
#include "support/map_writer.h"
#include "support/npc_res_writer.h"
#include "support/obj_table_writer.h"
#include "support/obstacle_picture.h"
#include "support/pak_writer.h"
#include "support/picture_writers.h"
#include "support/player_tables.h"
#include "support/region_writer.h"
#include "support/skill_table_writer.h"
#include "support/spr_writer.h"
#include "support/tab_writer.h"
#include "support/wav.h"
#include "tools/mkworld/canvas.h"
#include "tools/mkworld/desc_text.h"
#include "tools/mkworld/figure_art.h"

namespace fs = std::filesystem;

namespace mkworld {

// Indexed by Group, so the order here and in that enum must agree: kTables goes to data_01.pak,
// kSounds to data_04.pak. Twelve bytes hold the eleven characters of a name and its terminator.
const char kPakNames[4][12] = {"data_01.pak", "data_02.pak", "data_03.pak", "data_04.pak"};
const char kManifestFile[] = "MANIFEST.txt";

#ifndef MKWORLD_WORLD_DIR
// This fallback is a relative path, so it is resolved against the working directory of the
// process; a build that defines the macro replaces it.
#define MKWORLD_WORLD_DIR "tools/mkworld/world"
#endif

const char *DefaultWorldDir() {
    return MKWORLD_WORLD_DIR;
}

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Archive groups: tables and scripts, maps, sprites and pictures, sounds.
enum Group { kTables, kMaps, kSprites, kSounds };

// Files below the description's "files" folder go into the tables pak as they are.
const char kFilesFolder[] = "files";
// The listing in WriteScripts stops one file past this number, which is enough to tell that there
// are too many.
const size_t kMaxFiles = 256;

// Declared here because WriteCreationFiles uses it well before its definition near the end.
testsupport::Picture Plain(int w, int h, uint8_t r, uint8_t g, uint8_t b);

// The start-up scenes' art carries its own captions, as a game's art does.
constexpr int kButtonW = 150, kButtonH = 44, kCaptionPx = 17;
// The size a PanelLook has unless it sets its own.
constexpr int kPanelW = 300, kPanelH = 200;

// A text box a panel frames (the scene places the box there) with its hint on the left: the
// box's size and its centre from the panel's top left.
struct PanelField {
    // Only the pointer is kept, and the panel is drawn much later, in WriteSprites; the text
    // therefore has to live as long as the program, as a string literal does.
    const char *hint;
    int boxW, boxH, centreX, centreY;
};
// A panel's picture: its size, its guidance lines (top of each line, text) and its fields.
struct PanelLook {
    // A plain PanelLook() also stands in for shapes that are no panel; Sprite reads it for kPanel
    // alone.
    int w = kPanelW, h = kPanelH;
    // Each line is centred across the panel in a strip 24 pixels high, so tops less than 24 apart
    // overlap.
    std::vector<std::pair<int, std::string>> notes;
    std::vector<PanelField> fields;
};

// Frame 0 normal, 1 pressed, 2 disabled.
Canvas ButtonFace(Rgb base, const std::string &caption, int state) {
    Canvas c(kButtonW, kButtonH);
    // A pressed face is three quarters of the base colour, so 200 becomes 150; a disabled one is
    // the same grey whatever the base.
    const Rgb face = state == 1 ? Rgb{uint8_t(base[0] * 3 / 4), uint8_t(base[1] * 3 / 4), uint8_t(base[2] * 3 / 4)}
                     : state == 2 ? Rgb{110, 110, 110}
                                  : base;
    c.Fill(0, 0, kButtonW, kButtonH, face);
    // A thin white gloss over the upper half, inside the border: 44 / 2 - 3 = 19 rows, starting at
    // row 3. It is weaker on a pressed button, which so looks flatter.
    c.Fill(3, 3, kButtonW - 6, kButtonH / 2 - 3, Rgb{255, 255, 255}, state == 1 ? 20 : 45);
    c.Frame(0, 0, kButtonW, kButtonH, 2, Rgb{240, 220, 150});
    // Pressing moves the caption one pixel right and down.
    const int d = state == 1 ? 1 : 0;
    // The dark copy is a drop shadow, one pixel off the caption, and must be drawn first so that
    // the light caption covers it.
    c.Text(caption, 1 + d, 1 + d, kButtonW, kButtonH, kCaptionPx, Rgb{30, 20, 10});
    c.Text(caption, d, d, kButtonW, kButtonH, kCaptionPx, state == 2 ? Rgb{200, 200, 200} : Rgb{255, 250, 235});
    return c;
}

// A window's close button: a cross on red.
Canvas CloseFace(int state) {
    constexpr int kSide = 24;
    Canvas c(kSide, kSide);
    // Only state 1 differs; the normal and the disabled frame look the same.
    c.Fill(0, 0, kSide, kSide, state == 1 ? Rgb{150, 30, 30} : Rgb{200, 50, 40});
    c.Frame(0, 0, kSide, kSide, 2, Rgb{240, 220, 150});
    // Two diagonals of 2 x 2 blocks. The second starts at 22 - i, the exact mirror of a block at i
    // on a side of 24: i = 6 covers columns 6 and 7 on one stroke, 16 and 17 on the other.
    for (int i = 6; i < kSide - 6; ++i) {
        c.Fill(i, i, 2, 2, Rgb{255, 255, 255});
        c.Fill(kSide - 2 - i, i, 2, 2, Rgb{255, 255, 255});
    }
    return c;
}

// Draws back to front: the ground, slightly see-through at alpha 230, then border, guidance lines
// and fields, each over what came before.
Canvas PanelFace(Rgb base, const PanelLook &look) {
    Canvas c(look.w, look.h);
    c.Fill(0, 0, look.w, look.h, base, 230);
    c.Frame(0, 0, look.w, look.h, 3, Rgb{200, 180, 120});
    for (const auto &n : look.notes)
        c.Text(n.second, 0, n.first, look.w, 24, 15, Rgb{235, 225, 200});
    for (const PanelField &f : look.fields) {
        // The frame leaves 6 pixels at the sides of the box and 5 above and below. The login
        // panel's account box, 200 x 24 centred on 250,80, gets a frame at 144,63 of 212 x 34.
        const int x = f.centreX - f.boxW / 2 - 6, y = f.centreY - f.boxH / 2 - 5;
        c.Fill(x, y, f.boxW + 12, f.boxH + 10, Rgb{20, 20, 28});
        c.Frame(x, y, f.boxW + 12, f.boxH + 10, 2, Rgb{230, 210, 140});
        // The hint is measured first so that it can end 8 pixels left of the frame, whatever its
        // length; in the example above it ends at x = 136. A long hint on a narrow panel starts
        // left of the picture and is clipped.
        const int hintW = Canvas::TextWidth(f.hint, 16);
        c.Text(f.hint, x - 8 - hintW, f.centreY - 12, hintW, 24, 16, Rgb{255, 240, 200}, true);
    }
    return c;
}

// Writes the staged files of one world. It holds references to the description and the art, so
// both must outlive it. State that steps share is the random number in m_rand and the sprites
// gathered in m_sprites.
class Builder {
public:
    Builder(const world::WorldDesc &w, const world::WorldArt &art, std::string stage)
        : m_w(w), m_art(art), m_stage(std::move(stage)) {}

    bool Run(const std::string &worldDir, std::string *pError);

private:
    // Returns false so that a step can set its message and leave in one statement; pError must not
    // be null.
    bool Fail(std::string *pError, const std::string &why) {
        *pError = why;
        return false;
    }
    // For text that players read in tables. Paths with Chinese names go through utf2gbk instead,
    // since the archives name files in GBK.
    std::string Tcvn(const std::string &utf8) const { return g_Utf8ToTcvn(utf8.c_str()); }
    // Takes a logical path, backslashes and all, and leaves its mapping into the staging folder to
    // WriteLogical.
    bool Text(const std::string &logical, const std::string &text) {
        return testsupport::WriteLogical(m_stage, logical, text);
    }
    bool Table(const std::string &logical, const Rows &rows) { return Text(logical, testsupport::TabText(rows)); }

    bool WriteScripts(const std::string &worldDir, std::string *pError);
    bool WriteSkills(std::string *pError);
    void AddMissileSprites(int nSkill, const world::CellList &cells);
    bool WriteNpcs();
    bool WriteItems();
    bool WriteObjects();
    bool WriteSettings();
    bool WriteCreationFiles();
    bool WriteMap();
    bool WriteSprites();
    bool WriteSounds();
    void AddStartupSprites();
    // A sprite of nFrames frames (frames / dirs directions) of one colour family, drawn by shape.
    enum Shape { kTile, kThing, kButton, kClose, kPanel };
    // Draws and writes one noted sprite. The caption matters to kButton alone, the panel to kPanel
    // alone, and the salt to kTile alone, where it seeds the noise.
    bool Sprite(const std::string &logical, const world::Colour &c, Shape shape, int nFrames, int nDirs, uint32_t salt,
                const std::string &caption, const PanelLook &panel);
    bool FigureSprites(const std::string &folder, const std::string &type, const FigureLook &look);
    bool WriteRoleFigures();
    // A linear congruential generator that wraps at 32 bits. The result is taken from the upper
    // bits, 0 to 32767, because the low bits of such a generator repeat after very few draws.
    uint32_t Rand() {
        m_rand = m_rand * 1103515245u + 12345u;
        return (m_rand >> 16) & 0x7FFF;
    }

    const world::WorldDesc &m_w;
    const world::WorldArt &m_art;
    std::string m_stage;
    // Replaced by the description's seed at the start of Run.
    uint32_t m_rand = 1;
    // Sprite paths the tables name, with the colour to draw them in and their shape.
    struct SpriteUse {
        // A colour name, resolved only when the sprite is drawn; a name without an entry comes out
        // grey.
        std::string colour;
        Shape shape;
        // frames counts all directions together, so 16 frames in 8 directions are two for each.
        int frames, dirs;
        std::string caption; // a button's, drawn into each of its frames
        PanelLook panel;
    };
    // Keyed by logical path, so a path named by several tables is drawn once and the last entry
    // made for it decides its look. The map's order also fixes the salt WriteSprites gives each
    // sprite.
    std::map<std::string, SpriteUse> m_sprites;
};

// A name without an entry yields mid grey instead of an error, so a missing colour does not stop
// the build.
world::Colour Lookup(const world::WorldArt &art, const std::string &name) {
    auto it = art.colours.find(name);
    return it == art.colours.end() ? world::Colour{128, 128, 128} : it->second;
}

// Runs the steps in an order that matters: skills, start-up scenes, items, objects and the map all
// add to m_sprites, and WriteSprites draws what has been gathered by then. A sprite noted after it
// would be missing from the paks.
bool Builder::Run(const std::string &worldDir, std::string *pError) {
    // Zero is replaced by 1 as the starting number for Rand.
    m_rand = m_w.seed ? m_w.seed : 1;
    // These two report their own reason; the steps further down return a bare false and share one
    // message.
    if (!WriteScripts(worldDir, pError) || !WriteSkills(pError))
        return false;
    AddStartupSprites();
    if (!WriteNpcs() || !WriteItems() || !WriteObjects() || !WriteSettings() || !WriteCreationFiles() ||
        !WriteMap() || !WriteSprites() || !WriteRoleFigures() || !WriteSounds())
        return Fail(pError, m_stage + ": cannot write the staged files");
    return true;
}

// Every file of <world>/files, its path turned into GBK once (the archive's code page).
bool Builder::WriteScripts(const std::string &worldDir, std::string *pError) {
    // The folder is optional: without it there is nothing to copy and the step succeeds.
    const fs::path root = fs::path(worldDir) / kFilesFolder;
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        return true;
    std::vector<fs::path> files;
    // Errors go to ec instead of being thrown, and end the loop. The size test lets the list reach
    // 257 files and no more, so a wrong folder with a huge tree is not walked to its end.
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator() && files.size() <= kMaxFiles; it.increment(ec))
        if (it->is_regular_file())
            files.push_back(it->path());
    if (ec)
        return Fail(pError, root.string() + ": cannot list the files");
    // Directory order is unspecified; sorting makes the copying, and the first file to be
    // complained of, the same on each run.
    std::sort(files.begin(), files.end());
    if (files.size() > kMaxFiles)
        return Fail(pError, root.string() + ": more than " + std::to_string(kMaxFiles) + " files");
    for (const fs::path &f : files) {
        std::string rel = fs::relative(f, root).generic_string();
        // A size that cannot be read ends here too, with the same message. Exactly 1048576 bytes
        // is still accepted.
        if (fs::file_size(f, ec) > world::kMaxDescFileBytes || ec)
            return Fail(pError, root.string() + "/" + rel + ": larger than " +
                                    std::to_string(size_t(world::kMaxDescFileBytes)) + " bytes");
        std::string gbk = utf2gbk(rel); // ASCII stays as it is
        std::vector<unsigned char> bytes = testsupport::ReadFile(f.string());
        // The bytes are copied unchanged; only the path is converted. Converting it a second time
        // would garble Chinese names.
        if (!testsupport::WriteFile(m_stage + "/" + gbk, bytes))
            return Fail(pError, m_stage + "/" + gbk + ": cannot write");
    }
    return true;
}

// Writes three tables from the skills: Skills.txt with a row for each, Missles.txt for those that
// fly a missile, and ClientWeaponSkill.txt, which ties weapons to the bare-handed attack. Missile
// rows also note their sprites for WriteSprites.
bool Builder::WriteSkills(std::string *pError) {
    testsupport::SkillRows rows;
    for (const world::SkillDesc &s : m_w.skills) {
        testsupport::SkillRow row = {{"SkillId", std::to_string(s.id)}};
        // A skill without a name or script in the art gets an empty cell, not an error.
        auto name = m_art.skillName.find(s.id);
        row.push_back({"SkillName", Tcvn(name == m_art.skillName.end() ? "" : name->second)});
        auto script = m_art.skillScript.find(s.id);
        std::string scriptPath = script == m_art.skillScript.end() ? "" : script->second;
        row.push_back({"LvlSetScript", scriptPath});
        // The description's own cells follow the three fixed columns, in the order they were
        // given.
        auto cells = m_art.skillCells.find(s.id);
        if (cells != m_art.skillCells.end())
            for (const auto &c : cells->second)
                row.push_back({c.first, Tcvn(c.second)});
        rows.push_back(row);
    }
    // Missiles of the skills that fly one, by the skill's id; the header is every column named.
    Rows missiles = {{"Name", "MissleId"}};
    // Two passes are needed: this one collects the columns that any missile names, as the width of
    // the rows is known only once the header is complete. A skill that names Speed and one that
    // names Height both get rows with both columns.
    for (const world::SkillDesc &s : m_w.skills)
        if (s.missile) {
            auto cells = m_art.missileCells.find(s.id);
            if (cells != m_art.missileCells.end())
                for (const auto &c : cells->second)
                    if (std::find(missiles[0].begin(), missiles[0].end(), c.first) == missiles[0].end())
                        missiles[0].push_back(c.first);
        }
    for (const world::SkillDesc &s : m_w.skills) {
        if (!s.missile)
            continue;
        // Columns that this missile does not name stay empty.
        std::vector<std::string> row(missiles[0].size());
        row[0] = "m" + std::to_string(s.id);
        row[1] = std::to_string(s.id);
        auto cells = m_art.missileCells.find(s.id);
        // The lookup in the header finds each name, since the pass above put it there. Cells are
        // written after the defaults, so a cell called "Name" or "MissleId" replaces the one set
        // above.
        if (cells != m_art.missileCells.end())
            for (const auto &c : cells->second)
                row[size_t(std::find(missiles[0].begin(), missiles[0].end(), c.first) - missiles[0].begin())] = c.second;
        missiles.push_back(row);
        if (cells != m_art.missileCells.end())
            AddMissileSprites(s.id, cells->second);
    }
    // The attack without a weapon, which the world's weapons keep: a worn one strikes as the hand.
    Rows weapons = {{"DetailType", "ParticularType", "PhysicsSkillID"}};
    // Zero means that no bare-handed attack is described; the table then holds its header alone.
    if (m_art.handSkill) {
        weapons.push_back({"-1", "0", std::to_string(m_art.handSkill)});
        // One row for each detail and particular type: insert reports false for a pair already
        // seen, so a weapon described at levels 1 and 2 with the same two numbers is listed once.
        std::set<std::pair<uint32_t, uint32_t>> kinds;
        for (const world::ItemDesc &i : m_w.items)
            if (i.genre == 0 && i.detail <= 1 && kinds.insert({i.detail, i.particular}).second)
                weapons.push_back(
                    {std::to_string(i.detail), std::to_string(i.particular), std::to_string(m_art.handSkill)});
    }
    if (!testsupport::WriteSkillTable(m_stage, rows) || !Table("\\settings\\Missles.txt", missiles) ||
        !Table("\\settings\\ClientWeaponSkill.txt", weapons))
        return Fail(pError, m_stage + ": cannot write the skill tables");
    return true;
}

// The sprites a missile row names (AnimFile<N>), with the frames and directions of their
// AnimFileInfo<N> ("frames,directions,interval"), drawn in the skill's colour.
void Builder::AddMissileSprites(int nSkill, const world::CellList &cells) {
    // The cells serve twice, first to find the sprites and then, for each sprite, to find its
    // frame counts.
    for (const auto &c : cells) {
        // Both names begin with "AnimFile", so the info cells are ruled out by the longer prefix.
        // The value must also end in ".spr" with something before it; empty cells drop out here.
        if (c.first.compare(0, 8, "AnimFile") != 0 || c.first.compare(0, 12, "AnimFileInfo") == 0 ||
            c.second.size() <= 4 || c.second.compare(c.second.size() - 4, 4, ".spr") != 0)
            continue;
        int nFrames = 1, nDirs = 1;
        // Carries the suffix over: "AnimFile2" looks for "AnimFileInfo2".
        const std::string info = "AnimFileInfo" + c.first.substr(8);
        // Both numbers must be read, or the sprite falls back to a single frame; the interval is
        // not read. "16,8,1" gives 16 frames in 8 directions.
        for (const auto &i : cells)
            if (i.first == info && std::sscanf(i.second.c_str(), "%d,%d", &nFrames, &nDirs) != 2)
                nFrames = nDirs = 1;
        // The frames must divide evenly among the directions: "10,8" cannot and is drawn as one
        // frame in one direction.
        if (nFrames < 1 || nDirs < 1 || nFrames % nDirs != 0)
            nFrames = nDirs = 1;
        // If two skills name the same sprite, it takes the colour of the later one.
        m_sprites[c.second] = {"skill_" + std::to_string(nSkill), kThing, nFrames, nDirs, "", PanelLook()};
    }
}

// Writes the NPC templates first, then the tables that tell the client which sprites a character
// type uses, and draws those sprites at once through FigureSprites without passing through
// m_sprites.
bool Builder::WriteNpcs() {
    // NpcS.txt: one row per template, template t on row t + 2.
    int nMax = -1;
    // Stays at -1 without NPCs, so the loop over templates below writes no row.
    for (const world::NpcDesc &n : m_w.npcs)
        nMax = std::max<int>(nMax, n.templ);
    std::vector<std::string> columns = {"Name"};
    std::map<int, std::map<std::string, std::string>> byTempl;
    for (const world::NpcDesc &n : m_w.npcs) {
        // Several NPCs may share a template, which has one row: the first in the description fills
        // it and the rest are passed over. A filled row is never empty because it has at least a
        // name.
        auto &row = byTempl[n.templ];
        if (!row.empty())
            continue;
        row["Name"] = Tcvn(n.name);
        row["Level"] = std::to_string(n.level);
        row["Kind"] = std::to_string(n.kind);
        row["Camp"] = std::to_string(n.camp);
        row["Series"] = std::to_string(n.series);
        row["LifeMax"] = std::to_string(n.life);
        // Written after the computed values, so a cell such as "Level" overrides the number taken
        // from the NPC.
        auto cells = m_art.npcCells.find(n.key);
        if (cells != m_art.npcCells.end())
            for (const auto &c : cells->second)
                row[c.first] = c.second;
        // The header grows as rows bring new columns, in name order within a row; "Name" stays
        // first because it is there from the start.
        for (const auto &c : row)
            if (std::find(columns.begin(), columns.end(), c.first) == columns.end())
                columns.push_back(c.first);
    }
    Rows npcs = {columns};
    // A template is found by its position, so the numbers nobody uses get a filler row. With
    // templates 0 and 3 only, rows for "npc1" and "npc2" are written; without them template 3
    // would be read as 1.
    for (int t = 0; t <= nMax; ++t) {
        std::vector<std::string> line;
        auto it = byTempl.find(t);
        for (const std::string &c : columns) {
            if (it == byTempl.end())
                line.push_back(c == "Name" ? "npc" + std::to_string(t) : "");
            else {
                auto v = it->second.find(c);
                line.push_back(v == it->second.end() ? "" : v->second);
            }
        }
        npcs.push_back(line);
    }
    if (!Table("\\settings\\NpcS.txt", npcs))
        return false;

    // Character types: every "NpcResType" an ordinary figure of every action the client plays.
    testsupport::NpcResWriter res;
    using W = testsupport::NpcResWriter;
    Rows actionRows = {{"Name"}};
    std::vector<std::string> header = {"Name"};
    // One walk over the actions builds both the action list and the header, which keeps the
    // columns of the type tables in the order of the action numbers.
    for (const FigureAction &a : FigureActions()) {
        actionRows.push_back({a.name});
        header.push_back(a.name);
    }
    res.Table(W::kActionTable, actionRows);
    res.Table(W::kNpcActionTable, actionRows);
    Rows kinds = {{"Name", "CharacterType", "ResFilePath"}};
    // The three tables begin with the same header and gain one row for each type below, so a
    // column means the same action in all of them.
    Rows ordinary = {header}, info = ordinary, sounds = ordinary;
    // Types in name order: the NPCs' own, then the figures named on their own (the players').
    // Monsters are beasts, the others people.
    std::map<std::string, std::pair<std::string, bool>> types;
    // The first NPC to name a type decides its colour and whether it is a beast; later ones with
    // the same type change nothing.
    for (const world::NpcDesc &n : m_w.npcs) {
        auto cells = m_art.npcCells.find(n.key);
        if (cells != m_art.npcCells.end())
            for (const auto &c : cells->second)
                if (c.first == "NpcResType" && !c.second.empty() && !types.count(c.second)) {
                    auto colour = m_art.npcColour.find(n.key);
                    types[c.second] = {colour == m_art.npcColour.end() ? "" : colour->second,
                                       n.role == world::NpcRole::Monster};
                }
    }
    // insert leaves an existing entry alone, so a figure whose type an NPC has already named keeps
    // the NPC's look.
    for (const auto &f : m_art.figures)
        types.insert({f.first, {f.second, false}});
    for (const auto &t : types) {
        const std::string &type = t.first;
        // Without a leading backslash, as the table wants it; FigureSprites puts one in front for
        // the logical path.
        const std::string folder = "spr\\npc\\" + type;
        kinds.push_back({type, "Normal", folder});
        std::vector<std::string> resRow = {type}, infoRow = {type}, soundRow = {type};
        for (const FigureAction &a : FigureActions()) {
            // FigureSprites builds its file names from the same parts, type, "_" and suffix. A
            // change here without one there leaves the table pointing at files that do not exist.
            resRow.push_back(type + "_" + a.file + ".spr");
            // The frame count is the total over the eight directions: an action of 4 frames per
            // direction is written as "32,8," and its interval.
            infoRow.push_back(std::to_string(a.framesPerDir * kFigureDirs) + "," + std::to_string(kFigureDirs) + "," +
                              std::to_string(a.interval));
            // Left empty: no action of a figure has a sound.
            soundRow.push_back("");
        }
        ordinary.push_back(resRow);
        info.push_back(infoRow);
        sounds.push_back(soundRow);
        const world::Colour c = Lookup(m_art, t.second.first);
        FigureLook look;
        look.body = t.second.second ? FigureBody::Beast : FigureBody::Person;
        look.clothes = {c.r, c.g, c.b};
        // A colour named "<colour>_hat" puts a wide hat on the figure.
        auto hat = m_art.colours.find(t.second.first + "_hat");
        // The hat colour is optional, and its presence alone turns the hat on.
        if (hat != m_art.colours.end()) {
            look.bHat = true;
            look.hat = {hat->second.r, hat->second.g, hat->second.b};
        }
        if (!FigureSprites(folder, type, look))
            return false;
    }
    res.Table(W::kKindTable, kinds);
    res.Table(W::kOrdinaryRes, ordinary);
    res.Table(W::kOrdinaryInfo, info);
    res.Table(W::kOrdinarySound, sounds);
    // The state table is written with its header only, so no state has a sprite.
    res.Table(W::kStateTable, {{"Name", "Spr", "Pos", "Kind", "c5", "c6", "F", "D", "I", "c10"}});
    res.Table(W::kEffectTable, {{"Id", "Name", "Spr"}, {"0", "levelup", ""}});
    return res.WriteToDisk(m_stage);
}

// Spreads the items over their tables by record number and notes the sprites their cells name. The
// tables themselves are written at the end, by Write.
bool Builder::WriteItems() {
    testsupport::ItemTableWriter items(m_stage);
    // Rows by table, in the order the items give them.
    for (const world::ItemDesc &i : m_w.items) {
        // An item without a table is left out of the client's files without an error.
        auto table = m_art.itemTable.find(i.key);
        if (table == m_art.itemTable.end() || table->second.empty())
            continue;
        const std::string &name = table->second;
        int record = 0;
        // The record number follows from the kind. Equipment with detail 0 to 10 has ten records
        // per particular type, one a level: particular 2 at level 3 is record 2 * 10 + 3 - 1 = 22.
        // Other equipment counts by particular type, everything else by detail type.
        if (i.genre == 0 && i.detail <= 10)
            record = int(i.particular) * 10 + i.level - 1;
        else if (i.genre == 0)
            record = int(i.particular);
        else
            record = int(i.detail);
        // The columns every item table shares: name, genre, detail, particular, image (a cell),
        // ground object (a cell), width, height, intro (a cell), series, price, level.
        std::map<int, std::string> cells = {{1, Tcvn(i.name)},
                                            {2, std::to_string(i.genre)},
                                            {3, std::to_string(i.detail)},
                                            {4, std::to_string(i.particular)},
                                            {7, std::to_string(i.width)},
                                            {8, std::to_string(i.height)},
                                            {10, std::to_string(i.series)},
                                            {11, std::to_string(i.price)},
                                            {12, std::to_string(i.level)}};
        // Equipment that wears carries its maximum durability as a fixed base range, which the
        // client needs to see a worn copy as one to repair.
        if (i.genre == 0 && i.durability > 0) {
            // Three adjacent columns: the attribute, then the durability as both ends of the
            // range, which leaves nothing to chance.
            const int col = testsupport::ItemTableWriter::kBaseRangeColumn;
            cells[col] = std::to_string(ITEM_BASE_DURABILITY);
            cells[col + 1] = cells[col + 2] = std::to_string(i.durability);
        }
        // The description's cells come last and so win over the values above. Their names are
        // column numbers counted from 1.
        auto c = m_art.itemCells.find(i.key);
        if (c != m_art.itemCells.end())
            for (const auto &cell : c->second) {
                // atoi yields 0 for text that is no number, and the test below then drops the
                // cell.
                int col = std::atoi(cell.first.c_str());
                if (col >= 1)
                    cells[col] = Tcvn(cell.second);
                // Any cell that ends in ".spr" is taken for a picture of the item and noted as a
                // single frame in the item's colour.
                if (cell.second.size() > 4 && cell.second.compare(cell.second.size() - 4, 4, ".spr") == 0) {
                    auto colour = m_art.itemColour.find(i.key);
                    m_sprites[cell.second] = {colour == m_art.itemColour.end() ? "" : colour->second, kThing, 1, 1, "", PanelLook()};
                }
            }
        items.Row(name, record, cells);
    }
    return items.Write();
}

bool Builder::WriteObjects() {
    // Ids count from 1 and fix the row, so the highest one gives the table's length; without
    // objects the table has no rows.
    int nMax = 0;
    for (const auto &o : m_art.objects)
        nMax = std::max(nMax, o.id);
    std::vector<testsupport::ObjDataRow> rows(static_cast<size_t>(nMax));
    // Unused ids get a filler row, since the rows after a gap would otherwise move up. Objects 1
    // and 4 make a table of four rows.
    for (int id = 1; id <= nMax; ++id)
        rows[size_t(id - 1)] = {{1, "obj" + std::to_string(id)}, {3, "MapObj"}};
    for (const auto &o : m_art.objects) {
        // Id 4 lands at index 3. The assignment below replaces the whole filler row, so none of
        // its cells remain.
        testsupport::ObjDataRow &row = rows[size_t(o.id - 1)];
        row = {{1, Tcvn(o.name)}, {3, o.kind}};
        if (!o.image.empty()) {
            // Column 5 holds the picture. A cell given for that column further down would replace
            // the name, but not the sprite noted here.
            row[5] = o.image;
            m_sprites[o.image] = {o.colour, kThing, 1, 1, "", PanelLook()};
        }
        for (const auto &c : o.cells)
            row[std::atoi(c.first.c_str())] = Tcvn(c.second);
    }
    return testsupport::WriteObjData(m_stage, rows) && testsupport::WriteMoneyObj(m_stage);
}

// The native places a new role may start in, each with its picture.
bool Builder::WriteCreationFiles() {
    struct Village {
        int id;
        const char *name, *desc;
        uint8_t r, g, b;
    };
    static const Village kVillages[] = {
        {NATIVE_PLACE_20, "Làng Đá", "Làng nhỏ dưới chân núi đá.", 160, 90, 60},
        {NATIVE_PLACE_DEFAULT, "Thôn Trúc", "Thôn yên bình giữa rừng trúc.", 60, 150, 70},
        {NATIVE_PLACE_121, "Bến Sông", "Bến thuyền bên dòng sông lớn.", 60, 90, 170},
    };
    std::vector<testsupport::PlaceSection> places;
    for (const Village &v : kVillages) {
        // Name and description are converted to TCVN3 here, as the list file is written in that
        // code page.
        places.push_back(testsupport::Place(v.id, Tcvn(v.name), Tcvn(v.desc)));
        const std::string path = testsupport::PlacePicturePath(v.id);
        const testsupport::Picture pic = Plain(100, 80, v.r, v.g, v.b);
        // PlacePicturePath chooses the path, so the encoder has to follow its extension; anything
        // but ".png" is written as JPEG.
        const bool png = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
        const std::vector<unsigned char> bytes = png ? testsupport::EncodePng(pic) : testsupport::EncodeJpeg(pic);
        if (bytes.empty() || !testsupport::WriteLogical(m_stage, path, bytes))
            return false;
    }
    // The list states how many places it has, taken from the vector so that a new village needs no
    // second change.
    return Text("\\settings\\NativePlaceList.ini",
                testsupport::NativePlaceListText(std::to_string(places.size()), places));
}

// Writes the player and chat tables, the shops with their goods, and the numbered questions. Goods
// and shops are built together because a shop refers to its goods by row number.
bool Builder::WriteSettings() {
    if (!testsupport::WriteDefaultPlayerTables(m_stage))
        return false;
    // The chat channel table of the nine channels.
    if (!Text(testsupport::ChatChannelWriter::Path(), testsupport::ChatChannelWriter().Text()))
        return false;
    // Shops: shop s on row s + 2 (the client counts shops from 0); cells are 1-based goods rows.
    Rows goods = {{"Name", "Class", "Genre", "Detail", "Particular", "Level", "Series", "Price"}};
    // The goods in order of first appearance, each once, even if several shops sell it. The
    // position plus one is the row number that the shops write.
    std::vector<std::string> goodsKeys;
    size_t nSlots = 1;
    int nMaxShop = 0;
    // This pass finds the widest shop and the highest id before any shop row is made, as both set
    // the size of the table.
    for (const world::ShopDesc &s : m_w.shops) {
        nSlots = std::max(nSlots, s.goods.size());
        nMaxShop = std::max(nMaxShop, s.id);
        for (const std::string &k : s.goods)
            if (k != world::kEmptySlot && std::find(goodsKeys.begin(), goodsKeys.end(), k) == goodsKeys.end())
                goodsKeys.push_back(k);
    }
    for (const std::string &k : goodsKeys) {
        // Each key a shop sells has to name an item of the description, because the result is used
        // directly.
        const world::ItemDesc *i = m_w.FindItem(k);
        goods.push_back({Tcvn(i->name), std::to_string(i->itemClass), std::to_string(i->genre), std::to_string(i->detail),
                         std::to_string(i->particular), std::to_string(i->level), std::to_string(i->series),
                         std::to_string(i->price)});
    }
    // Keeps the goods table from being a bare header when no shop sells anything.
    if (goodsKeys.empty())
        goods.push_back({"none", "-1", "1"});
    Rows shops = {{"Shop"}};
    for (size_t k = 0; k < nSlots; ++k)
        shops[0].push_back("Slot" + std::to_string(k + 1));
    // One row for each number from 0 up, as the row tells the shop: with shops 0 and 2, shop 1
    // gets a row of empty slots.
    for (int id = 0; id <= nMaxShop; ++id) {
        std::vector<std::string> row(nSlots + 1, "");
        row[0] = "shop" + std::to_string(id);
        // An empty slot leaves its cell blank, so the goods after it keep their places: a shop
        // with sword, empty slot, potion as the first two goods writes "1", "" and "2".
        for (const world::ShopDesc &s : m_w.shops)
            if (s.id == id)
                for (size_t k = 0; k < s.goods.size(); ++k)
                    if (s.goods[k] != world::kEmptySlot)
                        row[k + 1] = std::to_string(
                            std::find(goodsKeys.begin(), goodsKeys.end(), s.goods[k]) - goodsKeys.begin() + 1);
        shops.push_back(row);
    }
    // The questions the development server asks by number: the travel charm's town menu and the
    // guided sellers'.
    const Rows strings = {{"Id", "STRING"},
                          {"10195", Tcvn("Ngươi muốn đi đâu trong thành?")},
                          {"11432", Tcvn("Ngươi cần mua thuốc sao?")},
                          {"11433", Tcvn("Ngươi cần gì ở tiệm tạp hóa?")}};
    // The string numbers above are the ones world_town.cpp sends as QUEST_STRING_TOWN,
    // QUEST_STRING_SELLER and QUEST_STRING_GROCER; a change must be made in both places.
    return Table("\\settings\\goods.txt", goods) && Table("\\settings\\buysell.txt", shops) &&
           Table("\\settings\\StringResource.txt", strings);
}

// Writes the map's list entry and frame, the mini-map picture and then one file per region. The
// picture must have 32 rows for each region down and 16 characters for each region across, as it
// is indexed without a test.
bool Builder::WriteMap() {
    const std::string folder = "maps\\" + m_w.mapFolder;
    if (!testsupport::WriteMapList(m_stage, {{m_w.mapId, m_w.mapFolder, Tcvn(m_w.mapName)}}))
        return false;
    testsupport::MapFileInfo info;
    info.left = m_w.regionX0;
    info.top = m_w.regionY0;
    // The right and bottom edges are the last regions inside the map, hence the minus one: three
    // regions from 100 end at 102.
    info.right = m_w.regionX0 + m_w.regionsX - 1;
    info.bottom = m_w.regionY0 + m_w.regionsY - 1;
    info.extraMainKeys = {{"MapLTRegionIndex", std::to_string(m_w.regionX0) + "," + std::to_string(m_w.regionY0)}};
    if (!testsupport::WriteMapFile(m_stage, m_w.mapFolder, info))
        return false;
    // The mini-map picture ("\maps\<folder>24.jpg"): four pixels a cell across, two down, as
    // the ground is drawn at half height; the general picture is the same.
    testsupport::Picture mini;
    // A region is 16 cells wide and 32 high, which makes it a square of 64 x 64 pixels here.
    mini.width = m_w.regionsX * 16 * 4;
    mini.height = m_w.regionsY * 32 * 2;
    for (int y = 0; y < mini.height; ++y)
        for (int x = 0; x < mini.width; ++x) {
            // Integer division takes the pixel back to its cell: pixel 7,7 shows column 1 of row
            // 3.
            char c = m_art.picture[size_t(y / 2)][size_t(x / 4)];
            auto k = m_art.legend.find(c);
            // A character the legend lacks has no ground name to look up here, while the tiles
            // below use "grass" for it.
            world::Colour col = Lookup(m_art, k == m_art.legend.end() ? "" : k->second.ground);
            mini.rgba.insert(mini.rgba.end(), {col.r, col.g, col.b, uint8_t(255)});
        }
    std::vector<unsigned char> jpeg = testsupport::EncodeJpeg(mini);
    if (jpeg.empty() || !testsupport::WriteLogical(m_stage, "\\" + folder + "24.jpg", jpeg) ||
        !testsupport::WriteLogical(m_stage, "\\maps\\tongyong.jpg", jpeg))
        return false;
    // The mini-map's target flag.
    m_sprites[utf2gbk("\\spr\\ui3\\小地图\\地图小旗帜.spr")] = {"", kThing, 1, 1, "", PanelLook()};

    // Splits the cells into obstacle and trap sections, keyed by region coordinates that start at
    // regionX0 and regionY0, not at 0.
    auto sections = testsupport::PictureToSections(m_w.regionX0, m_w.regionY0, m_w.cells);
    for (int ry = 0; ry < m_w.regionsY; ++ry)
        for (int rx = 0; rx < m_w.regionsX; ++rx) {
            const auto &s = sections[{m_w.regionX0 + rx, m_w.regionY0 + ry}];
            // One ground tile per column of cells and pair of cell rows, by the upper cell.
            testsupport::GroundSectionSpec ground;
            // Sixteen rows of tiles cover the region's 32 rows of cells, so the picture is read at
            // every second row.
            for (int cy = 0; cy < 16; ++cy)
                for (int cx = 0; cx < 16; ++cx) {
                    // Tile row 5 of the second region down reads picture row 32 + 10 = 42. Row 43
                    // has no say in the ground drawn there.
                    char c = m_art.picture[size_t(ry * 32 + cy * 2)][size_t(rx * 16 + cx)];
                    auto k = m_art.legend.find(c);
                    std::string name = k == m_art.legend.end() || k->second.ground.empty() ? "grass" : k->second.ground;
                    std::string spr = "\\spr\\ground\\" + name + ".spr";
                    // Entered again for each tile of this ground, always with the same values. The
                    // four frames are the variants that the random number below picks from.
                    m_sprites[spr] = {name, kTile, 4, 1, "", PanelLook()};
                    testsupport::TileRecord t;
                    t.cx = uint16_t(cx);
                    t.cy = uint16_t(cy);
                    // Each tile takes one draw, in this loop's order; another call to Rand in
                    // between would change the look of the tiles after it.
                    t.frame = uint16_t(Rand() % 4);
                    t.name = spr;
                    ground.tiles.push_back(t);
                }
            testsupport::RegionFileBuilder b;
            b.Section(0, s.obstacles)
                .Section(1, s.traps)
                .Section(4, testsupport::GroundSection(ground))
                .Section(5, testsupport::BuildinSection({}));
            if (!testsupport::WriteRegionFile(m_stage, folder, m_w.regionX0 + rx, m_w.regionY0 + ry, b.Bytes()))
                return false;
        }
    return true;
}

// Every action's sprite of one type and its shadow ("b" before the extension), once per file.
bool Builder::FigureSprites(const std::string &folder, const std::string &type, const FigureLook &look) {
    // Actions may share a file suffix. The first of them draws the file, and the others refer to
    // it in the tables.
    std::set<std::string> done;
    for (const FigureAction &a : FigureActions()) {
        if (!done.insert(a.file).second)
            continue;
        const std::string base = "\\" + folder + "\\" + type + "_" + a.file;
        // Figure and shadow have the same feet point, directions and interval, so that the client
        // can lay one over the other frame by frame.
        const testsupport::SprWriter figure =
            CanvasSprite(FigureFrames(look, a), kFeetX, kFeetY, kFigureDirs, uint16_t(a.interval));
        const testsupport::SprWriter shadow =
            CanvasSprite(ShadowFrames(look, a), kFeetX, kFeetY, kFigureDirs, uint16_t(a.interval));
        for (const auto &file : {std::make_pair(base + ".spr", &figure), std::make_pair(base + "b.spr", &shadow)}) {
            std::vector<uint8_t> bytes = file.second->BuildDisk();
            if (!testsupport::WriteLogical(m_stage, file.first, std::vector<unsigned char>(bytes.begin(), bytes.end())))
                return false;
        }
    }
    return true;
}

// Makes a sprite in one of two ways: buttons, crosses and panels are painted on canvases, tiles
// and things pixel by pixel on a palette of four shades.
bool Builder::Sprite(const std::string &logical, const world::Colour &c, Shape shape, int nFrames, int nDirs,
                     uint32_t salt, const std::string &caption, const PanelLook &panel) {
    // The frame number serves as the button's state, so buttons need their three frames in the
    // order normal, pressed, disabled. Panels look alike in each frame. Directions and salt play
    // no part here.
    if (shape == kButton || shape == kClose || shape == kPanel) {
        std::vector<Canvas> frames;
        for (int f = 0; f < nFrames; ++f)
            frames.push_back(shape == kButton  ? ButtonFace({c.r, c.g, c.b}, caption, f)
                             : shape == kClose ? CloseFace(f)
                                               : PanelFace({c.r, c.g, c.b}, panel));
        std::vector<uint8_t> bytes = CanvasSprite(frames, 0, 0).BuildDisk();
        return testsupport::WriteLogical(m_stage, logical, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    }
    testsupport::SprWriter s;
    // Four shades of the colour: darker, itself, lighter, lightest.
    auto shade = [&](int num, int den) {
        // Clamped, because the lighter shades can pass 255: 240 * 5 / 4 is 300 and would wrap to
        // 44 in a byte.
        auto f = [&](uint8_t v) { return uint8_t(std::min(255, int(v) * num / den)); };
        return std::array<uint8_t, 3>{f(c.r), f(c.g), f(c.b)};
    };
    // The pixels below refer to these by index, 0 the darkest to 3 the lightest.
    s.palette = {shade(3, 4), shade(1, 1), shade(9, 8), shade(5, 4)};
    s.directions = uint16_t(nDirs);
    s.interval = 1;
    // Starts anew for each sprite but runs on through its frames, so the frames of a tile differ
    // from one another.
    uint32_t seed = salt;
    auto noise = [&]() {
        seed = seed * 1103515245u + 12345u;
        // Two bits, 0 to 3: any of them is a valid index into the palette of four.
        return (seed >> 16) & 3;
    };
    int w = 32, h = 32;
    if (shape == kThing)
        w = 16, h = 16;
    s.width = uint16_t(w);
    s.height = uint16_t(h);
    // Ground tiles hang from their top-left corner, so that a region's columns fill it edge to edge.
    s.centerX = uint16_t(shape == kTile ? 0 : w / 2);
    // A thing hangs from a point near its foot, 8,14 in its 16 x 16 picture, and so stands on its
    // place on the map.
    s.centerY = uint16_t(shape == kTile ? 0 : h - 2);
    for (int f = 0; f < nFrames; ++f) {
        std::vector<testsupport::SprPixel> px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                bool on = true;
                if (shape == kThing) {
                    int dx = x - w / 2, dy = y - h / 2;
                    // A disc with a radius of about six and a half pixels: 6,2 from the centre
                    // gives 40 and is inside, 6,3 gives 45 and is outside.
                    on = dx * dx + dy * dy <= 42;
                }
                // A thing has diagonal stripes in shades 1 to 3 that move with the frame: the
                // pixel at 8,8 has index 2 in frame 0 and 3 in frame 1. That makes an animation
                // visible. Outside the disc the alpha is 0.
                px.push_back(on ? testsupport::SprPixel{uint8_t(shape == kTile ? noise() : 1 + (x + y + f) % 3), 255}
                                : testsupport::SprPixel{0, 0});
            }
        s.AddFrame(uint16_t(w), uint16_t(h), 0, 0, px);
    }
    std::vector<uint8_t> bytes = s.BuildDisk();
    return testsupport::WriteLogical(m_stage, logical, std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

// The sprites of the start-up scenes (start, server list, login, role choice): buttons that say
// what they do and panels that frame the scenes' fields and say what to do.
void Builder::AddStartupSprites() {
    // Paths are spelled in UTF-8 here and turned into GBK when they are noted, so this prefix must
    // not be converted beforehand.
    const std::string ui = "\\Spr\\Ui3\\登入界面\\";
    auto add = [&](const std::string &utf8, const char *colour, Shape shape, int frames, const char *caption = "") {
        m_sprites[utf2gbk(utf8.c_str())] = {colour, shape, frames, 1, caption, PanelLook()};
    };
    // Panels with fields or notes of their own; the plain ones go through add, which gives them an
    // empty PanelLook.
    auto panel = [&](const std::string &utf8, const PanelLook &look) {
        m_sprites[utf2gbk(utf8.c_str())] = {"ui_panel", kPanel, 1, 1, "", look};
    };
    const std::pair<const char *, const char *> start[] = {
        {"login", "Vào game"}, {"website", "Trang chủ"}, {"register", "Đăng ký"}, {"quit", "Thoát"}};
    for (const auto &b : start)
        add(ui + "登入开始游戏按钮\\" + b.first + ".spr", "ui_button", kButton, 3, b.second);
    add(ui + "界面小动画\\叶子飘过.spr", "ui_button", kThing, 3);
    add(ui + "登陆提示\\系统提示.spr", "ui_panel", kPanel, 1);
    add(ui + "登陆提示\\返回.spr", "ui_button", kButton, 3, "Quay lại");
    // The login panel frames the account box above the password box at its centre (the scene's
    // "Account_Edit" and "Password_Edit", 200 x 24 each).
    PanelLook loginPanel;
    loginPanel.w = 500, loginPanel.h = 280;
    // The lines stay clear of the fields: they cover rows 18 to 41 and 176 to 199, while the two
    // frames cover 63 to 96 and 123 to 156.
    loginPanel.notes = {{18, "Nhấn vào ô để gõ, Enter để xong"}, {176, "Tài khoản mẫu: tester / tester"}};
    loginPanel.fields = {{"Tài khoản", 200, 24, 250, 80}, {"Mật khẩu", 200, 24, 250, 140}};
    panel(ui + "登陆界面_6_边框.spr", loginPanel);
    const std::pair<const char *, const char *> login[] = {
        {"登陆界面_6_确定", "Đăng nhập"}, {"登陆界面_6_取消", "Thoát"}, {"登陆界面_6_对勾", "Nhớ mật khẩu"}};
    for (const auto &b : login)
        add(ui + "登入-填账号-锁定按钮\\" + b.first + ".spr", "ui_button", kButton, 3, b.second);
    PanelLook rolePanel;
    // The tops are 24 apart, the height of one line, so the three lines follow each other closely.
    rolePanel.notes = {{64, "Chọn một nhân vật ở danh sách"}, {88, "rồi bấm \"Vào game\"."}, {112, "\"Tạo nhân vật\" để tạo thêm."}};
    panel(ui + "登陆界面_9_长边框.spr", rolePanel);
    const std::pair<const char *, const char *> roles[] = {{"登陆界面_9_确定", "Vào game"},
                                                           {"登陆界面_9_新建角色", "Tạo nhân vật"},
                                                           {"登陆界面_9_删除角色", "Xóa nhân vật"},
                                                           {"登陆界面_9_取消", "Quay lại"},
                                                           {"登陆界面_8_确定", "Chọn làng"},
                                                           {"登陆界面_8_取消", "Quay lại"}};
    for (const auto &b : roles)
        add(ui + "选存档角色按钮\\" + b.first + ".spr", "ui_button", kButton, 3, b.second);
    // The creation scenes: the place panel, the name panel, the series buttons.
    // The village panel holds the list of villages below its title and the menu at its foot.
    PanelLook villages;
    villages.w = 360, villages.h = 300;
    villages.notes = {{16, "Chọn làng khởi đầu"}};
    panel(ui + "登陆界面_8_选择新手村.spr", villages);
    // The name panel frames the name box ("RoleName_Edit", 112 x 24) 20 above its centre.
    PanelLook name;
    name.w = 360;
    // The box is also 20 right of the panel's middle at 180, which leaves more room for the hint:
    // its frame starts at 138 and the hint ends at 130.
    name.fields = {{"Tên nhân vật", 112, 24, 200, 80}};
    name.notes = {{120, "Chọn hệ ở bên trái, gõ tên"}, {144, "rồi bấm \"Tạo\"."}};
    panel(ui + "登陆界面_7_角色名.spr", name);
    const std::pair<const char *, const char *> create[] = {
        {"登陆界面_7_确定", "Tạo"}, {"登陆界面_7_取消", "Quay lại"}, {"登陆界面_7_金", "Hệ Kim"}, {"登陆界面_7_木", "Hệ Mộc"},
        {"登陆界面_7_水", "Hệ Thủy"}, {"登陆界面_7_火", "Hệ Hỏa"}, {"登陆界面_7_土", "Hệ Thổ"}};
    for (const auto &b : create)
        add(ui + "新建角色按钮\\" + b.first + ".spr", "ui_button", kButton, 3, b.second);
    // Behind the five series buttons (150 x 44, 5 apart).
    PanelLook seriesBack;
    // Five buttons of 44 and four gaps of 5 make 240, so 15 pixels remain above and below and 20
    // on either side.
    seriesBack.w = 190, seriesBack.h = 270;
    panel(ui + "新建角色按钮\\登陆界面_7_选择人物.spr", seriesBack);
    // The help window's close button.
    add("\\spr\\ui3\\帮助\\复杂帮助2-关闭.spr", "", kClose, 3);
    // The element marks beside a target's name, one per series.
    for (int k = 0; k < 5; ++k)
        m_sprites["\\spr\\ui3\\npc\\series" + std::to_string(k) + ".spr"] = {"ui_button", kThing, 1, 1, "", PanelLook()};
}

// The figures of the role choice and creation, one per series and sex, facing the viewer: idle
// and greeting on the role choice, standing on the role creation. Each series wears its colour.
bool Builder::WriteRoleFigures() {
    const std::string ui = "\\Spr\\Ui3\\登入界面\\选存档人物\\角色_";
    const struct {
        const char *name;
        Rgb colour;
    } series[] = {{"金", {210, 170, 50}}, {"木", {60, 150, 60}}, {"水", {50, 110, 210}}, {"火", {210, 60, 40}},
                  {"土", {150, 100, 50}}};
    // Row 1 of the action table serves as the standing figure, so reordering that table changes
    // what these scenes show.
    const FigureAction &stand = FigureActions()[1];
    for (const auto &s : series)
        for (int sex = 0; sex < 2; ++sex) {
            FigureLook look;
            // A woman's clothes are 40 lighter in each channel, clamped at 255: the 210 of the
            // first series becomes 250.
            look.clothes = sex ? Rgb{uint8_t(std::min(255, s.colour[0] + 40)), uint8_t(std::min(255, s.colour[1] + 40)),
                                     uint8_t(std::min(255, s.colour[2] + 40))}
                               : s.colour;
            // A woman's figure wears a small hat of the series' colour, darker.
            look.bHat = sex == 1;
            look.hat = {uint8_t(s.colour[0] / 2), uint8_t(s.colour[1] / 2), uint8_t(s.colour[2] / 2)};
            std::vector<Canvas> frames = FigureFrames(look, stand);
            // Frames come direction by direction, so the action needs at least three per
            // direction; with fewer, the cut would reach into the next one.
            frames.erase(frames.begin() + 3, frames.end()); // direction 0, the first three of its frames
            const std::vector<uint8_t> bytes = CanvasSprite(frames, kFeetX, kFeetY).BuildDisk();
            // The same picture is stored under the three action numbers 0, 1 and 2.
            for (int action = 0; action < 3; ++action)
                if (!testsupport::WriteLogical(
                        m_stage, utf2gbk(ui + s.name + "_" + (sex ? "女" : "男") + "_" + std::to_string(action) + ".spr"),
                        std::vector<unsigned char>(bytes.begin(), bytes.end())))
                    return false;
        }
    return true;
}

// Draws what the earlier steps noted. The salt grows by one for each path in order, so a new path
// changes the noise of the ground tiles sorted after it.
bool Builder::WriteSprites() {
    uint32_t salt = m_w.seed;
    for (const auto &u : m_sprites)
        if (!Sprite(u.first, Lookup(m_art, u.second.colour), u.second.shape, u.second.frames, u.second.dirs, ++salt,
                    u.second.caption, u.second.panel))
            return false;
    return true;
}

bool Builder::WriteSounds() {
    testsupport::IniSection game{"Game", {}}, ui{"Ui", {}};
    // A sound may be in both lists, in one or in none; its file is written in each case. A number
    // of -1 keeps it out of a list.
    for (const auto &s : m_art.sounds) {
        if (!testsupport::WriteWav(m_stage + "/" + s.path, 11025, s.ms, s.hz))
            return false;
        if (s.game >= 0)
            game.keys.push_back({std::to_string(s.game), s.path});
        if (s.ui >= 0)
            ui.keys.push_back({std::to_string(s.ui), s.path});
    }
    return Text(testsupport::NpcResWriter::kSoundList, testsupport::IniText({game, ui}));
}

// ---- packing ----

Group GroupOf(const std::string &rel) {
    // The first folder decides, in lower case because the staged paths have both "Spr" and "spr".
    // A file at the top has no slash, and its whole name is compared.
    std::string top = rel.substr(0, rel.find('/'));
    std::transform(top.begin(), top.end(), top.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    auto ends = [&](const char *ext) {
        size_t n = std::strlen(ext);
        return rel.size() > n && rel.compare(rel.size() - n, n, ext) == 0;
    };
    // Extensions are tested before folders, so the mini-map picture below "maps" goes to the
    // sprites and not to the maps. Swapping the two tests would move it to another pak.
    if (ends(".png") || ends(".jpg") || top == "spr")
        return kSprites;
    if (top == "maps")
        return kMaps;
    if (top == "sound")
        return kSounds;
    // What fits no other group is a table or script, whatever its folder.
    return kTables;
}

// Gives the digest as 64 lower-case hex digits.
std::string Sha256Hex(const std::vector<unsigned char> &bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_sha256(), nullptr);
    static const char hex[] = "0123456789abcdef";
    std::string s;
    for (unsigned int i = 0; i < n; ++i) {
        // The high half of the byte comes first, so 0xA7 is written as "a7".
        s += hex[md[i] >> 4];
        s += hex[md[i] & 15];
    }
    return s;
}

// One line of the manifest: either a file of the world, by its path below the output folder, or an
// archived file as "paks/<pak>:<archive path>".
struct ManifestLine {
    std::string path;
    size_t size;
    std::string sha;
};

// Reads all staged files, sorts them into the four archives in memory and writes the archives at
// the end. The manifest entries are made here because the staging folder is gone by the time the
// manifest is written.
bool Pack(const std::string &stage, const std::string &out, std::vector<ManifestLine> *pEntries,
          std::string *pError) {
    std::vector<std::string> rels;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(stage, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file())
            rels.push_back(fs::relative(it->path(), stage).generic_string());
    if (ec) {
        *pError = stage + ": cannot list the staged files";
        return false;
    }
    // Fixes the order in which files enter the archives, which the directory listing leaves open.
    std::sort(rels.begin(), rels.end());
    testsupport::PakWriter paks[4];
    for (const std::string &rel : rels) {
        std::vector<unsigned char> bytes = testsupport::ReadFile(stage + "/" + rel);
        Group g = GroupOf(rel);
        // The game path: the core finds sounds too by it ("\\sound\\sound_c001.wav") and hands
        // the engine a cached copy.
        std::string archive = "\\" + rel;
        // Archive paths use backslashes, starting with the one just put in front: "maps/a.txt"
        // becomes "\maps\a.txt".
        std::replace(archive.begin(), archive.end(), '/', '\\');
        // Tables, scripts and maps of a kilobyte and more are packed; sprites and sounds stored.
        auto method = (g == kTables || g == kMaps) && bytes.size() >= 1024 ? testsupport::PakWriter::Nrv2b
                                                                            : testsupport::PakWriter::Stored;
        // The archive gets the GBK path as it is on disk; only the manifest shows it in UTF-8.
        paks[g].AddPath(archive, std::vector<uint8_t>(bytes.begin(), bytes.end()), method);
        std::string shown = gbk2utf8(archive.c_str(), 1);
        // Falls back to the raw path when the conversion yields nothing. Size and hash are those
        // of the unpacked bytes, so they stay the same if the packing method changes.
        pEntries->push_back({std::string("paks/") + kPakNames[g] + ":" + (shown.empty() ? archive : shown),
                             bytes.size(), Sha256Hex(bytes)});
    }
    // All four archives are written, even one without files, because the package list names all
    // four.
    for (int g = 0; g < 4; ++g)
        if (!paks[g].WriteTo(out + "/paks/" + kPakNames[g])) {
            *pError = out + "/paks/" + kPakNames[g] + ": cannot write";
            return false;
        }
    return true;
}

// The archive list the client reads, as INI text with CRLF line ends; each key is the pak's index
// in kPakNames.
std::string PackageList() {
    std::string s = "[Package]\r\nPath=//\r\n";
    for (int i = 0; i < 4; ++i)
        s += std::to_string(i) + "=" + kPakNames[i] + "\r\n";
    return s;
}

// Adds the loose files to Pack's entries and writes them all in path order. The entries are taken
// by value because the list is extended and sorted here.
bool WriteManifest(const std::string &out, std::vector<ManifestLine> entries, std::string *pError) {
    std::vector<std::string> files;
    std::error_code ec;
    // The listing is complete before the manifest is written, so the manifest does not list
    // itself. The archives appear as files too, besides their entries.
    for (auto it = fs::recursive_directory_iterator(out, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file())
            files.push_back(fs::relative(it->path(), out).generic_string());
    std::sort(files.begin(), files.end());
    for (const std::string &f : files) {
        std::vector<unsigned char> bytes = testsupport::ReadFile(out + "/" + f);
        entries.push_back({f, bytes.size(), Sha256Hex(bytes)});
    }
    // Sorts both kinds of lines together, so an archive's own line stands ahead of its entries.
    std::sort(entries.begin(), entries.end(),
              [](const ManifestLine &a, const ManifestLine &b) { return a.path < b.path; });
    std::string text = "# path\tsize\tsha256 of every file and pak entry\n";
    for (const ManifestLine &e : entries)
        text += e.path + "\t" + std::to_string(e.size) + "\t" + e.sha + "\n";
    if (!testsupport::WriteFile(out + "/" + kManifestFile, text)) {
        *pError = out + "/" + kManifestFile + ": cannot write";
        return false;
    }
    return true;
}

// An opaque picture in a single colour, four bytes a pixel.
testsupport::Picture Plain(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    testsupport::Picture p;
    p.width = w, p.height = h;
    // The cast makes the product a size_t, so it is not computed in int.
    p.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < p.rgba.size(); i += 4)
        p.rgba[i] = r, p.rgba[i + 1] = g, p.rgba[i + 2] = b, p.rgba[i + 3] = 255;
    return p;
}

// The pictures the start-up scenes load from the package: backgrounds, panels and buttons.
bool WriteStartupPictures(const std::string &assets) {
    struct Shown {
        const char *path;
        int w, h;
        uint8_t r, g, b;
    };
    static const Shown kPictures[] = {
        {"ui/splash_logo.png", 256, 96, 40, 200, 90},     {"ui/download/bg.jpg", 128, 72, 40, 60, 50},
        {"ui/game_play/18.png", 48, 48, 200, 40, 40},     {"ui/download/bg-loading-bar.png", 600, 24, 60, 60, 60},
        {"ui/download/progress-bar.png", 600, 24, 40, 180, 60}, {"loginbg_2-9.jpg", 128, 72, 50, 50, 70},
        {"ui/btn_sel_1_long.png", 260, 50, 10, 120, 10},  {"ui/btn_sel_2_long.png", 260, 50, 10, 160, 10},
        {"ui/textbg_1.png", 160, 48, 90, 70, 30},         {"ui/textbg_2.png", 160, 48, 130, 100, 40},
        {"ui/selserver.png", 640, 400, 30, 30, 40},       {"ui/moutain.png", 200, 60, 70, 110, 150},
        {"ui/seltab_0.png", 40, 40, 60, 60, 60},          {"ui/seltab_1.png", 40, 40, 30, 30, 220},
        {"ui/seltab_2.png", 40, 40, 220, 30, 30},
        // The speech bubble over a head and the options' sliders (track, bar, thumb).
        {"ui/chatbg.png", 64, 32, 30, 30, 40},           {"ui/slider/slider1.png", 200, 12, 60, 60, 70},
        {"ui/slider/slider2.png", 200, 12, 200, 170, 60}, {"ui/slider/slider3.png", 20, 24, 240, 230, 210},
        // The map-loading screen's bar; its pictures follow.
        {"loading.png", 600, 16, 230, 190, 60},
    };
    for (const Shown &p : kPictures) {
        const std::string path = p.path;
        const testsupport::Picture pic = Plain(p.w, p.h, p.r, p.g, p.b);
        // The extension picks the encoder; all names but those in ".jpg" are PNG here.
        const bool jpeg = path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0;
        const std::vector<unsigned char> bytes = jpeg ? testsupport::EncodeJpeg(pic) : testsupport::EncodePng(pic);
        if (bytes.empty() || !testsupport::WriteFile(assets + "/" + path, bytes))
            return false;
    }
    // The map-loading screen picks one of twelve pictures: a dusk sky over green hills.
    for (int k = 0; k < 12; ++k) {
        Canvas c(160, 90);
        // The sky turns redder from picture to picture: red climbs from 40 to 128 while blue falls
        // from 110 to 66.
        c.Fill(0, 0, 160, 90, Rgb{uint8_t(40 + 8 * k), 50, uint8_t(110 - 4 * k)});
        // The hills move towards each other and pass between pictures 7 and 8, where their centres
        // go from 89 and 95 to 96 and 90. The second is drawn over the first.
        c.Ellipse(40 + 7 * k, 95, 70, 35, Rgb{40, 100, 50});
        c.Ellipse(130 - 5 * k, 100, 80, 30, Rgb{30, 80, 40});
        if (!testsupport::WriteFile(assets + "/transcene" + std::to_string(k) + ".png", testsupport::EncodePng(c.picture())))
            return false;
    }
    return true;
}

// The files start-up copies from the package into the writable folder, besides the layouts: the
// guild tables, the main scene's tool buttons and the portraits.
bool WriteStartupCopies(const std::string &worldDir, const std::string &assets) {
    // Although WriteScripts treats the "files" folder as optional, this table must be in it: a
    // missing or empty one fails the build.
    const std::vector<unsigned char> level =
        testsupport::ReadFile((fs::path(worldDir) / kFilesFolder / "settings/tong/Tong_Level.txt").string());
    // The rules of founding and leaving a guild, at the values the client assumes without them.
    const std::string rules = "[Main]\r\nREQLevel=60\r\nREQMoney=20000000\r\nREQItem=0,0\r\nREQRepute=300\r\n"
                              "REQFuYuan=500\r\nLEAVEMoney=100000\r\nLEAVERepute=100\r\nLEAVETime=86400\r\n"
                              "CHANGECamp=1000000\r\nCHANGEMessage=10000000\r\n";
    if (level.empty() || !testsupport::WriteFile(assets + "/settings/tong/Tong_Level.txt", level) ||
        !testsupport::WriteFile(assets + "/settings/tong/Tong_Setting.ini", rules))
        return false;
    for (const char *name : {"cho", "giaotiep", "ngoi", "dichay", "minimap_sondong", "minimap_auto"}) {
        // The button's size and colour come from the HUD asset table, so a name that is not in it
        // stops the build.
        const testsupport::HudAsset *a = testsupport::FindHudAsset(std::string("\\spr\\uigiaodien\\") + name + ".spr");
        if (!a)
            return false;
        Canvas face(a->width, a->height);
        // Half the size less one keeps the rim inside the canvas.
        face.Ellipse(a->width / 2, a->height / 2, a->width / 2 - 1, a->height / 2 - 1, a->rgb);
        Canvas pressed = face;
        // Black at alpha 90 over a copy darkens the face by about a third.
        pressed.Ellipse(a->width / 2, a->height / 2, a->width / 2 - 1, a->height / 2 - 1, Rgb{0, 0, 0}, 90);
        const std::vector<uint8_t> bytes = CanvasSprite({face, pressed}, 0, 0).BuildDisk();
        if (!testsupport::WriteFile(assets + "/spr/uigiaodien/" + name + ".spr", bytes))
            return false;
    }
    // Portraits: a face on a coloured ground, one colour per number.
    for (int i = 1; i <= 35; ++i) {
        Canvas c(40, 50);
        // Each channel lies between 60 and 209 and fits a byte. Number 1 gives 107, 149, 191. The
        // factors share no divisor with 150, so the 35 grounds are all different.
        const Rgb ground{uint8_t(60 + (i * 47) % 150), uint8_t(60 + (i * 89) % 150), uint8_t(60 + (i * 131) % 150)};
        c.Fill(0, 0, 40, 50, ground);
        // Shoulders in half the ground's colour, then the face, then the hair, each covering part
        // of the one before; the border comes last.
        c.Ellipse(20, 40, 15, 12, Rgb{uint8_t(ground[0] / 2), uint8_t(ground[1] / 2), uint8_t(ground[2] / 2)});
        c.Ellipse(20, 20, 10, 11, Rgb{232, 190, 150});
        c.Ellipse(20, 12, 10, 5, Rgb{60, 40, 30});
        c.Frame(0, 0, 40, 50, 2, Rgb{220, 200, 140});
        char name[64];
        // Three digits with leading zeros: "chandung_001.spr" to "chandung_035.spr". The name
        // begins with the slash that joins it to the folder.
        std::snprintf(name, sizeof(name), "/spr/uigiaodien/chandung_%03d.spr", i);
        const std::vector<uint8_t> bytes = CanvasSprite({c}, 0, 0).BuildDisk();
        if (!testsupport::WriteFile(assets + name, bytes))
            return false;
    }
    return true;
}

// A folder mkworld may replace: absent, or holding only what a world (or its staging) holds.
bool Replaceable(const std::string &dir, std::initializer_list<const char *> names) {
    std::error_code ec;
    if (!fs::exists(dir, ec))
        return true;
    // A plain file in the folder's place is refused.
    if (!fs::is_directory(dir, ec))
        return false;
    // Only the names at the top level are compared, not what lies inside them. An empty folder
    // passes, and a single other name is enough to refuse.
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string n = it->path().filename().string();
        if (std::none_of(names.begin(), names.end(), [&](const char *k) { return n == k; }))
            return false;
    }
    // A folder that could not be listed to its end counts as not replaceable.
    return !ec;
}

} // namespace

// Returns kBadDescription when the description cannot be read and kFailed for any other trouble,
// with the reason in pError. Nothing is created or removed before the description has been read
// and both folders have been checked.
Result Build(const Options &o, std::string *pError) {
    std::string err;
    if (o.out.empty()) {
        *pError = "no output folder";
        return kFailed;
    }
    world::WorldDesc w;
    world::WorldArt art;
    if (!world::ReadWorldFolder(o.worldDir, &w, &art, &err)) {
        *pError = err;
        return kBadDescription;
    }
    // Set before the Builder and the server's description use w, so both get the same seed.
    if (o.bSeed)
        w.seed = o.seed;

    std::string out = o.out;
    // With a slash left at the end, "world/" would give "world/.tmp", a folder inside the world
    // that is to be replaced. A lone "/" is kept as it is.
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    // Next to the output folder, so that the final rename stays within one parent folder.
    const std::string tmp = out + ".tmp";
    std::error_code ec;
    // Never delete what is not a world: a wrong --out must not empty someone's folder.
    if (!Replaceable(out, {"paks", "assets", "server", "content", kManifestFile})) {
        *pError = out + ": exists and is not a world; not replaced";
        return kFailed;
    }
    // What an interrupted run left behind may still have its "stage" folder, so that name is
    // allowed here as well.
    if (!Replaceable(tmp, {"stage", "paks", "assets", "server", "content", kManifestFile})) {
        *pError = tmp + ": exists and is not mkworld's; not replaced";
        return kFailed;
    }
    fs::remove_all(tmp, ec);
    const std::string stage = tmp + "/stage";
    // From here on, failures go through this: it sets the message and removes the half-made
    // folder, so the next run starts clean. It has its own error code, so that a failed removal
    // does not hide the reason.
    auto failed = [&](const std::string &why) {
        *pError = why;
        std::error_code ignored;
        fs::remove_all(tmp, ignored);
        return kFailed;
    };
    if (!fs::create_directories(stage, ec) || !fs::create_directories(tmp + "/paks", ec) ||
        !fs::create_directories(tmp + "/assets", ec))
        return failed(tmp + ": cannot make the folder");

    // Keeps references to w and art, which live until Build returns.
    Builder b(w, art, stage);
    if (!b.Run(o.worldDir, &err))
        return failed(err);
    // The main scene's HUD: its pictures ship with the application, its sprites in the paks.
    if (!testsupport::WriteHudAssetFiles(tmp + "/assets", stage) ||
        !testsupport::WritePanelAssetFiles(tmp + "/assets", stage))
        return failed(tmp + ": cannot write the HUD pictures");
    // Whatever belongs in the paks must be staged by now: Pack archives the files it finds, and
    // the staging folder is removed right after it.
    std::vector<ManifestLine> entries;
    if (!Pack(stage, tmp, &entries, &err))
        return failed(err);
    // Must be gone before WriteManifest lists the folder, or the loose files would be recorded and
    // shipped along with the archives.
    fs::remove_all(stage, ec);
    if (ec)
        return failed(stage + ": cannot remove");
    if (!testsupport::WriteFile(tmp + "/assets/package.ini", PackageList()))
        return failed(tmp + "/assets/package.ini: cannot write");
    // The layout files ship with the application, so the start-up copies them like the package list.
    testsupport::LayoutTable layouts = testsupport::GameLayouts();
    testsupport::MergeLayouts(layouts, testsupport::LoginLayouts());
    testsupport::MergeLayouts(layouts, testsupport::CreationLayouts());
    // The panels the world's HUD opens: bag and shops, dialogs, the task journal, guild, chat, friends,
    // trade, the stall and the price confirmation.
    for (const testsupport::LayoutTable *t :
         {&testsupport::ItemWindowLayouts(), &testsupport::CommonDialogLayouts(), &testsupport::DialogLayouts(),
          &testsupport::TaskLayouts(), &testsupport::GuildLayouts(), &testsupport::ChatLayouts(),
          &testsupport::FriendLayouts(), &testsupport::TradeLayouts()})
        testsupport::MergeLayouts(layouts, *t);
    testsupport::MergeLayouts(layouts, testsupport::StallLayouts());
    testsupport::MergeLayouts(layouts, testsupport::DescLayouts());
    if (!testsupport::WriteLayoutFiles(tmp + "/assets", layouts))
        return failed(tmp + "/assets: cannot write the layout files");
    if (!WriteStartupPictures(tmp + "/assets"))
        return failed(tmp + "/assets: cannot write the start-up pictures");
    if (!WriteStartupCopies(o.worldDir, tmp + "/assets"))
        return failed(tmp + "/assets: cannot write the start-up copies");
    // Uses the description as read, with the seed already replaced where the options give one.
    if (!world::WriteServerDesc(w, tmp, &err))
        return failed(err);
    // Comes after everything else has been written, because it hashes the files it finds.
    if (!WriteManifest(tmp, entries, &err))
        return failed(err);
    // The first touch on the old world, made only when the new one is complete. It has to go
    // first, since a rename does not replace a folder that still has files in it.
    fs::remove_all(out, ec);
    if (ec)
        return failed(out + ": cannot remove the old world");
    fs::rename(tmp, out, ec);
    if (ec)
        return failed(out + ": cannot rename " + tmp + " to it");
    return kBuilt;
}

} // namespace mkworld
