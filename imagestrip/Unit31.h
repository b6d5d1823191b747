#pragma once

#include "imagestrip/TImagesList.h"
#include "platform/ui/gesture/core/Gestures.h"

#include <QImage>
#include <QWidget>
#include <memory>

namespace Ui {
class TForm31;
}

namespace ui {
class TPanel;
}

namespace imagestrip {

// The image strip: every JPEG picture of the current folder, each as large as the panel, side by
// side in one row inside it. A sideways pan on the panel scrolls the row, and the row wraps around
// endlessly: a picture that has left the panel on one side moves to the other end.
class TForm31 : public QWidget {
    Q_OBJECT

public:
    explicit TForm31(QWidget* parent = nullptr);
    ~TForm31() override;

    ui::TPanel* Panel1 = nullptr;

    void FormCreate(QObject* Sender);
    void Panel1Gesture(QObject* Sender, const ui::TGestureEventInfo& EventInfo, bool& Handled);

private:
    void ScrollImages(ui::TPoint Delta);
    void WrapImages();
    void WrapLoneImage();

    std::unique_ptr<Ui::TForm31> FDesign;
    ui::TPoint FLast;
    std::unique_ptr<TImagesList> FImages;
    bool FScroll = false;
};

// Decodes a picture file into a new bitmap for the caller. Raises rtl::EReadError when the file
// cannot be read or decoded.
std::unique_ptr<QImage> LoadBitmapFromFile(const QString& FileName);

} // namespace imagestrip
