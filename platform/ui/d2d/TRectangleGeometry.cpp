/*
 * Answers hit tests and bounds for a rectangle after a transform has placed it. Both questions
 * start by placing the four corners, and all further work is done on that parallelogram in target
 * coordinates. The hit test first looks for the point inside and then measures its distance to
 * each edge, which is why the tolerance is not scaled by the transform.
 */
#include "platform/ui/d2d/TRectangleGeometry.h"

#include "platform/ui/d2d/D2DMatrix.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ui {

namespace {

struct Vec {
    double x;
    double y;
};

Vec operator-(Vec a, Vec b)
{
    return { a.x - b.x, a.y - b.y };
}
double Cross(Vec a, Vec b)
{
    return a.x * b.y - a.y * b.x;
}
double Dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y;
}

// The rectangle's corners in order around it, placed by the transform. An affine transform
// keeps them a parallelogram, possibly mirrored or flattened to a line.
std::array<Vec, 4> PlacedCorners(D2D_RECT_F r, const D2D_MATRIX_3X2_F& m)
{
    const D2D_POINT_2F corners[4]
        = { { r.left, r.top }, { r.right, r.top }, { r.right, r.bottom }, { r.left, r.bottom } };
    std::array<Vec, 4> placed;
    for (int i = 0; i < 4; ++i) {
        const D2D_POINT_2F p = TransformPoint(m, corners[i]);
        placed[i] = { p.x, p.y };
    }
    return placed;
}

double DistanceToSegment(Vec p, Vec a, Vec b)
{
    const Vec ab = b - a;
    const double length2 = Dot(ab, ab);
    // An edge of no length would divide by zero, so its start point is taken as the nearest.
    const double t = length2 > 0 ? std::clamp(Dot(p - a, ab) / length2, 0.0, 1.0) : 0.0;
    const Vec nearest { a.x + t * ab.x, a.y + t * ab.y };
    return std::hypot(p.x - nearest.x, p.y - nearest.y);
}

// Inside the parallelogram: on the same side of every edge. A flattened one has no inside.
bool InsideParallelogram(const std::array<Vec, 4>& q, Vec p)
{
    // Without this, a rectangle flattened to a line would claim points far along that line,
    // because every cross product there is 0.
    if (Cross(q[1] - q[0], q[3] - q[0]) == 0)
        return false;
    bool anyPositive = false;
    bool anyNegative = false;
    for (int i = 0; i < 4; ++i) {
        const double side = Cross(q[(i + 1) % 4] - q[i], p - q[i]);
        anyPositive = anyPositive || side > 0;
        anyNegative = anyNegative || side < 0;
    }
    // Mirroring turns the corner order round and flips all signs, so either sign will do as long
    // as they agree. A 0 agrees with both, which puts the edges inside.
    return !(anyPositive && anyNegative);
}

} // namespace

bool TRectangleGeometry::FillContainsPoint(
    D2D_POINT_2F point, const D2D_MATRIX_3X2_F& worldTransform, float flatteningTolerance) const
{
    const std::array<Vec, 4> q = PlacedCorners(FRect, worldTransform);
    const Vec p { point.x, point.y };
    if (InsideParallelogram(q, p))
        return true;
    for (int i = 0; i < 4; ++i) {
        if (DistanceToSegment(p, q[i], q[(i + 1) % 4]) <= flatteningTolerance)
            return true;
    }
    return false;
}

D2D_RECT_F TRectangleGeometry::GetBounds(const D2D_MATRIX_3X2_F& worldTransform) const
{
    const std::array<Vec, 4> q = PlacedCorners(FRect, worldTransform);
    // Starts at a corner, as starting from zeros would stretch the box to the origin.
    D2D_RECT_F bounds { float(q[0].x), float(q[0].y), float(q[0].x), float(q[0].y) };
    for (const Vec& c : q) {
        bounds.left = std::min(bounds.left, float(c.x));
        bounds.top = std::min(bounds.top, float(c.y));
        bounds.right = std::max(bounds.right, float(c.x));
        bounds.bottom = std::max(bounds.bottom, float(c.y));
    }
    return bounds;
}

} // namespace ui
