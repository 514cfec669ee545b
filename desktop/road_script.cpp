/*
 * Turns the text of a player script into a list of RoadStep values, stopping at the first line
 * that does not parse. LoadRoadScript gathers the bytes and hands them to ParseRoadScript, which
 * splits each command line into words and gives them to ParseLine. That picks the command by its
 * first word and sends waits to ParseWait, which sends core probes on to ParseProbe; a repeat goes
 * to ParseRepeat, which uses ParseLine and ParseWait again for its two halves. The parsers share
 * no state: each fills the step and the error string it is given, and a step may be half filled
 * when one returns false.
 */
#include "desktop/road_script.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

struct Word {
    std::string text;
    // Kept so that a keyword in quotes can count as plain text: TakeWithin, RestText and
    // ParseRepeat test it.
    bool quoted = false;
};

// Appends to *out without clearing it. A quote opens a quoted word only at the word's start, so
// ab"c stays one plain word; "" yields an empty quoted word, which is why callers test for empty
// texts themselves.
bool SplitWords(const std::string &line, std::vector<Word> *out, std::string *error) {
    size_t i = 0, n = line.size();
    while (i < n) {
        while (i < n && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= n)
            break;
        Word w;
        if (line[i] == '"') {
            w.quoted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                char c = line[i++];
                if (c == '\\' && i < n && (line[i] == '"' || line[i] == '\\')) {
                    w.text += line[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    w.text += c;
                }
            }
            if (!closed) {
                *error = "unclosed quote";
                return false;
            }
            // i stands just past the closing quote here. Without this test "a"b would silently
            // become two words.
            if (i < n && line[i] != ' ' && line[i] != '\t') {
                *error = "text right after a closing quote";
                return false;
            }
        } else {
            while (i < n && line[i] != ' ' && line[i] != '\t')
                w.text += line[i++];
        }
        out->push_back(std::move(w));
    }
    return true;
}

// Leaves *out alone on failure. The empty string is refused first because strtol would read it as
// 0 with nothing left over. A value too big for long comes back clamped to its limit and then
// fails the range test; "12x" fails because *end is 'x'.
bool Number(const std::string &s, int lo, int hi, int *out) {
    if (s.empty() || s.size() > 10)
        return false;
    char *end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (!end || *end || v < lo || v > hi)
        return false;
    *out = static_cast<int>(v);
    return true;
}

// The words as written (quoted words quoted again).
std::string Join(const std::vector<Word> &w) {
    std::string t;
    for (const Word &x : w) {
        if (!t.empty())
            t += ' ';
        t += x.quoted ? "\"" + x.text + "\"" : x.text;
    }
    return t;
}

// The words from `from` as one text: one quoted word, or plain words joined by one blank.
bool RestText(const std::vector<Word> &w, size_t from, std::string *out) {
    if (from >= w.size())
        return false;
    if (w[from].quoted) {
        // A quoted text must be the last word, and the loop below refuses a quote after plain
        // words, so the two styles never mix in one text.
        if (from + 1 != w.size())
            return false;
        *out = w[from].text;
        return true;
    }
    std::string t;
    // Runs of blanks between plain words shrink to one; a text that needs two in a row has to be
    // quoted.
    for (size_t i = from; i < w.size(); ++i) {
        if (w[i].quoted)
            return false;
        if (i > from)
            t += ' ';
        t += w[i].text;
    }
    *out = t;
    return true;
}

// Takes a trailing unquoted "within N" off the words; false when N is not 1..600.
bool TakeWithin(std::vector<Word> *w, int *seconds) {
    // True also when there is no "within": the words and *seconds then stay as they were, so the
    // step keeps its default. With "gone X within 5" the last two words go and *seconds becomes 5.
    if (w->size() < 2 || (*w)[w->size() - 2].quoted || (*w)[w->size() - 2].text != "within")
        return true;
    if (!Number(w->back().text, 1, 600, seconds))
        return false;
    w->resize(w->size() - 2);
    return true;
}

