#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/ini_writer.h"
#include "support/sprite_pak.h"

// The NPC resource tables under their GBK names, as disk files under a data root or as pak
// entries. Names are relative to "\settings\npcres" unless they start with '\'; cells and
// header names are bytes, so GBK text goes in as escapes.
//
//   testsupport::NpcResWriter w;
//   w.Table(NpcResWriter::kKindTable, {{"Name", "CharacterType", "ResFilePath"}, {"Wolf", "Normal", "spr\\npc"}});
//   w.Ini("order.ini", {{"DEFAULT", {{"Dir1", "0,1"}}}});
//   w.WriteToDisk(dir.path());          // or w.AddToPak(spritePak) before spritePak.Open()
namespace testsupport {

class NpcResWriter {
public:
    using Rows = std::vector<std::vector<std::string>>;

    static const char kKindTable[];      // 人物类型.txt
    static const char kActionTable[];    // 动作编号表.txt
    static const char kNpcActionTable[]; // npc动作表.txt
    static const char kOrdinaryRes[];    // 普通npc资源.txt
    static const char kOrdinaryInfo[];   // 普通npc资源信息.txt
    static const char kOrdinarySound[];  // npc动作声音表.txt
    static const char kShadowTable[];    // 主角动作阴影对应表.txt
    static const char kSoundTable[];     // 主角动作声音表.txt
    static const char kStateTable[];     // 状态图形对照表.txt
    static const char kEffectTable[];    // 瞬间特效.txt
    static const char kSoundList[];      // \settings\SoundList.txt
    static const char kInternalColumn[]; // 内部调用
    static const char kLadyHorse[];      // 女主角马

    // The siblings of a part resource table: the first ".txt" and what follows replaced.
    static std::string InfoOf(const std::string &resFile);       // 信息.txt
    static std::string EffectOf(const std::string &resFile);     // _effect.txt
    static std::string EffectInfoOf(const std::string &resFile); // 信息_effect.txt

    void Table(const std::string &name, const Rows &rows);
    void Ini(const std::string &name, const std::vector<IniSection> &sections);
    void Remove(const std::string &name);
    // The archive path of a name ("\settings\npcres\..." or the name itself).
    static std::string PakPath(const std::string &name);

    // Writes every file under root (a folder; "settings/npcres/..."); false on a write failure.
    bool WriteToDisk(const std::string &root) const;
    void AddToPak(SpritePak &pak) const;

private:
    std::map<std::string, std::string> m_Files; // pak path -> bytes
};

} // namespace testsupport
