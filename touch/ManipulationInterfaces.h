#pragma once

// The interfaces of the manipulation and inertia processors and of their event sink.
//
// Units: coordinates and translations are in whatever unit the caller feeds in (pixels in both
// programs), time in milliseconds, velocities in units per millisecond, decelerations in units per
// millisecond squared, angles in radians (positive turns from +x towards +y), angular velocities
// in radians per millisecond. Every event is raised synchronously from inside the call that fed
// the processor.

#include "platform/com/ComObject.h"
#include "platform/com/Guid.h"
#include "platform/com/IConnectionPoint.h"
#include "platform/com/IUnknown.h"
#include "platform/com/RefPtr.h"
#include "platform/com/TConnectionPoint.h"
#include "platform/com/TRefCounted.h"
#include "touch/Clock.h"

#include <cstdint>

namespace touch {

// The processors are objects of the platform's object runtime; the touch layer and its callers use
// the runtime's names as their own.
using com::CLSID;
using com::CoCreateInstance;
using com::CoRegisterClassObject;
using com::CoRevokeClassObject;
using com::CreateComObject;
using com::E_FAIL;
using com::E_NOINTERFACE;
using com::ECOMError;
using com::GUID;
using com::GUIDToString;
using com::IConnectionPoint;
using com::IConnectionPointContainer;
using com::IID;
using com::IUnknown;
using com::QueryInterface;
using com::RefPtr;
using com::REGDB_E_CLASSNOTREG;
using com::SysErrorMessage;
using com::TRefCounted;

// Defined beside the registration of the two classes (ProcessorClasses.cpp): a program that names
// a class identifier links that unit, and with it the registration, from the static library.
extern const CLSID CLSID_ManipulationProcessor;
extern const CLSID CLSID_InertiaProcessor;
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

// The connections of a processor's _IManipulationEvents sinks.
using TConnectionPoint = com::TConnectionPoint<_IManipulationEvents>;

// Connects sink to the _IManipulationEvents connection point of source; answers the cookie, or 0 if
// any step fails.
inline std::uint32_t ConnectEvents(IUnknown* source, IUnknown* sink)
{
    return com::ConnectEvents(source, IID__IManipulationEvents, sink);
}
// Ends the connection of the cookie on source; false if there was none.
inline bool DisconnectEvents(IUnknown* source, std::uint32_t cookie)
{
    return com::DisconnectEvents(source, IID__IManipulationEvents, cookie);
}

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
