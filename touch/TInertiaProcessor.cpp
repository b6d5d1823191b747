/*
 * Turns the stored settings into three glides, for x, y and angle, and reports their progress as
 * events when the caller polls. Each setter checks its value, stores it and takes a new start
 * time; the glides themselves are built by the first Process that follows, so a series of setters
 * costs one build. Process then samples the glides at the time elapsed, raises the difference from
 * the last sample, and raises completion once the longest glide has ended. There is no timer here,
 * so nothing is reported between calls.
 */
#include "touch/TInertiaProcessor.h"

#include "platform/rtl/Exception.h"

#include <algorithm>
#include <cmath>

namespace touch {

namespace {

// Each answers the value if the processor can use it, and raises otherwise.

float Finite(float value, const char* what)
{
    if (!std::isfinite(value))
        throw rtl::EArgumentException(std::string(what) + " must be a finite number");
    return value;
}

float Boundary(float value)
{
    // Only NaN is refused: an infinite boundary is the default and means no limit on that side.
    if (std::isnan(value))
        throw rtl::EArgumentException("A boundary must be a number");
    return value;
}

float Margin(float value)
{
    if (!std::isfinite(value) || value < 0)
        throw rtl::EArgumentException("An elastic margin must be a finite number not below zero");
    return value;
}

float Deceleration(float value)
{
    if (!std::isfinite(value) || !(value > 0))
        throw rtl::EArgumentException("A deceleration must be a finite number above zero");
    return value;
}

} // namespace

TInertiaProcessor::TInertiaProcessor()
    : FClock(DefaultClock())
    , FEvents(*static_cast<IInertiaProcessor*>(this))
{ }

void TInertiaProcessor::Set(float& field, float value)
{
    field = value;
    // The glide begins with the last value given: callers set up boundaries long before a release
    // and give the velocities at the release itself.
    FChanged = true;
    FStartTime = FClock();
}

void TInertiaProcessor::put_InitialOriginX(float x)
{
    // The check runs before Set is entered, so a refused value leaves both the setting and the
    // running glide as they were; the other setters work alike.
    Set(FSettings.OriginX, Finite(x, "An origin"));
}

void TInertiaProcessor::put_InitialOriginY(float y)
{
    Set(FSettings.OriginY, Finite(y, "An origin"));
}

void TInertiaProcessor::put_InitialVelocityX(float x)
{
    Set(FSettings.VelocityX, Finite(x, "A velocity"));
}

void TInertiaProcessor::put_InitialVelocityY(float y)
{
    Set(FSettings.VelocityY, Finite(y, "A velocity"));
}

void TInertiaProcessor::put_InitialAngularVelocity(float velocity)
{
    Set(FSettings.AngularVelocity, Finite(velocity, "A velocity"));
}

void TInertiaProcessor::put_BoundaryLeft(float left)
{
    Set(FSettings.Left, Boundary(left));
}

void TInertiaProcessor::put_BoundaryTop(float top)
{
    Set(FSettings.Top, Boundary(top));
}

void TInertiaProcessor::put_BoundaryRight(float right)
{
    Set(FSettings.Right, Boundary(right));
}

void TInertiaProcessor::put_BoundaryBottom(float bottom)
{
    Set(FSettings.Bottom, Boundary(bottom));
}

void TInertiaProcessor::put_ElasticMarginLeft(float left)
{
    Set(FSettings.MarginLeft, Margin(left));
}

void TInertiaProcessor::put_ElasticMarginTop(float top)
{
    Set(FSettings.MarginTop, Margin(top));
}

void TInertiaProcessor::put_ElasticMarginRight(float right)
{
    Set(FSettings.MarginRight, Margin(right));
}

void TInertiaProcessor::put_ElasticMarginBottom(float bottom)
{
    Set(FSettings.MarginBottom, Margin(bottom));
}

void TInertiaProcessor::put_DesiredDeceleration(float deceleration)
{
    Set(FSettings.Deceleration, Deceleration(deceleration));
}

void TInertiaProcessor::put_DesiredAngularDeceleration(float deceleration)
{
    Set(FSettings.AngularDeceleration, Deceleration(deceleration));
}

void TInertiaProcessor::Start()
{
    const Settings& s = FSettings;
    // The deceleration acts against the velocity, shared between the coordinates by its direction.
    const double speed = std::hypot(double(s.VelocityX), double(s.VelocityY));
    // A velocity of (3, 4) has speed 5, so 0.001 splits into 0.0006 and 0.0008, and both
    // coordinates rest after 5000 ms. At speed zero there is no direction to divide by.
    const double decelerationX = speed > 0 ? s.Deceleration * std::abs(s.VelocityX) / speed : 0;
    const double decelerationY = speed > 0 ? s.Deceleration * std::abs(s.VelocityY) / speed : 0;
    FX = TInertiaAxis(s.VelocityX, decelerationX, s.OriginX, s.Left, s.Right, s.MarginLeft, s.MarginRight);
    FY = TInertiaAxis(s.VelocityY, decelerationY, s.OriginY, s.Top, s.Bottom, s.MarginTop, s.MarginBottom);
    constexpr double unbounded = std::numeric_limits<double>::infinity();
    FAngle = TInertiaAxis(s.AngularVelocity, s.AngularDeceleration, 0, -unbounded, unbounded, 0, 0);
    // With no velocity at all this is 0, and the first Process completes without a delta.
    FEndTime = std::max({ FX.EndTime(), FY.EndTime(), FAngle.EndTime() });
    FLastX = FLastY = FLastAngle = 0;
    FRunning = true;
    FChanged = false;
}

void TInertiaProcessor::Process(bool& completed)
{
    if (FChanged)
        Start();
    if (!FRunning) {
        completed = true;
        return;
    }
    const double t = std::max(0.0, FClock() - FStartTime);
    const double x = FX.Position(t), y = FY.Position(t), angle = FAngle.Position(t);
    const double dx = x - FLastX, dy = y - FLastY, turn = angle - FLastAngle;
    // Stored before the events go out, so a handler that calls Process again reports only the
    // motion since this sample.
    FLastX = x;
    FLastY = y;
    FLastAngle = angle;
    // Fixed before the events, since a handler may set another origin while later sinks still
    // await this one.
    const float originX = static_cast<float>(FSettings.OriginX + x);
    const float originY = static_cast<float>(FSettings.OriginY + y);
    if (dx != 0 || dy != 0 || turn != 0) {
        FEvents.RaiseEvent([&](_IManipulationEvents& sink) {
            sink.ManipulationDelta(originX, originY, static_cast<float>(dx), static_cast<float>(dy), 1.0f,
                0.0f, static_cast<float>(turn), static_cast<float>(x), static_cast<float>(y), 1.0f, 0.0f,
                static_cast<float>(angle));
        });
    }
    // A handler may have given the processor a new glide; that one is reported by the next call.
    completed = !FChanged && t >= FEndTime;
    if (!completed)
        return;
    // Cleared first, so a Process call from a completion handler finds nothing running and raises
    // no second completion.
    FRunning = false;
    FEvents.RaiseEvent([&](_IManipulationEvents& sink) {
        sink.ManipulationCompleted(originX, originY, static_cast<float>(x), static_cast<float>(y), 1.0f, 0.0f,
            static_cast<float>(angle));
    });
}

// Drops the glide without raising completion. The settings stay, so the next setter starts a glide
// from them, old velocities included.
void TInertiaProcessor::Reset()
{
    FChanged = false;
    FRunning = false;
}

// FStartTime keeps its reading from the former clock, so change the clock before giving a glide
// its values. An empty clock brings back the default.
void TInertiaProcessor::SetClock(TClock clock)
{
    FClock = clock ? std::move(clock) : DefaultClock();
}

RefPtr<IConnectionPoint> TInertiaProcessor::FindConnectionPoint(const IID& iid)
{
    if (iid == IID__IManipulationEvents)
        return RefPtr<IConnectionPoint>(&FEvents);
    return {};
}

} // namespace touch
