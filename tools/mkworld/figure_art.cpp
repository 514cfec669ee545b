/*
 * Draws the sample world's people and beasts from simple shapes, one canvas per frame, together
 * with the shadows under them. FigureFrames sorts an action into a kind, has Person or Beast paint
 * each direction and frame on a small canvas around a fixed feet point, applies the hurt or death
 * effect there, and enlarges the result last. ShadowFrames skips that path and repeats one ellipse
 * painted at full size, so that both lists have the same length and order. Nothing here is random,
 * so the same look and action give the same frames.
 */
#include "tools/mkworld/figure_art.h"

#include <algorithm>
#include <cmath>

namespace mkworld {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Figures are drawn on a smaller canvas and enlarged smoothly to the one handed out.
constexpr int kDrawW = 96, kDrawH = 96, kDrawFeetX = 48, kDrawFeetY = 90;

// Bilinear enlargement: each output pixel blends the four source pixels around its centre,
// weighted by distance and by alpha. The source must have the small drawing size, because the
// index arithmetic uses kDrawW rather than the canvas's own width.
Canvas Enlarged(const Canvas &src) {
    Canvas out(kFigureW, kFigureH);
    const auto &px = src.picture().rgba;
    // 96 / 125 = 0.768 source pixels per output pixel. One factor serves both axes because both
    // canvases are square.
    const double k = double(kDrawW) / kFigureW;
    for (int y = 0; y < kFigureH; ++y)
        for (int x = 0; x < kFigureW; ++x) {
            // Maps pixel centre to pixel centre. The feet column x = 62 gives 62.5 * 0.768 - 0.5 =
            // 47.5, next to the drawn feet at 48; x = 0 gives about -0.12, which the clamps below
            // bring back to the edge.
            const double sx = (x + 0.5) * k - 0.5, sy = (y + 0.5) * k - 0.5;
            const int x0 = std::clamp(int(std::floor(sx)), 0, kDrawW - 1), y0 = std::clamp(int(std::floor(sy)), 0, kDrawH - 1);
            const int x1 = std::min(x0 + 1, kDrawW - 1), y1 = std::min(y0 + 1, kDrawH - 1);
            const double fx = std::clamp(sx - x0, 0.0, 1.0), fy = std::clamp(sy - y0, 0.0, 1.0);
            double acc[4] = {0, 0, 0, 0}, wsum = 0;
            const int xs[2] = {x0, x1}, ys[2] = {y0, y1};
            const double wx[2] = {1 - fx, fx}, wy[2] = {1 - fy, fy};
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    const unsigned char *p = &px[(size_t(ys[j]) * kDrawW + xs[i]) * 4];
                    // Weighting by alpha keeps the colour stored in transparent neighbours out of
                    // the blend, which would otherwise tint the figure's edge.
                    const double w = wx[i] * wy[j] * p[3];
                    for (int c = 0; c < 3; ++c)
                        acc[c] += w * p[c];
                    acc[3] += wx[i] * wy[j] * p[3];
                    wsum += w;
                }
            // Edges stay hard: a pixel is the figure's or the ground's.
            if (acc[3] < 128 || wsum <= 0)
                continue;
            out.Fill(x, y, 1, 1, Rgb{uint8_t(acc[0] / wsum), uint8_t(acc[1] / wsum), uint8_t(acc[2] / wsum)});
        }
    return out;
}

enum ActionKind { kStand, kWalk, kRun, kHurt, kDeath, kAttack };

// Substring tests let the fighting forms share a kind with the plain ones, such as "FightWalk"
// with "Walk". Names that match nothing, among them "Sit", "Idle" and "Jump", count as standing.
ActionKind KindOf(const FigureAction &a) {
    const std::string n = a.name;
    if (n.find("Walk") != std::string::npos)
        return kWalk;
    if (n.find("Run") != std::string::npos)
        return kRun;
    if (n == "Hurt")
        return kHurt;
    if (n == "Death")
        return kDeath;
    if (n.find("Attack") != std::string::npos || n == "Special")
        return kAttack;
    return kStand;
}

// Multiplies each channel by num / den, rounding down and capping at 255: 230 at 5/4 would be 287
// and becomes 255.
Rgb Scale(Rgb c, int num, int den) {
    auto f = [&](uint8_t v) { return uint8_t(std::min(255, int(v) * num / den)); };
    return {f(c[0]), f(c[1]), f(c[2])};
}

