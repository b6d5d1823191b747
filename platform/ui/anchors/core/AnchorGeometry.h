#pragma once

// The layout arithmetic of anchored controls, in plain integers: the widget side (TAnchors)
// converts from and to Qt's rectangles.

#include <string_view>

namespace ui {

// The edges of its parent that a control keeps its design distance to. A control anchored to
// both edges of an axis stretches with the parent; to one edge, it moves with that edge; to
// neither, it keeps its place relative to the parent's middle.
struct TAnchorSet {
    bool left { true };
    bool top { true };
    bool right { false };
    bool bottom { false };

    // "left,top,right,bottom" or any part of it; an unknown word fails with EArgumentException.
    static TAnchorSet Parse(std::string_view text);
    bool operator==(const TAnchorSet&) const = default;
};

// A control's place: its top-left corner and its size.
struct TAnchorBox {
    int x { 0 };
    int y { 0 };
    int width { 0 };
    int height { 0 };

    bool operator==(const TAnchorBox&) const = default;
};

struct TAnchorSize {
    int width { 0 };
    int height { 0 };
};

// Where a control designed at `design` in a parent of `designParent` goes when the parent is
// `parent` in size. A stretched side never grows below zero.
TAnchorBox AnchoredGeometry(
    const TAnchorBox& design, TAnchorSize designParent, TAnchorSize parent, TAnchorSet anchors);

} // namespace ui
