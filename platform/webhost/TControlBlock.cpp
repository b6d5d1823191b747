/*
 * Presents one parsed HTTP request to an extension as a control block with C callbacks, and builds
 * one HTTP response from what the extension hands back. The constructor fills the block and puts
 * its own address in ConnID, through which the static callbacks find the object again. Header and
 * body are only collected, under FMutex, until the request completes: when the handler returns a
 * status other than pending, when it fails, or when it has returned and the session is reported
 * done, in either order. FCompleted makes sure that the completion callback runs once.
 */
#include "platform/webhost/TControlBlock.h"

#include "platform/net/THTTPPolicy.h"
#include "platform/net/TPercentEncoding.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

namespace webhost {

namespace http = boost::beast::http;

namespace {

constexpr std::string_view HeaderPrefix = "HTTP_";

// "Accept-Language" is offered as HTTP_ACCEPT_LANGUAGE.
char VariableChar(char c)
{
    // toupper is undefined for negative values, hence the cast to unsigned char first.
    return c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// Builds a string for each header, which AllHttp needs for sorting; looking up a single variable
// goes through IsHeaderOf instead.
std::string VariableName(std::string_view header)
{
    std::string name(HeaderPrefix);
    for (char c : header)
        name += VariableChar(c);
    return name;
}

// Whether a header is offered under name (the part after HTTP_), without making its name.
bool IsHeaderOf(std::string_view header, std::string_view name)
{
    // The sizes are compared first, so equal cannot run past the end of name. Only the header's
    // side is converted: name must already be in upper case with underscores.
    return header.size() == name.size()
        && std::equal(
            header.begin(), header.end(), name.begin(), [](char h, char n) { return VariableChar(h) == n; });
}

// Repeated headers are offered as one variable, their values joined; an empty one gives way.
void JoinValue(std::string& joined, std::string_view value)
{
    // Values "a" and "b" give "a, b"; an empty value followed by "b" gives "b".
    if (joined.empty())
        joined.assign(value);
    else
        joined.append(", ").append(value);
}

// The result is a view into text, so the text must outlive it. A carriage return is dropped at the
// end only, where cutting a header block at '\n' leaves it.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Without a line break find_first_of gives npos, and substr then keeps the whole text.
std::string_view FirstLine(std::string_view text)
{
    return text.substr(0, text.find_first_of("\r\n"));
}

} // namespace

TControlBlock::TControlBlock(TRequest request, const TConnection& connection, TCompletion onComplete)
    : FRequest(std::move(request))
    , FConnection(connection)
    , FOnComplete(std::move(onComplete))
{
    const std::string_view target = net::THTTPPolicy::OriginForm(FRequest.target());
    const std::size_t question = target.find('?');
    FMethod = FRequest.method_string();
    // Split first and decoded afterwards, so an escaped question mark stays in the path:
    // "/a%3Fb?x=1" gives the path "/a?b" and the query "x=1".
    FPath = net::TPercentEncoding::DecodedLeniently(target.substr(0, question));
    // The case without a '?' needs its own branch: npos + 1 wraps to 0, and the whole target would
    // become the query.
    FQuery = question == std::string_view::npos ? "" : target.substr(question + 1);
    FContentType = FRequest[http::field::content_type];

    std::string& body = FRequest.body();
    // Kept apart from the body, which ReadClient may free before the request ends.
    FBodySize = body.size();
    // A longer body gets its first PreloadSize bytes copied, so lpbData stays valid when
    // ReadClient frees the original. A body of up to PreloadSize bytes is not copied and must stay
    // in place.
    if (FBodySize > PreloadSize)
        FPreload.assign(body, 0, PreloadSize);
    FEcb.cbSize = sizeof(FEcb);
    FEcb.dwVersion = HSE_VERSION;
    FEcb.ConnID = this;
    FEcb.dwHttpStatusCode = 200;
    // These pointers lead into the object's own strings, so the strings must not change, nor the
    // object move, while the extension can use the block.
    FEcb.lpszMethod = FMethod.data();
    FEcb.lpszQueryString = FQuery.data();
    FEcb.lpszPathInfo = FPath.data();
    FEcb.lpszPathTranslated = FPathTranslated.data();
    FEcb.cbTotalBytes = static_cast<DWORD>(body.size());
    FEcb.cbAvailable = static_cast<DWORD>(std::min(body.size(), PreloadSize));
    FEcb.lpbData = reinterpret_cast<std::uint8_t*>(FPreload.empty() ? body.data() : FPreload.data());
    FEcb.lpszContentType = FContentType.data();
    FEcb.GetServerVariable = &TControlBlock::GetServerVariable;
    FEcb.WriteClient = &TControlBlock::WriteClient;
    FEcb.ReadClient = &TControlBlock::ReadClient;
    FEcb.ServerSupportFunction = &TControlBlock::ServerSupportFunction;
    // ReadClient goes on where the preloaded bytes end, so no byte is handed over twice.
    FReadOffset = FEcb.cbAvailable;
}

// The view leads into the request, a member, a literal or scratch, so the caller keeps scratch
// alive while using it. An empty value means a known variable without content; nullopt means an
// unknown name.
std::optional<std::string_view> TControlBlock::Variable(std::string_view name, std::string& scratch) const
{
    if (name.starts_with(HeaderPrefix))
        return HeaderVariable(name.substr(HeaderPrefix.size()), scratch);
    if (name == "REQUEST_METHOD")
        return FMethod;
    if (name == "PATH_INFO" || name == "URL")
        return FPath;
    if (name == "UNENCODED_URL")
        return net::THTTPPolicy::OriginForm(FRequest.target());
    if (name == "QUERY_STRING")
        return FQuery;
    if (name == "PATH_TRANSLATED")
        return FPathTranslated;
    if (name == "CONTENT_TYPE")
        return FContentType;
    // Taken from FBodySize, since the body itself may already have been freed.
    if (name == "CONTENT_LENGTH")
        return scratch = std::to_string(FBodySize);
    // Beast writes the version as major times ten plus minor, so 10 is HTTP/1.0.
    if (name == "SERVER_PROTOCOL")
        return FRequest.version() == 10 ? "HTTP/1.0" : "HTTP/1.1";
    if (name == "SERVER_PORT")
        return scratch = std::to_string(FConnection.LocalPort);
    if (name == "SERVER_NAME") {
        const std::string_view host = FRequest[http::field::host];
        return host.substr(0, host.rfind(':'));
    }
    if (name == "REMOTE_ADDR")
        return FConnection.RemoteAddress;
    // The host signed the request in (HTTP Basic); the extension only learns who.
    if (name == "AUTH_USER" || name == "REMOTE_USER")
        return FConnection.User;
    if (name == "AUTH_TYPE")
        return std::string_view(FConnection.User.empty() ? "" : "Basic");
    if (name == "SERVER_SOFTWARE")
        return "webhost";
    if (name == "ALL_HTTP")
        return scratch = AllHttp();
    if (name == "ALL_RAW")
        return scratch = AllRaw();
    return std::nullopt;
}

std::optional<std::string_view> TControlBlock::HeaderVariable(
    std::string_view name, std::string& scratch) const
{
    // A flag of its own, because a header that is present but empty must count as found, and
    // scratch is empty in that case too.
    bool found = false;
    for (const auto& field : FRequest)
        if (IsHeaderOf(field.name_string(), name)) {
            found = true;
            // Appends to scratch, which must therefore come in empty; GetServerVariable passes a
            // new string for each call.
            JoinValue(scratch, field.value());
        }
    if (!found)
        return std::nullopt;
    return scratch;
}

std::string TControlBlock::AllHttp() const
{
    // One line per variable, in the order of their names, as the variables themselves are offered.
    std::vector<std::pair<std::string, std::string_view>> headers;
    for (const auto& field : FRequest)
        headers.emplace_back(VariableName(field.name_string()), field.value());
    // Sorting brings equal names together, and a stable sort keeps their values in request order,
    // so they are joined just as HeaderVariable joins them.
    std::stable_sort(
        headers.begin(), headers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string all;
    // Each round takes one group of equal names: Accept "a", Host "h" and Accept "b" become
    // "HTTP_ACCEPT:a, b" and "HTTP_HOST:h".
    for (std::size_t i = 0; i < headers.size();) {
        std::string value;
        std::size_t next = i;
        for (; next < headers.size() && headers[next].first == headers[i].first; ++next)
            JoinValue(value, headers[next].second);
        all.append(headers[i].first).append(":").append(value).append("\n");
        i = next;
    }
    return all;
}

// Unlike AllHttp, keeps the headers' own names and order, and leaves repeated ones on separate
// lines.
std::string TControlBlock::AllRaw() const
{
    std::string all;
    for (const auto& field : FRequest)
        all.append(field.name_string()).append(": ").append(field.value()).append("\r\n");
    return all;
}

// Made for two calls: one without a buffer to learn the size, one to fetch the value. An unknown
// name sets the size to 0, while an empty value still needs 1, which is how
// TWebRequest::ServerVariable tells them apart.
BOOL TControlBlock::GetServerVariable(HCONN connection, const char* name, void* buffer, DWORD* size)
{
    if (!name || !size)
        return FALSE;
    std::string scratch;
    const auto value = From(connection).Variable(name, scratch);
    if (!value) {
        *size = 0;
        errno = ENOENT;
        return FALSE;
    }
    // The size includes the terminating zero: "GET" needs 4 bytes.
    const DWORD needed = static_cast<DWORD>(value->size() + 1);
    if (!buffer || *size < needed) {
        *size = needed;
        errno = ENOBUFS;
        return FALSE;
    }
    std::memcpy(buffer, value->data(), value->size());
    static_cast<char*>(buffer)[value->size()] = '\0';
    *size = needed;
    return TRUE;
}

BOOL TControlBlock::WriteClient(HCONN connection, const void* buffer, DWORD* bytes, DWORD)
{
    if (!bytes || (*bytes && !buffer))
        return FALSE;
    TControlBlock& self = From(connection);
    const std::lock_guard lock(self.FMutex);
    // Completion has moved FBody into the response, so later bytes have nowhere to go and the call
    // fails.
    if (self.FCompleted)
        return FALSE;
    self.FBody.append(static_cast<const char*>(buffer), *bytes);
    return TRUE;
}

BOOL TControlBlock::ReadClient(HCONN connection, void* buffer, DWORD* size)
{
    if (!size || (*size && !buffer))
        return FALSE;
    TControlBlock& self = From(connection);
    const std::lock_guard lock(self.FMutex);
    std::string& body = self.FRequest.body();
    // At the end of the body this is 0 and the call still succeeds; TWebRequest::Content takes
    // that as the end.
    const std::size_t count = std::min<std::size_t>(*size, self.FBodySize - self.FReadOffset);
    if (count > 0)
        std::memcpy(buffer, body.data() + self.FReadOffset, count);
    self.FReadOffset += count;
    // All handed over: the extension has its own copy now.
    if (self.FReadOffset == self.FBodySize && !self.FPreload.empty())
        std::string().swap(body);
    *size = static_cast<DWORD>(count);
    return TRUE;
}

BOOL TControlBlock::ServerSupportFunction(
    HCONN connection, DWORD request, void* buffer, DWORD*, DWORD* dataType)
{
    TControlBlock& self = From(connection);
    switch (request) {
    case HSE_REQ_SEND_RESPONSE_HEADER:
        // For this request dataType carries the header text, as TWebResponse::SendResponse passes
        // it.
        self.SendHeader(static_cast<const char*>(buffer), reinterpret_cast<const char*>(dataType));
        return TRUE;
    case HSE_REQ_DONE_WITH_SESSION:
        self.DoneWithSession();
        return TRUE;
    default:
        errno = EINVAL;
        return FALSE;
    }
}

void TControlBlock::SendHeader(const char* status, const char* headers)
{
    const std::lock_guard lock(FMutex);
    // The first header wins; a later one is ignored, though the extension still gets TRUE.
    if (FHeaderSent || FCompleted)
        return;
    FHeaderSent = true;
    // Both texts are copied into members, so the extension may drop its buffers as soon as the
    // call returns.
    FStatusText = status ? status : "200 OK";
    FHeaderText = headers ? headers : "";
}

void TControlBlock::Returned(DWORD status)
{
    std::unique_lock lock(FMutex);
    FReturned = true;
    FStatus = status;
    // A pending request that is not yet done leaves the block holding a share of itself in FSelf,
    // so it lives until DoneWithSession takes that share over.
    if (status != HSE_STATUS_PENDING || FDoneWithSession)
        CompleteLocked(lock);
    else
        FSelf = shared_from_this();
}

// Completes at once with the fixed failure answer; header and body collected so far are not used.
void TControlBlock::Failed()
{
    std::unique_lock lock(FMutex);
    FReturned = true;
    FFailed = true;
    FStatus = HSE_STATUS_ERROR;
    CompleteLocked(lock);
}

void TControlBlock::DoneWithSession()
{
    // Released when this call ends: the extension touches the block no more after this request.
    std::shared_ptr<TControlBlock> self;
    // Declared after self and so destroyed before it: the mutex is unlocked before the last share
    // can destroy the block that contains it.
    std::unique_lock lock(FMutex);
    self = std::move(FSelf);
    FDoneWithSession = true;
    // DONE_WITH_SESSION may overtake the return of HttpExtensionProc on a fast worker.
    if (FReturned)
        CompleteLocked(lock);
}

// Expects the lock to be held. The flag is set and the response built under it, but the callback
// runs unlocked, so it can call back into this block without a deadlock.
void TControlBlock::CompleteLocked(std::unique_lock<std::mutex>& lock)
{
    if (FCompleted)
        return;
    FCompleted = true;
    TResponse response = BuildResponse();
    lock.unlock();
    FOnComplete(std::move(response));
}

TControlBlock::TResponse TControlBlock::BuildResponse()
{
    TResponse response;
    response.version(FRequest.version());
    if (FFailed)
        return FailureResponse(std::move(response));
    // Used when the extension sent no header; a value outside 100 to 999 becomes 200.
    unsigned code
        = FEcb.dwHttpStatusCode >= 100 && FEcb.dwHttpStatusCode <= 999 ? FEcb.dwHttpStatusCode : 200;
    std::string_view reason;
    if (FHeaderSent) {
        const std::string_view status = FirstLine(FStatusText);
        // For a status of digits alone, such as "404", the search gives npos, and min turns that
        // into the length 3.
        const std::size_t digits = std::min(status.find_first_not_of("0123456789"), status.size());
        // "404 Not Found" gives code 404 and reason "Not Found"; "20 OK" has two digits and gives
        // 500.
        code = digits == 3 ? std::stoul(std::string(status.substr(0, 3))) : 500;
        reason = Trimmed(status.substr(digits));
    } else if (FStatus == HSE_STATUS_ERROR) {
        code = 500;
    }
    response.result(code);
    if (!reason.empty())
        response.reason(reason);

    std::string_view headers = FHeaderText;
    while (!headers.empty()) {
        const std::size_t end = headers.find('\n');
        const std::string_view line = Trimmed(headers.substr(0, end));
        headers = end == std::string_view::npos ? std::string_view() : headers.substr(end + 1);
        const std::size_t colon = line.find(':');
        if (line.empty())
            break; // the empty line ends the header block
        // Lines without a name before the colon are skipped. Using insert and not set keeps
        // repeated headers, such as two Set-Cookie lines, apart.
        if (colon != std::string_view::npos && colon > 0)
            response.insert(Trimmed(line.substr(0, colon)), Trimmed(line.substr(colon + 1)));
    }
    // The whole body is at hand, so its length is known: the host frames the message itself.
    response.erase(http::field::transfer_encoding);
    response.body() = std::move(FBody); // built once, at completion
    // After an error status the connection is closed, even if the client asked to keep it and a
    // header was sent.
    response.keep_alive(FRequest.keep_alive() && FStatus != HSE_STATUS_ERROR);
    // Sets Content-Length from the body, so it must come after the body is in place and before
    // HEAD clears it.
    response.prepare_payload();
    // The answer to HEAD tells the length of the body it leaves out.
    if (FRequest.method() == http::verb::head)
        response.body().clear();
    return response;
}

TControlBlock::TResponse TControlBlock::FailureResponse(TResponse response) const
{
    // What failed is not told: the log has it, and the client has no use for the extension's insides.
    response.result(http::status::internal_server_error);
    response.set(http::field::content_type, "application/json");
    response.body() = net::THTTPPolicy::InternalErrorBody;
    response.keep_alive(false);
    response.prepare_payload();
    // Cleared after prepare_payload, so the length of the omitted body is still announced.
    if (FRequest.method() == http::verb::head)
        response.body().clear();
    return response;
}

} // namespace webhost
