/*
 * Draws a faint frame with two bright segments running round it. update moves the position, and
 * draw passes it with the content size to BuildBorderStrips, which fills a KBorderStrips through
 * KStripWriter; draw then sends each strip to GL. The path starts at (0, 0), goes along x = 0 to y
 * = H, along y = H to x = W, back along x = W to y = 0 and along y = 0 to the start; DrawSnake and
 * lookForPos number these sides 0 to 3.
 */
#include "ui/items/border_light.h"

#include "platform/engine/draw_stats.h"
#include "platform/engine/gl_state.h"
#include "platform/engine/shader.h"

namespace {

// By item class; stored as ints and taken as bytes.
const int kBorderColors[BorderLight::COLOR_COUNT][3] = {
    {0, 0, 0},
    {189, 40, 255},
    {255, 251, 0},
    {247, 243, 247},
};

constexpr uint8_t kEdgeAlpha = 90;
constexpr float kStroke = 2;

// Alpha is kept, so only the colour darkens: 189, 40, 255 becomes 63, 13, 85.
KBorderColor Dim(const KBorderColor &c) {
    return KBorderColor{static_cast<uint8_t>(c.r / 3), static_cast<uint8_t>(c.g / 3), static_cast<uint8_t>(c.b / 3),
                        c.a};
}

KBorderVertex V(float x, float y, const KBorderColor &c) {
    return KBorderVertex{x, y, c.r, c.g, c.b, c.a};
}

// Appends strips to a caller's KBorderStrips, which it does not own; creating a writer empties the
// list. Once MAX_STRIPS is reached, further strips are left out without a sign.
class KStripWriter {
public:
    explicit KStripWriter(KBorderStrips *pOut) : m_pOut(pOut) { m_pOut->nCount = 0; }

