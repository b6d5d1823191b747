#include "platform/remoting/TDSTCPConnection.h"

#include "platform/remoting/Errors.h"
#include "platform/remoting/TDSServer.h"
#include "platform/remoting/TDSServerCallback.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/TLog.h"

#include <boost/json/serialize.hpp>

namespace remoting {

using protocol::TFrameKind;
using protocol::TValueKind;

namespace {

TDSValue FromWire(const protocol::TValue& value)
{
    switch (value.kind) {
    case TValueKind::String:
        return TDSValue::String(rtl::Utf8ToUtf16(value.bytes));
    case TValueKind::JSON:
        return TDSValue::JSON(protocol::ParseJSON(value.bytes));
    case TValueKind::Stream:
        return TDSValue::Stream(std::make_unique<rtl::TMemoryStream>(value.bytes));
    case TValueKind::Null:
    case TValueKind::Callback:
        break;
    }
    return TDSValue::Of(value.kind);
}

std::string ResultFrame(TDSValue& result)
{
    protocol::TFrameWriter writer(TFrameKind::Result);
    switch (result.kind) {
    case TValueKind::String:
        return writer.Value(result.kind, rtl::Utf16ToUtf8(result.string)).Finish();
    case TValueKind::JSON:
        return writer.Value(result.kind, boost::json::serialize(result.json)).Finish();
    case TValueKind::Stream:
        if (result.stream)
            return writer.Value(result.kind, protocol::ReadAllBytes(*result.stream)).Finish();
        break;
    case TValueKind::Null:
    case TValueKind::Callback:
        break;
    }
    return writer.Value(TValueKind::Null, {}).Finish();
}

} // namespace

TDSTCPConnection::TDSTCPConnection(
    TDSServer& server, boost::asio::ip::tcp::socket socket, std::size_t readChunk)
    : FServer(server)
    , FChannel(std::move(socket), readChunk)
{ }

void TDSTCPConnection::Run() noexcept
{
    TDSSession session;
    while (!FChannel.Broken()) {
        try {
            Serve(session, FChannel.ReadRequest());
        } catch (const EConnectionLost&) {
            break;
        } catch (const EProtocolError& e) {
            rtl::TLog::Write(std::string("tcp: protocol error: ") + e.Message());
            ReplyError(e.ClassName(), e.Message());
        } catch (const rtl::Exception& e) {
            ReplyError(e.ClassName(), e.Message());
        } catch (const std::exception& e) {
            ReplyError("Exception", e.what());
        } catch (...) {
            ReplyError("Exception", "Unknown error");
        }
    }
    FChannel.Close();
}

void TDSTCPConnection::Serve(TDSSession& session, const protocol::TFrame& frame)
{
    switch (frame.kind) {
    case TFrameKind::Prepare:
        return Prepare(frame.body);
    case TFrameKind::Call:
        return Call(session, frame.body);
    default:
        FChannel.MarkBroken();
        throw EProtocolError(
            "Unexpected frame kind " + std::to_string(static_cast<int>(frame.kind)) + " from the client");
    }
}

void TDSTCPConnection::Prepare(std::string_view text)
{
    auto ref = FServer.FindMethod(text);
    protocol::TFrameWriter writer(TFrameKind::Signature);
    writer.U8(static_cast<std::uint8_t>(ref.method->params.size() + 1));
    for (auto kind : ref.method->params)
        writer.U8(static_cast<std::uint8_t>(kind));
    writer.U8(static_cast<std::uint8_t>(ref.method->result));
    FChannel.WriteFrame(writer.Finish());
}

void TDSTCPConnection::Call(TDSSession& session, std::string_view body)
{
    // The frame's bytes are only valid until the next read, and call-backs read: copy the
    // arguments out first.
    auto call = protocol::ParseCall(body);
    auto ref = FServer.FindMethod(call.text);
    std::vector<TDSValue> args;
    std::vector<std::unique_ptr<TDSServerCallback>> callbacks;
    args.reserve(call.args.size());
    for (std::size_t i = 0; i < call.args.size(); ++i) {
        args.push_back(FromWire(call.args[i]));
        if (args.back().kind == TValueKind::Callback) {
            callbacks.push_back(std::make_unique<TDSServerCallback>(FChannel, static_cast<std::uint16_t>(i)));
            args.back().callback = callbacks.back().get();
        }
    }
    auto result = FServer.Invoke(session, ref, args);
    FChannel.WriteFrame(ResultFrame(result));
}

void TDSTCPConnection::ReplyError(const char* className, const std::string& message) noexcept
{
    try {
        FChannel.WriteFrame(protocol::ErrorFrame(className, message));
    } catch (...) {
        FChannel.MarkBroken();
    }
}

} // namespace remoting
