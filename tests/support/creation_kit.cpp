/*
 * Builds in-memory and on-disk test data for the two scenes where a character is created: layout
 * tables, solid-colour sprites and pictures, and the place list's ini text. Small local helpers
 * make one layout section, one sprite or one picture, and the public functions combine them under
 * the paths and section names used here. PlacePicturePath and PlaceColour link the parts: the art
 * is stored by them, and a place entry names its picture through the same path. Sizes shared with
 * the header come from CreationPoints, so changing them there resizes the art too.
 */
#include "support/creation_kit.h"

#include "support/files.h"
#include "support/login_kit.h"
#include "support/picture_writers.h"
#include "support/spr_writer.h"

namespace testsupport {

namespace {

using Keys = std::vector<std::pair<std::string, std::string>>;

// Puts "Position" first and appends the further keys in the order given. Nothing is merged, so a
// "Position" in the further keys would become a second entry.
LayoutSection At(const std::string &name, const std::string &position, Keys more = {}) {
    Keys keys{{"Position", position}};
    keys.insert(keys.end(), more.begin(), more.end());
    return {name, keys};
}

SprWriter Solid(int w, int h, int frames, std::array<uint8_t, 3> colour) {
    SprWriter s;
    s.width = static_cast<uint16_t>(w);
    s.height = static_cast<uint16_t>(h);
    for (int f = 0; f < frames; ++f) {
        // Each frame gets its own palette entry, 10 greener than the last, so frames can be told
        // apart by colour: {110, 110, 110} with 3 frames gives greens 110, 120 and 130. The cast
        // wraps past 255, so a high green with many frames would turn dark.
        s.palette.push_back({colour[0], static_cast<uint8_t>(colour[1] + 10 * f), colour[2]});
        s.AddFrame(static_cast<uint16_t>(w), static_cast<uint16_t>(h), 0, 0,
                   std::vector<SprPixel>(static_cast<size_t>(w) * h, {static_cast<uint8_t>(f), 255}));
    }
    return s;
}

Picture Plain(int w, int h, std::array<uint8_t, 3> c) {
    Picture p;
    p.width = w, p.height = h;
    // Four bytes a pixel, so 100 x 80 takes 32000. The loop below steps by whole pixels and sets
    // alpha to 255, fully opaque.
    p.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < p.rgba.size(); i += 4) {
        p.rgba[i] = c[0], p.rgba[i + 1] = c[1], p.rgba[i + 2] = c[2], p.rgba[i + 3] = 255;
    }
    return p;
}

} // namespace

std::string PlacePicturePath(int id) {
    // Id 121 is the one PNG. AddCreationArt picks its encoder by the same test, so change both
    // together or the extension will not match the data.
    return "\\spr\\ui3\\place\\place_" + std::to_string(id) + (id == 121 ? ".png" : ".jpg");
}

std::array<uint8_t, 3> PlaceColour(int id) {
    switch (id) {
    case 20:
        return {200, 40, 40};
    case 53:
        return {40, 200, 40};
    // Covers 121 and every id not listed, so two unlisted places cannot be told apart by colour.
    default:
        return {40, 40, 200};
    }
}

// The table is built on the first call and shared by all callers after that; copy it to vary a
// layout.
const LayoutTable &CreationLayouts() {
    static const LayoutTable s_layouts = {
        {"scene_native_place.ini",
         {
             At("Panel", "640,360"),
             At("Description", "640,120"),
             At("Background", "640,360", {{"ScaleToScreen", "1,1"}}),
             At("Leaf_Effect", "100,650"),
             At("Menu", "0,0", {{"HorizontalPadding", "20"}, {"ParentContentAlign", "0.5,0.1"}}),
             At("Place_List", "0,0"),
             At("Place_Picture", "450,250"),
             {"KuiSelNativePlace.AutoLayout.Anchor.107.0", {{"AnchorPoint", "0.5,0.5"}}},
             {"KuiSelNativePlace.AutoLayout.Anchor.230.0", {{"AnchorPoint", "0,0"}}},
             {"KuiSelNativePlace.AutoLayout.Anchor.245.0", {{"AnchorPoint", "0,0"}}},
             {"KuiSelNativePlace.AutoLayout.Anchor.252.0", {{"AnchorPoint", "0,0"}}},
             {"KuiSelNativePlace.AutoLayout.Anchor.261.0", {{"AnchorPoint", "0.5,0.5"}}},
         }},
        {"scene_new_player.ini",
         {
             At("Panel", "640,360"),
             At("Menu", "640,80", {{"HorizontalPadding", "20"}}),
             At("Background", "640,360", {{"ScaleToScreen", "1,1"}}),
             At("Leaf_Effect", "100,650"),
             At("Series_Menu", "150,450", {{"VerticalPadding", "5"}}),
             At("Series_Background", "150,450"),
             At("Role_Male", "900,400"),
             At("Role_Female", "1100,400"),
             At("RoleName_Edit", "660,380"),
             At("Property_Text", "640,680"),
             {"KuiNewPlayer.AutoLayout.Anchor.422.0", {{"AnchorPoint", "0.5,0.5"}}},
         }},
        {"ui_panels.ini",
         {
             {"KuiSelNativePlace.Generated.C", {{"A", "10"}}},
         }},
    };
    return s_layouts;
}