    void bar(float x, float y, float w, float h, const KBorderColor &c) {
        KBorderStrip *s = next(false);
        if (!s)
            return;
        s->nCount = 4;
        // The corners zigzag, as GL_TRIANGLE_STRIP needs: the middle two are shared by both
        // triangles.
        s->v[0] = V(x, y, c);
        s->v[1] = V(x, y + h, c);
        s->v[2] = V(x + w, y, c);
        s->v[3] = V(x + w, y + h, c);
    }
    // Along y: columns across the width, c1 at y, c2 at y + length; the outer columns dimmed.
    void gradientV(float x, float y, float length, float width, const KBorderColor &c1, const KBorderColor &c2) {
        gradient(true, x, y, length, width, c1, c2);
    }
    void gradientH(float x, float y, float length, float width, const KBorderColor &c1, const KBorderColor &c2) {
        gradient(false, x, y, length, width, c1, c2);
    }
    // Four lines across the width, each from c1 to c2 along the length.
    void gradient(bool bAlongY, float x, float y, float length, float width, const KBorderColor &c1,
                  const KBorderColor &c2) {
        KBorderStrip *s = next(true);
        if (!s)
            return;
        s->nCount = 8;
        // Four lines of two vertices make three bands in one strip. With a width of 2 the lines
        // lie at 0, 0.67, 1.33 and 2, and the dimmed outer two give the stroke soft sides.
        for (int i = 0; i < 4; ++i) {
            const bool bOuter = i == 0 || i == 3;
            const KBorderColor from = bOuter ? Dim(c1) : c1;
            const KBorderColor to = bOuter ? Dim(c2) : c2;
            if (bAlongY) {
                const float cx = x + width * static_cast<float>(i) / 3;
                s->v[2 * i] = V(cx, y, from);
                s->v[2 * i + 1] = V(cx, y + length, to);
            } else {
                const float cy = y + width * static_cast<float>(i) / 3;
                s->v[2 * i] = V(x, cy, from);
                s->v[2 * i + 1] = V(x + length, cy, to);
            }
        }
    }

private:
    KBorderStrip *next(bool bGradient) {
        if (m_pOut->nCount >= KBorderStrips::MAX_STRIPS)
            return nullptr;
        KBorderStrip *s = &m_pOut->strip[m_pOut->nCount++];
        s->bGradient = bGradient;
        return s;
    }
    KBorderStrips *m_pOut;
};

// The remainder of n by p; 400 on a path of 320 gives 80. With p = 0, an empty border, n comes
// back as it is and no division takes place.
int Reduce(int n, int p) {
    return p != 0 ? n - (n / p) * p : n;
}

// One running segment from its trailing end at start to its leading end half a width ahead.
void DrawSnake(KStripWriter &out, const float *bounds, int start, float width, int pathLen, float fW, float fH,
               const KBorderColor &head, const KBorderColor &tail) {
    const int S = Reduce(start, pathLen);
    // bounds[2] - bounds[1] is the width W, so a segment is W / 2 long on every side.
    const int L = static_cast<int>((bounds[2] - bounds[1]) * 0.5f);
    const int E = Reduce(S + L, pathLen);
    const int sideE = lookForPos(bounds, E);
    const int sideS = lookForPos(bounds, S);
    const float fS = static_cast<float>(S), fE = static_cast<float>(E), fL = static_cast<float>(L);
    // Both ends on one side need a single strip. Sides 2 and 3 run against the axis, so there the
    // strip starts at the leading end and the two colours swap places.
    if (sideE == sideS) {
        switch (sideE) {
        case 0:
            out.gradientV(0, fS, fL, width, tail, head);
            break;
        case 1:
            out.gradientH(fS - fH, fH - kStroke, fL, width, tail, head);
            break;
        case 2:
            out.gradientV(fW - kStroke, (fW + 2 * fH) - fE, fL, width, head, tail);
            break;
        case 3:
            out.gradientH((2 * fW + 2 * fH) - fE, 0, fL, width, head, tail);
            break;
        default:
            break;
        }
        return;
    }
    if (sideE < 0 || sideE > 3)
        return;
    // k is how far the leading end is past the corner; the other L - k lies on the side before.
    // For W = 100, H = 60 and S = 40, L is 50 and E is 90 on side 1, so k = 30: 30 units along y =
    // H and 20 on side 0, from y = 40 to 60.
    const int k = E - static_cast<int>(bounds[sideE]);
    KBorderColor corner = head;
    // Both strips meet in this colour, so the fade runs on round the corner. With L = 50 and k =
    // 30 its alpha is 20 * 255 / 50 = 102, the value a straight segment has 20 units from its
    // tail.
    corner.a = static_cast<uint8_t>(L != 0 ? (L - k) * 255 / L : 0);
    const float fk = static_cast<float>(k), fRest = static_cast<float>(L - k);
    switch (sideE) {
    case 0:
        out.gradientV(0, 0, fk, width, corner, head);
        out.gradientH(0, 0, fRest, width, corner, tail);
        break;
    case 1:
        out.gradientH(0, fH - kStroke, fk, width, corner, head);
        out.gradientV(0, fS, fRest, width, tail, corner);
        break;
    case 2:
        out.gradientV(fW - kStroke, fH - fk, fk, width, head, corner);
        out.gradientH(fW - fRest, fH - kStroke, fRest, width, tail, corner);
        break;
    case 3:
        out.gradientH(fW - fk, 0, fk, width, head, corner);
        out.gradientV(fW - kStroke, 0, fRest, width, corner, tail);
        break;
    default:
        break;
    }
}

} // namespace

// Needs b in rising order. The ranges share their ends and the lower side wins, so a position
// exactly on a corner belongs to the side that ends there. Positions outside them all give side 0.
int lookForPos(const float *b, int nPosition) {
    const float p = static_cast<float>(nPosition);
    if (b[0] <= p && p <= b[1])
        return 0;
    if (b[1] <= p && p <= b[2])
        return 1;
    if (b[2] <= p && p <= b[3])
        return 2;
    if (b[3] <= p && p <= b[4])
        return 3;
    return 0;
}

