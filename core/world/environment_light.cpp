/*
 * Turns a minute of the day into an opaque 0xFFRRGGBB colour by holding or mixing entries of a
 * seven-colour table. The constructor fills the table, so a lookup works before any SetLight call;
 * SetLight then replaces one entry or the whole table. GetEnvironmentLight picks the span for the
 * minute and either packs one colour or hands two to ChaZhiColor with the elapsed fraction.
 */
#include "core/world/environment_light.h"

namespace {
// KLColor holds 16 bits per component, so the masks keep a large value out of the neighbouring
// channel: 300 becomes 44.
uint32_t Opaque(const KLColor &c)
{
    return 0xFF000000u | static_cast<uint32_t>(c.r & 0xFF) << 16 | static_cast<uint32_t>(c.g & 0xFF) << 8 |
           static_cast<uint32_t>(c.b & 0xFF);
}
} // namespace

EnvironmentLight::EnvironmentLight()
{
    static const KLColor kDefaults[COLOURS] = {{24, 24, 24}, {24, 24, 40}, {56, 56, 59}, {64, 64, 64},
                                               {88, 88, 88}, {56, 48, 40}, {48, 42, 40}};
    SetLight(kDefaults);
}

void EnvironmentLight::SetLight(int nIndex, uint16_t r, uint16_t g, uint16_t b)
{
    // An index outside 0..6 is ignored and the table stays as it was.
    if (nIndex >= 0 && nIndex < COLOURS)
        m_Colours[nIndex] = KLColor{r, g, b};
}

void EnvironmentLight::SetLight(int nIndex, const KLColor &c)
{
    SetLight(nIndex, c.r, c.g, c.b);
}

void EnvironmentLight::SetLight(const KLColor pColours[COLOURS])
{
    for (int i = 0; i < COLOURS; ++i)
        m_Colours[i] = pColours[i];
}

uint32_t EnvironmentLight::ChaZhiColor(const KLColor &a, const KLColor &b, float w)
{
    // The negated test also turns away NaN, for which both comparisons are false.
    if (!(w >= 0.0f && w <= 1.0f))
        return 0xFF000000u;
    auto mix = [w](uint16_t x, uint16_t y) {
        return static_cast<uint16_t>((1.0f - w) * static_cast<float>(x) + w * static_cast<float>(y));
    };
    return Opaque(KLColor{mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b)});
}

uint32_t EnvironmentLight::GetEnvironmentLight(int t) const
{
    // Spans of 120 minutes from minute 60: the colour held, or the blend from one to the next.
    struct Span {
        int nFrom, nTo;
    };
    static const Span kSpans[] = {{0, 1}, {1, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 4}, {4, 3}, {3, 5}, {5, 6}, {6, 0}};
    if (t < 0 || t > 1439)
        return 0xFF000000u;
    // The hold of colour 0 runs across midnight, so minutes 1439 and 0 give the same light.
    if (t < 60 || t >= 1260)
        return Opaque(m_Colours[0]);
    // With t in 60..1259 here, k stays in 0..9 and matches the ten spans.
    const int k = (t - 60) / 120;
    const Span &s = kSpans[k];
    if (s.nFrom == s.nTo)
        return Opaque(m_Colours[s.nFrom]);
    // For t = 450, k is 3 and the span starts at 420, so w is 0.25: three quarters of colour 2 and
    // one quarter of colour 3.
    const float w = static_cast<float>(t - (60 + 120 * k)) / 120.0f;
    return ChaZhiColor(m_Colours[s.nFrom], m_Colours[s.nTo], w);
}
