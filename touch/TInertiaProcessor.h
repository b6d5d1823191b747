#pragma once

// Continues a released manipulation. The origin glides along the initial velocity and slows at
// DesiredDeceleration along its path (both coordinates come to rest together unless a boundary
// stops one first); rotation slows at DesiredAngularDeceleration. The boundaries bound the origin;
// see TInertiaAxis for the elastic margins. Setting any value defines a new glide, which starts at
// the moment of the latest setting and runs from the initial origin.

#include "platform/com/TConnectionPoint.h"
#include "platform/com/TRefCounted.h"
#include "touch/ManipulationInterfaces.h"
#include "touch/TInertiaAxis.h"

#include <limits>

namespace touch {

class TInertiaProcessor final : public TRefCounted<IInertiaProcessor, IConnectionPointContainer> {
public:
    static constexpr float DefaultDeceleration = 0.001f;
    static constexpr float DefaultAngularDeceleration = 0.00001f;

    static RefPtr<TInertiaProcessor> Create() { return RefPtr(new TInertiaProcessor); }

    void put_InitialOriginX(float x) override;
    void put_InitialOriginY(float y) override;
    void put_InitialVelocityX(float x) override;
    void put_InitialVelocityY(float y) override;
    void put_InitialAngularVelocity(float velocity) override;
    void put_BoundaryLeft(float left) override;
    void put_BoundaryTop(float top) override;
    void put_BoundaryRight(float right) override;
    void put_BoundaryBottom(float bottom) override;
    void put_ElasticMarginLeft(float left) override;
    void put_ElasticMarginTop(float top) override;
    void put_ElasticMarginRight(float right) override;
    void put_ElasticMarginBottom(float bottom) override;
    void put_DesiredDeceleration(float deceleration) override;
    void put_DesiredAngularDeceleration(float deceleration) override;

    void Process(bool& completed) override;
    void Reset() override;

    void SetClock(TClock clock) override;

    RefPtr<IConnectionPoint> FindConnectionPoint(const IID& iid) override;

private:
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    struct Settings {
        float OriginX = 0, OriginY = 0;
        float VelocityX = 0, VelocityY = 0, AngularVelocity = 0;
        float Left = -Infinity, Top = -Infinity, Right = Infinity, Bottom = Infinity;
        float MarginLeft = 0, MarginTop = 0, MarginRight = 0, MarginBottom = 0;
        float Deceleration = DefaultDeceleration;
        float AngularDeceleration = DefaultAngularDeceleration;
    };

    TInertiaProcessor();

    // Stores one setting and marks the glide as new.
    void Set(float& field, float value);
    void Start();

    Settings FSettings;
    bool FChanged = false;
    bool FRunning = false;
    double FStartTime = 0;
    TInertiaAxis FX, FY, FAngle;
    double FEndTime = 0;
    double FLastX = 0, FLastY = 0, FLastAngle = 0;
    TClock FClock;
    TConnectionPoint FEvents;
};

} // namespace touch
