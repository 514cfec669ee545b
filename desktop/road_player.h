#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "desktop/control_client.h"
#include "desktop/road_script.h"
#include "platform/engine/geometry.h"
#include "platform/engine/message_box.h"

// The scripted player of the desktop client (--play). It plays a parsed script step by step
// from the main loop, after each drawn frame and before the swap: it reads the scene and the core
// only then, and changes nothing itself; everything goes through the host's touch and key
// entries and the devserver's control socket.
//
// Files, into the shots folder: "NN-stage.png" as each stage ends (NN its number from 01), a
// `shot NAME` as "NN-stage-NAME.png", and on a failed step "NN-stage-fail.png" with the node
// tree as "NN-stage-fail.tree.txt". Lines on the output: "road: stage S passed in T s" for each
// stage, "road: stage S line L failed: reason" for a failure.
//
// Message boxes: a box must be taken by the step right after the one during which it came
// (`wait core box TEXT` or `expect core box TEXT`); else that step fails the stage with the
// box's text. A box that comes during a wait for anything else fails it at once.
//
// Matching of `wait event` and `wait core log`: each match moves a cursor past the matched line,
// so two waits for one text need two lines.
//
// `walk to X Y` holds the stick towards the map point, turning it each frame, and lets go once
// the character stands within kRoadWalkNear of it; a walk to an NPC or object follows it as it
// moves. A tap on an NPC or object outside the middle of the frame (the frame less
// kRoadOnScreenMargin of each side, clear of the HUD) or farther than kRoadTapNear from the
// character walks the same way until it stands there, then taps. Of several NPCs of the tapped name the one tapped
// last is kept while it lives, else the nearest is taken.
//
// A drop (`tap drop`, `walk to drop`) is the ground object of that name nearest the point where
// the NPC of the last matched "kill npc=ID" line was last seen, no farther than kRoadDropNear.
//
// A failed step's reason ends with what the player saw last: the last line of the devserver's
// record, and, after a tap on a name in that stage, whether that name shows on the screen.
constexpr int kRoadWalkNear = 96;
constexpr float kRoadOnScreenMargin = 0.25f;
constexpr int kRoadTapNear = 240;
constexpr int kRoadDropNear = 192;
constexpr const char *kRoadKillEvent = "kill npc=";

class RoadPlayer {
public:
    struct Options {
        std::string shotsDir = ".";
        std::string controlPath;
        std::string reader; // the record's reader named in `status`; empty: the shared one
        int frameWidth = 0, frameHeight = 0;            // for the pictures; 0: the director's frame size
        std::function<double()> clock;                  // monotonic seconds; null: the steady clock
        std::function<void(const std::string &)> print; // null: standard output
        int touchId = 0;
    };

    enum { kStatusPassed = 0, kStatusFailed = 2 };

    RoadPlayer(RoadScript script, Options options);
    ~RoadPlayer();
    RoadPlayer(const RoadPlayer &) = delete;
    RoadPlayer &operator=(const RoadPlayer &) = delete;

    // After a frame was drawn, before the swap. Ends the director's loop when the script ends.
    void afterFrame();
    bool finished() const { return m_finished; }
    int status() const { return m_status; }
    const std::string &failure() const { return m_failure; }
    // Ends a run that stopped early (frames ran out): a failure of the current step.
    void abort(const std::string &reason);

    // File names for stage n (from 1).
    static std::string StageFileStem(int stageNumber, const std::string &stage);

private:
    enum class Poll { Running, Done, Failed };
    struct Box {
        eng::MessageBoxEntry entry;
        size_t step; // the step running when it came
    };

    double now() const;
    void print(const std::string &line) const;
    void takeBoxes();
    void takeLog();
    Poll startStep(const RoadStep &s, std::string *why);
    Poll pollStep(const RoadStep &s, std::string *why);
    // The wait's condition now; *why says what is missing when false. Fails hard through *hard.
    bool condition(const RoadStep &s, std::string *why, bool *hard);
    bool probe(const RoadProbe &p, std::string *why, bool *hard);
    bool fetchEvents(std::string *why);
    bool matchEvent(const std::string &text);
    // A tap or drag begun or played on (the repeat's actions too).
    Poll startAction(const RoadStep &s, std::string *why);
    Poll pollAction(const RoadStep &s, std::string *why);
    Poll pollRepeat(const RoadStep &s, std::string *why);
    Poll pollWalk(const RoadStep &s, std::string *why);
    Poll pollTap(const RoadStep &s, std::string *why);
    bool failBox(std::string *why) const;
    // Where the named thing of a tap or walk stands now: map point and frame pixels.
    bool locate(RoadWalkTarget target, const std::string &name, int *mapX, int *mapY, eng::Vec2 *pixels,
                std::string *why);
    // Turns the held stick towards the map point; *distance how far the character is from it.
    bool steer(int mapX, int mapY, double *distance, std::string *why);
    void noteKill(const std::string &line);
    void trackNpcs();
    std::string seenLast();
    void touch(int phase, const eng::Vec2 &pixels);
    void endStage();
    void fail(const std::string &reason);
    bool isBoxStep(const RoadStep &s) const;
    std::string pictureSize(int *w, int *h) const;

    RoadScript m_script;
    Options m_opt;
    ControlClient m_control;
    size_t m_next = 0; // next step to start
    size_t m_current = SIZE_MAX;
    bool m_started = false; // the current step has started
    double m_stepStart = 0;
    int m_phase = 0; // within a step of several frames
    eng::Vec2 m_point, m_point2;
    eng::Vec2 m_centre; // the joystick's home while a walk steers
    double m_actionStart = 0;

    // The repeat in play.
    double m_turnDue = 0;
    int m_turns = 0;
    bool m_acting = false;
    std::string m_turnMiss; // why the last turn's action found no target

    // Taps on names: the last of the stage, and where the tapped NPCs were seen last.
    std::string m_tapName;
    RoadOp m_tapOp = RoadOp::TapNpc;
    int m_taps = 0;
    uint32_t m_tapNpcId = 0;
    struct Seen {
        uint32_t id;
        int x, y;
    };
    std::vector<Seen> m_tapped;
    bool m_killKnown = false;
    uint32_t m_killId = 0;
    int m_killX = 0, m_killY = 0;
    std::vector<uint32_t> m_typing;
    double m_lastStatus = -1;

    int m_stage = 0; // number of the current stage, 0 before the first
    std::string m_stageName;
    double m_stageStart = 0;

    std::vector<Box> m_boxes;
    std::vector<std::string> m_events;
    size_t m_eventCursor = 0;
    std::vector<std::string> m_log;
    size_t m_logCursor = 0;
    int m_logObserver = 0;
    std::shared_ptr<std::mutex> m_logLock;
    std::shared_ptr<std::vector<std::string>> m_logIn;

    bool m_finished = false;
    int m_status = kStatusPassed;
    std::string m_failure;
};
