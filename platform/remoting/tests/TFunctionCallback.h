#pragma once

#include "platform/remoting/TDBXCallback.h"

#include <boost/json/value.hpp>
#include <functional>
#include <utility>

namespace remoting::test {

// A call-back whose answers a test gives as a function of the server's argument.
class TFunctionCallback : public TDBXCallback {
public:
    using TAnswer = std::function<boost::json::value(const boost::json::value&)>;

    explicit TFunctionCallback(TAnswer answer)
        : FAnswer(std::move(answer))
    { }
    boost::json::value Execute(const boost::json::value& arg) override { return FAnswer(arg); }

private:
    TAnswer FAnswer;
};

} // namespace remoting::test
