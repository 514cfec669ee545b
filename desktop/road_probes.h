#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/engine/geometry.h"

// What the scripted player reads of the core: main thread only, between frames. Each returns
// false with *why when the thing looked at is not there (no core yet, no such NPC).

// m_bIsPlayerInGame with the client player's NPC bound.
bool RoadInWorld();
// The client player is in a guild as its own guild button sees it.
bool RoadInGuild();
// A live NPC of the set with that name (UTF-8, compared in the core's code page); its index.
bool RoadFindNpc(const std::string &utf8Name, int *npcIndex, std::string *why);
// Of the live NPCs with that name not dying: the one with server id preferId when there is one,
// else the nearest to the map point.
bool RoadFindNpcNear(const std::string &utf8Name, uint32_t preferId, int mapX, int mapY, int *npcIndex,
                     std::string *why);
// The NPC with that server id.
bool RoadFindNpcById(uint32_t id, int *npcIndex);
// A ground object of the set with that name; its index.
bool RoadFindObject(const std::string &utf8Name, int *objIndex, std::string *why);
// The ground object with that name nearest the map point, no farther than maxDistance.
bool RoadFindObjectNear(const std::string &utf8Name, int mapX, int mapY, int maxDistance, int *objIndex,
                        std::string *why);
// The NPC's server id.
uint32_t RoadNpcId(int npcIndex);
// Map points of an NPC and of a ground object.
bool RoadNpcPosition(int npcIndex, int *mapX, int *mapY);
bool RoadObjectPosition(int objIndex, int *mapX, int *mapY);
// Entries of the client player's bag.
bool RoadBagCount(int *count, std::string *why);
// The client player's NPC map point.
bool RoadOwnPosition(int *mapX, int *mapY, std::string *why);
// What holds the client player's NPC where it stands, for a walk toward the map point that does
// not move: its doing and command, whether its states let it move, the report hold against the
// world frame, and the barrier one run step toward the point.
std::string RoadOwnMotion(int towardX, int towardY);
// The client player's NPC life and its maximum.
bool RoadLife(int *life, int *lifeMax, std::string *why);
// "playEffect PATH ..." calls of the silent audio engine's record.
bool RoadSoundCount(const std::string &path, int *count, std::string *why);
// Where an NPC's or ground object's map point shows, in frame pixels (the core's map-to-view
// conversion of the sub world, then the zoom of the world layers, then the view scales).
bool RoadNpcPixels(int npcIndex, eng::Vec2 *pixels, std::string *why);
bool RoadObjectPixels(int objIndex, eng::Vec2 *pixels, std::string *why);
bool RoadMapPointPixels(int mapX, int mapY, eng::Vec2 *pixels, std::string *why);

// The automatic reconnect lives in the main scene; the scene that owns one hands out its state
// here. Without a source the reconnect-state probe fails, naming the missing source.
void SetRoadReconnectStateSource(std::function<int()> source);
bool RoadReconnectState(int *state, std::string *why);

// The joystick's home and radius, engine coordinates: "Position" (plus "ParentAlign" of the
// visible area) and "Radius" of the entry "Joystick" of the main scene's layout file.
constexpr const char *kRoadLayoutFile = "spr/uigiaodien/game_world.ini";
constexpr const char *kRoadLayoutSectionPrefix = "VelmarossaMobile.";
bool RoadJoystick(eng::Vec2 *centre, float *radius, std::string *why);

// No two texts the running scene shows intersect: labels with a string, buttons with a title, edit
// boxes and the sprite buttons of menus (their pictures carry their captions), as rectangles in
// the scene's coordinates; a label is measured by its lines of text within its box. A text inside
// another (a button's own caption) does not count, nor does one wholly under an opaque picture
// drawn after it, nor do the world's moving layers (names over heads and over things on the
// ground follow the map, not the layout). False names the pairs.
bool RoadNoTextOverlap(std::string *why);