// A thick line of round dots.
void Limb(Canvas &c, double x0, double y0, double x1, double y1, int r, Rgb col) {
    // About one dot per pixel of length. The minimum of 1 keeps the division by n valid for a limb
    // of zero length, which then draws its dot twice.
    const int n = std::max(1, int(std::hypot(x1 - x0, y1 - y0)));
    for (int i = 0; i <= n; ++i) {
        const double t = double(i) / n;
        c.Ellipse(int(std::lround(x0 + (x1 - x0) * t)), int(std::lround(y0 + (y1 - y0) * t)), r, r, col);
    }
}

// Paints back to front: legs, body, arms, head, hat. phase runs through a repeating cycle and
// moves the limbs; progress runs from 0 to 1 once and drives the attack.
void Person(Canvas &c, const FigureLook &look, ActionKind kind, int dir, double phase, double progress) {
    const Rgb skin{232, 190, 150}, hair{60, 40, 30}, outline = Scale(look.clothes, 1, 2);
    const double a = dir * kPi / 4;
    // Direction 0 gives (0, 1), down the screen; direction 2 gives (-1, 0), left; direction 4
    // gives (0, -1), up.
    const double fx = -std::sin(a), fy = std::cos(a); // facing, screen y down
    double swing = 0, lean = 0;
    if (kind == kWalk)
        swing = 7 * std::sin(2 * kPi * phase);
    else if (kind == kRun)
        swing = 11 * std::sin(2 * kPi * phase), lean = 3;
    // Standing sways by one pixel either way. In a stride the upper body rises with the size of
    // the swing, so it peaks twice per cycle, at most 7 / 6 pixels walking and 11 / 6 running.
    const double bob = kind == kStand ? std::sin(2 * kPi * phase) : std::fabs(swing) / 6;
    const int x = kDrawFeetX, feet = kDrawFeetY;
    const double hip = feet - 26, shoulder = feet - 50 - bob, head = feet - 62 - bob;
    const double cx = x + fx * lean;
    // Legs: forward and back along the facing, drawn as a stride seen from the side.
    const double sx = fx * swing, sy = fy * swing * 0.4;
    // The two legs take opposite signs of the same stride, so one goes forward as the other goes
    // back.
    Limb(c, x - 4, hip, x - 4 + sx, feet - 2 + sy, 3, outline);
    Limb(c, x + 4, hip, x + 4 - sx, feet - 2 - sy, 3, outline);
    // Body.
    c.Ellipse(int(cx), int((hip + shoulder) / 2), 10, int((hip - shoulder) / 2) + 2, look.clothes);
    c.Fill(int(cx) - 9, int(hip) - 3, 18, 4, outline);
    // Arms; the attack reaches out along the facing with a blade.
    if (kind == kAttack) {
        // The hand goes out and comes back: reach is 10 at both ends and would be 24 halfway. With
        // six frames the furthest drawn is about 23, at progress 0.4 and 0.6.
        const double reach = 10 + 14 * std::sin(kPi * progress);
        const double hx = cx + fx * reach + (fy != 0 ? 6 : 0), hy = shoulder + 6 + fy * reach * 0.5;
        Limb(c, cx + 7, shoulder + 3, hx, hy, 3, look.clothes);
        Limb(c, hx, hy, hx + fx * 16, hy + fy * 8 - 6, 1, Rgb{220, 220, 230});
        Limb(c, cx - 7, shoulder + 3, cx - 8, hip - 2, 3, look.clothes);
    } else {
        // Each arm moves against the leg on its own side, at 0.6 of the stride.
        Limb(c, cx - 8, shoulder + 3, cx - 9 - sx * 0.6, hip - sy * 0.6, 3, look.clothes);
        Limb(c, cx + 8, shoulder + 3, cx + 9 + sx * 0.6, hip + sy * 0.6, 3, look.clothes);
    }
    // Head: the face shows unless the figure looks away (up the screen).
    c.Ellipse(int(cx), int(head), 8, 9, fy < -0.5 ? hair : skin);
    c.Ellipse(int(cx - fx * 3), int(head - 6), 8, 4, hair);
    // Directions 3, 4 and 5 have fy of about -0.7 or -1 and get no eyes. The sideways directions 2
    // and 6 get one eye, since there |fx| is 1 and fails the test below.
    if (fy > -0.5) {
        const int ex = int(cx + fx * 4), ey = int(head);
        c.Fill(ex - 3 + int(fx * 1), ey - 1, 2, 2, Rgb{20, 20, 20});
        if (std::fabs(fx) < 0.9)
            c.Fill(ex + 2, ey - 1, 2, 2, Rgb{20, 20, 20});
    }
    if (look.bHat) {
        c.Ellipse(int(cx), int(head - 7), 14, 4, look.hat);
        c.Ellipse(int(cx), int(head - 10), 7, 5, look.hat);
    }
}

