#pragma once

#include "platform/remoting/TDBXCallback.h"
#include "platform/remoting/TDBXCommand.h"
#include "platform/remoting/TDBXConnection.h"
#include "platform/rtl/Stream.h"

#include <boost/json/object.hpp>
#include <memory>
#include <string>
#include <string_view>

namespace wordclient {

// The typed proxy of the string service's server methods on an open connection, which it borrows.
// Each method has one command, made and prepared at its first call and reused after.
//
// Streams follow the instance-owner flag. With false the caller keeps the stream it passes in and
// owns the stream it gets back. With true the proxy's command holds both: the one passed in until
// the next call, the one returned until the next result or the proxy goes.
class TServerMethodsClient {
public:
    // Both fail with EInvalidOperation for a null connection.
    explicit TServerMethodsClient(remoting::TDBXConnection* ADBXConnection);
    TServerMethodsClient(remoting::TDBXConnection* ADBXConnection, bool AInstanceOwner);
    ~TServerMethodsClient();
    TServerMethodsClient(const TServerMethodsClient&) = delete;
    TServerMethodsClient& operator=(const TServerMethodsClient&) = delete;

    std::u16string ReverseString(std::u16string_view AValue);
    // The object stays the command's, valid until the next call of TransformString.
    const boost::json::object& TransformString(std::u16string_view AValue);
    // The command takes ACallback over and frees it with the next call or with the proxy; call-backs
    // reach it on this thread while the call runs.
    std::shared_ptr<rtl::TStream> ReverseWordsInStream(
        std::unique_ptr<remoting::TDBXCallback> ACallback, std::shared_ptr<rtl::TStream> AStream);

private:
    remoting::TDBXCommand& Command(std::unique_ptr<remoting::TDBXCommand>& field, const char* text);

    remoting::TDBXConnection* FDBXConnection;
    bool FInstanceOwner;
    std::unique_ptr<remoting::TDBXCommand> FReverseStringCommand;
    std::unique_ptr<remoting::TDBXCommand> FTransformStringCommand;
    std::unique_ptr<remoting::TDBXCommand> FReverseWordsInStreamCommand;
};

} // namespace wordclient
