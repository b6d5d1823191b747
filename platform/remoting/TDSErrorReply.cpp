/*
 * Turns the exception in flight into a reply, and the reply into a protocol frame or an HTTP
 * answer. ForCurrentException picks effect, status and text by the exception's type, through Own
 * or Fault for most of them. The reply holds its own strings, so it outlives the catch block.
 */
#include "platform/remoting/TDSErrorReply.h"

#include "platform/net/THTTPPolicy.h"
#include "platform/net/TUtf8.h"
#include "platform/remoting/Errors.h"
#include "platform/remoting/Protocol.h"
#include "platform/rtl/TLog.h"

#include <boost/json/serialize.hpp>
#include <exception>

namespace remoting {

namespace {

TDSErrorReply Own(unsigned status, const rtl::Exception& e)
{
    return { TDSErrorReply::TEffect::KeepsConnection, status, e.ClassName(), e.Message() };
}

TDSErrorReply Fault(std::string_view logName, std::string_view what)
{
    rtl::TLog::Write(std::string(logName) + ": call failed: " + std::string(what));
    return { TDSErrorReply::TEffect::EndsConnection, 500, "Exception",
        std::string(net::THTTPPolicy::InternalError) };
}

} // namespace

TDSErrorReply TDSErrorReply::ForCurrentException(std::string_view logName) noexcept
{
    // A throw inside a handler, from logging say, passes its sibling handlers by; the outer try
    // stops it, since leaving a noexcept function would terminate the program.
    try {
        try {
            // Needs an exception in flight, or this terminates. The types handed to Own must be
            // caught before rtl::Exception, or they would get its 500.
            throw;
        } catch (const EConnectionLost& e) {
            return { TEffect::Lost, 500, e.ClassName(), e.Message() };
        } catch (const ERemoteException& e) {
            return { TEffect::KeepsConnection, 500, e.WholeClassName(), e.WholeMessage() };
        } catch (const EProtocolError& e) {
            // Logged as well as answered, unlike the other errors that keep the connection.
            rtl::TLog::Write(std::string(logName) + ": protocol error: " + e.Message());
            return Own(400, e);
        } catch (const EMethodNotFound& e) {
            return Own(404, e);
        } catch (const EServerBusy& e) {
            return Own(503, e);
        } catch (const rtl::EArgumentException& e) {
            return Own(400, e);
        } catch (const rtl::EConvertError& e) {
            return Own(400, e);
        } catch (const rtl::Exception& e) {
            return Own(500, e);
        } catch (const std::exception& e) {
            return Fault(logName, e.what());
        } catch (...) {
            return Fault(logName, "an unknown error");
        }
    } catch (...) {
        // Out of memory while making the reply: the fault's answer, which needs next to none.
        return { TEffect::EndsConnection, 500, {}, {} };
    }
}

std::string TDSErrorReply::Frame() const
{
    return protocol::ErrorFrame(className, message);
}

TDSHTTPResponse TDSErrorReply::Response() const
{
    // The class name travels only in the frame: an EMethodNotFound becomes status 404 with its
    // message alone.
    return Response(status, message);
}

TDSHTTPResponse TDSErrorReply::Response(unsigned status, std::string_view message)
{
    // A message may quote the request; the answer stays valid JSON whatever the request held.
    boost::json::object body;
    body["error"] = net::TUtf8::Escaped(std::string(message));
    return { status, "application/json", boost::json::serialize(body), {} };
}

} // namespace remoting
