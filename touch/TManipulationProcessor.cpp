/*
 * Keeps the list of contacts and, at each move, compares their layout around the centroid before
 * and after to derive shift, scale and turn. Input enters through ProcessDown, ProcessMove and
 * ProcessUp, and a changed position of a known contact goes from there to MoveContact, which adds
 * to the cumulative values, samples them for velocity and raises the delta. Handlers may feed the
 * processor from inside an event, so state is updated and the reported values are copied before an
 * event goes out.
 */
#include "touch/TManipulationProcessor.h"

#include "platform/rtl/Exception.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace touch {

namespace {

// Contacts this close to the centroid have no meaningful angle or distance.
constexpr double MinimumRadius = 1e-6;

void CheckCoordinates(float x, float y)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        throw rtl::EArgumentException("Touch coordinates must be finite numbers");
}

double WrappedAngle(double angle)
{
    constexpr double pi = std::numbers::pi;
    while (angle > pi)
        angle -= 2 * pi;
    while (angle <= -pi)
        angle += 2 * pi;
    return angle;
}

} // namespace

TManipulationProcessor::TManipulationProcessor()
    : FClock(DefaultClock())
    , FEvents(*static_cast<IManipulationProcessor*>(this))
{ }

// The pointer leads into the vector, so it holds only until a contact is added or removed.
TManipulationProcessor::Contact* TManipulationProcessor::Find(std::uint32_t id)
{
    auto it = std::find_if(FContacts.begin(), FContacts.end(), [id](const Contact& c) { return c.Id == id; });
    return it == FContacts.end() ? nullptr : &*it;
}

TManipulationProcessor::Point TManipulationProcessor::Centroid() const
{
    Point sum { 0, 0 };
    for (const auto& c : FContacts) {
        sum.X += c.X;
        sum.Y += c.Y;
    }
    double n = static_cast<double>(FContacts.size());
    return { sum.X / n, sum.Y / n };
}

TManipulationProcessor::Totals TManipulationProcessor::Cumulative() const
{
    return { static_cast<float>(FTranslationX), static_cast<float>(FTranslationY), static_cast<float>(FScale),
        static_cast<float>(FExpansion), static_cast<float>(FRotation) };
}

void TManipulationProcessor::AddSample()
{
    double now = FClock();
    FLastSampleTime = now;
    // The cumulative values are sampled, not raw positions, so a joining or leaving finger causes
    // no jump in velocity.
    FVelocityX.AddSample(now, FTranslationX);
    FVelocityY.AddSample(now, FTranslationY);
    FAngularVelocity.AddSample(now, FRotation);
}

void TManipulationProcessor::ProcessDown(std::uint32_t manipulatorId, float x, float y)
{
    CheckCoordinates(x, y);
    if (auto* contact = Find(manipulatorId)) {
        MoveContact(*contact, x, y);
        return;
    }
    FContacts.push_back({ manipulatorId, x, y });
    if (FContacts.size() > 1)
        return;
    FTranslationX = FTranslationY = FExpansion = FRotation = 0;
    FScale = 1;
    FVelocityX.Clear();
    FVelocityY.Clear();
    FAngularVelocity.Clear();
    AddSample();
    FEvents.RaiseEvent([&](_IManipulationEvents& sink) { sink.ManipulationStarted(x, y); });
}

void TManipulationProcessor::ProcessMove(std::uint32_t manipulatorId, float x, float y)
{
    CheckCoordinates(x, y);
    if (auto* contact = Find(manipulatorId))
        MoveContact(*contact, x, y);
}

void TManipulationProcessor::ProcessUp(std::uint32_t manipulatorId, float x, float y)
{
    CheckCoordinates(x, y);
    auto* contact = Find(manipulatorId);
    if (!contact)
        return;
    if (contact->X != x || contact->Y != y) {
        MoveContact(*contact, x, y);
        // The handlers of that move may have fed this processor in turn; look the contact up again.
        contact = Find(manipulatorId);
        if (!contact)
            return;
    } else if (FClock() - FLastSampleTime > TVelocityTracker::StopMilliseconds) {
        // A lift in place says nothing new about the motion, unless it comes so late that the
        // finger must have rested first.
        AddSample();
    }
    // Taken while the last contact is still listed, both for its position and because an empty
    // list has no centroid.
    Point origin = Centroid();
    FContacts.erase(FContacts.begin() + (contact - FContacts.data()));
    if (!FContacts.empty())
        return;
    // The list is already empty, so a handler that puts a finger down starts a new manipulation
    // and resets the totals; the copy keeps the old ones.
    const Totals total = Cumulative();
    FEvents.RaiseEvent([&](_IManipulationEvents& sink) {
        sink.ManipulationCompleted(static_cast<float>(origin.X), static_cast<float>(origin.Y),
            total.TranslationX, total.TranslationY, total.Scale, total.Expansion, total.Rotation);
    });
}