// `rest` counts the probe word itself, so "in-world" has 1 and "bag >= 3" has 3. Each rest test
// comes before the words it guards are indexed.
bool ParseProbe(const std::vector<Word> &w, size_t from, RoadProbe *p, std::string *error) {
    if (from >= w.size()) {
        *error = "a probe is missing";
        return false;
    }
    const std::string &k = w[from].text;
    size_t rest = w.size() - from;
    bool ok = false;
    if (k == "in-world") {
        p->kind = RoadProbeKind::InWorld;
        ok = rest == 1;
    } else if (k == "in-guild") {
        p->kind = RoadProbeKind::InGuild;
        ok = rest == 1;
    } else if (k == "reconnect-state") {
        p->kind = RoadProbeKind::ReconnectState;
        ok = rest == 2 && Number(w[from + 1].text, 0, 1000, &p->number);
    } else if (k == "npc") {
        p->kind = RoadProbeKind::Npc;
        ok = RestText(w, from + 1, &p->text) && !p->text.empty();
    } else if (k == "bag") {
        p->kind = RoadProbeKind::BagAtLeast;
        // The sign must stand alone: "bag >=3" is two words and is refused.
        ok = rest == 3 && w[from + 1].text == ">=" && Number(w[from + 2].text, 0, 100000, &p->number);
    } else if (k == "life") {
        p->kind = RoadProbeKind::LifeBelowMax;
        ok = rest == 3 && w[from + 1].text == "<" && w[from + 2].text == "max";
    } else if (k == "sound") {
        p->kind = RoadProbeKind::Sound;
        // The path is a single word here, so one with blanks has to be quoted.
        ok = rest == 3 && Number(w[from + 2].text, 0, 100000, &p->number);
        if (ok)
            p->text = w[from + 1].text;
    } else if (k == "box") {
        // Only the bare word means that no box is shown; box "none" looks for a box with the text
        // none.
        if (rest == 2 && !w[from + 1].quoted && w[from + 1].text == "none") {
            p->kind = RoadProbeKind::BoxNone;
            ok = true;
        } else {
            p->kind = RoadProbeKind::Box;
            ok = RestText(w, from + 1, &p->text) && !p->text.empty();
        }
    } else if (k == "log") {
        p->kind = RoadProbeKind::Log;
        ok = RestText(w, from + 1, &p->text) && !p->text.empty();
    } else {
        *error = "unknown probe \"" + k + "\"";
        return false;
    }
    if (!ok)
        *error = "bad probe \"" + k + "\"";
    return ok;
}

// One wait form after "wait" or "expect" (words from `from`).
bool ParseWait(std::vector<Word> w, size_t from, bool expect, RoadStep *s, std::string *error) {
    // Works on its own copy of the words, so the caller's stay whole. The size test keeps the form
    // word from being stripped: "wait within 5" has three words, is left as it is and fails below
    // as an unknown form.
    if (w.size() >= from + 3 && !TakeWithin(&w, &s->withinSeconds)) {
        *error = "\"within\" takes 1..600 seconds";
        return false;
    }
    if (from >= w.size()) {
        *error = "a wait form is missing";
        return false;
    }
    s->expect = expect;
    const std::string &form = w[from].text;
    size_t rest = w.size() - from - 1;
    auto path = [&](size_t at) { return ParseNodePath(w[at].text, &s->path, error); };
    if (form == "scene") {
        s->op = RoadOp::WaitScene;
        // The comma operator stores the message and then yields false; the usage errors below are
        // written the same way.
        if (rest != 1)
            return *error = "wait scene TYPE", false;
        s->text = w[from + 1].text;
        return true;
    }
    if (form == "node" || form == "gone") {
        s->op = form == "node" ? RoadOp::WaitNode : RoadOp::WaitGone;
        if (rest != 1)
            return *error = "wait " + form + " PATH", false;
        return path(from + 1);
    }
    if (form == "text") {
        s->op = RoadOp::WaitText;
        // The path is one word and the text starts after it. An empty quoted text is accepted
        // here, unlike in "wait event".
        if (rest < 2 || !RestText(w, from + 2, &s->text))
            return *error = "wait text PATH TEXT", false;
        return path(from + 1);
    }
    if (form == "core") {
        s->op = RoadOp::WaitCore;
        return ParseProbe(w, from + 1, &s->probe, error);
    }
    // Stored as a core wait, but spelled without "core": "wait core no overlap" would reach
    // ParseProbe and fail there as an unknown probe.
    if (form == "no" && rest == 1 && w[from + 1].text == "overlap") {
        s->op = RoadOp::WaitCore;
        s->probe.kind = RoadProbeKind::NoOverlap;
        return true;
    }
    if (form == "event") {
        s->op = RoadOp::WaitEvent;
        if (!RestText(w, from + 1, &s->text) || s->text.empty())
            return *error = "wait event TEXT", false;
        return true;
    }
    // A pause cannot be checked once, so "expect ms 5" falls through to the unknown form error.
    if (form == "ms" && !expect) {
        s->op = RoadOp::WaitMs;
        if (rest != 1 || !Number(w[from + 1].text, 0, 600000, &s->number))
            return *error = "wait ms N (0..600000)", false;
        return true;
    }
    *error = "unknown wait form \"" + form + "\"";
    return false;
}

