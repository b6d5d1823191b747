/*
 * Supplies the bodies of the remotely callable test methods and the class description that
 * publishes them by name. Plain calls turn an argument into a result or an exception, while Words
 * also calls back to the client in the middle of a call. Hold, ReleaseHeld and ResetHeld share one
 * process-wide flag under a lock, so a release reaches the blocked calls of all instances at once.
 */
#include "platform/remoting/tests/TestMethods.h"

#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

#include <boost/json/serialize.hpp>
#include <sstream>
#include <stdexcept>

namespace remoting::test {

boost::json::object TTestMethods::Describe(std::u16string_view value)
{
    boost::json::object result;
    result["Value"] = rtl::Utf16ToUtf8(value);
    // Counts UTF-16 units, not characters: one outside the basic plane, such as an emoji, adds 2.
    result["Length"] = value.size();
    return result;
}

std::u16string TTestMethods::Fail(std::u16string_view value)
{
    throw rtl::EConvertError("'" + rtl::Utf16ToUtf8(value) + "' is not a valid integer value");
}

std::u16string TTestMethods::Throw(std::u16string_view what)
{
    if (what == u"int")
        throw 42;
    throw std::logic_error("a fault of the method's own");
}

std::unique_ptr<rtl::TMemoryStream> TTestMethods::Words(TDBXCallback* callback, rtl::TStream* stream)
{
    // The cast to a reference throws std::bad_cast for any other kind of stream.
    std::istringstream text(std::string(dynamic_cast<rtl::TMemoryStream&>(*stream).Bytes()));
    auto result = std::make_unique<rtl::TMemoryStream>();
    for (std::string word; text >> word;) {
        boost::json::object arg;
        arg["Word"] = word;
        auto answer = callback->Execute(arg);
        // Written before the check, so the answer that ends the loop is in the result too: true,
        // true, false gives three lines.
        result->WriteBuffer(boost::json::serialize(answer) + "\n");
        if (answer.is_bool() && !answer.get_bool())
            break;
    }
    return result;
}

std::unique_ptr<rtl::TMemoryStream> TTestMethods::Copy(rtl::TStream* stream)
{
    auto result = std::make_unique<rtl::TMemoryStream>();
    result->CopyFrom(*stream);
    result->SetPosition(0);
    return result;
}

namespace {

std::mutex HoldLock;
std::condition_variable HoldChanged;
bool HoldReleased = false;

} // namespace

std::u16string TTestMethods::Hold(std::u16string_view value)
{
    std::unique_lock lock(HoldLock);
    ++Holding;
    // Waiting gives up the lock, so other calls and ReleaseHeld can get in.
    HoldChanged.wait_for(lock, std::chrono::seconds(10), [] { return HoldReleased; });
    --Holding;
    return std::u16string(value);
}

void TTestMethods::ReleaseHeld()
{
    std::lock_guard lock(HoldLock);
    // The flag stays set, so later calls to Hold return at once until ResetHeld.
    HoldReleased = true;
    HoldChanged.notify_all();
}

void TTestMethods::ResetHeld()
{
    std::lock_guard lock(HoldLock);
    HoldReleased = false;
}

const TDSClass& TTestMethods::Class()
{
    // Built once, on the first call, and shared from then on.
    static const TDSClass cls = TDSClass::Of<TTestMethods>("TTestMethods")
                                    .Publish("Reverse", &TTestMethods::Reverse)
                                    .Publish("Describe", &TTestMethods::Describe)
                                    .Publish("Echo", &TTestMethods::Echo)
                                    .Publish("Fail", &TTestMethods::Fail)
                                    .Publish("Throw", &TTestMethods::Throw)
                                    .Publish("Calls", &TTestMethods::Calls)
                                    .Publish("Words", &TTestMethods::Words)
                                    .Publish("Copy", &TTestMethods::Copy)
                                    .Publish("Hold", &TTestMethods::Hold);
    return cls;
}

} // namespace remoting::test
