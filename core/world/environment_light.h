#pragma once

#include <cstdint>

struct KLColor {
    uint16_t r = 0, g = 0, b = 0;
};

// The day's light of a place: seven colours blended over the minutes of the day.
class EnvironmentLight {
public:
    enum { COLOURS = 7 };
    EnvironmentLight();
    // Opaque 0xFFRRGGBB for minute t of the day (0..1439); opaque black outside.
    uint32_t GetEnvironmentLight(int t) const;
    void SetLight(int nIndex, uint16_t r, uint16_t g, uint16_t b);
    void SetLight(int nIndex, const KLColor &c);
    void SetLight(const KLColor pColours[COLOURS]);
    // (1 - w) x a + w x b per component, truncated; opaque black for w outside 0..1.
    static uint32_t ChaZhiColor(const KLColor &a, const KLColor &b, float w);

private:
    KLColor m_Colours[COLOURS];
};
