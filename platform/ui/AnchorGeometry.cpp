/*
 * Works out where a control goes when its parent's size differs from the design, each axis on its
 * own. AnchoredGeometry takes the parent's growth, negative when it shrank, and AnchoredSpan turns
 * it and the axis's two anchors into a new start and length.
 */
#include "platform/ui/AnchorGeometry.h"

#include "platform/rtl/Exception.h"

#include <QList>
#include <QString>
#include <algorithm>

namespace ui {

namespace {

struct TSpan {
    int start;
    int length;
};

// One axis: the edges it is anchored to, and how much the parent grew along it.
TSpan AnchoredSpan(TSpan design, bool nearEdge, bool farEdge, int growth)
{
    // A length of 100 becomes 140 at a growth of 40, and 0, not -20, at a growth of -120.
    if (nearEdge && farEdge)
        return { design.start, std::max(0, design.length + growth) };
    if (farEdge)
        return { design.start + growth, design.length };
    if (nearEdge)
        return design;
    // Half the growth goes before the control: 40 moves it by 20, and so does 41, as the division
    // drops the half.
    return { design.start + growth / 2, design.length };
}

} // namespace

TAnchorSet TAnchorSet::Parse(QStringView text)
{
    // All false, against the struct's defaults of left and top: "right" must mean right alone, and
    // an empty text no anchor.
    TAnchorSet anchors { false, false, false, false };
    for (QStringView word : text.split(u',', Qt::SkipEmptyParts)) {
        word = word.trimmed();
        if (word == u"left")
            anchors.left = true;
        else if (word == u"top")
            anchors.top = true;
        else if (word == u"right")
            anchors.right = true;
        else if (word == u"bottom")
            anchors.bottom = true;
        else
            throw rtl::EArgumentException("Unknown anchor \"" + word.toString().toStdString() + "\"");
    }
    return anchors;
}

QRect AnchoredGeometry(
    const QRect& design, const QSize& designParent, const QSize& parent, TAnchorSet anchors)
{
    auto x = AnchoredSpan(
        { design.x(), design.width() }, anchors.left, anchors.right, parent.width() - designParent.width());
    auto y = AnchoredSpan({ design.y(), design.height() }, anchors.top, anchors.bottom,
        parent.height() - designParent.height());
    return { x.start, y.start, x.length, y.length };
}

} // namespace ui
