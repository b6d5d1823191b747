#include "glowtouch/TGlowSpot.h"

#include "glowtouch/PaintGlow.h"
#include "platform/com/ComObject.h"
#include "platform/com/TConnectionPoint.h"

#include <QWidget>
#include <chrono>
#include <cmath>
#include <random>

namespace glowtouch {

namespace {

std::uint64_t PerformanceCounter()
{
    return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

} // namespace

touch::RefPtr<TGlowSpot> TGlowSpot::Create(const QWidget* parent)
{
    touch::RefPtr<TGlowSpot> spot(new TGlowSpot);
    spot->Color = RandomColor(PerformanceCounter());
    spot->FCompleted = true;
    spot->Connect(parent);
    return spot;
}

ui::TColor TGlowSpot::RandomColor(std::uint64_t seed)
{
    std::seed_seq sequence { std::uint32_t(seed), std::uint32_t(seed >> 32) };
    std::mt19937 generator(sequence);
    auto draw = [&](int highest) { return std::uniform_int_distribution<int>(0, highest)(generator); };
    int red = draw(254);
    int green = draw(255);
    int blue = draw(255);
    return ui::TColor(red + green * 256 + blue * 65536);
}

void TGlowSpot::Connect(const QWidget* parent)
{
    FInertia = touch::CreateComObject<touch::IInertiaProcessor>(touch::CLSID_InertiaProcessor);
    FManipulator = touch::CreateComObject<touch::IManipulationProcessor>(touch::CLSID_ManipulationProcessor);
    FInertiaCookie = static_cast<std::int32_t>(touch::ConnectEvents(FInertia.get(), this));
    FManipulatorCookie = static_cast<std::int32_t>(touch::ConnectEvents(FManipulator.get(), this));

    FInertia->put_DesiredDeceleration(0.001f);
    FInertia->put_BoundaryLeft(200.0f);
    FInertia->put_BoundaryTop(200.0f);
    // The parent's size in its device pixels, the coordinates of its touches.
    const qreal ratio = parent->devicePixelRatioF();
    const int width = int(std::lround(parent->width() * ratio));
    const int height = int(std::lround(parent->height() * ratio));
    FInertia->put_BoundaryRight(float(width - 200));
    FInertia->put_BoundaryBottom(float(height - 200));
    FInertia->put_ElasticMarginLeft(200.0f);
    FInertia->put_ElasticMarginTop(200.0f);
    FInertia->put_ElasticMarginRight(200.0f);
    FInertia->put_ElasticMarginBottom(200.0f);
}

void TGlowSpot::ProcessTouch(const touch::TOUCHINPUT& input, ui::TPoint point)
{
    if (input.dwFlags & touch::TOUCHEVENTF_DOWN) {
        X = point.X;
        Y = point.Y;
        FContactPoint = point;
        FManipulator->ProcessDown(input.dwID, float(X), float(Y));
    } else if (input.dwFlags & touch::TOUCHEVENTF_UP) {
        ID = -1;
        FManipulator->ProcessUp(input.dwID, float(point.X), float(point.Y));
        float velocityX = FManipulator->GetVelocityX();
        float velocityY = FManipulator->GetVelocityY();
        FInertia->put_InitialVelocityX(velocityX);
        FInertia->put_InitialVelocityY(velocityY);
        // The glide starts from where the spot is, which is not where the finger lifted.
        FInertia->put_InitialOriginX(float(X));
        FInertia->put_InitialOriginY(float(Y));
        FCompleted = false;
    } else if (input.dwFlags & touch::TOUCHEVENTF_MOVE) {
        X = point.X;
        Y = point.Y;
        FContactPoint = point;
        FManipulator->ProcessMove(input.dwID, float(X), float(Y));
    }
}

void TGlowSpot::EndContact(std::uint32_t id)
{
    // Only the finger that holds the spot reaches it, so its contact is where the spot last saw a
    // finger; a lift there is no motion.
    FManipulator->ProcessUp(id, float(FContactPoint.X), float(FContactPoint.Y));
}

void TGlowSpot::ProcessInertia()
{
    if (!FCompleted)
        FInertia->Process(FCompleted);
}

void TGlowSpot::Paint(ui::TDirect2DCanvas& canvas) const
{
    if (!Visible)
        return;
    PaintGlow(canvas, X, Y, float(Alpha), Radius, Color);
    canvas.Font().SetColor(ui::clWhite);
    canvas.Brush().SetColor(ui::clNone);
    canvas.Font().SetSize(14);
    if (ID != -1)
        canvas.TextOut(X - Radius, Y - Radius, QString::number(ID));
    if (!Caption.isEmpty())
        canvas.TextOut(X - 20, Y - 10, Caption);
}

QRect TGlowSpot::PaintedRect(ui::TDirect2DCanvas& canvas) const
{
    if (!Visible)
        return {};
    // A pixel around the disc and two around texts, for antialiasing and overhanging glyphs.
    QRect rect = QRect(QPoint(X - Radius, Y - Radius), QPoint(X + Radius, Y + Radius)).adjusted(-1, -1, 1, 1);
    canvas.Font().SetSize(14);
    auto addText = [&](int x, int y, const QString& text) {
        rect |= QRect(x, y, canvas.TextWidth(text), canvas.TextHeight(text)).adjusted(-2, -2, 2, 2);
    };
    if (ID != -1)
        addText(X - Radius, Y - Radius, QString::number(ID));
    if (!Caption.isEmpty())
        addText(X - 20, Y - 10, Caption);
    return rect;
}

void TGlowSpot::Disconnect()
{
    // The connections may hold the last references to the spot.
    touch::RefPtr<TGlowSpot> keepAlive(this);
    if (FInertiaCookie != 0 && touch::DisconnectEvents(FInertia.get(), std::uint32_t(FInertiaCookie)))
        FInertiaCookie = 0;
    if (FManipulatorCookie != 0
        && touch::DisconnectEvents(FManipulator.get(), std::uint32_t(FManipulatorCookie)))
        FManipulatorCookie = 0;
}

void TGlowSpot::ManipulationStarted(float, float)
{ }

void TGlowSpot::ManipulationDelta(float, float, float translationDeltaX, float translationDeltaY, float,
    float, float, float, float, float, float, float)
{
    // Rounded in the default mode, to nearest with a tie to the even integer (0.5 gives 0, 1.5 and
    // 2.5 give 2), as the class library's Round.
    X += static_cast<std::int32_t>(std::lrint(translationDeltaX));
    Y += static_cast<std::int32_t>(std::lrint(translationDeltaY));
}

void TGlowSpot::ManipulationCompleted(float, float, float, float, float, float, float)
{ }

} // namespace glowtouch
