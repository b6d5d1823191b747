#pragma once

#include <string>
#include <string_view>

namespace remoting {

class TDSServer;

struct TDSHTTPRequest {
    std::string_view method; // "GET", "POST", ...
    std::string_view target; // path with an optional query
    std::string_view body;
    // The string behind body, if the caller lets it go: the dispatcher frees it once it has read
    // the arguments, so that a large call does not hold its request while it runs and answers.
    std::string* bodyStorage { nullptr };
};

struct TDSHTTPResponse {
    unsigned status { 200 };
    std::string contentType { "application/json" };
    std::string body;
    std::string allow; // the methods of an Allow header, which a 405 must carry
};

// The REST mapping of a server's published classes, on an already parsed request: no socket, so
// the HTTP service and a web-server extension share it, and tests call it directly.
//   GET  /<Context>/<RESTContext>/<Class>/<Method>/<arg>...       string arguments from the path
//   POST the same path, with a JSON array of further arguments as the body
// Answers 200 {"result":[<result>]}, or {"error":"<message>"} with 404 (no such class or method),
// 400 (bad path, arguments or body), 405 (other verbs) or 500 (the method failed).
class TRESTDispatcher {
public:
    explicit TRESTDispatcher(TDSServer& server)
        : FServer(server)
    { }

    std::string Context { "remoting" };
    std::string RESTContext { "rest" };

    // True for a path that starts with "/<Context>": those are this dispatcher's, right or wrong.
    bool Handles(std::string_view target) const;
    TDSHTTPResponse Dispatch(const TDSHTTPRequest& request) const;

private:
    TDSHTTPResponse Run(const TDSHTTPRequest& request) const;

    TDSServer& FServer;
};

} // namespace remoting
