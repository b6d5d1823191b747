/*
 * Swaps the touch processors for recording ones by registering factories under their class IDs.
 * While a TFakeProcessorScope lives, an item constructed under it receives the fakes, and the
 * scope keeps plain pointers to the newest of each kind, through which a test presets answers and
 * reads records. The scope must therefore exist before the item does, and its pointers are of use
 * only while that item lives.
 */
#pragma once

// Processors that record what they are told, registered in place of the real ones for a test, so
// that the hand-over from manipulation to inertia can be checked by its numbers.

#include "platform/com/ComObject.h"
#include "platform/com/TRefCounted.h"
#include "touch/ManipulationInterfaces.h"
#include "touch/TInertiaProcessor.h"
#include "touch/TManipulationProcessor.h"

#include <map>
#include <string>
#include <vector>

namespace picstack::testing {

// Logs each contact as text in order of arrival, such as "down 7", and drops the coordinates. It
// raises no manipulation events, so a test has to call the item's event methods itself.
class TFakeManipulationProcessor final : public touch::TRefCounted<touch::IManipulationProcessor> {
public:
    void ProcessDown(std::uint32_t id, float, float) override
    {
        Calls.push_back("down " + std::to_string(id));
    }
    void ProcessMove(std::uint32_t id, float, float) override
    {
        Calls.push_back("move " + std::to_string(id));
    }
    void ProcessUp(std::uint32_t id, float, float) override { Calls.push_back("up " + std::to_string(id)); }
    float GetVelocityX() override { return VelocityX; }
    float GetVelocityY() override { return VelocityY; }
    float GetAngularVelocity() override { return AngularVelocity; }
    void SetClock(touch::TClock) override { }

    // Three different values, so that a mix-up on the way to the inertia processor shows in the
    // numbers.
    float VelocityX = 0.5f, VelocityY = -0.25f, AngularVelocity = 0.002f;
    std::vector<std::string> Calls;
};

// Values holds the last number given for each property. One that was never put has no entry, so
// comparing the whole map also reveals a missing or an extra call; reading with [] adds a zero
// entry.
class TFakeInertiaProcessor final : public touch::TRefCounted<touch::IInertiaProcessor> {
public:
    // clang-format off
    void put_InitialOriginX(float v) override { Values["InitialOriginX"] = v; }
    void put_InitialOriginY(float v) override { Values["InitialOriginY"] = v; }
    void put_InitialVelocityX(float v) override { Values["InitialVelocityX"] = v; }
    void put_InitialVelocityY(float v) override { Values["InitialVelocityY"] = v; }
    void put_InitialAngularVelocity(float v) override { Values["InitialAngularVelocity"] = v; }
    void put_BoundaryLeft(float v) override { Values["BoundaryLeft"] = v; }
    void put_BoundaryTop(float v) override { Values["BoundaryTop"] = v; }
    void put_BoundaryRight(float v) override { Values["BoundaryRight"] = v; }
    void put_BoundaryBottom(float v) override { Values["BoundaryBottom"] = v; }
    void put_ElasticMarginLeft(float v) override { Values["ElasticMarginLeft"] = v; }
    void put_ElasticMarginTop(float v) override { Values["ElasticMarginTop"] = v; }
    void put_ElasticMarginRight(float v) override { Values["ElasticMarginRight"] = v; }
    void put_ElasticMarginBottom(float v) override { Values["ElasticMarginBottom"] = v; }
    void put_DesiredDeceleration(float v) override { Values["DesiredDeceleration"] = v; }
    void put_DesiredAngularDeceleration(float v) override { Values["DesiredAngularDeceleration"] = v; }
    // clang-format on
    void Process(bool& completed) override { completed = ++ProcessCalls >= CompleteAfter; }
    // Clears neither Values nor ProcessCalls, so the records cover the object's whole life.
    void Reset() override { }
    void SetClock(touch::TClock) override { }

    std::map<std::string, float> Values;
    int ProcessCalls = 0;
    // With 3, the first two Process calls report false and the third true. The default outlasts a
    // test: a million steps of a 10 ms timer take more than two hours.
    int CompleteAfter = 1000000;
};

// While it lives, new items get fakes; the last ones made are at hand.
class TFakeProcessorScope {
public:
    TFakeProcessorScope()
    {
        touch::CoRegisterClassObject(touch::CLSID_ManipulationProcessor, [this] {
            Manipulator = new TFakeManipulationProcessor;
            return touch::RefPtr<touch::IUnknown>(Manipulator);
        });
        touch::CoRegisterClassObject(touch::CLSID_InertiaProcessor, [this] {
            Inertia = new TFakeInertiaProcessor;
            return touch::RefPtr<touch::IUnknown>(Inertia);
        });
    }
    // The factories capture this, so they have to be replaced before the scope is gone.
    ~TFakeProcessorScope() { RestoreRealProcessors(); }

    // Static, so that a test which revoked a class can call it without a scope. It registers the
    // real classes whatever was there before, so an inner scope's end would also switch off the
    // fakes of an outer one.
    static void RestoreRealProcessors()
    {
        touch::CoRegisterClassObject(touch::CLSID_ManipulationProcessor, [] {
            return touch::RefPtr<touch::IUnknown>(
                static_cast<touch::IManipulationProcessor*>(touch::TManipulationProcessor::Create().get()));
        });
        touch::CoRegisterClassObject(touch::CLSID_InertiaProcessor, [] {
            return touch::RefPtr<touch::IUnknown>(
                static_cast<touch::IInertiaProcessor*>(touch::TInertiaProcessor::Create().get()));
        });
    }

    TFakeManipulationProcessor* Manipulator = nullptr; // owned by the item that holds it
    TFakeInertiaProcessor* Inertia = nullptr;
};

} // namespace picstack::testing
