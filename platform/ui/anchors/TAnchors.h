#pragma once

#include "platform/ui/anchors/core/AnchorGeometry.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <vector>

namespace ui {

// Keeps the anchored children of a form at their design distances when the form is resized. The
// anchors are design-time settings: a child's dynamic property "anchors" in the form's .ui file,
// e.g. "top,right"; a child without one keeps to the left and top, as Qt places it anyway.
//
// Made once the form has its design size (after setupUi), it takes that size and the children's
// geometry as the design. It is a child of the form and watches the form's resize events.
class TAnchors : public QObject {
public:
    static constexpr const char* Property = "anchors";

    explicit TAnchors(QWidget* form);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TAnchoredControl {
        QPointer<QWidget> control;
        QRect design;
        TAnchorSet anchors;
    };

    void Apply(const QSize& size);

    QSize FDesignSize;
    std::vector<TAnchoredControl> FControls;
};

} // namespace ui
