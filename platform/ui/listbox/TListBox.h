#pragma once

#include <QAbstractScrollArea>
#include <QStringList>

namespace ui {

// The class library's list box: a column of one-line items of one height, one of which may be
// selected, scrolled by whole items. Items are not laid out: the rows in view are found by
// arithmetic and drawn, so adding an item costs the same however many there are already.
//
// The properties have the class library's names; in a .ui file set them with stdset="0".
class TListBox : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(int ItemHeight READ ItemHeight WRITE SetItemHeight)

public:
    explicit TListBox(QWidget* parent = nullptr);

    int Count() const { return static_cast<int>(FItems.size()); }
    const QStringList& Items() const { return FItems; }
    void AddItem(const QString& text);
    void Clear();

    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int height);

    // The selected item, -1 for none.
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int index);

    // The item shown at the top.
    int TopIndex() const;
    void SetTopIndex(int index);
    // Scrolls as little as needed to bring the item into view.
    void MakeVisible(int index);
    // Where an item is drawn, in the viewport's coordinates (outside it when scrolled away).
    QRect ItemRect(int index) const;
    // The item at a point of the viewport, -1 below the last.
    int ItemAtPos(QPoint point) const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int RowsInView() const;
    int ItemAtPosUnclamped(int y) const;
    void UpdateScrollRange();

    QStringList FItems;
    int FItemHeight { 13 };
    int FItemIndex { -1 };
};

} // namespace ui
