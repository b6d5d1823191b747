#pragma once

// The class library's integer point and rectangle. A rectangle's right and bottom edges are
// exclusive: (Left, Top, Left + Width, Top + Height).

namespace ui {

struct TPoint {
    int X = 0;
    int Y = 0;

    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool Contains(TPoint point) const
    {
        return point.X >= Left && point.X < Right && point.Y >= Top && point.Y < Bottom;
    }
    // Moves every edge outwards by dx and dy (inwards for negative values).
    void Inflate(int dx, int dy)
    {
        Left -= dx;
        Top -= dy;
        Right += dx;
        Bottom += dy;
    }

    friend bool operator==(const TRect&, const TRect&) = default;
};

} // namespace ui
