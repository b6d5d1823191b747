/*
 * Checks how objects are made by class identifier and how event sinks are connected to the two
 * processors. The first tests change the class registrations, which other tests depend on, so each
 * puts back what it changed. The connection tests share a fixture with a fresh processor and sink,
 * and use the sink's reference count to see which connections are alive and its event list to see
 * which still deliver.
 */
#include "platform/com/ComObject.h"

#include "platform/com/TConnectionPoint.h"
#include "touch/TInertiaProcessor.h"
#include "touch/tests/RecordingSink.h"

#include <gtest/gtest.h>

namespace touch::test {
namespace {

// Has no factory outside AFactoryThatMakesNothingFails, so the other tests can use it as an
// unregistered class.
constexpr CLSID CLSID_Unknown
    = { 0x12345678, 0x9ABC, 0xDEF0, { 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF } };

TEST(ComObjectTest, ProcessorsAreMadeByClassIdentifier)
{
    EXPECT_TRUE(CreateComObject<IManipulationProcessor>(CLSID_ManipulationProcessor));
    EXPECT_TRUE(CreateComObject<IInertiaProcessor>(CLSID_InertiaProcessor));
}

TEST(ComObjectTest, FailuresNameTheSystemTextAndTheClass)
{
    try {
        CoCreateInstance(CLSID_Unknown);
        FAIL() << "no error";
    } catch (const ECOMError& e) {
        EXPECT_EQ(e.Message(), "Class not registered, ClassID: {12345678-9ABC-DEF0-0123-456789ABCDEF}");
        EXPECT_EQ(e.ErrorCode(), REGDB_E_CLASSNOTREG);
        EXPECT_STREQ(e.ClassName(), "ECOMError");
    }
    try {
        // Here the class is registered and the object can be made, but it lacks the requested
        // interface, so the text differs while the identifier is still named.
        CreateComObject<IManipulationProcessor>(CLSID_InertiaProcessor);
        FAIL() << "no error";
    } catch (const ECOMError& e) {
        EXPECT_EQ(
            e.Message(), "No such interface supported, ClassID: " + GUIDToString(CLSID_InertiaProcessor));
    }
}

TEST(ComObjectTest, AFactoryThatMakesNothingFails)
{
    // An empty pointer from a registered factory has to be reported as a failed operation, not as
    // an unregistered class.
    CoRegisterClassObject(CLSID_Unknown, [] { return RefPtr<IUnknown>(); });
    try {
        CoCreateInstance(CLSID_Unknown);
        // ADD_FAILURE carries on where FAIL would return, so the revoke at the end still runs.
        ADD_FAILURE() << "no error";
    } catch (const ECOMError& e) {
        EXPECT_EQ(e.Message(), "Operation failed, ClassID: {12345678-9ABC-DEF0-0123-456789ABCDEF}");
    }
    // Left registered, the empty factory would change the error that
    // FailuresNameTheSystemTextAndTheClass expects when it runs later in the same process.
    CoRevokeClassObject(CLSID_Unknown);
}

TEST(ComObjectTest, ARevokedClassCannotBeMadeUntilRegisteredAgain)
{
    CoRevokeClassObject(CLSID_InertiaProcessor);
    EXPECT_THROW(CreateComObject<IInertiaProcessor>(CLSID_InertiaProcessor), ECOMError);
    // Puts a working factory back, since later tests make inertia processors by this identifier.
    // The cast names the interface through which the object becomes an IUnknown.
    CoRegisterClassObject(CLSID_InertiaProcessor,
        [] { return RefPtr<IUnknown>(static_cast<IInertiaProcessor*>(TInertiaProcessor::Create().get())); });
    EXPECT_TRUE(CreateComObject<IInertiaProcessor>(CLSID_InertiaProcessor));
}

class ConnectionTest : public testing::Test {
protected:
    RefPtr<IManipulationProcessor> Processor
        = CreateComObject<IManipulationProcessor>(CLSID_ManipulationProcessor);
    RefPtr<TRecordingSink> Sink = TRecordingSink::Create();
};

TEST_F(ConnectionTest, EachConnectionHoldsAReferenceToItsSink)
{
    auto inertia = CreateComObject<IInertiaProcessor>(CLSID_InertiaProcessor);
    // The one reference is the fixture's own, so two connections bring the count to 3 and each
    // disconnect takes one off.
    ASSERT_EQ(Sink->RefCount(), 1u);
    auto first = ConnectEvents(Processor.get(), Sink.get());
    auto second = ConnectEvents(inertia.get(), Sink.get());
    EXPECT_NE(first, 0u);
    EXPECT_NE(second, 0u);
    EXPECT_EQ(Sink->RefCount(), 3u);
    EXPECT_TRUE(DisconnectEvents(Processor.get(), first));
    EXPECT_EQ(Sink->RefCount(), 2u);
    EXPECT_FALSE(DisconnectEvents(Processor.get(), first)) << "a cookie ends one connection once";
    EXPECT_FALSE(DisconnectEvents(Processor.get(), 0));
    EXPECT_TRUE(DisconnectEvents(inertia.get(), second));
    EXPECT_EQ(Sink->RefCount(), 1u);
}

TEST_F(ConnectionTest, ASinkHeldOnlyByItsConnectionsGoesWithTheLastOne)
{
    // Like a glow spot: nobody but its two connections keeps it.
    struct TCountedSink : TRecordingSink {
        explicit TCountedSink(bool& destroyed)
            : Destroyed(destroyed)
        { }
        ~TCountedSink() override { Destroyed = true; }
        bool& Destroyed;
    };
    bool destroyed = false;
    // A raw pointer takes no reference. Held in a RefPtr, the sink would outlive its last
    // connection and the test could not see it go.
    auto* sink = new TCountedSink(destroyed);
    auto inertia = CreateComObject<IInertiaProcessor>(CLSID_InertiaProcessor);
    auto a = ConnectEvents(Processor.get(), sink);
    auto b = ConnectEvents(inertia.get(), sink);
    DisconnectEvents(inertia.get(), b);
    EXPECT_FALSE(destroyed);
    DisconnectEvents(Processor.get(), a);
    EXPECT_TRUE(destroyed);
}

TEST_F(ConnectionTest, UnadviseStopsTheEvents)
{
    auto cookie = ConnectEvents(Processor.get(), Sink.get());
    Processor->ProcessDown(1, 0, 0);
    ASSERT_EQ(Sink->Events.size(), 1u);
    ASSERT_TRUE(DisconnectEvents(Processor.get(), cookie));
    Processor->ProcessMove(1, 10, 0);
    Processor->ProcessUp(1, 10, 0);
    EXPECT_EQ(Sink->Events.size(), 1u);

    auto inertia = CreateComObject<IInertiaProcessor>(CLSID_InertiaProcessor);
    cookie = ConnectEvents(inertia.get(), Sink.get());
    ASSERT_TRUE(DisconnectEvents(inertia.get(), cookie));
    // The velocity gives Process a glide to report. The expected count stays at 1, the event from
    // the earlier ProcessDown.
    inertia->put_InitialVelocityX(1);
    bool completed = false;
    inertia->Process(completed);
    EXPECT_EQ(Sink->Events.size(), 1u);
}

TEST_F(ConnectionTest, EverySinkGetsEveryEventInConnectionOrder)
{
    auto other = TRecordingSink::Create();
    std::vector<int> order;
    Sink->OnEvent = [&](const TEvent&) { order.push_back(1); };
    other->OnEvent = [&](const TEvent&) { order.push_back(2); };
    ConnectEvents(Processor.get(), Sink.get());
    ConnectEvents(Processor.get(), other.get());
    Processor->ProcessDown(1, 0, 0);
    EXPECT_EQ(order, (std::vector<int> { 1, 2 }));
}

TEST_F(ConnectionTest, ASinkMayDisconnectItselfInsideAnEvent)
{
    // The handler captures the cookie by reference because its value is known only after
    // ConnectEvents returns, while the handler is set before. This works as long as connecting
    // raises no event itself.
    std::uint32_t cookie = 0;
    Sink->OnEvent = [&](const TEvent&) { EXPECT_TRUE(DisconnectEvents(Processor.get(), cookie)); };
    cookie = ConnectEvents(Processor.get(), Sink.get());
    Processor->ProcessDown(1, 0, 0);
    Processor->ProcessMove(1, 5, 0);
    // The down is recorded before the handler disconnects, and the move after it no longer
    // arrives. The count of 1 below shows that the connection's reference is gone too.
    EXPECT_EQ(Sink->Events.size(), 1u);
    EXPECT_EQ(Sink->RefCount(), 1u);
}

TEST_F(ConnectionTest, WhatIsNoSinkOrNoSourceIsRefusedWithCookieZero)
{
    // Implements IUnknown and nothing more, so it can serve neither as a sink nor as a source of
    // events.
    struct TNotASink : TRefCounted<IUnknown> { };
    RefPtr<TNotASink> notASink(new TNotASink);
    EXPECT_EQ(ConnectEvents(Processor.get(), notASink.get()), 0u);
    EXPECT_EQ(ConnectEvents(notASink.get(), Sink.get()), 0u);
    EXPECT_EQ(ConnectEvents(Processor.get(), nullptr), 0u);
    auto* container = QueryInterface<IConnectionPointContainer>(Processor.get());
    ASSERT_NE(container, nullptr);
    EXPECT_FALSE(container->FindConnectionPoint(CLSID_InertiaProcessor));
    EXPECT_TRUE(container->FindConnectionPoint(IID__IManipulationEvents));
}

TEST_F(ConnectionTest, TheConnectionsEndWithTheProcessor)
{
    // Like a picture: the connections are never broken and end when the processor goes.
    ConnectEvents(Processor.get(), Sink.get());
    EXPECT_EQ(Sink->RefCount(), 2u);
    // Drops the fixture's reference to the processor. The sink's count falls from 2 to 1 only if
    // the processor is really destroyed and releases its connections.
    Processor = {};
    EXPECT_EQ(Sink->RefCount(), 1u);
}

} // namespace
} // namespace touch::test
