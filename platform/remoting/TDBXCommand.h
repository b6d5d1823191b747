#pragma once

#include "platform/remoting/TDBXValue.h"

#include <memory>
#include <string>
#include <vector>

namespace remoting {

class TDBXConnection;

// One parameter of a command, found by ordinal.
class TDBXParameter {
public:
    TDBXParameter(protocol::TValueKind kind, std::string name)
        : FValue(kind, std::move(name))
    { }
    TDBXValue& Value() { return FValue; }

private:
    TDBXValue FValue;
};

class TDBXParameterList {
public:
    // Fails with TDBXError for an ordinal the command does not have.
    TDBXParameter& operator[](std::size_t ordinal);
    std::size_t Count() const { return FItems.size(); }

private:
    friend class TDBXCommand;
    std::vector<TDBXParameter> FItems;
};

// A server-method command: CommandType "Remoting.ServerMethod" and Text "Class.Method". Prepare
// asks the server for the method's parameters (inputs by ordinal, the result last); ExecuteUpdate
// sends the inputs and waits for the result, answering every call-back the server makes on the
// calling thread, one at a time. The connection must outlive the command.
class TDBXCommand {
public:
    static constexpr const char* ServerMethod = "Remoting.ServerMethod";

    explicit TDBXCommand(TDBXConnection& connection);

    std::string CommandType;
    std::string Text;

    void Prepare();
    bool Prepared() const { return FPrepared; }
    TDBXParameterList& Parameters() { return FParameters; }
    void ExecuteUpdate();

private:
    // Runs the call-back a Callback frame asks for; the frame to send back, an Answer or an Error.
    std::string AnswerTo(std::string_view body);

    TDBXConnection& FConnection;
    bool FPrepared { false };
    std::string FPreparedText;
    TDBXParameterList FParameters;
};

} // namespace remoting
