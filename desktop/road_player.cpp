/*
 * Plays a script of steps against the running scene, advancing it from afterFrame. A step begins
 * in startStep and, while it is Running, is polled again on later calls; both judge waits through
 * condition, and taps, drags and walks go out as touches in frame pixels. Message boxes, log lines
 * and the devserver's events are collected in records that the waits consume. Ending a stage
 * writes its picture, while a failure writes a picture and the node tree; either a failure or the
 * script's end stops the director.
 */
#include "desktop/road_player.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "desktop/node_path.h"
#include "desktop/road_coords.h"
#include "desktop/road_probes.h"
#include "platform/engine/debug_dump.h"
#include "platform/engine/director.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/layer.h"
#include "platform/engine/touch_input.h"
#include "platform/engine/utf8.h"
#include "platform/host/log.h"

namespace {

// Bounds the steps that finish at once within a single call; the remaining ones go on at the next
// call.
constexpr size_t kMaxStepsPerFrame = 64;
// Limits both the log inbox, which refuses lines once full, and the records that Bound halves.
constexpr size_t kMaxRecordLines = 200000;
constexpr double kStatusPollSeconds = 0.25;
constexpr size_t kMaxTrackedNpcs = 64;

bool IsInputStep(RoadOp op) {
    switch (op) {
    case RoadOp::TapNode:
    case RoadOp::TapNpc:
    case RoadOp::TapObject:
    case RoadOp::TapDrop:
    case RoadOp::DragJoystick:
    case RoadOp::WalkTo:
    case RoadOp::Type:
    case RoadOp::Key:
        return true;
    default:
        return false;
    }
}

bool IsWait(RoadOp op) {
    switch (op) {
    case RoadOp::WaitScene:
    case RoadOp::WaitNode:
    case RoadOp::WaitGone:
    case RoadOp::WaitText:
    case RoadOp::WaitCore:
    case RoadOp::WaitEvent:
    case RoadOp::WaitMs:
        return true;
    default:
        return false;
    }
}

// Drops the older half of a record that grew too long, keeping the cursor on the same line.
void Bound(std::vector<std::string> &lines, size_t &cursor) {
    // With 200001 lines and the cursor at 150000, 100000 lines go and the cursor becomes 50000. A
    // cursor inside the dropped half moves to the oldest line kept.
    if (lines.size() <= kMaxRecordLines)
        return;
    size_t drop = lines.size() / 2;
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(drop));
    cursor = cursor > drop ? cursor - drop : 0;
}

// Finds a line holding text at or after the cursor; moves the cursor past it.
bool MatchFrom(const std::vector<std::string> &lines, size_t &cursor, const std::string &text) {
    // A miss leaves the cursor alone, so the same lines are searched again with whatever has been
    // added. A hit also passes over the lines before it, so waits must come in the order of the
    // record.
    for (size_t i = cursor; i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos) {
            cursor = i + 1;
            return true;
        }
    return false;
}

// What a stage leaves on screen has no texts over each other (no stage begun yet: nothing to check).
bool StageLeavesNoOverlap(int stage, std::string *why) {
    if (stage <= 0 || RoadNoTextOverlap(why))
        return true;
    *why = "at the stage's end: " + *why;
    return false;
}

} // namespace

RoadPlayer::RoadPlayer(RoadScript script, Options options)
    : m_script(std::move(script)), m_opt(std::move(options)), m_control(m_opt.controlPath),
      m_logLock(std::make_shared<std::mutex>()), m_logIn(std::make_shared<std::vector<std::string>>()) {
    // The observer holds shared pointers rather than this, so a call that outlasts the player
    // still writes to living memory. The mutex lets lines come from other threads.
    auto lock = m_logLock;
    auto in = m_logIn;
    m_logObserver = host::addLogObserver([lock, in](const std::string &line) {
        std::lock_guard<std::mutex> g(*lock);
        if (in->size() < kMaxRecordLines)
            in->push_back(line);
    });
}

RoadPlayer::~RoadPlayer() {
    // The observer shares ownership of the inbox, so without this it would go on filling it after
    // the player is gone.
    host::removeLogObserver(m_logObserver);
}

std::string RoadPlayer::StageFileStem(int n, const std::string &stage) {
    char buf[16];
    // Stage 3 named "login" gives "03-login"; the leading zero keeps the files in stage order when
    // sorted by name.
    std::snprintf(buf, sizeof(buf), "%02d-", n);
    return buf + stage;
}