// Uses the same direction, phase and progress rules as Person, but stretches the body along the
// facing: half is 22 sideways and 8 when facing up or down.
void Beast(Canvas &c, const FigureLook &look, ActionKind kind, int dir, double phase, double progress) {
    const Rgb dark = Scale(look.clothes, 1, 2), light = Scale(look.clothes, 5, 4);
    const double a = dir * kPi / 4;
    const double fx = -std::sin(a), fy = std::cos(a);
    double swing = kind == kWalk ? 5 * std::sin(2 * kPi * phase) : kind == kRun ? 8 * std::sin(2 * kPi * phase) : 0;
    const double bx = kDrawFeetX, by = kDrawFeetY - 20;
    // The body is long across the screen and short when it faces up or down.
    const double half = 8 + 14 * std::fabs(fx);
    // Moves the head alone, out by up to 8 pixels and back; body and legs stay where they are.
    const double lunge = kind == kAttack ? 8 * std::sin(kPi * progress) : 0;
    const double dx = fx * half, dy = fy * half * 0.45;
    for (int leg = 0; leg < 4; ++leg) {
        const double t = leg < 2 ? 0.6 : -0.6;
        const double side = leg % 2 ? 4 : -4;
        const double lx = bx + dx * t + side * std::fabs(fy), ly = by + dy * t + side * 0.3;
        // Legs 0 and 1 are the front pair, 2 and 3 the rear. Pairing 0 with 3 and 1 with 2 moves
        // diagonal legs together, as in a trot.
        const double s = (leg == 0 || leg == 3) ? swing : -swing;
        Limb(c, lx, ly, lx + fx * s, kDrawFeetY - 2 + fy * s * 0.4, 2, dark);
    }
    c.Ellipse(int(bx), int(by), int(half) + 4, 9, look.clothes);
    // Tail behind, head in front.
    Limb(c, bx - dx, by + dy - 2, bx - dx * 1.6, by - dy * 0.2 - 10, 2, dark);
    const double hx = bx + dx * 1.1 + fx * lunge, hy = by + dy * 1.1 - 8 + fy * lunge * 0.5;
    c.Ellipse(int(hx), int(hy), 8, 7, light);
    c.Ellipse(int(hx + fx * 7), int(hy + 2 + fy * 3), 4, 3, light);
    c.Fill(int(hx) - 5, int(hy) - 10, 3, 5, dark);
    c.Fill(int(hx) + 2, int(hy) - 10, 3, 5, dark);
    if (fy > -0.5) {
        c.Fill(int(hx + fx * 3) - 3, int(hy) - 2, 2, 2, Rgb{250, 220, 40});
        if (std::fabs(fx) < 0.9)
            c.Fill(int(hx + fx * 3) + 2, int(hy) - 2, 2, 2, Rgb{250, 220, 40});
    }
}

// The figure turned towards lying down as the death goes on.
Canvas Fallen(const Canvas &up, double progress) {
    Canvas out(up.width(), up.height());
    // The turn ends before the action does. With six frames, progress 0.8 gives 1.04, capped at 1,
    // so the last two frames both lie flat.
    const double t = std::min(1.0, progress * 1.3);
    const double angle = t * kPi / 2;
    const auto &src = up.picture().rgba;
    for (int y = 0; y < up.height(); ++y)
        for (int x = 0; x < up.width(); ++x) {
            // Turn about the feet: destination back to source.
            const double rx = x - kDrawFeetX, ry = y - kDrawFeetY;
            // Looking up a source for each destination pixel leaves no holes in the turned figure.
            // At a quarter turn, a point 30 pixels above the feet lands 30 pixels to their left.
            const double sx = rx * std::cos(angle) - ry * std::sin(angle) + kDrawFeetX;
            const double sy = rx * std::sin(angle) + ry * std::cos(angle) + kDrawFeetY;
            const int ix = int(std::lround(sx)), iy = int(std::lround(sy));
            if (ix < 0 || iy < 0 || ix >= up.width() || iy >= up.height())
                continue;
            // The colour darkens with the turn, down to 60 per cent of its brightness once the
            // figure lies flat.
            const unsigned char *p = &src[(size_t(iy) * up.width() + ix) * 4];
            if (p[3])
                out.Fill(x, y, 1, 1, Rgb{uint8_t(p[0] * (1 - 0.4 * t)), uint8_t(p[1] * (1 - 0.4 * t)),
                                         uint8_t(p[2] * (1 - 0.4 * t))});
        }
    return out;
}

} // namespace

