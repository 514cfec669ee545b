#pragma once

// The text form of a world description, read from the description folder (tools/mkworld/world/)
// and from <out>/server/, which mkworld writes in the same form with every id resolved.
//
// A folder holds record files ("*.txt", read in name order) and the obstacle picture the
// [world] record names. A record file is a list of records:
//
//   # a comment (only at the start of a line)
//   [npc wolf1]
//   name = Sói Xám
//   home = 3300 6656
//
// Every record starts with "[kind key]" and holds "field = value" lines; a field may repeat
// where a list is meant (route, item, town). What only the client's files need (colours, table
// cells, scripts) goes into WorldArt; the servers leave it aside.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/mkworld/world_desc.h"

namespace world {

struct DescField {
    std::string name, value;
    int line = 0;
};

struct DescRecord {
    std::string kind, key;
    std::string file;
    int line = 0;
    std::vector<DescField> fields;
};

// Bounds of what a description may hold.
enum : size_t {
    kMaxDescFileBytes = 1 << 20,
    kMaxDescLineBytes = 4096,
    kMaxDescRecords = 4096,
    kMaxDescFiles = 64,
};

// The records of one file's text; false with "file:line: reason".
bool ParseRecords(const std::string &fileName, const std::string &text, std::vector<DescRecord> *pOut,
                  std::string *pError);

struct Colour {
    uint8_t r = 0, g = 0, b = 0;
};

// A table row's cells: column name (or 1-based number) to cell text, in description order.
using CellList = std::vector<std::pair<std::string, std::string>>;

struct WorldArt {
    // Picture characters: the ground colour name and the obstacle value's picture character
    // ('.', '#', 'L', 'X') of each.
    struct CellKind {
        std::string ground;
        char obstacle = '.';
    };
    std::map<char, CellKind> legend;
    std::vector<std::string> picture; // as drawn, before the legend
    std::map<std::string, Colour> colours;
    std::map<std::string, std::string> npcColour;    // NPC key -> colour name
    std::map<std::string, std::string> groundColour; // ground key -> colour name
    std::map<std::string, std::string> itemColour;   // item key -> colour name
    std::map<std::string, CellList> npcCells;        // NPC key -> "\settings\NpcS.txt" cells
    std::map<std::string, CellList> itemCells;       // item key -> its item table's cells
    std::map<std::string, std::string> itemTable;    // item key -> item table name ("potion.txt")
    std::map<int, CellList> skillCells;              // skill id -> "\settings\Skills.txt" cells
    std::map<int, CellList> missileCells;            // skill id -> its "\settings\Missles.txt" row
    int handSkill = 0; // the attack without a weapon ("\settings\ClientWeaponSkill.txt" type -1)
    std::map<int, std::string> skillName;
    std::map<int, std::string> skillScript; // skill id -> its level script's archive path
    // Rows of "\settings\obj\ObjData.txt" by data id.
    struct ObjectArt {
        int id = 0;
        std::string name, kind, image, colour;
        CellList cells; // by 1-based column number
    };
    std::vector<ObjectArt> objects;
    // Character types drawn as one figure, beyond those the NPCs name: type -> colour name.
    std::map<std::string, std::string> figures;
    // Short tones by archive path ("sound/sound_c001.wav").
    struct SoundArt {
        std::string path;
        int ms = 0, hz = 0;
        int ui = -1, game = -1; // its number in "\settings\SoundList.txt" [Ui] / [Game], or -1
    };
    std::vector<SoundArt> sounds;
};

// Reads and checks a folder. With pArt it is a description: what only the client's files need
// is kept and checked too (colours, object rows).
bool ReadWorldFolder(const std::string &dir, WorldDesc *pOut, WorldArt *pArt, std::string *pError);
// A server description from texts in memory: record files (name, text) in the order given, and
// the picture's text.
bool ReadWorldTexts(const std::vector<std::pair<std::string, std::string>> &files, const std::string &pictureText,
                    WorldDesc *pOut, std::string *pError);

// The record text WriteServerDesc writes: "world.txt" and the picture "map.txt".
std::string ServerWorldText(const WorldDesc &w);
std::string ServerPictureText(const WorldDesc &w);

} // namespace world
