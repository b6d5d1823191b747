#pragma once

#include "platform/remoting/TDBXCallback.h"
#include "platform/remoting/TDSClass.h"
#include "platform/rtl/Stream.h"

#include <atomic>
#include <boost/json/object.hpp>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace remoting::test {

// A small published class that exercises every parameter kind. It counts its live instances, so
// tests can see sessions being made and freed, and its calls, so they can tell sessions apart.
class TTestMethods {
public:
    TTestMethods() { ++Live; }
    ~TTestMethods() { --Live; }
    TTestMethods(const TTestMethods&) = delete;
    TTestMethods& operator=(const TTestMethods&) = delete;

    static inline std::atomic<int> Live { 0 };

    std::u16string Reverse(std::u16string_view value) { return { value.rbegin(), value.rend() }; }
    boost::json::object Describe(std::u16string_view value);
    // Counts its calls on every instance in Echoes: what a refused request must not have run.
    boost::json::value Echo(const boost::json::value& value)
    {
        ++Echoes;
        return value;
    }
    static inline std::atomic<int> Echoes { 0 };
    std::u16string Fail(std::u16string_view value);
    // Fails with what none of the system's own error classes is: "logic" throws a std::logic_error,
    // "int" throws an int.
    std::u16string Throw(std::u16string_view what);
    // The number of calls this instance has served, this one included.
    std::u16string Calls() { return std::u16string(1, static_cast<char16_t>(u'0' + ++FCalls)); }
    // Calls back {"Word": w} for every space-separated word of the stream until an answer is false;
    // the result holds each answer's JSON text on a line of its own.
    std::unique_ptr<rtl::TMemoryStream> Words(TDBXCallback* callback, rtl::TStream* stream);
    // Gives back the stream's bytes unchanged.
    std::unique_ptr<rtl::TMemoryStream> Copy(rtl::TStream* stream);
    // Blocks until ReleaseHeld (or ten seconds), then gives back its argument: a call that is still
    // running for as long as a test needs. Holding counts the calls blocked in it.
    std::u16string Hold(std::u16string_view value);
    static inline std::atomic<int> Holding { 0 };
    static void ReleaseHeld();
    static void ResetHeld();

    static const TDSClass& Class();

private:
    int FCalls { 0 };
};

} // namespace remoting::test