// The order is significant: WriteRoleFigures takes entry 1 as the standing action. Entries that
// share a file suffix must agree on frame count and interval, because the sprite is drawn once per
// suffix while the tables list the numbers per action.
const std::vector<FigureAction> &FigureActions() {
    // The fighting forms, idling, sitting and jumping share the plain actions' sprites.
    static const std::vector<FigureAction> s_actions = {
        {"FightStand", "st", 4, 48}, {"Stand", "st", 4, 48},   {"Idle", "st", 4, 48},   {"FightWalk", "wk", 8, 16},
        {"Walk", "wk", 8, 16},       {"FightRun", "rn", 8, 10}, {"Run", "rn", 8, 10},    {"Hurt", "ht", 2, 6},
        {"Death", "de", 6, 20},      {"Attack1", "at", 6, 12},  {"Attack2", "at", 6, 12}, {"Special", "at", 6, 12},
        {"Sit", "st", 4, 48},        {"Jump", "wk", 8, 16},
    };
    return s_actions;
}

std::vector<Canvas> FigureFrames(const FigureLook &look, const FigureAction &action) {
    const ActionKind kind = KindOf(action);
    std::vector<Canvas> out;
    for (int d = 0; d < kFigureDirs; ++d)
        for (int f = 0; f < action.framesPerDir; ++f) {
            // phase stops short of 1, so a looping action does not show its first pose twice:
            // eight frames run from 0 to 0.875.
            const double phase = double(f) / action.framesPerDir;
            // progress reaches exactly 1 on the last frame, so a death ends lying down. A single
            // frame counts as finished, which also avoids dividing by zero.
            const double progress = action.framesPerDir > 1 ? double(f) / (action.framesPerDir - 1) : 1.0;
            Canvas c(kDrawW, kDrawH);
            // A death is painted as a standing figure first; Fallen turns it afterwards.
            if (look.body == FigureBody::Beast)
                Beast(c, look, kind == kDeath ? kStand : kind, d, phase, progress);
            else
                Person(c, look, kind == kDeath ? kStand : kind, d, phase, progress);
            // With the two frames of "Hurt", the first is red and the second plain.
            if (kind == kHurt && f % 2 == 0) {
                // A red flash over the drawn pixels only.
                Canvas tinted(kDrawW, kDrawH);
                const auto &px = c.picture().rgba;
                for (int y = 0; y < kDrawH; ++y)
                    for (int x = 0; x < kDrawW; ++x) {
                        const unsigned char *p = &px[(size_t(y) * kDrawW + x) * 4];
                        if (p[3])
                            tinted.Fill(x, y, 1, 1, Rgb{255, uint8_t(p[1] / 2), uint8_t(p[2] / 2)});
                    }
                // Assigned after the loop, because px refers to the pixels held in c.
                c = tinted;
            }
            // Fallen must run before the enlargement: it turns about the feet's point on the small
            // canvas.
            out.push_back(Enlarged(kind == kDeath ? Fallen(c, progress) : c));
        }
    return out;
}

// The shadow depends on the body kind alone, so it keeps its place and size through strides,
// attacks and death.
std::vector<Canvas> ShadowFrames(const FigureLook &look, const FigureAction &action) {
    Canvas c(kFigureW, kFigureH);
    if (look.body == FigureBody::Beast)
        c.Ellipse(kFeetX, kFeetY - 4, 34, 8, Rgb{0, 0, 0}, 90);
    else
        c.Ellipse(kFeetX, kFeetY - 3, 21, 6, Rgb{0, 0, 0}, 90);
    return std::vector<Canvas>(size_t(kFigureDirs * action.framesPerDir), c);
}

} // namespace mkworld
