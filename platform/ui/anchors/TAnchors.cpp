/*
 * Records the form's size and the geometry of its anchored children once, then places those
 * children anew at each resize of the form. The event filter passes the new size to Apply, which
 * starts from the recorded design and not from the current geometry, so rounding and clamping do
 * not add up over many resizes.
 */
#include "platform/ui/anchors/TAnchors.h"

#include "platform/rtl/Exception.h"

#include <QEvent>
#include <QResizeEvent>

namespace ui {

namespace {

TAnchorBox BoxOf(const QRect& rect)
{
    return { rect.x(), rect.y(), rect.width(), rect.height() };
}

TAnchorSize SizeOf(const QSize& size)
{
    return { size.width(), size.height() };
}

} // namespace

TAnchors::TAnchors(QWidget* form)
    : QObject(form)
    , FDesignSize(form->size())
{
    // Geometry is relative to the direct parent, so deeper widgets could not be placed by the
    // form's size.
    for (QWidget* child : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QVariant anchors = child->property(Property);
        if (!anchors.isValid())
            continue;
        try {
            FControls.push_back(
                { child, child->geometry(), TAnchorSet::Parse(anchors.toString().toStdString()) });
        } catch (const rtl::EArgumentException& e) {
            throw rtl::EArgumentException(e.Message() + " on " + child->objectName().toStdString());
        }
    }
    form->installEventFilter(this);
}

bool TAnchors::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == parent())
        Apply(static_cast<QResizeEvent*>(event)->size());
    // False lets the form handle the event too.
    return false;
}

void TAnchors::Apply(const QSize& size)
{
    // The QPointer turns null when its child is deleted, and the entry is then skipped.
    for (const TAnchoredControl& c : FControls)
        if (c.control) {
            TAnchorBox box = AnchoredGeometry(BoxOf(c.design), SizeOf(FDesignSize), SizeOf(size), c.anchors);
            c.control->setGeometry(box.x, box.y, box.width, box.height);
        }
}

} // namespace ui
