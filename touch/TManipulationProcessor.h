#pragma once

// Turns the contacts on one object into a manipulation: the origin is the centroid of the
// contacts; a move gives the translation of the centroid, the scale as the ratio of the contacts'
// mean distance from the centroid, and the rotation as the mean turn of the contacts about it.
// Started comes with the first contact down, Completed with the last one up; cumulative values
// count from Started. Adding or lifting a contact moves the centroid but is no motion.

#include "platform/com/TConnectionPoint.h"
#include "platform/com/TRefCounted.h"
#include "touch/ManipulationInterfaces.h"
#include "touch/TVelocityTracker.h"

#include <vector>

namespace touch {

class TManipulationProcessor final : public TRefCounted<IManipulationProcessor, IConnectionPointContainer> {
public:
    static RefPtr<TManipulationProcessor> Create() { return RefPtr(new TManipulationProcessor); }

    void ProcessDown(std::uint32_t manipulatorId, float x, float y) override;
    void ProcessMove(std::uint32_t manipulatorId, float x, float y) override;
    void ProcessUp(std::uint32_t manipulatorId, float x, float y) override;

    float GetVelocityX() override;
    float GetVelocityY() override;
    float GetAngularVelocity() override;

    void SetClock(TClock clock) override;

    RefPtr<IConnectionPoint> FindConnectionPoint(const IID& iid) override;

    std::size_t ContactCount() const { return FContacts.size(); }

private:
    struct Contact {
        std::uint32_t Id;
        double X, Y;
    };
    struct Point {
        double X, Y;
    };
    struct Totals {
        float TranslationX, TranslationY, Scale, Expansion, Rotation;
    };

    TManipulationProcessor();

    Contact* Find(std::uint32_t id);
    Point Centroid() const;
    // Moves one contact and raises the change of the manipulation, if there is any.
    void MoveContact(Contact& contact, double x, double y);
    void AddSample();
    Totals Cumulative() const;

    std::vector<Contact> FContacts;
    double FTranslationX = 0, FTranslationY = 0, FScale = 1, FExpansion = 0, FRotation = 0;
    TVelocityTracker FVelocityX, FVelocityY, FAngularVelocity;
    double FLastSampleTime = 0;
    TClock FClock;
    TConnectionPoint FEvents;
};

} // namespace touch
