#include "imagestrip/Unit31.h"

#include "platform/rtl/Exception.h"
#include "platform/ui/anchors/TScreenFit.h"
#include "platform/ui/application/TApplication.h"
#include "platform/ui/gesture/TPanel.h"
#include "platform/ui/imaging/DevicePixels.h"
#include "platform/ui/imaging/FantScaler.h"
#include "platform/ui/imaging/JpegFolder.h"
#include "platform/ui/imaging/TImageDecoder.h"
#include "platform/ui/picture/TImage.h"
#include "platform/ui/picture/TWICImage.h"
#include "ui_Unit31.h"

#include <QDir>
#include <functional>
#include <utility>

namespace imagestrip {

namespace {

int Right(const QWidget* control)
{
    return control->x() + control->width();
}

void SetLeft(QWidget* control, int left)
{
    control->move(left, control->y());
}

} // namespace

// Qt paints every widget of a window through the window's back buffer, so the form is
// double-buffered as it stands and the moving strip does not flicker.
TForm31::TForm31(QWidget* parent, QString folder)
    : QWidget(parent)
    , FDesign(std::make_unique<Ui::TForm31>())
    , FFolder(folder.isEmpty() ? QDir::currentPath() : std::move(folder))
{
    FDesign->setupUi(this);
    new ui::TScreenFit(this); // on a screen too small for it, at its top-left and shrunk to it
    Panel1 = FDesign->Panel1;
    Panel1->Touch().InteractiveGestures = { ui::igPan };
    Panel1->Touch().InteractiveGestureOptions
        = { ui::igoPanSingleFingerHorizontal, ui::igoPanInertia, ui::igoParentPassthrough };
    Panel1->OnGesture = std::bind_front(&TForm31::Panel1Gesture, this);
    ui::Guard([this] { FormCreate(this); })();
}

TForm31::~TForm31() = default;

// A picture that cannot be decoded ends the loading: the pictures before it stay, and the error
// reaches the standard error box. So does a folder that cannot be read.
void TForm31::FormCreate(QObject*)
{
    FScroll = true;
    FImages = std::make_unique<TImagesList>();
    // Linux lists a folder in no fixed order; by name, as picstack takes them, the strip is the same
    // on every file system.
    const QStringList files = ui::JpegFilesIn(FFolder);
    // Decoded and scaled for the panel's device pixels, and drawn pixel for pixel: at a scale factor
    // of 2 a picture has four times the pixels, and its edges stay as sharp as at 1.
    const qreal ratio = Panel1->devicePixelRatioF();
    const QSize shown = ui::DevicePixels(Panel1->size(), ratio);
    FLoader = std::make_unique<TStripLoader>(files, [shown, ratio](const QString& path) {
        QImage bitmap = std::move(*LoadBitmapFromFile(path, shown));
        bitmap.setDevicePixelRatio(ratio);
        return bitmap;
    });
    connect(
        FLoader.get(), &TStripLoader::Loaded, this, [this](int, const QImage& bitmap) { AddImage(bitmap); });
    connect(FLoader.get(), &TStripLoader::Failed, this, [](int, const QString& message) {
        ui::TApplication::Instance()->ShowException(rtl::EReadError(message.toStdString()));
    });
}

// Loading goes on while the strip may already be panned, so a new picture goes right behind the
// one loaded before it, wherever the wrapping has put that, and those after it close up.
void TForm31::AddImage(const QImage& bitmap)
{
    auto* image = new ui::TImage(Panel1);
    image->SetPicture(bitmap);
    image->SetStretch(true);
    image->setGeometry(Panel1->rect());
    TImagesList& images = *FImages;
    int at = 0;
    if (FLastAdded) {
        while (images[at] != FLastAdded)
            ++at;
        ++at;
        SetLeft(image, Right(FLastAdded));
    }
    images.Insert(at, image);
    for (int i = at + 1; i < images.Count(); ++i)
        SetLeft(images[i], Right(images[i - 1]));
    FLastAdded = image;
    image->show();
}

// Location is where the finger is now; the begin event only says where it started.
void TForm31::Panel1Gesture(QObject*, const ui::TGestureEventInfo& EventInfo, bool&)
{
    if (EventInfo.GestureID != ui::igiPan)
        return;
    if (!EventInfo.Flags.Contains(ui::gfBegin))
        ScrollImages({ FLast.X - EventInfo.Location.X, FLast.Y - EventInfo.Location.Y });
    FLast = EventInfo.Location;
}

// Only the sideways part of Delta counts. The first picture moves, the others close up behind it,
// then at most one picture wraps; a longer step is caught up by the events that follow.
void TForm31::ScrollImages(ui::TPoint Delta)
{
    const TImagesList& images = *FImages;
    if (images.Count() == 0)
        return;
    SetLeft(images[0], images[0]->x() - Delta.X);
    for (int i = 1; i < images.Count(); ++i)
        SetLeft(images[i], Right(images[i - 1]));
    if (FScroll)
        WrapImages();
}

void TForm31::WrapImages()
{
    TImagesList& images = *FImages;
    if (images.Count() == 1) {
        WrapLoneImage();
        return;
    }
    ui::TImage* first = images[0];
    if (Right(first) < 0) {
        images.Delete(0);
        images.Add(first);
        SetLeft(first, Right(images[images.Count() - 2]));
    } else if (first->x() > 0) {
        ui::TImage* last = images[images.Count() - 1];
        images.Delete(images.Count() - 1);
        images.Insert(0, last);
        SetLeft(last, first->x() - last->width());
    }
}

// A lone picture has no other to stand behind it, so it goes round alone: once it has left the
// panel wholly on one side, it comes back in on the other, as if an empty picture followed it.
void TForm31::WrapLoneImage()
{
    ui::TImage* image = (*FImages)[0];
    const int round = image->width() + Panel1->width();
    if (Right(image) < 0)
        SetLeft(image, image->x() + round);
    else if (image->x() > Panel1->width())
        SetLeft(image, image->x() - round);
}

std::unique_ptr<QImage> LoadBitmapFromFile(const QString& FileName, QSize Size)
{
    const ui::TImageDecoder decoder(FileName);
    return std::make_unique<QImage>(ui::ScaleFant(decoder.DecodeFrame(Size), Size));
}

std::unique_ptr<QImage> LoadBitmapFromFile(const QString& FileName)
{
    ui::TWICImage picture;
    picture.LoadFromFile(FileName);
    return std::make_unique<QImage>(picture.Image());
}

} // namespace imagestrip
