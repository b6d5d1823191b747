#include "picstack/TForm21.h"

#include "picstack/Errors.h"
#include "picstack/PictureFiles.h"
#include "picstack/StackPictures.h"
#include "platform/ui/anchors/TScreenFit.h"
#include "platform/ui/application/TApplication.h"
#include "platform/ui/d2d/D2DMatrix.h"
#include "touch/TouchWindow.h"
#include "ui_frmPicStack.h"

#include <QDir>
#include <QFileInfo>
#include <QVBoxLayout>
#include <functional>
#include <utility>

namespace picstack {

namespace {

constexpr std::uint32_t MouseContact = 0;
constexpr std::uint32_t AnchorContact = 0xFFFFFFFF;
constexpr float StackStep = 40; // each picture starts this much further right and down

} // namespace

TForm21::TForm21(QWidget* parent, QString folder)
    : QWidget(parent)
    , FUi(std::make_unique<Ui::Form21>())
    , FFolder(std::move(folder))
{
    FUi->setupUi(this);
    setWindowState(Qt::WindowMaximized);
    new ui::TScreenFit(this); // not maximized (no window manager) on a small screen: fitted to it
    FormCreate(this);
}

TForm21::~TForm21() = default;

void TForm21::FormCreate(QObject*)
{
    D2DPanel = new TMyD2DPanel(this);
    FUi->ClientArea->addWidget(D2DPanel);
    D2DPanel->SetOnPaint(std::bind_front(&TForm21::PanelPaint, this));
    D2DPanel->SetOnMouseMove(std::bind_front(&TForm21::PanelMouseMove, this));
    D2DPanel->SetOnMouseUp(std::bind_front(&TForm21::PanelMouseUp, this));
    D2DPanel->SetOnMouseDown(std::bind_front(&TForm21::PanelMouseDown, this));
    D2DPanel->SetOnCreateDeviceResources(std::bind_front(&TForm21::PanelCreateDeviceResources, this));
    D2DPanel->SetOnTouch(std::bind_front(&TForm21::PanelTouch, this));
    FDrawStack.clear();
    FDict.clear();
}

bool TForm21::event(QEvent* event)
{
    // Shown without HandleNeeded first, the windows are made now.
    if (event->type() == QEvent::Show)
        HandleNeeded();
    return QWidget::event(event);
}

void TForm21::HandleNeeded()
{
    touch::RegisterTouchWindow(this, 0);
    D2DPanel->HandleNeeded();
}

TD2DDrawItem* TForm21::ContactItem(std::uint32_t id) const
{
    const auto it = FDict.find(id);
    return it == FDict.end() ? nullptr : it->second;
}

void TForm21::PanelCreateDeviceResources(QObject*)
{
    const ui::ID2D1RenderTarget& RT = *D2DPanel->Canvas()->RenderTarget();
    ShadowBrush = RT.CreateSolidColorBrush(ui::D2D1ColorF(0, 0, 0, 0.25f));
    AddPictures();
}

void TForm21::AddPictures()
{
    const ui::ID2D1RenderTarget& RT = *D2DPanel->Canvas()->RenderTarget();
    // At the panel's device pixels: at a scale factor of 2 a picture has four times the pixels and
    // is drawn pixel for pixel, its edges as sharp as at 1.
    const std::vector<TStackPicture> pictures = DecodeStackPictures(
        StackPictureFiles(FFolder.isEmpty() ? QDir::currentPath() : FFolder), D2DPanel->devicePixelRatioF());
    QStringList unreadable;
    for (const TStackPicture& picture : pictures) {
        // A file that cannot be read takes no place in the stack; the others come all the same.
        if (!picture.error.empty()) {
            unreadable.append(QString::fromStdString(picture.error));
            continue;
        }
        const float offset = StackStep * float(FDrawStack.size());
        auto* item = new TD2DDrawItem(D2DPanel);
        FDrawStack.append(item);
        item->SetTransform(ui::TranslationMatrix(offset, offset));
        item->SetBitmap(ui::CreateBitmapFromWicBitmap(RT, picture.image));
        item->SetOnTouch(std::bind_front(&TForm21::ItemTouch, this));
        item->SetOnTransformed(std::bind_front(&TForm21::ItemTransformed, this));
        item->SetCaption(QFileInfo(picture.path).fileName());
    }
    if (!unreadable.isEmpty())
        ui::TApplication::Instance()->ShowException(rtl::EReadError(unreadable.join('\n').toStdString()));
}

void TForm21::PanelPaint(QObject*)
{
    D2DPanel->Canvas()->RenderTarget()->Clear(ui::D2D1ColorF(1, 1, 1, 1));
    for (TD2DDrawItem* item : FDrawStack)
        item->Draw(*D2DPanel->Canvas());
}

void TForm21::PanelMouseDown(QObject*, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    // The system's mouse messages made from touch: that input arrives as touch already.
    if (D2DPanel->MessageFromTouch() || Button != mbLeft)
        return;
    if (Shift.testFlag(ssDouble)) {
        FAnchored = !FAnchored;
        SendMouseTouch(X, Y, AnchorContact,
            FAnchored ? touch::TOUCHEVENTF_DOWN | touch::TOUCHEVENTF_INRANGE : touch::TOUCHEVENTF_UP);
    }
    SendMouseTouch(X, Y, MouseContact, touch::TOUCHEVENTF_DOWN | touch::TOUCHEVENTF_INRANGE);
}

void TForm21::PanelMouseMove(QObject*, TShiftState Shift, int X, int Y)
{
    if (D2DPanel->MessageFromTouch() || !Shift.testFlag(ssLeft))
        return;
    SendMouseTouch(X, Y, MouseContact, touch::TOUCHEVENTF_MOVE | touch::TOUCHEVENTF_INRANGE);
}

void TForm21::PanelMouseUp(QObject*, TMouseButton Button, TShiftState, int X, int Y)
{
    if (D2DPanel->MessageFromTouch() || Button != mbLeft)
        return;
    SendMouseTouch(X, Y, MouseContact, touch::TOUCHEVENTF_UP);
}

void TForm21::SendMouseTouch(int X, int Y, std::uint32_t id, std::uint32_t flags)
{
    QPoint screen = D2DPanel->mapToGlobal(QPoint(X, Y));
    touch::LogicalToPhysicalPoint(D2DPanel, screen);
    touch::TOUCHINPUT input {};
    input.x = screen.x() * 100;
    input.y = screen.y() * 100;
    input.dwTime = D2DPanel->MessageTime();
    input.dwID = id;
    input.dwFlags = flags;
    bool handled = false;
    PanelTouch(D2DPanel, TTouchPoints(&input, 1), handled);
}

void TForm21::PanelTouch(QObject*, TTouchPoints TouchPoints, bool& Handled)
{
    Handled = true;
    for (const touch::TOUCHINPUT& input : TouchPoints) {
        QPoint screen(input.x / 100, input.y / 100);
        touch::PhysicalToLogicalPoint(this, screen);
        const QPoint C = mapFromGlobal(screen);
        if (input.dwFlags & touch::TOUCHEVENTF_DOWN) {
            const int idx = TopItemAt({ float(C.x()), float(C.y()) });
            if (idx < 0)
                continue; // a contact on the background stays unmapped until it lifts
            TD2DDrawItem* item = FDrawStack[idx];
            if (!FDict.emplace(input.dwID, item).second)
                throw EListError("Duplicates not allowed");
            item->DoTouch(input);
        } else if (TD2DDrawItem* item = ContactItem(input.dwID)) {
            // Moves and the lift go to the picture the contact went down on, wherever it is now.
            item->DoTouch(input);
        }
    }
}

int TForm21::TopItemAt(ui::D2D_POINT_2F Point) const
{
    for (int i = int(FDrawStack.size()) - 1; i >= 0; --i) {
        if (FDrawStack[i]->HitTest(Point))
            return i;
    }
    return -1;
}

QPointF TForm21::PanelPoint(const touch::TOUCHINPUT& input) const
{
    const QPointF physical(input.x / 100.0, input.y / 100.0);
    return mapFromGlobal(physical / devicePixelRatioF());
}

void TForm21::ItemTouch(QObject* Sender, TTouchPoints TouchPoints, bool& Handled)
{
    Handled = true;
    auto* item = dynamic_cast<TD2DDrawItem*>(Sender);
    if (!item)
        return;
    for (const touch::TOUCHINPUT& input : TouchPoints) {
        // The processors work in panel coordinates, the space the item's transform maps into, so
        // that a picture turns and scales about the point between the fingers.
        const QPointF at = PanelPoint(input);
        if (input.dwFlags & touch::TOUCHEVENTF_DOWN) {
            // To the top; the others keep their order.
            FDrawStack.append(item);
            FDrawStack.removeOne(item);
            D2DPanel->update();
            item->Manipulator()->ProcessDown(input.dwID, float(at.x()), float(at.y()));
        } else if (input.dwFlags & touch::TOUCHEVENTF_MOVE) {
            item->Manipulator()->ProcessMove(input.dwID, float(at.x()), float(at.y()));
        } else if (input.dwFlags & touch::TOUCHEVENTF_UP) {
            item->Manipulator()->ProcessUp(input.dwID, float(at.x()), float(at.y()));
            FDict.erase(input.dwID);
        }
    }
}

void TForm21::ItemTransformed(QObject*)
{
    D2DPanel->update();
}

} // namespace picstack