void BuildBorderStrips(float W, float H, float fPosition, uint8_t r, uint8_t g, uint8_t b, KBorderStrips *pOut) {
    KStripWriter out(pOut);
    const KBorderColor edge{r, g, b, kEdgeAlpha};
    // These two bars leave out 2 units at each end, which the side bars cover. The edge colour is
    // translucent, and overlapping corners would be blended twice.
    out.bar(2, 0, W - 4, 2, edge);
    out.bar(2, H - 2, W - 4, 2, edge);
    out.bar(0, 0, 2, H, edge);
    out.bar(W - 2, 0, 2, H, edge);

    const float bounds[5] = {0, H, H + W, 2 * H + W, 2 * H + 2 * W};
    const int half = static_cast<int>(W + H);
    const int P = 2 * half;
    const float perimeter = 2 * (W + H);
    // The fraction adds up to one more round, so the segments go round twice while fPosition goes
    // once from 0 to the perimeter. With W = 100 and H = 60, fPosition 200 gives 200 + 320 * 0.625
    // = 400, reduced to 80. An empty border takes 0 and so avoids the division.
    float fraction = perimeter != 0 ? fPosition / perimeter : 0;
    if (fraction > 1)
        fraction = 1;
    const int start = Reduce(static_cast<int>(fPosition + static_cast<float>(P) * fraction), P);
    const KBorderColor head{r, g, b, 255}, tail{r, g, b, 0};
    DrawSnake(out, bounds, start, kStroke, P, W, H, head, tail);
    // Half the path ahead of the first segment; DrawSnake itself reduces a start past the end.
    DrawSnake(out, bounds, start + half, kStroke, P, W, H, head, tail);
}

BorderLight *BorderLight::create(int nIndex, int nFlag, const eng::Size &size) {
    BorderLight *p = new BorderLight();
    // Until autorelease nothing else holds the object, so a failed step deletes it here and the
    // caller gets null.
    if (!p->init() || !p->initBorder(nIndex, nFlag, size)) {
        delete p;
        return nullptr;
    }
    p->autorelease();
    return p;
}

bool BorderLight::initBorder(int nIndex, int, const eng::Size &) {
    // The class byte comes from the server: a row past the table is no light.
    if (nIndex < 0 || nIndex >= COLOR_COUNT)
        nIndex = 0;
    m_r = static_cast<uint8_t>(kBorderColors[nIndex][0]);
    m_g = static_cast<uint8_t>(kBorderColors[nIndex][1]);
    m_b = static_cast<uint8_t>(kBorderColors[nIndex][2]);
    if (hasLight())
        scheduleUpdate();
    return true;
}

void BorderLight::update(float dt) {
    const eng::Size &s = contentSize();
    const float perimeter = 2 * (s.width + s.height);
    // The step starts from the position last drawn, so several updates without a draw between them
    // do not add up. With a perimeter of 320, speed 0.5 and dt 0.1 the step is 16: 310 becomes 326
    // and wraps to 6.
    m_fRunningPos = m_fDrawnPos + perimeter * m_fSpeed * dt;
    if (!(m_fRunningPos < perimeter))
        m_fRunningPos -= perimeter;
}

void BorderLight::draw() {
    if (!hasLight())
        return;
    eng::ShaderProgram *program = shaderProgram();
    if (!program || !program->program())
        return;
    program->use();
    program->setUniformsForBuiltins();
    eng::glstate::blendFunc(blendFunc().src, blendFunc().dst);
    eng::glstate::enableVertexAttribs(eng::glstate::kAttribPosition | eng::glstate::kAttribColor);
    // Marks this position as shown; the next update counts on from it.
    m_fDrawnPos = m_fRunningPos;
    KBorderStrips strips;
    BuildBorderStrips(contentSize().width, contentSize().height, m_fRunningPos, m_r, m_g, m_b, &strips);
    for (int i = 0; i < strips.nCount; ++i) {
        const KBorderStrip &s = strips.strip[i];
        // The pointers lead into the local strips, which works because glDrawArrays reads the
        // vertices before it returns. The stride skips the colour bytes between positions, and
        // GL_TRUE below scales colours from 0..255 to 0..1.
        glVertexAttribPointer(eng::glstate::kLocPosition, 2, GL_FLOAT, GL_FALSE, sizeof(KBorderVertex), &s.v[0].x);
        glVertexAttribPointer(eng::glstate::kLocColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(KBorderVertex), &s.v[0].r);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, s.nCount);
    }
    eng::addDrawCalls(static_cast<uint32_t>(strips.nCount));
}
