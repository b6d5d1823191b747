#pragma once

#include "platform/remoting/TDBXCallback.h"

#include <boost/json/value.hpp>

namespace remoting::test {

// A call-back that answers every call true, and counts the calls in the test's counter.
class TCountingCallback : public TDBXCallback {
public:
    explicit TCountingCallback(int& count)
        : FCount(count)
    { }
    boost::json::value Execute(const boost::json::value&) override
    {
        ++FCount;
        return true;
    }

private:
    int& FCount;
};

} // namespace remoting::test