// Declared ahead because ParseRepeat and ParseLine call each other.
bool ParseLine(const std::vector<Word> &w, RoadStep *s, std::string *error);

// repeat ACTION every MS until WAIT: the action and the wait go into the body, in that order.
bool ParseRepeat(const std::vector<Word> &w, RoadStep *s, std::string *error) {
    const std::string usage = "repeat ACTION every MS until WAIT";
    size_t every = 0;
    // The first unquoted "every" ends the action, so a name holding that word must be quoted.
    // Index 0 is the command itself and can therefore stand for not found.
    for (size_t i = 1; i < w.size() && !every; ++i)
        if (!w[i].quoted && w[i].text == "every")
            every = i;
    // Refuses a missing "every" (0), an empty action (1) and an "until" with nothing after it, and
    // by its order keeps w[every + 2] in range. In "repeat tap npc Bob every 500 until gone X"
    // every is 4 of 9 words, the action is words 1 to 3 and the wait starts at word 6.
    if (every < 2 || every + 3 >= w.size() || w[every + 2].quoted || w[every + 2].text != "until")
        return *error = usage, false;
    s->op = RoadOp::Repeat;
    if (!Number(w[every + 1].text, kRoadMinRepeatMs, kRoadMaxRepeatMs, &s->number))
        return *error = "repeat ... every MS (MS 100..60000)", false;
    RoadStep action, wait;
    action.line = wait.line = s->line;
    std::vector<Word> head(w.begin() + 1, w.begin() + static_cast<std::ptrdiff_t>(every));
    // The head holds no unquoted "every", so a repeat inside a repeat fails in the inner call and
    // the recursion cannot go deeper.
    if (!ParseLine(head, &action, error))
        return false;
    if (action.op != RoadOp::TapNode && action.op != RoadOp::TapNpc && action.op != RoadOp::TapObject &&
        action.op != RoadOp::TapDrop && action.op != RoadOp::DragJoystick)
        return *error = "repeat takes a tap or a drag", false;
    std::vector<Word> tail(w.begin() + static_cast<std::ptrdiff_t>(every + 2), w.end());
    // Replacing "until" makes the tail a normal wait command, both for ParseWait, which starts at
    // word 1, and for wait.source, from which DescribeRoadStep cuts the first word.
    tail[0].text = "wait";
    if (!ParseWait(tail, 1, false, &wait, error))
        return false;
    if (wait.op == RoadOp::WaitMs)
        return *error = "repeat ... until takes a wait form but ms", false;
    // A "within" at the line's end was taken by the wait; copying it puts the bound of the whole
    // loop on the repeat step too.
    s->withinSeconds = wait.withinSeconds;
    action.source = Join(head);
    wait.source = Join(tail);
    s->body = {std::move(action), std::move(wait)};
    return true;
}

