/*
 * Writes the region files of a small test map and makes the sprites those files name.
 * WritePaintMap and PaintPlaceSprites walk the same regions and take object names from the same
 * helpers, so they match as long as both get the same spec. In each region's object list the point
 * leaves come first and the above-head objects follow.
 */
#include "support/paint_place.h"

#include "support/solid_sprite.h"

namespace testsupport {

namespace {

std::string PointName(int rx, int ry) {
    return "point" + std::to_string(rx) + "_" + std::to_string(ry) + ".spr";
}

// The name carries no index, so all leaves of a region share one sprite. Each further leaf moves
// by (4, 8): leaf 1 of region (2, 1) stands at (1128, 1132).
BuildinRecord Point(int rx, int ry, int i) {
    BuildinRecord point;
    point.name = PointName(rx, ry);
    point.posX = point.endX = rx * 512 + 100 + 4 * i;
    point.posY = ry * 1024 + 100 + 8 * i;
    point.endY = static_cast<uint32_t>(point.posY);
    for (auto &corner : point.corners)
        corner[1] = 3000; // drawn from any row
    return point;
}

SprWriter Solid(std::array<uint8_t, 3> rgb, uint16_t w, uint16_t h) {
    return SolidFrameSprite(w, h, 0, 0, {{rgb, w, h, 0, 0}});
}

} // namespace

// The index is part of the name, so each object has a sprite of its own: quad 2 of region (2, 1)
// is "above_quad2_1_2.spr" at (1074, 1826). A kind other than "anim" or "quad" keeps the record's
// default flags, animation and size.
BuildinRecord PaintPlaceAbove(int rx, int ry, const char *kind, int i) {
    BuildinRecord o;
    o.name =
        std::string("above_") + kind + std::to_string(rx) + "_" + std::to_string(ry) + "_" + std::to_string(i) + ".spr";
    o.posX = rx * 512 + 50;
    o.posY = ry * 1024 + 800 + i; // below the paint rectangle's top in every row
    for (auto &c : o.corners) {
        c[0] = o.posX;
        c[1] = o.posY;
    }
    const std::string k = kind;
    if (k == "anim")
        o.animation = 1;
    if (k == "quad") {
        o.flags = 0x300;
        o.w = 16;
        o.h = 16;
    }
    return o;
}

bool WritePaintMap(const std::string &root, const PaintPlaceSpec &spec) {
    for (int ry = 0; ry < 3; ++ry)
        for (int rx = 0; rx < 5; ++rx) {
            const bool centre = rx == 2 && ry == 1;
            RegionFileBuilder b;
            GroundSectionSpec ground;
            ground.tiles.push_back({});
            CoverRecord cover;
            cover.x = rx * 512;
            cover.y = ry * 1024;
            cover.w = 10;
            cover.h = 10;
            ground.covers.push_back(cover);
            b.Section(4, GroundSection(ground));
            BuildinSectionSpec s;
            const int points = 1 + (centre ? spec.nExtraPoints : 0);
            for (int i = 0; i < points; ++i)
                s.objects.push_back(Point(rx, ry, i));
            s.point = static_cast<uint16_t>(points);
            s.objects.push_back(PaintPlaceAbove(rx, ry, "anim", 0));
            s.objects.push_back(PaintPlaceAbove(rx, ry, "plain", 0));
            s.objects.push_back(PaintPlaceAbove(rx, ry, "quad", 0));
            // Starts at 1 because quad 0 was already added above, as in every region.
            if (centre)
                for (int i = 1; i <= spec.nQuads; ++i)
                    s.objects.push_back(PaintPlaceAbove(rx, ry, "quad", i));
            // Whatever is not a leaf counts as above-head. With nQuads 4 and nExtraPoints 2 the
            // centre holds 10 objects, 3 of them leaves, so this is 7.
            s.above = static_cast<uint16_t>(s.objects.size() - points);
            b.Section(5, BuildinSection(s));
            if (!WriteRegionFile(root, kPaintMapFolder, rx, ry, b.Bytes()))
                return false;
        }
    return true;
}

std::vector<std::pair<std::string, SprWriter>> PaintPlaceSprites(const PaintPlaceSpec &spec) {
    std::vector<std::pair<std::string, SprWriter>> out;
    // Default records supply these two names, since WritePaintMap leaves the names of its tile and
    // cover unset.
    out.emplace_back(TileRecord{}.name, Solid(kPaintTileRgb, 32, 32));
    out.emplace_back(CoverRecord{}.name, Solid(kPaintCoverRgb, 10, 10));
    for (int ry = 0; ry < 3; ++ry)
        for (int rx = 0; rx < 5; ++rx) {
            out.emplace_back(PointName(rx, ry), Solid(kPaintPointRgb, 24, 40));
            for (const char *kind : {"anim", "plain", "quad"})
                out.emplace_back(PaintPlaceAbove(rx, ry, kind, 0).name, Solid(kPaintAboveRgb, 16, 16));
            // The region and index range must stay equal to those in WritePaintMap, or extra quads
            // would lack sprites.
            if (rx == 2 && ry == 1)
                for (int i = 1; i <= spec.nQuads; ++i)
                    out.emplace_back(PaintPlaceAbove(rx, ry, "quad", i).name, Solid(kPaintAboveRgb, 16, 16));
        }
    return out;
}

} // namespace testsupport
