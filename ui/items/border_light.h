#pragma once

#include <cstdint>

#include "platform/engine/draw_node.h"

// The running light around an item cell: four faint edge bars in the colour of the item's class
// and two bright segments half a lap apart that run clockwise around the node's content
// rectangle. Class 0 (and any index outside the table) is no light: nothing is drawn and no
// update is scheduled. Main thread only.

// One vertex of a strip: position and colour bytes (r, g, b, a).
struct KBorderVertex {
    float x, y;
    uint8_t r, g, b, a;
};

// A triangle strip of four (flat bar) or eight (gradient bar) vertices.
struct KBorderStrip {
    int nCount;
    bool bGradient;
    KBorderVertex v[8];
};

// Everything one draw issues: four flat bars and two to four gradient bars.
struct KBorderStrips {
    enum { MAX_STRIPS = 8 };
    int nCount;
    KBorderStrip strip[MAX_STRIPS];
};

struct KBorderColor {
    uint8_t r, g, b, a;
};

// The side (0 left, 1 top, 2 right, 3 bottom) of a path position; on a boundary the lower side.
int lookForPos(const float *pBounds, int nPosition);

// The strips of one draw of a light of w x h whose drawn position is fPosition, in colour
// (r, g, b): what BorderLight::draw issues, without GL.
void BuildBorderStrips(float fWidth, float fHeight, float fPosition, uint8_t r, uint8_t g, uint8_t b,
                       KBorderStrips *pOut);

class BorderLight : public eng::DrawNode {
public:
    enum { COLOR_COUNT = 4 };
    static constexpr float kSpeed = 0.1f; // laps a second

    // Autoreleased; flag and size are accepted and unused. Null when the node cannot be set up.
    static BorderLight *create(int nIndex, int nFlag, const eng::Size &size);

    bool initBorder(int nIndex, int nFlag, const eng::Size &size);
    void update(float dt) override;
    void draw() override;

    float drawnPosition() const { return m_fDrawnPos; }
    float runningPosition() const { return m_fRunningPos; }
    void setPositions(float fDrawn, float fRunning) {
        m_fDrawnPos = fDrawn;
        m_fRunningPos = fRunning;
    }
    bool hasLight() const { return m_r || m_g || m_b; }
    uint8_t red() const { return m_r; }
    uint8_t green() const { return m_g; }
    uint8_t blue() const { return m_b; }

    BorderLight() = default;

private:
    float m_fDrawnPos = 0;
    float m_fRunningPos = 0;
    uint8_t m_r = 0, m_g = 0, m_b = 0;
    float m_fSpeed = kSpeed;
};