void TManipulationProcessor::MoveContact(Contact& moved, double x, double y)
{
    const Point before = Centroid();
    const Point old { moved.X, moved.Y };
    moved.X = x;
    moved.Y = y;
    const Point after = Centroid();

    double radiusBefore = 0, radiusAfter = 0, turn = 0;
    int turning = 0;
    for (const auto& c : FContacts) {
        const Point p = &c == &moved ? old : Point { c.X, c.Y };
        double r0 = std::hypot(p.X - before.X, p.Y - before.Y);
        double r1 = std::hypot(c.X - after.X, c.Y - after.Y);
        radiusBefore += r0;
        radiusAfter += r1;
        if (r0 > MinimumRadius && r1 > MinimumRadius) {
            // Contacts (0, 0) and (100, 0), the second moved to (0, 100): the first goes from pi
            // to -pi/2, and -3pi/2 wraps to pi/2, the same as the second.
            turn += WrappedAngle(
                std::atan2(c.Y - after.Y, c.X - after.X) - std::atan2(p.Y - before.Y, p.X - before.X));
            ++turning;
        }
    }
    const double n = static_cast<double>(FContacts.size());
    radiusBefore /= n;
    radiusAfter /= n;

    const double dx = after.X - before.X;
    const double dy = after.Y - before.Y;
    // With (0, 0) and (100, 0), moving the second to (200, 0) takes the mean radius from 50 to
    // 100: scale 2, expansion 100, dx 50. Coincident contacts have no radius to divide by and give
    // 1.
    const double scale
        = FContacts.size() > 1 && radiusBefore > MinimumRadius ? radiusAfter / radiusBefore : 1.0;
    const double expansion = FContacts.size() > 1 ? 2 * (radiusAfter - radiusBefore) : 0.0;
    const double rotation = turning > 0 ? turn / turning : 0.0;

    FTranslationX += dx;
    FTranslationY += dy;
    FScale *= scale;
    FExpansion += expansion;
    FRotation += rotation;
    // Sampled even if nothing changed, so the trackers also learn of a finger at rest.
    AddSample();

    if (dx == 0 && dy == 0 && scale == 1 && rotation == 0)
        return;
    // Sinks see the values of this move, whatever an earlier sink feeds the processor meanwhile.
    const Totals total = Cumulative();
    FEvents.RaiseEvent([&](_IManipulationEvents& sink) {
        sink.ManipulationDelta(static_cast<float>(after.X), static_cast<float>(after.Y),
            static_cast<float>(dx), static_cast<float>(dy), static_cast<float>(scale),
            static_cast<float>(expansion), static_cast<float>(rotation), total.TranslationX,
            total.TranslationY, total.Scale, total.Expansion, total.Rotation);
    });
}

float TManipulationProcessor::GetVelocityX()
{
    // Lifting the last contact leaves the samples, and only the next first contact clears them, so
    // the velocity can still be asked on completion.
    return static_cast<float>(FVelocityX.Velocity());
}

float TManipulationProcessor::GetVelocityY()
{
    return static_cast<float>(FVelocityY.Velocity());
}

float TManipulationProcessor::GetAngularVelocity()
{
    return static_cast<float>(FAngularVelocity.Velocity());
}

void TManipulationProcessor::SetClock(TClock clock)
{
    FClock = clock ? std::move(clock) : DefaultClock();
}

RefPtr<IConnectionPoint> TManipulationProcessor::FindConnectionPoint(const IID& iid)
{
    // The point counts its references on this processor, so holding it keeps the processor alive.
    if (iid == IID__IManipulationEvents)
        return RefPtr<IConnectionPoint>(&FEvents);
    return {};
}

} // namespace touch
