/*
 * Turns Direct2D gradient stops into the list that Qt interpolates: sorted by position, clamped to
 * 0..1 and, for D2D1_GAMMA_1_0, refined with computed stops between neighbours.
 */
#include "platform/ui/canvas/ID2D1GradientStopCollection.h"

#include "platform/ui/canvas/ID2D1Brush.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// In-between stops per pair when blending in linear light: enough that no step shows.
constexpr int LinearSteps = 16;

float ToLinear(float srgb)
{
    return srgb <= 0.04045f ? srgb / 12.92f : std::pow((srgb + 0.055f) / 1.055f, 2.4f);
}

float ToSrgb(float linear)
{
    return linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1 / 2.4f) - 0.055f;
}

// Halfway from black to white the linear value 0.5 comes back as about 0.735 in sRGB, where a
// plain blend gives 0.5. Alpha is not gamma-coded and is blended directly.
D2D1_COLOR_F LinearBlend(const D2D1_COLOR_F& from, const D2D1_COLOR_F& to, float t)
{
    auto blend = [t](float a, float b) { return ToSrgb(ToLinear(a) + (ToLinear(b) - ToLinear(a)) * t); };
    return { blend(from.r, to.r), blend(from.g, to.g), blend(from.b, to.b), from.a + (to.a - from.a) * t };
}

} // namespace

// FStopCount keeps the number of stops given, not the refined number: two stops in linear light
// make 17 entries in FStops, yet the count stays 2.
ID2D1GradientStopCollection::ID2D1GradientStopCollection(
    std::span<const D2D1_GRADIENT_STOP> stops, D2D1_GAMMA gamma, D2D1_EXTEND_MODE extendMode)
    : FStopCount(static_cast<unsigned>(stops.size()))
    , FGamma(gamma)
    , FExtendMode(extendMode)
{
    std::vector<D2D1_GRADIENT_STOP> sorted(stops.begin(), stops.end());
    // Stops at the same position form a hard edge, and the stable sort keeps their given order,
    // which decides the colour on each side.
    std::stable_sort(
        sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        FStops.append({ std::clamp(sorted[i].position, 0.0f, 1.0f), D2D1ColorToQColor(sorted[i].color) });
        if (gamma != D2D1_GAMMA_1_0 || i + 1 == sorted.size())
            continue;
        const auto& from = sorted[i];
        const auto& to = sorted[i + 1];
        for (int step = 1; step < LinearSteps; ++step) {
            float t = float(step) / LinearSteps;
            float position = from.position + (to.position - from.position) * t;
            FStops.append({ std::clamp(position, 0.0f, 1.0f),
                D2D1ColorToQColor(LinearBlend(from.color, to.color, t)) });
        }
    }
}

} // namespace ui