// Needs at least one word. Both callers see to that: ParseRoadScript skips blank lines and
// ParseRepeat refuses an empty action.
bool ParseLine(const std::vector<Word> &w, RoadStep *s, std::string *error) {
    const std::string &cmd = w[0].text;
    size_t rest = w.size() - 1;
    if (cmd == "stage") {
        s->op = RoadOp::Stage;
        if (rest != 1 || w[1].text.empty())
            return *error = "stage NAME", false;
        s->text = w[1].text;
        for (char c : s->text)
            if (c == '/' || c == '\\' || c == '.')
                return *error = "a stage name holds no '/', '\\' or '.'", false;
        return true;
    }
    if (cmd == "wait" || cmd == "expect")
        return ParseWait(w, 1, cmd == "expect", s, error);
    if (cmd == "tap") {
        if (rest < 2)
            return *error = "tap node PATH, tap npc NAME, tap object NAME or tap drop NAME", false;
        const std::string &what = w[1].text;
        if (what == "node") {
            s->op = RoadOp::TapNode;
            if (rest != 2)
                return *error = "tap node PATH", false;
            return ParseNodePath(w[2].text, &s->path, error);
        }
        if (what == "npc" || what == "object" || what == "drop") {
            s->op = what == "npc" ? RoadOp::TapNpc : what == "object" ? RoadOp::TapObject : RoadOp::TapDrop;
            if (!RestText(w, 2, &s->text) || s->text.empty())
                return *error = "tap " + what + " NAME", false;
            return true;
        }
        return *error = "tap node, tap npc, tap object or tap drop", false;
    }
    if (cmd == "drag") {
        s->op = RoadOp::DragJoystick;
        if (rest != 3 || w[1].text != "joystick" || !Number(w[2].text, 0, 63, &s->number) ||
            !Number(w[3].text, 0, 60000, &s->number2))
            return *error = "drag joystick DIR MS (DIR 0..63, MS 0..60000)", false;
        return true;
    }
    if (cmd == "walk") {
        // The stick held towards a map point, or a thing found by name, until the character
        // stands near it.
        s->op = RoadOp::WalkTo;
        std::vector<Word> v = w;
        // "walk to 100 200 within 60" leaves four words in v and sets 60 seconds, so the count
        // test for a map point below need not know about "within".
        if (!TakeWithin(&v, &s->withinSeconds))
            return *error = "walk to ... within S (S 1..600)", false;
        const std::string usage = "walk to X Y, walk to npc NAME, walk to object NAME or walk to drop NAME";
        if (v.size() < 3 || v[1].text != "to")
            return *error = usage, false;
        const std::string &kind = v[2].text;
        if (!v[2].quoted && (kind == "npc" || kind == "object" || kind == "drop")) {
            s->walkTarget = kind == "npc"      ? RoadWalkTarget::Npc
                            : kind == "object" ? RoadWalkTarget::Object
                                               : RoadWalkTarget::Drop;
            if (!RestText(v, 3, &s->text) || s->text.empty())
                return *error = "walk to " + kind + " NAME", false;
            return true;
        }
        // walkTarget keeps its default, Point, on this path; "walk to 100 200" gives number 100
        // and number2 200.
        if (v.size() != 4 || !Number(v[2].text, 0, 1 << 20, &s->number) || !Number(v[3].text, 0, 1 << 20, &s->number2))
            return *error = usage + " (map points 0..1048576)", false;
        return true;
    }
    if (cmd == "repeat")
        return ParseRepeat(w, s, error);
    if (cmd == "type") {
        s->op = RoadOp::Type;
        if (!RestText(w, 1, &s->text) || s->text.empty())
            return *error = "type TEXT", false;
        return true;
    }
    if (cmd == "key") {
        s->op = RoadOp::Key;
        if (rest == 1 && w[1].text == "return")
            s->key = RoadKey::Return;
        else if (rest == 1 && w[1].text == "backspace")
            s->key = RoadKey::Backspace;
        else if (rest == 1 && w[1].text == "escape")
            s->key = RoadKey::Escape;
        else
            return *error = "key return, key backspace or key escape", false;
        return true;
    }
    if (cmd == "server") {
        s->op = RoadOp::Server;
        if (!RestText(w, 1, &s->text) || s->text.empty())
            return *error = "server CMD", false;
        // Counts bytes, not characters: a UTF-8 letter of three bytes uses three of the 1000.
        if (s->text.size() > 1000)
            return *error = "a control command above 1000 bytes", false;
        return true;
    }
    if (cmd == "shot") {
        s->op = RoadOp::Shot;
        if (rest != 1 || w[1].text.empty() || w[1].text.find_first_of("/\\.") != std::string::npos)
            return *error = "shot NAME (no '/', '\\' or '.')", false;
        s->text = w[1].text;
        return true;
    }
    *error = "unknown command \"" + cmd + "\"";
    return false;
}

} // namespace

