#pragma once

// A small world description for the game-server tests, on the client test world's map: map 5,
// regions x 3..7 and y 6..8 (512 x 1024 map units), the town region (5, 7) with the entry at the
// client test world's centre, the wilds to the east. A wall stands at cell column 100 on the
// first 20 cell rows, north of the road east.

#include <string>

#include "tools/mkworld/world_desc.h"

namespace toolstest {

constexpr int kEntryX = 5 * 512 + 100, kEntryY = 7 * 1024 + 200;
constexpr int kWallX = 100 * 32 + 16, kWallY = 6 * 1024 + 5 * 32 + 16; // a wall cell's middle

inline world::WorldDesc GameTestWorld() {
    world::WorldDesc w;
    w.mapId = 5;
    w.mapFolder = "test";
    w.mapName = "Làng Thử";
    w.regionX0 = 3;
    w.regionY0 = 6;
    w.regionsX = 5;
    w.regionsY = 3;
    w.entry = {kEntryX, kEntryY};
    w.townRegions = {{5, 7}};
    const int cols = w.regionsX * 16, rows = w.regionsY * 32;
    for (int r = 0; r < rows; ++r) {
        std::string row(size_t(cols), '.');
        if (r < 20)
            row[size_t(100 - w.regionX0 * 16)] = '#';
        w.cells.push_back(row);
    }
    world::ItemDesc potion;
    potion.key = "potion";
    potion.name = "Bình Máu Nhỏ";
    potion.genre = 1;
    potion.price = 10;
    world::ItemDesc weapon;
    weapon.key = "weapon";
    weapon.name = "Kiếm Gỗ";
    weapon.price = 100;
    weapon.height = 3;
    w.items = {potion, weapon};

    world::NpcDesc shop;
    shop.key = "shopkeeper";
    shop.name = "Ông Chủ Tiệm";
    shop.role = world::NpcRole::Shopkeeper;
    shop.kind = 3;
    shop.life = 100;
    shop.home = {kEntryX - 64, kEntryY};
    shop.shop = 1;
    world::NpcDesc villager;
    villager.key = "villager";
    villager.name = "Dân Làng";
    villager.role = world::NpcRole::Villager;
    villager.kind = 3;
    villager.home = {kEntryX, kEntryY + 100};
    villager.route = {{kEntryX, kEntryY + 100}, {kEntryX + 200, kEntryY + 100}};
    villager.speech = "Chào bạn!";
    w.npcs = {shop, villager};
    // Wolves in the wilds: (6, 7) and, beyond the wall, (7, 7).
    const world::Point homes[3] = {{6 * 512 + 300, kEntryY}, {6 * 512 + 300, kEntryY - 400}, {7 * 512 + 300, kEntryY}};
    for (int i = 0; i < 3; ++i) {
        world::NpcDesc wolf;
        wolf.key = "wolf" + std::to_string(i + 1);
        wolf.name = "Sói Xám";
        wolf.role = world::NpcRole::Monster;
        wolf.kind = 0;
        wolf.camp = 2;
        wolf.life = 60;
        wolf.home = homes[i];
        wolf.wanderRange = 0; // stays home unless it chases: the tests place the player
        wolf.chaseRange = 160;
        wolf.biteMin = 2;
        wolf.biteMax = 4;
        wolf.bitePeriodMs = 1500;
        wolf.biteSkill = 3;
        wolf.respawnMs = 10000;
        wolf.corpseMs = 3000;
        wolf.exp = 10;
        w.npcs.push_back(wolf);
    }
    world::GroundDesc ground;
    ground.key = "potion1";
    ground.name = "Bình Máu Nhỏ";
    ground.kind = 3;
    ground.dataId = 3;
    ground.at = {kEntryX + 64, kEntryY};
    ground.item = "potion";
    world::GroundDesc money;
    money.key = "money1";
    money.name = "50";
    money.kind = 4;
    money.dataId = 4;
    money.at = {kEntryX, kEntryY + 64};
    money.money = 50;
    w.ground = {ground, money};
    world::SkillDesc hand;
    hand.id = 1;
    hand.range = 96;
    hand.damage = 25;
    hand.cooldownMs = 0;
    world::SkillDesc ranged;
    ranged.id = 2;
    ranged.range = 400;
    ranged.damage = 10;
    ranged.cooldownMs = 1000;
    ranged.missile = true;
    world::SkillDesc bite;
    bite.id = 3;
    bite.range = 64;
    w.skills = {hand, ranged, bite};
    w.shops = {{1, {"potion", "weapon"}}};
    w.drops.items = {"potion"};
    w.drops.moneyMin = 10;
    w.drops.moneyMax = 20;
    w.drops.moneyDataId = 4;

    world::RoleDesc kk;
    kk.name = "Kiếm Khách";
    kk.level = 5;
    kk.money = 100;
    kk.life = 100;
    kk.skills = {1, 2};
    kk.leftSkill = 1;
    kk.items = {{"potion", 3, 0, 0}, {"potion", 3, 1, 0}};
    world::RoleDesc la;
    la.name = "Lan Anh";
    la.sex = 1;
    la.series = 2;
    la.level = 3;
    la.skills = {1};
    world::AccountDesc tester;
    tester.name = "tester";
    tester.digest = "digest";
    tester.roles = {kk, la};
    w.accounts = {tester};
    return w;
}

} // namespace toolstest
