#pragma once

#include <string>
#include <vector>

#include "desktop/node_path.h"

// A player script: one command per line, UTF-8; blank lines and lines whose first non-blank
// character is "#" are skipped. Words are separated by blanks; a word in double quotes may hold
// blanks (\" and \\ inside). A text that ends a command (type, server, wait event, wait text, the
// probes npc, box and log) is its one quoted word or else the rest of its words joined by one
// blank. Waits and expects may end with "within N" (seconds, 1..600; default 30). The first
// command is a stage.
//
//   stage NAME
//   wait scene TYPE | wait node PATH | wait gone PATH | wait text PATH TEXT | wait core PROBE
//   wait event TEXT | wait ms N
//   expect <any wait form but ms>          checked once
//   tap node PATH | tap npc NAME | tap object NAME | tap drop NAME
//   drag joystick DIR MS                   DIR 0..63, MS 0..60000
//   walk to X Y | walk to npc NAME | walk to object NAME | walk to drop NAME   (may end "within N")
//   repeat ACTION every MS until WAIT      ACTION a tap or drag, MS 100..60000, WAIT a wait form
//   type TEXT | key return | key backspace | key escape
//   server CMD | shot NAME
//
// Probes: in-world, reconnect-state N, npc NAME, bag >= N, life < max, sound PATH N, box none,
// box TEXT, log TEXT. "expect no overlap": no two texts of the running scene intersect (the
// player also checks it at the end of every stage).
//
// A drop is the ground object of that name that the NPC of the last matched "kill npc=ID" line of
// the devserver's record left where it fell. A tap on an NPC or object off the screen walks to it
// first. `repeat` does its action, then again every MS until the wait holds; the wait's "within"
// bounds the whole loop, and an action that finds no target waits for the next turn.

enum class RoadOp {
    Stage,
    WaitScene,
    WaitNode,
    WaitGone,
    WaitText,
    WaitCore,
    WaitEvent,
    WaitMs,
    TapNode,
    TapNpc,
    TapObject,
    TapDrop,
    DragJoystick,
    WalkTo,
    Type,
    Key,
    Server,
    Shot,
    Repeat,
};

// What a walk heads for: a map point or a thing found by name each frame.
enum class RoadWalkTarget { Point, Npc, Object, Drop };

enum class RoadKey { Return, Backspace, Escape };

enum class RoadProbeKind { InWorld, InGuild, ReconnectState, Npc, BagAtLeast, LifeBelowMax, Sound, BoxNone, Box, Log, NoOverlap };

struct RoadProbe {
    RoadProbeKind kind = RoadProbeKind::InWorld;
    std::string text; // npc name, sound path, box or log text
    int number = 0;   // reconnect state, bag count, sound count
};

struct RoadStep {
    RoadOp op = RoadOp::Stage;
    int line = 0;
    std::string source;  // the line as written, trimmed
    bool expect = false; // a wait form checked once
    int withinSeconds = 30;
    std::string text; // stage, scene type, wait text, event text, npc or object name, typed text, command, shot
    NodePath path;
    RoadProbe probe;
    int number = 0;  // wait ms, joystick direction, map x
    int number2 = 0; // joystick hold in ms, map y
    RoadKey key = RoadKey::Return;
    RoadWalkTarget walkTarget = RoadWalkTarget::Point; // walk to: text names the NPC or object
    std::vector<RoadStep> body;                        // repeat: the action, then the wait; number is the period in ms
};

struct RoadScript {
    std::string file;
    std::vector<RoadStep> steps;
};

constexpr int kRoadDefaultWithinSeconds = 30;
constexpr size_t kRoadMaxScriptBytes = 1u << 20;
constexpr size_t kRoadMaxLineBytes = 4096;
constexpr int kRoadMinRepeatMs = 100;
constexpr int kRoadMaxRepeatMs = 60000;

// *error is "file:line: reason".
bool ParseRoadScript(const std::string &text, const std::string &file, RoadScript *out, std::string *error);
bool LoadRoadScript(const std::string &path, RoadScript *out, std::string *error);
// The wait's subject as a failure names it ("node tag:1000", "core bag >= 1").
std::string DescribeRoadStep(const RoadStep &step);
