/*
 * Calls three server methods over a connection that the caller keeps open. Each call fetches its
 * command through Command(), writes the arguments to the first parameters, executes, and reads the
 * result from the parameter after the last argument. The connection pointer is checked once, at
 * construction, and used without a test from then on.
 */
#include "wordclient/ClientProxy.h"

#include "platform/remoting/Errors.h"
#include "platform/rtl/Exception.h"

namespace wordclient {

namespace {

// Runs inside the member initializer, so a null connection throws before the proxy exists and its
// destructor does not run.
remoting::TDBXConnection* Checked(remoting::TDBXConnection* connection)
{
    if (!connection)
        throw rtl::EInvalidOperation("Connection cannot be nil.  Make sure the connection has been opened.");
    return connection;
}

} // namespace

TServerMethodsClient::TServerMethodsClient(remoting::TDBXConnection* ADBXConnection)
    : TServerMethodsClient(ADBXConnection, true)
{ }

TServerMethodsClient::TServerMethodsClient(remoting::TDBXConnection* ADBXConnection, bool AInstanceOwner)
    : FDBXConnection(Checked(ADBXConnection))
    , FInstanceOwner(AInstanceOwner)
{ }

// The resets run in declaration order; left to the members' own destructors, the commands would go
// in reverse.
TServerMethodsClient::~TServerMethodsClient()
{
    // reset() clears each field before the command goes.
    FReverseStringCommand.reset();
    FTransformStringCommand.reset();
    FReverseWordsInStreamCommand.reset();
}

// The text counts only while the field is empty, so a field must be paired with the same method
// name at each call.
remoting::TDBXCommand& TServerMethodsClient::Command(
    std::unique_ptr<remoting::TDBXCommand>& field, const char* text)
{
    if (!field) {
        field = FDBXConnection->CreateCommand();
        field->CommandType = remoting::TDBXCommand::ServerMethod;
        field->Text = text;
        field->Prepare();
    }
    return *field;
}

std::u16string TServerMethodsClient::ReverseString(std::u16string_view AValue)
{
    auto& command = Command(FReverseStringCommand, "TServerMethods.ReverseString");
    command.Parameters()[0].Value().SetWideString(AValue);
    command.ExecuteUpdate();
    return command.Parameters()[1].Value().GetWideString();
}

const boost::json::object& TServerMethodsClient::TransformString(std::u16string_view AValue)
{
    auto& command = Command(FTransformStringCommand, "TServerMethods.TransformString");
    command.Parameters()[0].Value().SetWideString(AValue);
    command.ExecuteUpdate();
    const auto& result = command.Parameters()[1].Value().GetJSONValue();
    // get_object() requires a value that holds an object, so any other answer is turned into an
    // error first.
    if (!result.is_object())
        throw remoting::TDBXError("TServerMethods.TransformString did not return a JSON object");
    return result.get_object();
}

std::shared_ptr<rtl::TStream> TServerMethodsClient::ReverseWordsInStream(
    std::unique_ptr<remoting::TDBXCallback> ACallback, std::shared_ptr<rtl::TStream> AStream)
{
    auto& command = Command(FReverseWordsInStreamCommand, "TServerMethods.ReverseWordsInStream");
    // The move leaves the caller without the call-back, so each call needs a new one.
    command.Parameters()[0].Value().SetCallbackValue(std::move(ACallback));
    command.Parameters()[1].Value().SetStream(
        AStream, FInstanceOwner); // AStream lives to the end of the call
    command.ExecuteUpdate();
    return command.Parameters()[2].Value().GetStream(FInstanceOwner);
}

} // namespace wordclient
