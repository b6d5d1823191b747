#pragma once

// The picture stack's one window. It fills its client area with a Direct2D panel, builds the stack
// of pictures from the JPEG files of the current folder once the panel's canvas exists, draws the
// stack on every paint, sends each touch contact to the picture it lands on and brings that picture
// to the top. The mouse acts as one finger; a double click plants or lifts a second, fixed finger
// (the anchor) where it happens.

#include "picstack/Events.h"
#include "picstack/TD2DDrawItem.h"
#include "picstack/TMyD2DPanel.h"
#include "platform/ui/d2d/D2DTypes.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace Ui {
class Form21;
}

namespace picstack {

class TForm21 : public QWidget {
public:
    // The pictures come from folder, or from the current folder when it is empty.
    explicit TForm21(QWidget* parent = nullptr, QString folder = {});
    ~TForm21() override;

    // Makes the windows now, and with them the picture stack, if showing has not made them yet.
    // Errors of building the stack come out of here (or out of the first show).
    void HandleNeeded();

    // What the form shows, for those who look at it from outside.
    TMyD2DPanel* Panel() const { return D2DPanel; }
    const QList<TD2DDrawItem*>& DrawStack() const { return FDrawStack; }
    bool Anchored() const { return FAnchored; }
    // The picture the contact went down on, or null.
    TD2DDrawItem* ContactItem(std::uint32_t id) const;

protected:
    bool event(QEvent* event) override;

private:
    void FormCreate(QObject* Sender);
    void PanelCreateDeviceResources(QObject* Sender);
    void PanelPaint(QObject* Sender);
    void PanelMouseDown(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void PanelMouseMove(QObject* Sender, TShiftState Shift, int X, int Y);
    void PanelMouseUp(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void PanelTouch(QObject* Sender, TTouchPoints TouchPoints, bool& Handled);
    void ItemTouch(QObject* Sender, TTouchPoints TouchPoints, bool& Handled);
    void ItemTransformed(QObject* Sender);
    int TopItemAt(ui::D2D_POINT_2F Point) const;

    // Builds the stack from decoded pictures, bottom first.
    void AddPictures();
    // A touch record for the mouse at the panel's client point.
    void SendMouseTouch(int X, int Y, std::uint32_t id, std::uint32_t flags);
    // The client point of a record's screen position, in fractions of a pixel; the panel covers
    // the client area, so it is the panel's point too.
    QPointF PanelPoint(const touch::TOUCHINPUT& input) const;

    std::unique_ptr<Ui::Form21> FUi;
    QString FFolder;
    TMyD2DPanel* D2DPanel = nullptr; // a child of the form
    QList<TD2DDrawItem*> FDrawStack; // the items are the panel's children
    bool FAnchored = false;
    std::unordered_map<std::uint32_t, TD2DDrawItem*> FDict;
};

} // namespace picstack