bool AddCreationArt(SpritePak &pak, const CreationArtOptions &options) {
    const std::string login = "\\Spr\\Ui3\\登入界面\\";
    // Switching this off leaves out only the panel's sprite; all the other art is still added.
    if (options.placePanel)
        pak.AddWhole(PakSprPath(login + "登陆界面_8_选择新手村.spr"),
                     Solid(static_cast<int>(CreationPoints::kPanelW), static_cast<int>(CreationPoints::kPanelH), 1,
                           {70, 70, 70}));
    for (const char *name : {"登陆界面_8_确定.spr", "登陆界面_8_取消.spr"})
        pak.AddWhole(PakSprPath(login + "选存档角色按钮\\" + name), Solid(120, 60, 3, {110, 110, 110}));
    pak.AddWhole(PakSprPath(login + "登陆界面_7_角色名.spr"), Solid(300, 200, 1, {60, 60, 60}));
    for (const char *name : {"登陆界面_7_确定.spr", "登陆界面_7_取消.spr"})
        pak.AddWhole(PakSprPath(login + "新建角色按钮\\" + name), Solid(120, 60, 3, {110, 110, 110}));
    pak.AddWhole(PakSprPath(login + "新建角色按钮\\登陆界面_7_选择人物.spr"), Solid(100, 240, 1, {50, 50, 50}));
    for (const char *name : {"金", "木", "水", "火", "土"})
        pak.AddWhole(PakSprPath(login + "新建角色按钮\\登陆界面_7_" + name + ".spr"),
                     Solid(80, 40, 3, {120, 120, 120}));
    // The standing figures; the login kit holds actions 0 and 1.
    const char *series[] = {"金", "木", "水", "火", "土"};
    for (int s = 0; s < 5; ++s)
        for (int sex = 0; sex < 2; ++sex) {
            // Sex 0 is 男 and 1 is 女, so s = 0, sex = 0 gives 角色_金_男_2.spr. The order of the series
            // array must agree with the index FigureColour takes.
            const std::string name =
                login + "选存档人物\\角色_" + series[s] + "_" + (sex ? "女" : "男") + "_2.spr";
            pak.AddWhole(PakSprPath(name), Solid(60, 100, 3, FigureColour(s, sex, 2, 0)));
        }
    for (int id : {20, 53, 121}) {
        // JPEG is lossy, so the decoded colours of 20 and 53 may differ slightly from PlaceColour,
        // while the PNG of 121 keeps its colour exactly.
        const Picture pic = Plain(100, 80, PlaceColour(id));
        pak.AddFile(PlacePicturePath(id), id == 121 ? EncodePng(pic) : EncodeJpeg(pic));
    }
    // The row picture is a plain file in the pak's folder, and its write gives the function's
    // result.
    return WriteFile(pak.dir().file("ui/textbg_1.png"),
                     EncodePng(Plain(static_cast<int>(CreationPoints::kRowW), static_cast<int>(CreationPoints::kRowH),
                                     {30, 30, 90})));
}

// The count is free text, not derived from the places, so a test can write one that disagrees with
// the sections that follow.
std::string NativePlaceListText(const std::string &count, const std::vector<PlaceSection> &places) {
    std::vector<IniSection> sections;
    IniSection list{"List", {}};
    if (!count.empty())
        list.keys.push_back({"Count", count});
    sections.push_back(list);
    for (size_t i = 0; i < places.size(); ++i) {
        const PlaceSection &p = places[i];
        // Sections are named by index, not by place id: ids 53 and 20 in that order become [0] and
        // [1].
        IniSection s{std::to_string(i), {}};
        if (!p.id.empty())
            s.keys.push_back({"Id", p.id});
        // The flag, not the text, decides whether the key appears, so an empty name can still be
        // written as a key with no value.
        if (p.hasName)
            s.keys.push_back({"Name", p.name});
        if (p.hasImage)
            s.keys.push_back({"Img", p.image});
        if (p.hasDesc)
            s.keys.push_back({"Desc", p.desc});
        sections.push_back(s);
    }
    return IniText(sections);
}

// The flags keep their defaults, so Name, Img and Desc are all written. AddCreationArt makes
// pictures only for 20, 53 and 121; another id gets a path with no picture from there.
PlaceSection Place(int id, const std::string &name, const std::string &desc) {
    PlaceSection p;
    p.id = std::to_string(id);
    p.name = name;
    p.image = PlacePicturePath(id);
    p.desc = desc;
    return p;
}

} // namespace testsupport