double RoadPlayer::now() const {
    // The clock must count in seconds, because its differences are compared with withinSeconds.
    // Stage, step and action times all come from here, so a substituted clock governs them
    // together.
    if (m_opt.clock)
        return m_opt.clock();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void RoadPlayer::print(const std::string &line) const {
    if (m_opt.print) {
        m_opt.print(line);
        return;
    }
    std::fprintf(stdout, "%s\n", line.c_str());
    std::fflush(stdout);
}

// Stores the size through w and h and returns the directory for the pictures. A size option of
// zero or less falls back to the director's frame size, an empty directory to the current one.
std::string RoadPlayer::pictureSize(int *w, int *h) const {
    const eng::Size &f = eng::Director::instance().frameSize();
    *w = m_opt.frameWidth > 0 ? m_opt.frameWidth : static_cast<int>(f.width);
    *h = m_opt.frameHeight > 0 ? m_opt.frameHeight : static_cast<int>(f.height);
    return m_opt.shotsDir.empty() ? std::string(".") : m_opt.shotsDir;
}

void RoadPlayer::takeBoxes() {
    // Marks a box with the step in progress or, between steps, with the one about to start.
    // failBox compares this mark with m_current.
    for (eng::MessageBoxEntry &e : eng::takeMessageBoxes())
        m_boxes.push_back(Box{std::move(e), m_current == SIZE_MAX ? m_next : m_current});
}

void RoadPlayer::takeLog() {
    std::vector<std::string> in;
    {
        // The lock covers only the swap, so threads that log do not wait while the lines are moved
        // into m_log.
        std::lock_guard<std::mutex> g(*m_logLock);
        in.swap(*m_logIn);
    }
    for (std::string &l : in)
        m_log.push_back(std::move(l));
    Bound(m_log, m_logCursor);
}

bool RoadPlayer::isBoxStep(const RoadStep &s) const {
    return s.op == RoadOp::WaitCore && s.probe.kind == RoadProbeKind::Box;
}

// Boxes and log lines are collected before any step runs, so conditions see what the frame has
// produced. Steps that finish at once follow each other in the same call, while a Running step or
// a finished input step ends it.
void RoadPlayer::afterFrame() {
    if (m_finished)
        return;
    takeBoxes();
    takeLog();
    for (size_t guard = 0; guard < kMaxStepsPerFrame && !m_finished; ++guard) {
        // SIZE_MAX means that no step is in progress.
        if (m_current == SIZE_MAX) {
            if (m_next >= m_script.steps.size()) {
                std::string overlap;
                if (!StageLeavesNoOverlap(m_stage, &overlap)) {
                    fail(overlap);
                    return;
                }
                endStage();
                print("road: script passed");
                m_finished = true;
                eng::Director::instance().end();
                return;
            }
            m_current = m_next++;
            m_started = false;
        }
        const RoadStep &s = m_script.steps[m_current];
        std::string why;
        Poll r;
        if (!m_started) {
            // Boxes of the launch belong to the first stage's steps.
            bool launch = s.op == RoadOp::Stage && m_stage == 0;
            // A box still in the list when a step starts was not claimed by a Box step, so it
            // fails the script here. Two boxes at once therefore need two Box steps in a row.
            if (!m_boxes.empty() && !isBoxStep(s) && !launch) {
                fail("message box: " + m_boxes.front().entry.text);
                return;
            }
            // Set before startStep, since some steps call pollStep from there and time themselves
            // by m_stepStart.
            m_started = true;
            m_stepStart = now();
            m_phase = 0;
            r = startStep(s, &why);
        } else {
            r = pollStep(s, &why);
        }
        // m_current stays set, so the next call polls this same step.
        if (r == Poll::Running)
            return;
        if (r == Poll::Failed) {
            fail(why);
            return;
        }
        m_current = SIZE_MAX;
        // Stopping here lets the engine run a frame on the input, and lets takeBoxes collect a box
        // it raised before the next step begins.
        if (IsInputStep(s.op))
            return; // the next step after the next frame
    }
}

void RoadPlayer::abort(const std::string &reason) {
    // After the script has passed or failed this does nothing, so the first outcome stands.
    if (!m_finished)
        fail(reason);
}

// Takes frame pixels. The stick and the taps share one touch id, so a finger that is down must be
// lifted before the next Began.
void RoadPlayer::touch(int phase, const eng::Vec2 &p) {
    eng::hostTouch(m_opt.touchId, static_cast<eng::TouchPhase>(phase), p.x, p.y);
}

RoadPlayer::Poll RoadPlayer::startStep(const RoadStep &s, std::string *why) {
    switch (s.op) {
    case RoadOp::Stage:
        // The check and endStage come before the counters change, because both concern the stage
        // being left: endStage names its picture and its line from the old m_stage and
        // m_stageName.
        if (!StageLeavesNoOverlap(m_stage, why))
            return Poll::Failed;
        endStage();
        // Forgets the last tap, so that seenLast does not report a tap of an earlier stage.
        m_tapName.clear();
        m_taps = 0;
        ++m_stage;
        m_stageName = s.text;
        m_stageStart = now();
        return Poll::Done;
    case RoadOp::TapNode:
    case RoadOp::TapNpc:
    case RoadOp::TapObject:
    case RoadOp::TapDrop:
    case RoadOp::DragJoystick:
        return startAction(s, why);
    case RoadOp::WalkTo: {
        float radius = 0;
        if (!RoadJoystick(&m_centre, &radius, why))
            return Poll::Failed;
        // Both points start at the stick's centre, so letting go has a valid place even when the
        // first poll ends the walk before steer has run.
        m_point = m_point2 = EngineToPixels(CurrentRoadView(), m_centre);
        touch(static_cast<int>(eng::TouchPhase::Began), m_point);
        return pollStep(s, why);
    }
    case RoadOp::Repeat:
        // The first turn is due at once, but pollRepeat looks at the outcome first: if that
        // already holds, the step passes with no turn made.
        m_turns = 0;
        m_turnDue = now();
        m_acting = false;
        m_turnMiss.clear();
        return pollStep(s, why);
    case RoadOp::Type:
        // Split into code points, so that a character of several bytes is never inserted in
        // pieces. An empty text is done on the first poll.
        m_typing = eng::utf8Decode(s.text);
        m_phase = 0;
        return pollStep(s, why);
    case RoadOp::Key:
        if (s.key == RoadKey::Return)
            eng::textInputReturn();
        else if (s.key == RoadKey::Backspace)
            eng::textInputDeleteBackward();
        else
            eng::textInputEscape();
        return Poll::Done;
    case RoadOp::Server: {
        std::vector<std::string> answer;
        if (!m_control.command(s.text, &answer, why)) {
            *why = "server " + s.text + ": " + *why;
            return Poll::Failed;
        }
        // The answer to "status" consists of record lines, kept for the event waits and not
        // checked for an error. For other commands a first line starting with "error" fails the
        // step, and an empty answer passes.
        if (s.text == "status") {
            for (std::string &l : answer)
                m_events.push_back(std::move(l));
            Bound(m_events, m_eventCursor);
        } else if (!answer.empty() && answer[0].compare(0, 5, "error") == 0) {
            *why = "server " + s.text + ": " + answer[0];
            return Poll::Failed;
        }
        return Poll::Done;
    }
    case RoadOp::Shot: {
        int w, h;
        std::string dir = pictureSize(&w, &h);
        // In stage 3 "login" a shot "form" is written as "03-login-form.png", next to the stage's
        // own "03-login.png".
        std::string file = dir + "/" + StageFileStem(m_stage, m_stageName) + "-" + s.text + ".png";
        if (!eng::writeFramePng(file, w, h)) {
            *why = "cannot write " + file;
            return Poll::Failed;
        }
        return Poll::Done;
    }
    default:
        break;
    }
    // The waits.
    bool hard = false;
    std::string missing;
    // A time above zero is measured in pollStep from m_stepStart, so it ends on a later frame at
    // the earliest.
    if (s.op == RoadOp::WaitMs)
        return s.number == 0 ? Poll::Done : Poll::Running;
    if (condition(s, &missing, &hard))
        return Poll::Done;
    // An expect step gets this one look and no waiting. A hard miss fails at once too, as more
    // time would not change it.
    if (hard || s.expect) {
        *why = (s.expect ? "expected " : "") + DescribeRoadStep(s) + (missing.empty() ? "" : ": " + missing);
        return Poll::Failed;
    }
    return Poll::Running;
}

RoadPlayer::Poll RoadPlayer::pollStep(const RoadStep &s, std::string *why) {
    double elapsed = now() - m_stepStart;
    switch (s.op) {
    case RoadOp::TapNode:
    case RoadOp::TapNpc:
    case RoadOp::TapObject:
    case RoadOp::TapDrop:
    case RoadOp::DragJoystick:
        return pollAction(s, why);
    case RoadOp::WalkTo:
        return pollWalk(s, why);
    case RoadOp::Repeat:
        return pollRepeat(s, why);
    case RoadOp::Type: {
        // One code point a frame, as a person types.
        if (static_cast<size_t>(m_phase) < m_typing.size()) {
            std::string one;
            eng::utf8Append(one, m_typing[m_phase++]);
            eng::textInputInsert(one);
        }
        return static_cast<size_t>(m_phase) >= m_typing.size() ? Poll::Done : Poll::Running;
    }
    default:
        break;
    }
    if (!IsWait(s.op))
        return Poll::Done;
    // A box that came up during the wait ends it at once with the box's text, instead of letting
    // it run to the time limit. A Box step is exempt because the box is what it waits for.
    if ((s.op != RoadOp::WaitCore || !isBoxStep(s)) && failBox(why))
        return Poll::Failed;
    if (s.op == RoadOp::WaitMs)
        return elapsed * 1000.0 >= s.number ? Poll::Done : Poll::Running;
    bool hard = false;
    std::string missing;
    // Looked at before the time limit, so a condition that comes true on the last frame still
    // passes.
    if (condition(s, &missing, &hard))
        return Poll::Done;
    if (hard || elapsed >= s.withinSeconds) {
        *why = (hard ? "" : "timed out after " + std::to_string(s.withinSeconds) + " s: ") + DescribeRoadStep(s) +
               (missing.empty() ? "" : ": " + missing);
        return Poll::Failed;
    }
    return Poll::Running;
}

RoadPlayer::Poll RoadPlayer::startAction(const RoadStep &s, std::string *why) {
    // Reset here as well as in afterFrame, because pollRepeat starts the same action many times
    // within one step.
    m_actionStart = now();
    m_phase = 0;
    switch (s.op) {
    case RoadOp::TapNode: {
        eng::Node *n = ResolveNodePathOnScreen(s.path);
        if (!n) {
            *why = "no visible node at " + s.path.source;
            return Poll::Failed;
        }
        // The point is fixed now, and the finger is lifted at the same place on the next poll even
        // if the node has moved or gone.
        m_point = EngineToPixels(CurrentRoadView(), NodeCentre(*n));
        touch(static_cast<int>(eng::TouchPhase::Began), m_point);
        return Poll::Running;
    }
    case RoadOp::DragJoystick: {
        eng::Vec2 centre;
        float radius = 0;
        if (!RoadJoystick(&centre, &radius, why))
            return Poll::Failed;
        eng::Vec2 d = Direction64(s.number);
        RoadView v = CurrentRoadView();
        m_point = EngineToPixels(v, centre);
        // The stick goes to 0.8 of its radius: with radius 100, direction 48 gives a point 80 to
        // the right of the centre, and direction 0 one 80 below it.
        m_point2 = EngineToPixels(v, eng::Vec2(centre.x + 0.8f * radius * d.x, centre.y + 0.8f * radius * d.y));
        touch(static_cast<int>(eng::TouchPhase::Began), m_point);
        return Poll::Running;
    }
    default:
        // Remembered for seenLast, which reports at a failure where the tapped thing is. Any op
        // other than TapNode and DragJoystick is taken for a tap by name.
        m_tapName = s.text;
        m_tapOp = s.op;
        ++m_taps;
        return pollTap(s, why);
    }
}

RoadPlayer::Poll RoadPlayer::pollAction(const RoadStep &s, std::string *why) {
    switch (s.op) {
    case RoadOp::TapNode:
        touch(static_cast<int>(eng::TouchPhase::Ended), m_point);
        return Poll::Done;
    case RoadOp::DragJoystick:
        // The stick moves one poll after the finger went down. The hold of number2 milliseconds is
        // counted from this move, not from the touch.
        if (m_phase == 0) {
            touch(static_cast<int>(eng::TouchPhase::Moved), m_point2);
            m_phase = 1;
            m_actionStart = now();
            return Poll::Running;
        }
        if ((now() - m_actionStart) * 1000.0 < s.number2)
            return Poll::Running;
        touch(static_cast<int>(eng::TouchPhase::Ended), m_point2);
        return Poll::Done;
    default:
        return pollTap(s, why);
    }
}

namespace {

// Takes frame pixels and leaves out a border on each side: a margin of 0.1 on a frame 1000 wide
// would admit x from 100 to 900.
bool OnScreen(const eng::Vec2 &p) {
    const eng::Size &f = eng::Director::instance().frameSize();
    const float mx = kRoadOnScreenMargin * f.width, my = kRoadOnScreenMargin * f.height;
    return p.x >= mx && p.x <= f.width - mx && p.y >= my && p.y <= f.height - my;
}

// Phases of a tap on a name: found, walking it into view, stick let go, finger down.
enum TapPhase { kTapFind = 0, kTapApproach, kTapReleased, kTapDown };

RoadWalkTarget TargetOf(RoadOp op) {
    return op == RoadOp::TapNpc      ? RoadWalkTarget::Npc
           : op == RoadOp::TapObject ? RoadWalkTarget::Object
                                     : RoadWalkTarget::Drop;
}

} // namespace

// Looks the target up afresh on each call, so a moving one is followed. On success x and y hold
// the map position and pixels the place in the frame; otherwise why tells what was missing.
bool RoadPlayer::locate(RoadWalkTarget target, const std::string &name, int *x, int *y, eng::Vec2 *pixels,
                        std::string *why) {
    int index = 0;
    switch (target) {
    case RoadWalkTarget::Npc: {
        int ox = 0, oy = 0;
        if (!RoadOwnPosition(&ox, &oy, why) || !RoadFindNpcNear(name, m_tapNpcId, ox, oy, &index, why))
            return false;
        // Handed back to the next search together with our own position. It outlives the step, so
        // a repeated tap starts from the npc of the turn before.
        m_tapNpcId = RoadNpcId(index);
        RoadNpcPosition(index, x, y);
        bool known = false;
        // Keeps the last position of each npc tapped or walked to, which noteKill needs once the
        // npc is gone. When the list is full, further npcs are not added.
        for (Seen &t : m_tapped)
            if (t.id == m_tapNpcId) {
                t.x = *x;
                t.y = *y;
                known = true;
            }
        if (!known && m_tapped.size() < kMaxTrackedNpcs)
            m_tapped.push_back(Seen{m_tapNpcId, *x, *y});
        break;
    }
    case RoadWalkTarget::Object:
        if (!RoadFindObject(name, &index, why))
            return false;
        RoadObjectPosition(index, x, y);
        break;
    case RoadWalkTarget::Drop:
        // A drop is searched for around the place of the last kill, so a kill must have been
        // matched by an event wait first. An id of zero stands for no kill.
        if (!m_killKnown) {
            *why = m_killId ? "npc " + std::to_string(m_killId) + " of the last kill was never seen"
                            : std::string("no kill in the devserver's record yet");
            return false;
        }
        if (!RoadFindObjectNear(name, m_killX, m_killY, kRoadDropNear, &index, why)) {
            *why += " (where npc " + std::to_string(m_killId) + " fell)";
            return false;
        }
        RoadObjectPosition(index, x, y);
        break;
    case RoadWalkTarget::Point:
        // A plain point has no name to look up; pollWalk reads its coordinates from the step
        // instead.
        return false;
    }
    return RoadMapPointPixels(*x, *y, pixels, why);
}

// Points the stick at map position x, y and reports how far away it is. The finger must already be
// down on the stick, since only a move is sent.
bool RoadPlayer::steer(int x, int y, double *distance, std::string *why) {
    int ox = 0, oy = 0;
    if (!RoadOwnPosition(&ox, &oy, why))
        return false;
    const double dx = x - ox, dy = y - oy;
    *distance = std::sqrt(dx * dx + dy * dy);
    float radius = 0;
    if (!RoadJoystick(&m_centre, &radius, why))
        return false;
    // On the spot there is no direction to steer in, and the division below would be by zero; the
    // stick stays as it was.
    if (*distance <= 0)
        return true;
    // Map y runs down the screen, engine y up.
    const float reach = 0.8f * radius / static_cast<float>(*distance);
    // For dx 30, dy 40 and radius 100 the distance is 50 and reach is 1.6, so the stick goes to
    // (+48, -64) from its centre, a length of 80 whatever the distance.
    m_point2 = EngineToPixels(CurrentRoadView(), eng::Vec2(m_centre.x + reach * static_cast<float>(dx),
                                                           m_centre.y - reach * static_cast<float>(dy)));
    touch(static_cast<int>(eng::TouchPhase::Moved), m_point2);
    return true;
}

// Goes through the phases over several frames. A target in view and near goes from find straight
// to finger down; any other is approached with the stick, which is let go a frame before the tap.
// A return to find does not reset m_actionStart, so withinSeconds covers all the approaches of one
// action.
RoadPlayer::Poll RoadPlayer::pollTap(const RoadStep &s, std::string *why) {
    auto letGo = [&](Poll p) {
        touch(static_cast<int>(eng::TouchPhase::Ended), m_point2);
        return p;
    };
    // Comes before the lookup, so the finger is lifted even when the target has vanished since it
    // was touched.
    if (m_phase == kTapDown) {
        touch(static_cast<int>(eng::TouchPhase::Ended), m_point);
        return Poll::Done;
    }
    int x = 0, y = 0;
    eng::Vec2 at;
    // Only during the approach is a finger down on the stick at this point, so only then must it
    // be lifted on a failure.
    if (!locate(TargetOf(s.op), s.text, &x, &y, &at, why))
        return m_phase == kTapApproach ? letGo(Poll::Failed) : Poll::Failed;
    // Near enough to strike or pick up from where the character stands: the approach is the stick's.
    int ox = 0, oy = 0;
    // If our own position cannot be read, near is false and the target counts as not shown; the
    // approach then fails in steer with the reason.
    const bool near = RoadOwnPosition(&ox, &oy, why) &&
                      (int64_t(x - ox) * (x - ox) + int64_t(y - oy) * (y - oy) <= int64_t(kRoadTapNear) * kRoadTapNear);
    const bool shown = OnScreen(at) && near;
    switch (m_phase) {
    case kTapFind:
        if (shown)
            break;
        // Off the screen: the stick first, from its home.
        {
            float radius = 0;
            if (!RoadJoystick(&m_centre, &radius, why))
                return Poll::Failed;
        }
        // The stick is pressed at its centre first; the first move follows on the next poll.
        m_point2 = EngineToPixels(CurrentRoadView(), m_centre);
        touch(static_cast<int>(eng::TouchPhase::Began), m_point2);
        m_phase = kTapApproach;
        return Poll::Running;
    case kTapApproach: {
        if (shown) {
            touch(static_cast<int>(eng::TouchPhase::Ended), m_point2);
            // The tap waits for the next poll, so that the stick's release is not followed by a
            // new touch in the same frame.
            m_phase = kTapReleased;
            return Poll::Running;
        }
        if (now() - m_actionStart >= s.withinSeconds) {
            *why = "\"" + s.text + "\" stayed off the screen or far for " + std::to_string(s.withinSeconds) + " s (" +
                   RoadOwnMotion(x, y) + ")";
            return letGo(Poll::Failed);
        }
        double distance = 0;
        if (!steer(x, y, &distance, why))
            return letGo(Poll::Failed);
        return Poll::Running;
    }
    default:
        // The character or the target may have moved on after the stick was let go, so the
        // approach starts over. The nested call goes no deeper, as the find phase does not
        // recurse.
        if (!shown) {
            m_phase = kTapFind;
            return pollTap(s, why);
        }
        break;
    }
    // Kept for the release, which goes to the place touched and not to where the target has moved
    // by then.
    m_point = at;
    touch(static_cast<int>(eng::TouchPhase::Began), m_point);
    m_phase = kTapDown;
    return Poll::Running;
}

RoadPlayer::Poll RoadPlayer::pollWalk(const RoadStep &s, std::string *why) {
    // Every way out of the walk lets go of the stick.
    auto letGo = [&](Poll p) {
        touch(static_cast<int>(eng::TouchPhase::Ended), m_point2);
        return p;
    };
    int x = s.number, y = s.number2;
    eng::Vec2 at;
    // A named target is looked up on each poll, so the walk follows one that moves; a Point keeps
    // the two numbers of the step.
    if (s.walkTarget != RoadWalkTarget::Point && !locate(s.walkTarget, s.text, &x, &y, &at, why))
        return letGo(Poll::Failed);
    int ox = 0, oy = 0;
    if (!RoadOwnPosition(&ox, &oy, why))
        return letGo(Poll::Failed);
    const double dx = x - ox, dy = y - oy;
    // Arrival is checked before the time limit, so getting there on the last frame still counts. A
    // walk that starts near enough presses and releases the stick in one call.
    if (std::sqrt(dx * dx + dy * dy) <= kRoadWalkNear)
        return letGo(Poll::Done);
    if (now() - m_stepStart >= s.withinSeconds) {
        *why = "timed out after " + std::to_string(s.withinSeconds) + " s: " + DescribeRoadStep(s) + ": at " +
               std::to_string(ox) + " " + std::to_string(oy) + " (" + RoadOwnMotion(x, y) + ")";
        return letGo(Poll::Failed);
    }
    double distance = 0;
    if (!steer(x, y, &distance, why))
        return letGo(Poll::Failed);
    return Poll::Running;
}

// Alternates between running the action and looking at the outcome. The body must hold the action
// first and the awaited condition second.
RoadPlayer::Poll RoadPlayer::pollRepeat(const RoadStep &s, std::string *why) {
    const RoadStep &action = s.body[0], &until = s.body[1];
    // The action is left to finish before boxes, outcome or time are looked at, so no finger stays
    // down. A box raised meanwhile keeps this step's mark and is found by failBox on the next
    // poll.
    if (m_acting) {
        std::string miss;
        Poll p = pollAction(action, &miss);
        if (p == Poll::Running)
            return Poll::Running;
        m_acting = false;
        // An action that fails does not fail the step: the reason is kept for the report and the
        // next turn tries again.
        if (p == Poll::Failed)
            m_turnMiss = miss;
        return Poll::Running; // the outcome is looked at from the next frame
    }
    if (failBox(why))
        return Poll::Failed;
    const double t = now();
    // A turn due: the record read afresh, so that no action follows the outcome it waits for.
    if (t >= m_turnDue)
        m_lastStatus = -1;
    bool hard = false;
    std::string missing;
    // Must come before a new turn starts, or one action too many would follow an outcome already
    // reached.
    if (condition(until, &missing, &hard))
        return Poll::Done;
    const bool timedOut = t - m_stepStart >= s.withinSeconds;
    if (hard || timedOut) {
        *why = (hard ? "" : "timed out after " + std::to_string(s.withinSeconds) + " s: ") + DescribeRoadStep(until) +
               (missing.empty() ? "" : ": " + missing) + " after " + std::to_string(m_turns) + " turns of " +
               action.source + (m_turnMiss.empty() ? "" : "; the last that missed: " + m_turnMiss);
        return Poll::Failed;
    }
    if (t < m_turnDue)
        return Poll::Running;
    // Counted from the start of the turn: with number 500 and a turn begun at 10.0 s, the next is
    // due at 10.5 s. An action that lasts until 10.8 s is followed by the next turn as soon as the
    // outcome has been checked.
    m_turnDue = t + s.number / 1000.0;
    ++m_turns;
    std::string miss;
    Poll p = startAction(action, &miss);
    if (p == Poll::Failed)
        m_turnMiss = miss;
    // If the action could not start, the next turn still waits for m_turnDue.
    m_acting = p == Poll::Running;
    return Poll::Running;
}

// Builds the tail of a failure message: the last event, and where the last tapped thing is now.
std::string RoadPlayer::seenLast() {
    std::string out, ignored;
    // A failed fetch is ignored here, since the report must not replace the failure it describes;
    // the events already held are used.
    if (m_control.configured())
        fetchEvents(&ignored);
    if (!m_events.empty())
        out = "; last event: \"" + m_events.back() + "\"";
    else if (m_control.configured())
        out = "; the devserver's record is empty";
    if (!m_tapName.empty()) {
        int x = 0, y = 0;
        eng::Vec2 at;
        std::string why;
        const std::string taps = " (" + std::to_string(m_taps) + (m_taps == 1 ? " tap)" : " taps)");
        // Looked up again at the moment of failure, so the text tells whether the target has gone,
        // moved off the screen or is still there.
        if (!locate(TargetOf(m_tapOp), m_tapName, &x, &y, &at, &why))
            out += "; tapped \"" + m_tapName + "\"" + taps + ": " + why;
        else
            out += "; tapped \"" + m_tapName + "\"" + taps +
                   (OnScreen(at) ? " is on the screen" : " is off the screen") + " at " + std::to_string(x) + " " +
                   std::to_string(y);
    }
    return out;
}

// Judges a wait once, without blocking. On false, why says what was seen instead, and hard is set
// when waiting longer is pointless. startStep, pollStep and pollRepeat each decide for themselves
// whether a miss may be tried again.
bool RoadPlayer::condition(const RoadStep &s, std::string *why, bool *hard) {
    eng::Director &d = eng::Director::instance();
    switch (s.op) {
    case RoadOp::WaitScene: {
        eng::Scene *scene = d.runningScene();
        if (!scene) {
            *why = "no running scene";
            return false;
        }
        if (NodeTypeMatches(*scene, s.text))
            return true;
        // Direct children count too, so a script can name a layer that sits in a plain scene;
        // deeper nodes do not.
        for (const eng::Node *c : scene->children())
            if (NodeTypeMatches(*c, s.text))
                return true;
        *why = "the running scene is " + eng::nodeTypeName(*scene);
        return false;
    }
    case RoadOp::WaitNode:
        if (ResolveNodePathOnScreen(s.path))
            return true;
        *why = "no visible node";
        return false;
    case RoadOp::WaitGone:
        if (!ResolveNodePathOnScreen(s.path))
            return true;
        *why = "still shown";
        return false;
    case RoadOp::WaitText: {
        eng::Node *n = ResolveNodePathOnScreen(s.path);
        std::string t;
        if (!n) {
            *why = "no visible node";
            return false;
        }
        // The node is there but of a kind without text, so the wait ends instead of running out
        // its time.
        if (!NodeText(n, &t)) {
            *why = "the node holds no text";
            *hard = true;
            return false;
        }
        if (t == s.text)
            return true;
        *why = "it reads \"" + t + "\"";
        return false;
    }
    case RoadOp::WaitCore:
        return probe(s.probe, why, hard);
    case RoadOp::WaitEvent: {
        // Lines already fetched are searched first, which saves a request when one answer held
        // several awaited events.
        if (matchEvent(s.text))
            return true;
        double t = now();
        // After a fetch at 10.00 s the frames before 10.25 s search only what is held. An expect
        // step asks regardless, as it gets a single look, and a negative m_lastStatus forces a
        // request.
        if (s.expect || m_lastStatus < 0 || t - m_lastStatus >= kStatusPollSeconds) {
            m_lastStatus = t;
            if (!fetchEvents(why)) {
                *hard = true;
                return false;
            }
            if (matchEvent(s.text))
                return true;
        }
        *why = "no such line in the devserver's record";
        return false;
    }
    default:
        return true;
    }
}

bool RoadPlayer::fetchEvents(std::string *why) {
    std::vector<std::string> lines;
    if (!m_control.command(m_opt.reader.empty() ? "status" : "status " + m_opt.reader, &lines, why))
        return false;
    // Added after the earlier lines, so m_eventCursor still points at the first line not yet
    // consumed.
    for (std::string &l : lines)
        m_events.push_back(std::move(l));
    Bound(m_events, m_eventCursor);
    return true;
}

bool RoadPlayer::matchEvent(const std::string &text) {
    if (!MatchFrom(m_events, m_eventCursor, text))
        return false;
    // MatchFrom left the cursor one past the hit. A kill counts when a wait matches its line, not
    // when it is fetched, so a later drop step refers to the kill the script has waited for.
    noteKill(m_events[m_eventCursor - 1]);
    return true;
}

bool RoadPlayer::failBox(std::string *why) const {
    // Only boxes marked with the current step count.
    for (const Box &b : m_boxes)
        if (b.step == m_current) {
            *why = "message box: " + b.entry.text;
            return true;
        }
    return false;
}

void RoadPlayer::noteKill(const std::string &line) {
    const size_t at = line.find(kRoadKillEvent);
    if (at == std::string::npos)
        return;
    const char *digits = line.c_str() + at + std::strlen(kRoadKillEvent);
    // The id is read right after the marker and ends at the first character that is not a digit:
    // "17 x" gives 17.
    m_killId = static_cast<uint32_t>(std::strtoul(digits, nullptr, 10));
    m_killKnown = false;
    // Positions are refreshed before the search, so an npc still present gives its latest place
    // and one already gone keeps the last place seen.
    trackNpcs();
    for (const Seen &t : m_tapped)
        if (t.id == m_killId) {
            m_killX = t.x;
            m_killY = t.y;
            m_killKnown = true;
            return;
        }
    int index = 0;
    // An npc that was not tracked can still be found if it has not left yet. Failing that,
    // m_killKnown stays false and a search for its drop reports that it was never seen.
    m_killKnown = RoadFindNpcById(m_killId, &index) && RoadNpcPosition(index, &m_killX, &m_killY);
}

void RoadPlayer::trackNpcs() {
    for (Seen &t : m_tapped) {
        int index = 0;
        if (RoadFindNpcById(t.id, &index))
            RoadNpcPosition(index, &t.x, &t.y);
    }
}

bool RoadPlayer::probe(const RoadProbe &p, std::string *why, bool *hard) {
    switch (p.kind) {
    case RoadProbeKind::InWorld:
        if (RoadInWorld())
            return true;
        *why = "not in the world";
        return false;
    case RoadProbeKind::InGuild:
        if (RoadInGuild())
            return true;
        *why = "in no guild";
        return false;
    case RoadProbeKind::ReconnectState: {
        int state = 0;
        // A state that cannot be read is a hard miss, unlike the bag or life below, which are
        // asked again until the time runs out.
        if (!RoadReconnectState(&state, why)) {
            *hard = true;
            return false;
        }
        if (state == p.number)
            return true;
        *why = "the state is " + std::to_string(state);
        return false;
    }
    case RoadProbeKind::Npc: {
        int index = 0;
        return RoadFindNpc(p.text, &index, why);
    }
    case RoadProbeKind::BagAtLeast: {
        int n = 0;
        if (!RoadBagCount(&n, why))
            return false;
        if (n >= p.number)
            return true;
        *why = "the bag holds " + std::to_string(n);
        return false;
    }
    case RoadProbeKind::LifeBelowMax: {
        int life = 0, max = 0;
        if (!RoadLife(&life, &max, why))
            return false;
        if (life < max)
            return true;
        *why = "life " + std::to_string(life) + " of " + std::to_string(max);
        return false;
    }
    case RoadProbeKind::Sound: {
        int n = 0;
        if (!RoadSoundCount(p.text, &n, why)) {
            *hard = true;
            return false;
        }
        // The count must be equal, not at least: three plays where two are asked for is a miss.
        if (n == p.number)
            return true;
        *why = "played " + std::to_string(n) + " times";
        return false;
    }
    case RoadProbeKind::BoxNone:
        if (m_boxes.empty())
            return true;
        *why = "message box: " + m_boxes.front().entry.text;
        return false;
    case RoadProbeKind::Box:
        for (size_t i = 0; i < m_boxes.size(); ++i)
            if (m_boxes[i].entry.text.find(p.text) != std::string::npos) {
                // The box is used up, so it satisfies one step only and no longer stops the steps
                // after it from starting.
                m_boxes.erase(m_boxes.begin() + static_cast<std::ptrdiff_t>(i));
                return true;
            }
        *why = m_boxes.empty() ? "no message box" : "message box: " + m_boxes.front().entry.text;
        return false;
    case RoadProbeKind::Log:
        if (MatchFrom(m_log, m_logCursor, p.text))
            return true;
        *why = "no such log line";
        return false;
    case RoadProbeKind::NoOverlap:
        return RoadNoTextOverlap(why);
    }
    return false;
}

// Writes the picture and the line of the stage being left; it does nothing before the first stage.
// Callers check for overlapping texts first, and a picture that cannot be written does not fail
// the stage.
void RoadPlayer::endStage() {
    if (m_stage <= 0)
        return;
    int w, h;
    std::string dir = pictureSize(&w, &h);
    std::string file = dir + "/" + StageFileStem(m_stage, m_stageName) + ".png";
    bool wrote = eng::writeFramePng(file, w, h);
    char line[512];
    std::snprintf(line, sizeof(line), "road: stage %s passed in %.1f s, %s", m_stageName.c_str(), now() - m_stageStart,
                  wrote ? file.c_str() : "no screenshot");
    print(line);
}

void RoadPlayer::fail(const std::string &reason) {
    const RoadStep *s = m_current < m_script.steps.size() ? &m_script.steps[m_current] : nullptr;
    // Put together before the screen is written out, as seenLast may still ask the devserver for
    // its latest events.
    m_failure = reason + seenLast();
    m_status = kStatusFailed;
    m_finished = true;
    int w, h;
    std::string dir = pictureSize(&w, &h);
    // A failure before the first stage gives "00--fail", from stage 0 with an empty name.
    std::string stem = dir + "/" + StageFileStem(m_stage, m_stageName) + "-fail";
    eng::writeFramePng(stem + ".png", w, h);
    eng::Director &d = eng::Director::instance();
    std::string tree =
        "running scene:\n" + eng::dumpNodeTree(d.runningScene()) + "overlay:\n" + eng::dumpNodeTree(d.overlay());
    // The tree is an extra: if its file cannot be opened, the failure is still printed and the
    // director still ended.
    if (FILE *f = std::fopen((stem + ".tree.txt").c_str(), "wb")) {
        std::fwrite(tree.data(), 1, tree.size(), f);
        std::fclose(f);
    }
    print("road: stage " + m_stageName + " line " + std::to_string(s ? s->line : 0) + " failed: " + m_failure);
    d.end();
}
