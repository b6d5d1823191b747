/*
 * Shows strings as rows of equal height and lets mouse and keys select one. The scroll bar's value
 * is the index of the top item, and positions are computed from it and the item height.
 * UpdateScrollRange must therefore run whenever the item count, item height or viewport height
 * changes. SetItemIndex only moves the selection; dragging and keys call MakeVisible afterwards to
 * scroll to it.
 */
#include "platform/ui/listbox/TListBox.h"

#include "platform/ui/listbox/TDeviceFrame.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace ui {

namespace {

constexpr int TextIndent = 2; // the text starts a little in from the left edge

} // namespace

TListBox::TListBox(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    setBackgroundRole(QPalette::Base);
    viewport()->setBackgroundRole(QPalette::Base);
    // The bar counts items, so one step scrolls by one row.
    verticalScrollBar()->setSingleStep(1);
}

void TListBox::AddItem(const QString& text)
{
    FItems.append(text);
    UpdateScrollRange();
    const int index = Count() - 1;
    // With ten whole rows in view and the top at 0, index 10 is still repainted, as part of an
    // eleventh row may show; later items need no painting.
    if (index - TopIndex() <= RowsInView())
        viewport()->update(ItemRect(index));
}

void TListBox::Clear()
{
    FItems.clear();
    FItemIndex = -1;
    // With no items the range becomes 0 to 0, which also brings the top index back to 0.
    UpdateScrollRange();
    viewport()->update();
}

void TListBox::SetItemHeight(int height)
{
    // The height is a divisor in the row arithmetic, so it must not reach 0.
    FItemHeight = std::max(1, height);
    UpdateScrollRange();
    viewport()->update();
}

void TListBox::SetItemIndex(int index)
{
    // An index outside the list clears the selection.
    index = index < 0 || index >= Count() ? -1 : index;
    if (index == FItemIndex)
        return;
    // Just the old and the new row are repainted, the old one before its index is overwritten.
    if (FItemIndex >= 0)
        viewport()->update(ItemRect(FItemIndex));
    FItemIndex = index;
    if (FItemIndex >= 0)
        viewport()->update(ItemRect(FItemIndex));
}

int TListBox::TopIndex() const
{
    return verticalScrollBar()->value();
}

void TListBox::SetTopIndex(int index)
{
    // The scroll bar clamps the value: with 25 items and ten rows, anything above 15 becomes 15.
    verticalScrollBar()->setValue(index);
}

void TListBox::MakeVisible(int index)
{
    // With ten rows in view, item 24 below them becomes the last row, 24 - 10 + 1 = 15 at the top;
    // an item above becomes the top row itself.
    if (index < TopIndex())
        SetTopIndex(index);
    else if (index >= TopIndex() + RowsInView())
        SetTopIndex(index - RowsInView() + 1);
}

QRect TListBox::ItemRect(int index) const
{
    return QRect(0, (index - TopIndex()) * FItemHeight, viewport()->width(), FItemHeight);
}

int TListBox::ItemAtPos(QPoint point) const
{
    // Tested first because integer division rounds toward zero: -5 / 13 is 0 and would name the
    // top item.
    if (point.y() < 0)
        return -1;
    const int index = TopIndex() + point.y() / FItemHeight;
    return index < Count() ? index : -1;
}

// The frame on device pixels, where the style would lose a line at fractional scale factors.
bool TListBox::event(QEvent* event)
{
    // Paint events that arrive here are for the frame; those of the viewport reach paintEvent
    // through viewportEvent.
    if (event->type() != QEvent::Paint)
        return QAbstractScrollArea::event(event);
    TDeviceFrame::Paint(*this);
    return true;
}

void TListBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    // Only rows touching the damaged area are drawn: with the top at 0 and rows of 13, an area
    // from y 26 to 38 gives row 2 alone. In an empty list last is -1 and the loop does not run.
    const int first = std::max(0, ItemAtPosUnclamped(area.top()));
    const int last = std::min(Count() - 1, ItemAtPosUnclamped(area.bottom()));
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    for (int index = first; index <= last; ++index) {
        const QRect rect = ItemRect(index);
        const bool selected = index == FItemIndex;
        if (selected)
            painter.fillRect(rect, palette().brush(group, QPalette::Highlight));
        painter.setPen(palette().color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(rect.adjusted(TextIndent, 0, 0, 0),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, FItems[index]);
    }
}

void TListBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    // A click below the last item leaves the selection as it was.
    if (const int index = ItemAtPos(event->position().toPoint()); index >= 0)
        SetItemIndex(index);
}

void TListBox::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return QAbstractScrollArea::mouseMoveEvent(event);
    // A drag below the viewport still finds the items further down, and MakeVisible then scrolls
    // to them.
    const int index = ItemAtPos(event->position().toPoint());
    if (index >= 0) {
        SetItemIndex(index);
        MakeVisible(index);
    }
}

void TListBox::keyPressEvent(QKeyEvent* event)
{
    // Without items the clamp below would have an upper bound of -1, under its lower one, which
    // std::clamp does not allow.
    if (Count() == 0)
        return QAbstractScrollArea::keyPressEvent(event);
    const int current = FItemIndex;
    int next;
    switch (event->key()) {
    case Qt::Key_Up:
        next = current - 1;
        break;
    case Qt::Key_Down:
        next = current + 1;
        break;
    case Qt::Key_PageUp:
        // A page is one row less than the view, so a row of context remains, but at least one row
        // so that the key still moves.
        next = current - std::max(1, RowsInView() - 1);
        break;
    case Qt::Key_PageDown:
        next = current + std::max(1, RowsInView() - 1);
        break;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = Count() - 1;
        break;
    default:
        return QAbstractScrollArea::keyPressEvent(event);
    }
    // With nothing selected current is -1, so Down gives 0, and Up gives -2, clamped to 0.
    next = std::clamp(next, 0, Count() - 1);
    SetItemIndex(next);
    // Needed even if the selection did not change, since the list may have been scrolled away from
    // it.
    MakeVisible(next);
}

void TListBox::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRange();
}

void TListBox::scrollContentsBy(int, int)
{
    // The distances count rows, not pixels, so the view is redrawn and not shifted.
    viewport()->update();
}

int TListBox::RowsInView() const
{
    // Counts whole rows only, and at least one even in a viewport lower than an item.
    return std::max(1, viewport()->height() / FItemHeight);
}

int TListBox::ItemAtPosUnclamped(int y) const
{
    return TopIndex() + y / FItemHeight;
}

void TListBox::UpdateScrollRange()
{
    QScrollBar& bar = *verticalScrollBar();
    bar.setPageStep(RowsInView());
    // The last top index that still fills the view: 25 items in ten rows give 15; if all items fit
    // it is 0.
    bar.setRange(0, std::max(0, Count() - RowsInView()));
}

} // namespace ui
