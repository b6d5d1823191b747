#pragma once

// The interfaces of the manipulation and inertia processors and of their event sink.
//
// Units: coordinates and translations are in whatever unit the caller feeds in (pixels in both
// programs), time in milliseconds, velocities in units per millisecond, decelerations in units per
// millisecond squared, angles in radians (positive turns from +x towards +y), angular velocities
// in radians per millisecond. Every event is raised synchronously from inside the call that fed
// the processor.

#include "touch/Clock.h"
#include "touch/Guid.h"
#include "touch/IUnknown.h"
#include "touch/RefPtr.h"

#include <cstdint>

namespace touch {

inline constexpr CLSID CLSID_ManipulationProcessor
    = { 0x0D4067A7, 0x0A23, 0x4371, { 0xA9, 0xE1, 0x6B, 0xBE, 0x5C, 0xEF, 0x7E, 0x62 } };
inline constexpr CLSID CLSID_InertiaProcessor
    = { 0xB0DED0B9, 0xE4CB, 0x4A13, { 0xB9, 0x64, 0xEC, 0xF5, 0xA7, 0x3B, 0x59, 0x99 } };
inline constexpr IID IID__IManipulationEvents
    = { 0xB7E609CF, 0xA1BC, 0x484F, { 0xB5, 0x50, 0xED, 0x24, 0x7C, 0x82, 0x32, 0x27 } };

// The sink of both processors. (x, y) is the manipulation origin after the change.
class _IManipulationEvents : public IUnknown {
public:
    virtual void ManipulationStarted(float x, float y) = 0;
    virtual void ManipulationDelta(float x, float y, float translationDeltaX, float translationDeltaY,
        float scaleDelta, float expansionDelta, float rotationDelta, float cumulativeTranslationX,
        float cumulativeTranslationY, float cumulativeScale, float cumulativeExpansion,
        float cumulativeRotation)
        = 0;
    virtual void ManipulationCompleted(float x, float y, float cumulativeTranslationX,
        float cumulativeTranslationY, float cumulativeScale, float cumulativeExpansion,
        float cumulativeRotation)
        = 0;
};

// One event interface's connections. Each connection holds a reference to its sink.
class IConnectionPoint : public IUnknown {
public:
    // Connects a sink that implements _IManipulationEvents; answers its cookie, or 0 if refused.
    virtual std::uint32_t Advise(IUnknown* sink) = 0;
    // Ends the connection of the cookie and releases its sink; false if there is no such connection.
    virtual bool Unadvise(std::uint32_t cookie) = 0;
};

class IConnectionPointContainer : public IUnknown {
public:
    // The connection point of the event interface iid, or nothing.
    virtual RefPtr<IConnectionPoint> FindConnectionPoint(const IID& iid) = 0;
};

// Turns the contacts of one manipulated object into translation, scale and rotation.
class IManipulationProcessor : public IUnknown {
public:
    virtual void ProcessDown(std::uint32_t manipulatorId, float x, float y) = 0;
    virtual void ProcessMove(std::uint32_t manipulatorId, float x, float y) = 0;
    virtual void ProcessUp(std::uint32_t manipulatorId, float x, float y) = 0;

    // Velocities of the manipulation at its latest sample; still valid after the last ProcessUp.
    virtual float GetVelocityX() = 0;
    virtual float GetVelocityY() = 0;
    virtual float GetAngularVelocity() = 0;

    virtual void SetClock(TClock clock) = 0;
};

// Continues a released manipulation with constant deceleration until it comes to rest.
class IInertiaProcessor : public IUnknown {
public:
    virtual void put_InitialOriginX(float x) = 0;
    virtual void put_InitialOriginY(float y) = 0;
    virtual void put_InitialVelocityX(float x) = 0;
    virtual void put_InitialVelocityY(float y) = 0;
    virtual void put_InitialAngularVelocity(float velocity) = 0;
    virtual void put_BoundaryLeft(float left) = 0;
    virtual void put_BoundaryTop(float top) = 0;
    virtual void put_BoundaryRight(float right) = 0;
    virtual void put_BoundaryBottom(float bottom) = 0;
    virtual void put_ElasticMarginLeft(float left) = 0;
    virtual void put_ElasticMarginTop(float top) = 0;
    virtual void put_ElasticMarginRight(float right) = 0;
    virtual void put_ElasticMarginBottom(float bottom) = 0;
    virtual void put_DesiredDeceleration(float deceleration) = 0;
    virtual void put_DesiredAngularDeceleration(float deceleration) = 0;

    // Raises the motion since the previous call as one ManipulationDelta; once the motion has died
    // out raises ManipulationCompleted and sets completed. Call it every few milliseconds.
    virtual void Process(bool& completed) = 0;
    // Drops the motion: Process reports completion, without events, until new initial values come.
    virtual void Reset() = 0;

    virtual void SetClock(TClock clock) = 0;
};

} // namespace touch
