#pragma once

#include "imagestrip/TImagesList.h"
#include "imagestrip/TStripLoader.h"
#include "platform/ui/gesture/core/Gestures.h"

#include <QImage>
#include <QSize>
#include <QString>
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
//
// The pictures are decoded on all cores at the panel's size in device pixels, so memory grows with
// the number of pictures times the panel's area (times the square of the scale factor) whatever
// the files' sizes; each picture joins the strip as soon as it and those before it are ready.
class TForm31 : public QWidget {
    Q_OBJECT

public:
    // The pictures come from folder, or from the current folder when it is empty.
    explicit TForm31(QWidget* parent = nullptr, QString folder = {});
    ~TForm31() override;

    ui::TPanel* Panel1 = nullptr;

    void FormCreate(QObject* Sender);
    void Panel1Gesture(QObject* Sender, const ui::TGestureEventInfo& EventInfo, bool& Handled);

    // Whether pictures are still being decoded.
    bool Loading() const { return FLoader && FLoader->Loading(); }

private:
    void AddImage(const QImage& bitmap);
    void ScrollImages(ui::TPoint Delta);
    void WrapImages();
    void WrapLoneImage();

    std::unique_ptr<Ui::TForm31> FDesign;
    ui::TPoint FLast;
    std::unique_ptr<TImagesList> FImages;
    bool FScroll = false;
    QString FFolder;
    ui::TImage* FLastAdded = nullptr;
    std::unique_ptr<TStripLoader> FLoader; // last: gone before the pictures it adds to
};

// Decodes a picture file into a new bitmap for the caller. Raises rtl::EReadError when the file
// cannot be read or decoded.
std::unique_ptr<QImage> LoadBitmapFromFile(const QString& FileName);

// The same, decoded at or near Size and scaled to exactly Size, the aspect ratio not kept: what a
// stretched image control of that size shows, without holding the file's full-size pixels.
std::unique_ptr<QImage> LoadBitmapFromFile(const QString& FileName, QSize Size);

} // namespace imagestrip
