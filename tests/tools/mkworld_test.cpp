/*
 * Builds a small game world with the mkworld library and checks the result from three sides: as
 * files on disk, as paks read through the game's own loaders, and as the text description the
 * server reads. One suite builds the world twice up front and its tests share the two outputs,
 * mostly looking at the first; those that need paks open them through a helper that sets global
 * state and undoes it on leaving scope. Starting the core happens in a child process, which sends
 * its findings back as "name=value" lines for the parent to compare. The remaining tests write
 * descriptions made in code, rebuild with other seeds, and feed the builder faulty descriptions,
 * expecting an exact message and no output left behind.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <openssl/evp.h>
#include <sstream>
#include <unistd.h>

#include "base/code_page.h"
#include "base/file_path.h"
#include "base/ini_file.h"
#include "base/lua_script.h"
#include "base/md5.h"
#include "base/pak_archive.h"
#include "base/pak_file.h"
#include "base/pak_list.h"
#include "base/spr_file.h"
#include "base/tab_file.h"
#include "core/npc/missle.h"
#include "core/npc/npc.h"
#include "core/npc/npc_res.h"
#include "core/npc/npc_res_list.h"
#include "core/npc/skill.h"
#include "core/npc/skill_manager.h"
#include "core/player/buy_sell.h"
#include "core/player/item.h"
#include "core/player/item_set.h"
#include "core/player/script_action.h"
#include "core/world/core_init.h"
#include "core/world/obj.h"
#include "core/world/obj_set.h"
#include "core/world/region.h"
#include "core/world/scene_place.h"
#include "core/world/sound.h"
#include "core/world/sub_world.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/image.h"
#include "platform/engine/message_box.h"
#include "support/child.h"
#include "support/data_root.h"
#include "support/files.h"
#include "support/obstacle_picture.h"
#include "tools/mkworld/desc_text.h"
#include "tools/mkworld/mkworld.h"

namespace fs = std::filesystem;

namespace {

// One manifest line: path, size and digest, separated by tabs. The same shape serves a loose file
// and an entry inside a pak; ArchivePath tells them apart.
struct Entry {
    std::string path; // "paks/data_01.pak:\settings\Skills.txt" or a file of the world
    size_t size = 0;
    std::string sha;
};

// Returns lower-case hex, high half of the byte first, so 0x3f becomes "3f". SHA-256 sets n to 32,
// which gives 64 characters; the manifest's digests are compared with this text as it stands, so
// the case matters.
std::string Sha256(const std::vector<unsigned char> &bytes) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(bytes.data(), bytes.size(), md, &n, EVP_sha256(), nullptr);
    std::ostringstream o;
    for (unsigned int i = 0; i < n; ++i)
        o << "0123456789abcdef"[md[i] >> 4] << "0123456789abcdef"[md[i] & 15];
    return o.str();
}

// Blank lines and lines starting with '#' carry no entry. Entries keep the order of the file,
// which the first test relies on when it compares them with the sorted folder listing.
std::vector<Entry> ReadManifest(const std::string &path) {
    std::vector<Entry> out;
    std::istringstream in(testsupport::ReadText(path));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream l(line);
        Entry e;
        std::string size;
        std::getline(l, e.path, '\t');
        std::getline(l, size, '\t');
        std::getline(l, e.sha, '\t');
        // A size that does not start with a number makes stoul throw, so a malformed manifest line
        // fails the calling test instead of passing as size 0.
        e.size = std::stoul(size);
        out.push_back(e);
    }
    return out;
}

// The archive path of a pak entry line, else "".
std::string ArchivePath(const Entry &e) {
    // ".pak:" is five characters long. In "paks/data_01.pak:\settings\Skills.txt" it is found at
    // 12, so the result starts at 17: "\settings\Skills.txt". The line of the pak file itself,
    // "paks/data_01.pak", has no colon and gives "".
    size_t colon = e.path.find(".pak:");
    return colon == std::string::npos ? "" : e.path.substr(colon + 5);
}

// The length is tested first because s.size() - n is unsigned and would wrap for a text shorter
// than the tail. The comparison is case-sensitive.
bool EndsWith(const std::string &s, const char *tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Lists folders as well as files, relative to root and with forward slashes. The iterator's order
// is unspecified, so the sort is what makes two listings comparable.
std::vector<std::string> FilesBelow(const std::string &root) {
    std::vector<std::string> out;
    for (auto &e : fs::recursive_directory_iterator(root))
        out.push_back(fs::relative(e.path(), root).generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

// The world built twice, once for every test here.
class MkWorld : public ::testing::Test {
protected:
    // gtest runs this once before the first test of the suite. The tests therefore share the two
    // worlds and must not change them; what needs a writable copy makes one through PakRoot.
    static void SetUpTestSuite() {
        s_pRoot = new testsupport::TempDir;
        // Each build runs in a child whose working folder is an empty folder of the root, so
        // a file written beside the output would show.
        fs::create_directories(s_pRoot->file("cwd"));
        // Same options but for the output folder, so a difference between the two manifests can
        // come only from the builder itself.
        for (const char *name : {"one", "two"}) {
            fs::create_directories(s_pRoot->file(name));
            mkworld::Options o;
            o.out = s_pRoot->file(std::string(name) + "/world");
            o.worldDir = mkworld::DefaultWorldDir();
            auto r = testsupport::RunInChild(
                [&](int fd) {
                    // Goes back to the parent as the child's whole output: "built" on success,
                    // otherwise the reason. The comparison with "built" below then prints that
                    // reason when it fails.
                    std::string error;
                    // The working folder belongs to the whole process, so it is changed in the
                    // child; the test process keeps its own.
                    if (::chdir(s_pRoot->file("cwd").c_str()) != 0)
                        error = "cannot enter the working folder";
                    else if (mkworld::Build(o, &error) == mkworld::kBuilt)
                        error = "built";
                    (void)!::write(fd, error.data(), error.size());
                    // Ends the child at once, without atexit handlers or the destructors of static
                    // objects, so it never goes on into the test runner.
                    _exit(0);
                },
                60000);
            // A failed assertion returns from this function, so the second build is not tried
            // after a failed first one.
            ASSERT_TRUE(r.bExited);
            ASSERT_EQ(r.output, "built");
        }
    }
    static void TearDownTestSuite() {
        delete s_pRoot;
        s_pRoot = nullptr;
    }
    // The tests look at the first world; the second is there for the comparison in the first test.
    static std::string World() { return s_pRoot->file("one/world"); }

    // The paks and their list in the writable "data" folder of a fresh root, the pak list open.
    struct PakRoot {
        // Members are destroyed after the destructor's body has run, so the pak list is closed
        // before this folder object goes away.
        testsupport::TempDir dir;
        // What Open returned. The tests assert 4, one for each pak, before they read anything,
        // since a missing pak would otherwise show up as many unrelated failures.
        int nOpened = 0;
        // The data root and the download path must be set before the pak list opens, because Open
        // is given a path relative to them.
        PakRoot() {
            fs::create_directories(dir.file("data"));
            // The built world keeps the list under assets/ and the paks under paks/; here both
            // land side by side in data/.
            fs::copy_file(World() + "/assets/package.ini", dir.file("data/package.ini"));
            for (const char *pak : mkworld::kPakNames)
                fs::copy_file(World() + "/paks/" + pak, dir.file(std::string("data/") + pak));
            testsupport::UseDataRoot(dir.path());
            m_PreDownloadDirPath = dir.path() + "/";
            g_SetPakArchiveOpener(nullptr);
            g_SetPakFileMode(1);
            nOpened = g_pcPakList.Open("data\\package.ini");
        }
        // The pak list, the download path and the data root are global, so they are put back for
        // the next test. The list is closed first, while the folder it was opened from is still
        // the data root.
        ~PakRoot() {
            g_pcPakList.Close();
            m_PreDownloadDirPath.clear();
            testsupport::ClearDataRoot();
        }
    };

    // Owned by the suite: created in SetUpTestSuite, deleted in TearDownTestSuite, null outside
    // that span.
    static testsupport::TempDir *s_pRoot;
};

testsupport::TempDir *MkWorld::s_pRoot = nullptr;

TEST_F(MkWorld, SameWorldEveryRunAndNothingOutsideIt) {
    std::string one = testsupport::ReadText(s_pRoot->file("one/world/MANIFEST.txt"));
    ASSERT_FALSE(one.empty());
    // The manifest holds the size and digest of the files and pak entries, so equal texts stand
    // for equal contents. The checks below tie the first manifest to the real files.
    EXPECT_EQ(one, testsupport::ReadText(s_pRoot->file("two/world/MANIFEST.txt")));

    std::vector<std::string> all = FilesBelow(s_pRoot->path());
    for (const std::string &f : all) {
        // True for the folder itself and what lies below it. The added slash matters:
        // "one/world.tmp" differs from "one/world/" in its tenth character, so a leftover
        // temporary folder beside the world is reported.
        auto in = [&](const std::string &dir) { return f == dir || f.compare(0, dir.size() + 1, dir + "/") == 0; };
        EXPECT_TRUE(f == "cwd" || f == "one" || f == "two" || in("one/world") || in("two/world")) << f;
    }
    // The manifest names every file of the world but itself, with its size and digest.
    std::vector<std::string> files;
    // FilesBelow also returns folders, which have no manifest line, hence the test for regular
    // files.
    for (const std::string &f : FilesBelow(World()))
        if (fs::is_regular_file(World() + "/" + f) && f != mkworld::kManifestFile)
            files.push_back(f);
    std::vector<std::string> listed;
    for (const Entry &e : ReadManifest(World() + "/MANIFEST.txt"))
        if (ArchivePath(e).empty()) {
            listed.push_back(e.path);
            std::vector<unsigned char> bytes = testsupport::ReadFile(World() + "/" + e.path);
            EXPECT_EQ(bytes.size(), e.size) << e.path;
            EXPECT_EQ(Sha256(bytes), e.sha) << e.path;
        }
    // Neither list is sorted at this point. The files are in sorted order from FilesBelow, so the
    // manifest must name them in that same order, without gaps or duplicates.
    EXPECT_EQ(listed, files);
    // Beside the package list, the assets are the shipped layout files, the HUD pictures and what
    // start-up copies into the writable folder (guild tables, tool buttons, portraits).
    std::vector<std::string> shipped;
    for (const std::string &f : files) {
        // Splits the files in two: extra assets are checked only by their extension, while
        // everything else must match the exact list at the end of the test.
        const bool bExtra = f.compare(0, 7, "assets/") == 0 && f != "assets/package.ini";
        if (!bExtra)
            shipped.push_back(f);
        else
            EXPECT_TRUE(f.size() > 4 && (f.compare(f.size() - 4, 4, ".png") == 0 || f.compare(f.size() - 4, 4, ".jpg") == 0 ||
                                         f.compare(f.size() - 4, 4, ".ini") == 0 || f.compare(f.size() - 4, 4, ".spr") == 0 ||
                                         f.compare(f.size() - 4, 4, ".txt") == 0))
                << f;
    }
    for (const char *layout : {"assets/spr/uigiaodien/game_world.ini", "assets/ui/config/app.ini",
                               "assets/ui/config/downloader.ini", "assets/ui/config/scene_init.ini",
                               "assets/ui/config/scene_select_server.ini", "assets/ui/config/ui_panels.ini",
                               "assets/ui/config/scene_login.ini", "assets/ui/config/scene_select_player.ini",
                               "assets/ui/splash_logo.png", "assets/ui/download/bg.jpg", "assets/loginbg_2-9.jpg",
                               "assets/settings/tong/Tong_Level.txt", "assets/settings/tong/Tong_Setting.ini",
                               "assets/spr/uigiaodien/minimap_auto.spr", "assets/spr/uigiaodien/chandung_001.spr",
                               "assets/spr/uigiaodien/chandung_035.spr"})
        EXPECT_NE(std::find(files.begin(), files.end(), layout), files.end()) << layout;
    // An exact comparison: a new file outside assets/ fails here until it is added to this list,
    // in sorted order.
    EXPECT_EQ(shipped, (std::vector<std::string>{"assets/package.ini", "paks/data_01.pak", "paks/data_02.pak",
                                                 "paks/data_03.pak", "paks/data_04.pak", "server/map.pic",
                                                 "server/world.txt"}));
}

TEST_F(MkWorld, EveryEntryReadsExactThroughThePakList) {
    PakRoot root;
    ASSERT_EQ(root.nOpened, 4);
    std::map<std::string, int> perPak;
    int nGbk = 0;
    for (const Entry &e : ReadManifest(World() + "/MANIFEST.txt")) {
        std::string path = ArchivePath(e);
        if (path.empty())
            continue;
        // Counts by pak, with the part before the colon as key, for example "paks/data_01.pak".
        // The later size check thus proves that each of the four paks has at least one entry in
        // the manifest.
        ++perPak[e.path.substr(0, e.path.find(':'))];
        // The manifest shows GBK names in UTF-8; both forms find the entry.
        std::vector<std::string> forms = {path};
        std::string gbk = utf2gbk(path);
        // ASCII characters have the same bytes in GBK and UTF-8, so only names with other
        // characters change and are tried a second time.
        if (gbk != path) {
            forms.push_back(gbk);
            ++nGbk;
        }
        for (const std::string &form : forms) {
            KPakFile f;
            ASSERT_TRUE(f.Open(form.c_str())) << path;
            // Opening alone would not tell a pak entry from a loose file on disk; this shows that
            // the bytes come from the pak.
            EXPECT_TRUE(f.IsFileInPak()) << path;
            // Fatal on purpose: the buffer below is sized from the manifest, and a digest over a
            // wrong length would only hide the real difference.
            ASSERT_EQ(f.Size(), e.size) << path;
            std::vector<unsigned char> bytes(e.size);
            ASSERT_EQ(f.Read(bytes.data(), uint32_t(bytes.size())), e.size) << path;
            EXPECT_EQ(Sha256(bytes), e.sha) << path;
        }
    }
    EXPECT_GE(nGbk, 3) << "the character-type table, the interface's series file and the map flag";
    EXPECT_EQ(perPak.size(), 4u);
    // Sounds as the core finds them for the audio engine.
    for (const char *sound : {"sound/sound_c001.wav", "sound/sound_i001.wav"}) {
        std::string pakPath;
        XPackElemFileRef ref;
        EXPECT_TRUE(ResolveSoundPakPath(sound, "sound\\", pakPath, ref)) << sound;
        EXPECT_EQ(ref.nPackIndex, 3) << sound;
    }
    // This path comes from the core and not from the manifest, so it shows that the name the game
    // asks for matches the name that was packed.
    KPakFile kinds;
    EXPECT_TRUE(kinds.Open(g_szNpcKindFile) && kinds.IsFileInPak());
}

// Loads the pak entries with the loader their extension calls for; entries with other extensions
// are passed over. Extensions are matched in lower case, so the counts at the end also guard
// against a branch that no longer matches anything.
TEST_F(MkWorld, TablesSpritesPicturesAndScriptsLoad) {
    PakRoot root;
    ASSERT_EQ(root.nOpened, 4);
    int nTabs = 0, nInis = 0, nSprites = 0, nPictures = 0;
    for (const Entry &e : ReadManifest(World() + "/MANIFEST.txt")) {
        std::string path = ArchivePath(e);
        if (path.empty())
            continue;
        if (EndsWith(path, ".txt")) {
            KTabFile t;
            EXPECT_TRUE(t.Load(path.c_str())) << path;
            EXPECT_GE(t.GetHeight(), 1) << path;
            ++nTabs;
        } else if (EndsWith(path, ".ini") || EndsWith(path, ".wor")) {
            KIniFile ini;
            EXPECT_TRUE(ini.Load(path.c_str())) << path;
            ++nInis;
        } else if (EndsWith(path, ".spr")) {
            SPROFFS *pTable = nullptr;
            SPRHEAD *pHead = SprGetHeader(path.c_str(), pTable);
            // Fatal because the next line reads through the pointer. Each header obtained here is
            // released again before the next entry.
            ASSERT_NE(pHead, nullptr) << path;
            EXPECT_GE(pHead->Frames, 1) << path;
            SprReleaseHeader(pHead);
            ++nSprites;
        } else if (EndsWith(path, ".jpg") || EndsWith(path, ".png")) {
            KPakFile f;
            ASSERT_TRUE(f.Open(path.c_str()));
            std::vector<unsigned char> bytes(f.Size());
            f.Read(bytes.data(), uint32_t(bytes.size()));
            std::vector<unsigned char> rgba;
            int w = 0, h = 0;
            // Decoding fills the pixel buffer and both sizes. They start at 0, so a picture that
            // fails to decode also fails the size checks below.
            EXPECT_TRUE(eng::Image::decode(bytes.data(), bytes.size(), rgba, &w, &h)) << path;
            // The native places' pictures are small; the map's are whole tiles.
            const bool bPlace = path.find("\\place\\") != std::string::npos;
            EXPECT_EQ(w, bPlace ? 100 : 256) << path;
            EXPECT_EQ(h, bPlace ? 80 : 192) << path;
            ++nPictures;
        }
    }
    // Lower bounds, not exact counts, so content can be added without touching the test, while a
    // loader branch that is never reached still fails.
    EXPECT_GT(nTabs, 30);
    EXPECT_GE(nInis, 4);
    EXPECT_GE(nSprites, 10);
    EXPECT_GE(nPictures, 1);

    // Every script the interface list names compiles and runs its main chunk.
    KTabFile list;
    ASSERT_TRUE(list.Load("\\Ui\\script.txt"));
    int nScripts = 0;
    // Table rows count from 1 and the last one is GetHeight() itself, so the bound is inclusive. A
    // row with an empty first column names no script and is skipped.
    for (int r = 1; r <= list.GetHeight(); ++r) {
        char path[256] = {};
        list.GetString(r, 1, "", path, sizeof(path));
        if (!path[0])
            continue;
        // A fresh script state for each file: functions or globals left by one script cannot make
        // another one load.
        KLuaScript s;
        ASSERT_TRUE(s.Init());
        EXPECT_TRUE(s.Load(path)) << path;
        s.Exit();
        ++nScripts;
    }
    EXPECT_GE(nScripts, 2);
}

// Starts the real core on the built paks. The child does all the core work and prints one
// "name=value" line for each topic; the parent then checks the values. To add a check, print a new
// line in the child and compare its name below. The core's global state ends with the child and
// does not reach other tests.
TEST_F(MkWorld, CoreStartsOverThePaks) {
    PakRoot root;
    ASSERT_EQ(root.nOpened, 4);
    world::WorldDesc w;
    std::string error;
    // Read before the child runs, because the child uses it by reference. It is the expectation
    // side: the core's answers below are held against what the server is told.
    ASSERT_TRUE(world::ReadServerDesc(World(), &w, &error)) << error;

    auto result = testsupport::RunInChild(
        [&](int fd) {
            std::ostringstream o;
            // Boxes left from earlier are dropped, so the list printed after g_InitCore holds only
            // what start-up itself reported.
            eng::clearMessageBoxes();
            g_RegisterScenePlace();
            g_InitCore();
            o << "boxes=";
            for (auto &b : eng::takeMessageBoxes())
                o << b.text << ";";
            o << "\nhand=" << g_nHandSkill << "\nmelee=" << g_nMeleeWeaponSkill[0]
              << "\nskills=" << g_OrdinSkillsSetting.GetHeight() << "\n";
            // A null skill is printed as -1, so a failed lookup shows as a wrong value instead of
            // ending the child.
            KSkill *p = g_SkillManager.InstanceSkill(1, 1);
            o << "range=" << (p ? p->m_nAttackRadius : -1) << "\n";
            o << "missile=" << g_MisslesLib[2].m_nIndex << "/" << g_MisslesLib[2].m_nLifeTime << "\n";
            int nCell = -1;
            // Reads the raw table cell beside the radius of the loaded skill. The cell is expected
            // to be 0 and the radius 96, which shows that the radius comes from the level script
            // and not from the table. The default of -1 tells a missing cell from a stored 0.
            g_OrdinSkillsSetting.GetInteger(2, "AttackRadius", -1, &nCell);
            o << "cell=" << nCell << "\n";
            // Every item kind made as the 109 handler makes it: name, picture size and price from its table,
            // and its maximum durability with the repair price of a copy 20 short of it.
            o << "items=";
            for (const world::ItemDesc &i : w.items) {
                // A result above 0 is the index into Item; anything else counts as failure, and
                // the item is then printed with zeros.
                int n = ItemSet.Add(i.itemClass, i.genre, i.series, i.level, 0, int(i.detail), int(i.particular),
                                    nullptr, 3, 0);
                KItem *p = n > 0 ? &Item[n] : nullptr;
                // The core keeps names in TCVN and the description in UTF-8, so the description's
                // name is converted before the comparison. The outcome is printed as 1 or 0.
                o << i.key << ":" << (p && g_Utf8ToTcvn(i.name.c_str()) == p->m_szName) << ":"
                  << (p ? int(p->m_btPicWidth) : 0) << "x" << (p ? int(p->m_btPicHeight) : 0) << ":"
                  << (p ? p->m_nPrice : 0) << ":" << (p ? p->GetMaxDurability() : 0);
                // Items that do not wear report -1 and get no repair part, so potions, scrolls and
                // charms end after the durability.
                if (p && p->GetMaxDurability() > 0) {
                    p->SetDurability(p->GetMaxDurability() - 20);
                    o << "/" << p->CanRepair() << "/" << p->GetRepairPrice();
                }
                o << ",";
            }
            o << "\n";
            // Shops by their number: the goods of each, by item name.
            o << "shops=";
            // Walks the description's slots and asks the core for the same shop and position, so
            // the order of the goods is checked too. A slot written "-" finds no item and prints
            // 0.
            for (const world::ShopDesc &shop : w.shops)
                for (size_t k = 0; k < shop.goods.size(); ++k) {
                    const KItem *p = BuySell.GetItem(BuySell.GetItemIndex(shop.id, int(k)));
                    const world::ItemDesc *i = w.FindItem(shop.goods[k]);
                    o << shop.id << ":" << shop.goods[k] << ":"
                      << (p && i && g_Utf8ToTcvn(i->name.c_str()) == p->m_szName) << ",";
                }
            // The numbered questions the development server asks, as the script actions read them.
            o << "\nstrings=";
            // Prints a 1 for each text that is not empty, so three found texts give "111".
            for (int n : {10195, 11432, 11433}) {
                char sz[128];
                g_GetStringRes(n, sz, sizeof(sz));
                o << (sz[0] ? 1 : 0);
            }
            // Ground objects and drops: the object kind of their data rows.
            o << "\nobjects=";
            for (const world::GroundDesc &g : w.ground)
                o << g.key << ":" << ObjSet.GetDataIDKind(g.dataId) << ",";
            o << "drop:" << ObjSet.GetDataIDKind(w.drops.moneyDataId) << "\n";
            // Every NPC's figure: the stand sprite its type names, found in the paks, four frames in
            // each of eight directions.
            o << "figures=";
            // Prints key, frames and directions for each NPC. An empty sprite name or a sprite
            // missing from the paks gives 0 directions, so the key in the output tells which
            // figure is broken.
            for (const world::NpcDesc &n : w.npcs) {
                char spr[256] = {};
                int nFrames = Npc[1].GetNormalNpcActionSpr(n.templ, 0, spr, sizeof(spr));
                SPROFFS *pTable = nullptr;
                SPRHEAD *pHead = spr[0] ? SprGetHeader(spr, pTable) : nullptr;
                o << n.key << ":" << nFrames << ":" << (pHead ? pHead->Directions : 0) << ",";
                if (pHead)
                    SprReleaseHeader(pHead);
            }
            // The two player figures have no NPC entry, so they are looked up by type name through
            // the static form of the same query.
            for (const char *type : {"MainMan", "MainLady"}) {
                char spr[256] = {};
                int nFrames = KNpcRes::GetNormalNpcActionSpr(type, 0, spr, sizeof(spr), &g_NpcResList);
                SPROFFS *pTable = nullptr;
                SPRHEAD *pHead = spr[0] ? SprGetHeader(spr, pTable) : nullptr;
                o << type << ":" << nFrames << ":" << (pHead ? pHead->Directions : 0) << ",";
                if (pHead)
                    SprReleaseHeader(pHead);
            }
            o << "\n";
            // Waits at most 500 times 2 ms, about one second, for the scene place to become ready.
            // The loop does not fail by itself; a scene that never gets ready shows up in the
            // values printed later.
            for (int i = 0; i < 500 && !g_ScenePlace.IsReady(); ++i)
                usleep(2000);
            // The map as the world-entry message opens it: the sub world around the entry's
            // region, the scene place and the obstacle map.
            const int rx = w.entry.x / 512, ry = w.entry.y / 1024;
            // A region is 512 units wide and 1024 high, and its id holds y in the upper 16 bits
            // and x in the lower. The entry (2816, 6656) gives rx = 5 and ry = 6, so the id is (6
            // << 16) | 5 = 393221.
            bool bOpen = SubWorld->LoadMapC(w.mapId, w.mapId, (ry << 16) | rx, w.entry.x, w.entry.y, true);
            o << "open=" << bOpen << " " << g_ScenePlace.GetPlaceFolder() << " "
              << SubWorld->m_Region[SubWorld->m_nCenterRegion].m_RegionID << "\n";
            // takeMessageBoxes was already called after start-up, so this counts the boxes raised
            // since then, opening the map included.
            o << "boxes2=" << eng::takeMessageBoxes().size() << "\n";
            // The focus must be set before Breathe, and the wait below must end before obstacles
            // are asked for. Loading is taken as done when the index is -1, with a limit of 500
            // times 10 ms, about five seconds.
            g_ScenePlace.SetFocusPosition(w.entry.x, w.entry.y);
            g_ScenePlace.Breathe();
            for (int i = 0; i < 500 && g_ScenePlace.GetLoadingIndex() != -1; ++i)
                usleep(10000);
            // Every cell of the map against the picture, at its middle.
            int nWrong = 0, nWalls = 0;
            std::string first;
            for (size_t r = 0; r < w.cells.size(); ++r)
                for (size_t c = 0; c < w.cells[r].size(); ++c) {
                    // A region is 16 cells wide and 32 high, a cell 32 units square; adding 16
                    // gives its middle. In a map starting at region column 3, cell column 4 gives
                    // (48 + 4) * 32 + 16 = 1680.
                    int x = (w.regionX0 * 16 + int(c)) * 32 + 16, y = (w.regionY0 * 32 + int(r)) * 32 + 16;
                    // The obstacle kind, the low half of the cell value.
                    int want = int(testsupport::PictureCellValue(w.cells[r][c]) & 0x0F);
                    int got = g_ScenePlace.GetObstacleInfo(x, y);
                    nWalls += want != 0;
                    // The increment runs only on a mismatch, because && stops earlier otherwise.
                    // It counts all mismatches but records only the first, as "column,row:value".
                    if (got != want && nWrong++ == 0)
                        first = std::to_string(c) + "," + std::to_string(r) + ":" + std::to_string(got);
                }
            // With no mismatch the text after "wrong=" is "0 ", trailing space included, and the
            // parent compares it exactly so.
            o << "walls=" << nWalls << "\nwrong=" << nWrong << " " << first << "\n";
            o << "entry=" << g_ScenePlace.GetObstacleInfo(w.entry.x, w.entry.y) << "\n";
            // Items and money on the ground stay on the client while the player walks to them: a
            // minute at least, 18 frames a second.
            o << "lasting=";
            // Puts an object at the entry and counts how often Activate keeps it alive, up to 18 *
            // 60 = 1080 frames. The count also ends when the slot no longer carries its own index,
            // and is 0 when the object could not be added.
            auto lasting = [&](const std::string &key, int nDataID) {
                const int i = ObjSet.ClientAdd(0, nDataID, 0, 0, 0, w.entry.x, w.entry.y, KObjItemInfo{});
                int nFrames = 0;
                while (i > 0 && nFrames < 18 * 60 && Object[i].m_nIndex == i && Object[i].Activate())
                    ++nFrames;
                o << key << ":" << nFrames << ",";
            };
            for (const world::GroundDesc &g : w.ground)
                lasting(g.key, g.dataId);
            lasting("drop", w.drops.moneyDataId);
            o << "\n";
            // Everything is sent in one go at the end, so a child that dies on the way delivers
            // none of these lines.
            std::string s = o.str();
            (void)!::write(fd, s.data(), s.size());
            _exit(0);
        },
        20000);
    ASSERT_TRUE(result.bExited) << result.output;
    std::map<std::string, std::string> out;
    std::istringstream in(result.output);
    // Splits at the first '=', so a value may contain further ones. Lines without '=' are ignored.
    for (std::string line; std::getline(in, line);)
        if (line.find('=') != std::string::npos)
            out[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    EXPECT_EQ(out["boxes"], "") << "no start-up file is missing";
    EXPECT_EQ(out["hand"], "1");
    EXPECT_EQ(out["melee"], "1") << "the worn sword strikes as the hand";
    EXPECT_EQ(out["skills"], "4");
    EXPECT_EQ(out["range"], "96") << "from the level script";
    EXPECT_EQ(out["cell"], "0");
    EXPECT_EQ(out["missile"], "2/20") << "skill 2's missile";
    // Each item reads key, name match, size, price and maximum durability, then whether it can be
    // repaired and for how much. Weapon: 100 / 100 = 1 a point, times 20 lost points = 20. Armour:
    // 80 / 100 rounds down to 0, so 20 points cost 0.
    EXPECT_EQ(out["items"], "weapon:1:1x1:100:50/1/20,armour:1:1x1:80:50/1/0,potion:1:1x1:10:-1,"
                            "scroll:1:1x1:20:-1,charm:1:1x1:200:-1,")
        << "equipment wears from 50; a point costs a hundredth of the price, rounded down first";
    EXPECT_EQ(out["shops"], "1:potion:1,1:weapon:1,1:scroll:1,1:-:0,1:-:0,1:-:0,1:-:0,1:-:0,1:potion:1,2:scroll:1,")
        << "the empty slots sell nothing; the ninth is the small life potion automatic play buys";
    EXPECT_EQ(out["strings"], "111") << "the town menu's and the guided sellers' questions";
    EXPECT_EQ(out["objects"], "potion1:3,money1:4,drop:4") << "Item and Money rows";
    EXPECT_EQ(out["figures"], "shopkeeper:4:8,villager:4:8,wolf1:4:8,wolf2:4:8,wolf3:4:8,keeper:4:8,grocer:4:8,envoy:4:8,MainMan:4:8,MainLady:4:8,");
    EXPECT_EQ(out["open"], "1 \\maps\\test " + std::to_string((6 << 16) | 5));
    EXPECT_EQ(out["boxes2"], "0");
    // The walls are counted from the picture. A picture of open ground would let an empty obstacle
    // map pass the cell comparison, so a real number of walls is demanded.
    EXPECT_GT(std::atoi(out["walls"].c_str()), 300);
    EXPECT_EQ(out["wrong"], "0 ");
    EXPECT_EQ(out["entry"], "0");
    // 1080 is the limit of the counting loop, so the value means that no object ended before the
    // minute was over.
    EXPECT_EQ(out["lasting"], "potion1:1080,money1:1080,drop:1080,");
}

// Compares the description the world was built from with the one the built world hands to the
// server, then pins down the values that other parts depend on.
TEST_F(MkWorld, ServerDescriptionRoundTrips) {
    world::WorldDesc desc, server;
    world::WorldArt art;
    std::string error;
    ASSERT_TRUE(world::ReadWorldFolder(mkworld::DefaultWorldDir(), &desc, &art, &error)) << error;
    ASSERT_TRUE(world::ReadServerDesc(World(), &server, &error)) << error;
    // Both sides are turned into the same text form, so a failure prints the differing line. The
    // cells are compared by themselves just below.
    EXPECT_EQ(world::ServerWorldText(server), world::ServerWorldText(desc));
    EXPECT_EQ(server.cells, desc.cells);
    // Written again, read again: the same text.
    testsupport::TempDir again;
    ASSERT_TRUE(world::WriteServerDesc(server, again.path(), &error)) << error;
    world::WorldDesc third;
    ASSERT_TRUE(world::ReadServerDesc(again.path(), &third, &error)) << error;
    EXPECT_EQ(world::ServerWorldText(third), world::ServerWorldText(server));

    EXPECT_EQ(server.mapId, 1);
    EXPECT_EQ(server.mapFolder, "test");
    EXPECT_EQ(server.mapName, "Làng Thử");
    EXPECT_EQ(server.entry.x, 2816);
    EXPECT_EQ(server.entry.y, 6656);
    // 96 rows of 64 cells make a map of 3 regions by 4, at 32 rows and 16 columns a region. The
    // row count is fatal because row 0 is read next.
    ASSERT_EQ(server.cells.size(), 96u);
    EXPECT_EQ(server.cells[0].size(), 64u);
    EXPECT_TRUE(server.IsOpen(2816, 6656));
    // East of the entry the road is open all the way into the wilds.
    for (int x = 2816; x < 4096 - 32; x += 32)
        EXPECT_TRUE(server.IsOpen(x, 6656)) << x;
    // Accounts keep the client's digest of the password, never the password.
    std::map<std::string, std::pair<uint32_t, size_t>> accounts;
    for (const world::AccountDesc &a : server.accounts) {
        char digest[33];
        // The expected digest is made from the account's name, so in this world the password of
        // each account is its own name. The buffer holds 32 hex digits and the closing zero.
        ZEF_StringToMD5String(digest, a.name.c_str());
        EXPECT_EQ(a.digest, digest) << a.name;
        accounts[a.name] = {a.result, a.roles.size()};
    }
    // Each account maps to its login result and its number of roles. A map is used so that the
    // order of the accounts does not matter to this comparison.
    EXPECT_EQ(accounts, (std::map<std::string, std::pair<uint32_t, size_t>>{
                            {"tester", {1, 2}},
                            {"newbie", {1, 0}},
                            {"locked", {11, 0}},
                            {"expired", {5, 0}},
                            {"alpha", {1, 1}},
                            {"beta", {1, 1}}}));
    // This access does depend on order: "tester" must stay the first account of the description.
    const world::AccountDesc &tester = server.accounts[0];
    ASSERT_EQ(tester.roles.size(), 2u);
    EXPECT_EQ(tester.roles[0].name, "Kiếm Khách");
    EXPECT_EQ(tester.roles[0].series, 0);
    EXPECT_EQ(tester.roles[0].level, 5);
    // 30 cells less three free ones are 27 carried items, and the worn weapon makes 28.
    EXPECT_EQ(tester.roles[0].items.size(), 28u)
        << "potions, a portal scroll, a travel charm, spoils to sell (three of the 30 cells free) and a worn weapon";
    std::vector<std::string> worn;
    // Leaves out the goods at place 3 that have no wear, so what remains is what lies elsewhere or
    // has lost durability. The text gives item, place, x, y and wear.
    for (const world::RoleItem &i : tester.roles[0].items)
        if (i.place != 3 || i.wear)
            worn.push_back(i.item + " " + std::to_string(i.place) + " " + std::to_string(i.x) + " " +
                           std::to_string(i.y) + " " + std::to_string(i.wear));
    EXPECT_EQ(worn, std::vector<std::string>{"weapon 2 3 0 20"}) << "the weapon slot, 20 of its 50 gone";
    EXPECT_EQ(tester.roles[1].name, "Lan Anh");
    EXPECT_EQ(tester.roles[1].sex, 1);
    EXPECT_EQ(tester.roles[1].series, 2);
    ASSERT_NE(server.FindSkill(1), nullptr);
    // The same 96 that the core reports for skill 1 in the test above, so server and client agree
    // on the reach.
    EXPECT_EQ(server.FindSkill(1)->range, 96);
    int nWolves = 0;
    for (const world::NpcDesc &n : server.npcs)
        nWolves += n.role == world::NpcRole::Monster && n.name == "Sói Xám" && n.life == 60 && n.camp == 2;
    EXPECT_EQ(nWolves, 3);
    std::vector<std::string> places;
    for (const world::TrainingDesc &t : server.training) {
        places.push_back(t.name);
        // 6 * 512 = 3072 is the left edge of region column 6, one column east of the entry's.
        EXPECT_GE(t.at.x, 6 * 512) << t.key << " lies in the wilds";
    }
    EXPECT_EQ(places, (std::vector<std::string>{"Rừng Sói", "Đồi Cỏ", "Bờ Suối", "Bìa Rừng", "Đồng Hoang"}))
        << "as many as the list of the band below level 20";
}

// Fills a description by hand with values that are awkward to write and read as text, and expects
// them back unchanged. It needs no built world and therefore no fixture.
TEST(ServerDesc, AWorldBuiltInCodeRoundTrips) {
    world::WorldDesc w;
    w.mapId = 5;
    w.mapFolder = "test";
    w.mapName = "Làng Thử";
    w.regionX0 = 3;
    w.regionY0 = 6;
    w.regionsX = 1;
    w.regionsY = 1;
    w.entry = {10, 20}; // the server does not judge placements
    // One region: 32 rows of 16 cells. Rows come first, so cells[3][4] is row 3, column 4.
    w.cells.assign(32, std::string(16, '.'));
    w.cells[3][4] = 'T'; // any obstacle character
    world::ItemDesc potion;
    potion.key = "potion";
    // Fields are written as "field = value", so a value that itself contains " = " shows that only
    // the first one separates.
    potion.name = "Bình = Máu";
    potion.genre = 1;
    // Larger than a signed 32-bit number can hold, like the seed below, so reading it back through
    // a signed type would fail.
    potion.detail = 4000000000u;
    w.items = {potion};
    world::NpcDesc n;
    n.key = "v";
    n.name = "Dân Làng";
    n.route = {{1, 2}, {3, 4}};
    // Square brackets mark the heading of a record, so a text containing them must not be taken
    // for one.
    n.speech = "Chào bạn! [x]";
    w.npcs = {n};
    w.skills = {{1, 96, 25, 0, false}, {2, 400, 10, 1000, true}};
    // The same item twice, because the position in the list is the shop slot: duplicates have to
    // stay.
    w.shops = {{1, {"potion", "potion"}}};
    w.training = {{"hill", "Đồi Cỏ", {3, 4}}, {"heath", "Đồng Hoang", {5, 6}}};
    world::RoleDesc r;
    r.name = "Kiếm Khách";
    r.time = -5;
    // The first item leaves the wear at its default and the second sets it to 7, so both the short
    // and the full form are written.
    r.items = {{"potion", 3, 1, 2}, {"potion", 1, 0, 0, 7}};
    world::AccountDesc a;
    a.name = "tester";
    a.digest = "digest";
    a.roles = {r};
    w.accounts = {a};
    w.newRole.nativePlaces = {53, 20, 121};
    w.seed = 4000000000u;

    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(world::WriteServerDesc(w, dir.path(), &error)) << error;
    world::WorldDesc back;
    ASSERT_TRUE(world::ReadServerDesc(dir.path(), &back, &error)) << error;
    EXPECT_EQ(world::ServerWorldText(back), world::ServerWorldText(w));
    EXPECT_EQ(back.cells, w.cells);
    // Region (3, 6) starts at (1536, 6144). Column 4 adds 128 and row 3 adds 96, which gives
    // (1664, 6240), the cell set to 'T' above.
    EXPECT_FALSE(back.IsOpen(3 * 512 + 4 * 32, 6 * 1024 + 3 * 32));
    EXPECT_EQ(back.items[0].name, "Bình = Máu");
    EXPECT_EQ(back.accounts[0].roles[0].time, -5);
    ASSERT_EQ(back.accounts[0].roles[0].items.size(), 2u);
    EXPECT_EQ(back.accounts[0].roles[0].items[1].wear, 7);
    ASSERT_EQ(back.training.size(), 2u);
    EXPECT_EQ(back.training[1].name, "Đồng Hoang");
    EXPECT_EQ(back.training[1].at.y, 6);

    // Only the account list, a role's item unknown: what the account server's tests build,
    // into a folder not made yet.
    world::WorldDesc accounts;
    accounts.mapFolder = "test";
    accounts.mapName = "x";
    accounts.accounts = {a};
    ASSERT_TRUE(world::WriteServerDesc(accounts, dir.file("new/world"), &error)) << error;
    // "back" still holds the first world, so the count of 1 also shows that reading replaces the
    // old accounts instead of adding to them.
    ASSERT_TRUE(world::ReadServerDesc(dir.file("new/world"), &back, &error)) << error;
    EXPECT_EQ(back.accounts.size(), 1u);

    // A text that cannot come back is refused at writing.
    w.npcs[0].speech = "two\nlines";
    EXPECT_FALSE(world::WriteServerDesc(w, dir.path(), &error));
    EXPECT_NE(error.find("does not read back"), std::string::npos) << error;
}

// Builds into one folder three ways: new, over an earlier world, and over a folder that is none.
// Each step reuses the same options and changes only what it is about.
TEST(MkWorldSeed, SeedGoesToTheServerAndTheTiles) {
    testsupport::TempDir dir;
    mkworld::Options o;
    o.worldDir = mkworld::DefaultWorldDir();
    o.out = dir.file("w");
    // The seed is given explicitly, and the server description has to carry exactly this value.
    o.bSeed = true;
    o.seed = 77;
    std::string error;
    ASSERT_EQ(mkworld::Build(o, &error), mkworld::kBuilt) << error;
    world::WorldDesc w;
    ASSERT_TRUE(world::ReadServerDesc(o.out, &w, &error)) << error;
    EXPECT_EQ(w.seed, 77u);
    // Building over an earlier world replaces it.
    std::string before = testsupport::ReadText(o.out + "/MANIFEST.txt");
    o.seed = 78;
    ASSERT_EQ(mkworld::Build(o, &error), mkworld::kBuilt) << error;
    // The manifest carries digests, so a seed that reaches any listed content changes its text.
    EXPECT_NE(testsupport::ReadText(o.out + "/MANIFEST.txt"), before);
    // The sibling folder with ".tmp" must be gone after a successful build as well as after a
    // refused one.
    EXPECT_FALSE(fs::exists(o.out + ".tmp"));

    // A folder that is no world is never replaced.
    ASSERT_TRUE(testsupport::WriteFile(dir.file("mine/notes.txt"), "keep"));
    o.out = dir.file("mine");
    // A refused output folder is kFailed; kBadDescription is the result for faults in the
    // description itself. The existing file must still have its old text afterwards.
    EXPECT_EQ(mkworld::Build(o, &error), mkworld::kFailed);
    EXPECT_NE(error.find("is not a world"), std::string::npos) << error;
    EXPECT_EQ(testsupport::ReadText(dir.file("mine/notes.txt")), "keep");
    EXPECT_FALSE(fs::exists(dir.file("mine.tmp")));
}

// ---- bad descriptions ----

// A copy of the description with one change.
class BadDescription : public ::testing::Test {
public:
    // The cases share one folder, so the old copy is removed first; otherwise an extra file from
    // one case would still be there in the next and give the wrong error.
    void Fresh() {
        fs::remove_all(m_Dir.file("world"));
        fs::copy(mkworld::DefaultWorldDir(), m_Dir.file("world"), fs::copy_options::recursive);
    }
    std::string Desc(const std::string &name) const { return m_Dir.file("world/" + name); }
    std::vector<std::string> Lines(const std::string &name) const {
        std::vector<std::string> out;
        std::istringstream in(testsupport::ReadText(Desc(name)));
        for (std::string l; std::getline(in, l);)
            out.push_back(l);
        return out;
    }
    void WriteLines(const std::string &name, const std::vector<std::string> &lines) {
        std::string text;
        for (const std::string &l : lines)
            text += l + "\n";
        ASSERT_TRUE(testsupport::WriteFile(Desc(name), text));
    }
    testsupport::TempDir m_Dir;
};

TEST_F(BadDescription, StopsWithFileLineAndLeavesNoWorld) {
    struct Case {
        const char *what;
        std::function<void(BadDescription &)> change;
        const char *error; // the start of the message
    };
    // Makes a change that adds one file, zz.txt, to an otherwise good description. The lambda
    // keeps only the pointer, which is fine for string literals, as they live as long as the
    // program.
    auto extra = [](const char *text) {
        return [text](BadDescription &t) { ASSERT_TRUE(testsupport::WriteFile(t.Desc("zz.txt"), text)); };
    };
    const Case cases[] = {
        {"a line that does not parse", extra("[item x]\nname = x\ngenre = 0\nthis is no field\n"),
         "zz.txt:4: neither \"[kind name]\" nor \"field = value\""},
        {"a field before any record", extra("# comment\nname = x\n"), "zz.txt:2: a field before the first record"},
        {"an unknown record kind", extra("[dragon red]\n"), "zz.txt:1: unknown record kind \"dragon\""},
        {"an unknown field", extra("[item x]\nname = x\ngenre = 0\ncolor = red\n"),
         "zz.txt:4: unknown field \"color\" of item"},
        {"a number that is none", extra("[item x]\nname = x\ngenre = one\n"),
         "zz.txt:3: \"genre\": not a whole number: \"one\""},
        {"a missing field", extra("[item x]\nname = x\n"), "zz.txt:1: item without \"genre\""},
        {"an item key of two words", extra("[item a b]\nname = x\ngenre = 0\n"),
         "zz.txt:1: an item is named by one word"},
        {"too few picture rows",
         [](BadDescription &t) {
             auto rows = t.Lines("map.pic");
             rows.pop_back();
             t.WriteLines("map.pic", rows);
         },
         "map.pic:96: the picture has 95 rows, the map 96"},
        {"a short picture row",
         [](BadDescription &t) {
             auto rows = t.Lines("map.pic");
             rows[9].pop_back();
             t.WriteLines("map.pic", rows);
         },
         "map.pic:10: a row of 63 cells, the map has 64"},
        {"an unknown cell character",
         [](BadDescription &t) {
             auto rows = t.Lines("map.pic");
             rows[4][2] = 'Q';
             t.WriteLines("map.pic", rows);
         },
         "map.pic:5: unknown cell character 'Q' in column 3"},
        {"a placement outside the map", extra("[ground g]\nname = x\nkind = 4\ndata = 2\nat = 100 6656\nmoney = 1\n"),
         "zz.txt:5: (100, 6656) is outside the map"},
        {"a placement in a wall", extra("[ground g]\nname = x\nkind = 4\ndata = 2\nat = 2565 6405\nmoney = 1\n"),
         "zz.txt:5: (2565, 6405) is in a wall"},
        {"a route point in a wall",
         extra("[npc v2]\nname = x\nrole = villager\ntempl = 2\nhome = 2720 6592\nroute = 2565 6405\n"),
         "zz.txt:6: (2565, 6405) is in a wall"},
        {"a duplicate NPC", extra("[npc wolf1]\nname = x\nrole = monster\ntempl = 3\nhome = 3328 6400\n"),
         "zz.txt:1: duplicate name \"wolf1\""},
        {"a duplicate role", extra("[role Lan Anh]\naccount = newbie\n"), "zz.txt:1: duplicate name \"Lan Anh\""},
        {"a duplicate account", extra("[account tester]\ndigest = F5D1278E8109EDD94E1E4197E04873B9\n"),
         "zz.txt:1: duplicate name \"tester\""},
        {"a password instead of a digest", extra("[account other]\ndigest = other\n"),
         "zz.txt:2: \"digest\": 32 upper-case hex digits"},
        {"an unknown item in a shop", extra("[shop 9]\ngoods = potion sword\n"), "zz.txt:2: no item \"sword\""},
        {"a missing level script", extra("[skill 9]\nrange = 10\nscript = \\script\\skill\\none.lua\n"),
         "zz.txt:3: no level script \"\\script\\skill\\none.lua\""},
    };
    // The cases run one after the other on the same folders, so each must start from a fresh copy
    // and leave no output for the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        // An ASSERT that fails inside a change returns only from that function, so the build below
        // still runs.
        c.change(*this);
        mkworld::Options o;
        o.worldDir = m_Dir.file("world");
        o.out = m_Dir.file("out");
        std::string error;
        EXPECT_EQ(mkworld::Build(o, &error), mkworld::kBadDescription);
        // Only the start is compared, so the builder may add more detail after the expected text.
        EXPECT_EQ(error.compare(0, std::strlen(c.error), c.error), 0) << error;
        // A bad description must stop the build without leaving a finished world or its temporary
        // folder.
        EXPECT_FALSE(fs::exists(o.out));
        EXPECT_FALSE(fs::exists(o.out + ".tmp"));
    }
}

} // namespace
