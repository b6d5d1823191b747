#pragma once

#include <QRect>
#include <QSize>
#include <QStringView>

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
    static TAnchorSet Parse(QStringView text);
    bool operator==(const TAnchorSet&) const = default;
};

// Where a control designed at `design` in a parent of `designParent` goes when the parent is
// `parent` in size. A stretched side never grows below zero.
QRect AnchoredGeometry(
    const QRect& design, const QSize& designParent, const QSize& parent, TAnchorSet anchors);

} // namespace ui