// Builds into a local script and moves it to *out only at the end, so a failed parse leaves the
// caller's script as it was.
bool ParseRoadScript(const std::string &text, const std::string &file, RoadScript *out, std::string *error) {
    RoadScript script;
    script.file = file;
    auto fail = [&](int line, const std::string &why) {
        *error = file + ":" + std::to_string(line) + ": " + why;
        return false;
    };
    if (text.size() > kRoadMaxScriptBytes)
        return fail(0, "larger than 1 MiB");
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.size() > kRoadMaxLineBytes)
            return fail(number, "line above 4096 bytes");
        // getline removes only the '\n'. With CRLF endings the '\r' would otherwise stick to the
        // last word, and a final number would no longer parse.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t b = line.find_first_not_of(" \t");
        // A '#' further along is ordinary text, so "type #1" is a command with the text #1.
        if (b == std::string::npos || line[b] == '#')
            continue;
        size_t e = line.find_last_not_of(" \t");
        std::string trimmed = line.substr(b, e - b + 1);
        std::vector<Word> words;
        std::string why;
        if (!SplitWords(trimmed, &words, &why))
            return fail(number, why);
        RoadStep s;
        s.line = number;
        // DescribeRoadStep relies on the trimming: a "within N" must be the very end of the source
        // to be cut off.
        s.source = trimmed;
        if (!ParseLine(words, &s, &why))
            return fail(number, why);
        // Tested after parsing, so a malformed first command reports its own error instead of this
        // one.
        if (script.steps.empty() && s.op != RoadOp::Stage)
            return fail(number, "the first command must be a stage");
        script.steps.push_back(std::move(s));
    }
    if (script.steps.empty())
        return fail(number, "no stage");
    *out = std::move(script);
    return true;
}

bool LoadRoadScript(const std::string &path, RoadScript *out, std::string *error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot read";
        return false;
    }
    std::string text;
    char buf[65536];
    // The last, short read makes the stream test false while gcount still holds its bytes. A file
    // of 70000 bytes arrives as 65536 and then 4464, and a third pass with gcount 0 ends the loop.
    while (in.read(buf, sizeof(buf)) || in.gcount() > 0) {
        text.append(buf, static_cast<size_t>(in.gcount()));
        // Tested per chunk, so an oversized file is given up at most one buffer past the limit.
        if (text.size() > kRoadMaxScriptBytes) {
            *error = path + ": larger than 1 MiB";
            return false;
        }
    }
    return ParseRoadScript(text, path, out, error);
}

// Cuts the command word and a closing " within N" that matches the step's seconds: "wait node
// tag:1000 within 5" becomes "node tag:1000". A source without a blank gives an empty text.
std::string DescribeRoadStep(const RoadStep &s) {
    size_t at = s.source.find(' ');
    std::string rest = at == std::string::npos ? "" : s.source.substr(at + 1);
    std::string within = " within " + std::to_string(s.withinSeconds);
    // The size comparison comes first because the unsigned subtraction would wrap for a shorter
    // text.
    if (rest.size() > within.size() && rest.compare(rest.size() - within.size(), within.size(), within) == 0)
        rest.resize(rest.size() - within.size());
    return rest;
}
