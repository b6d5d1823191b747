#pragma once

#include "platform/net/THTTPCall.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// Which handler answers a request, by the path of its target (the origin form, without the query).
// An endpoint is one route: an exact path, a prefix (the longest that matches wins), or an upgrade
// (a WebSocket handshake at that path); the fallback takes every request no route takes. Set up
// before the server serves, read-only afterwards.
class THTTPRoutes {
public:
    using THandler = std::function<void(THTTPCall call)>;

    void Add(std::string path, THandler handler);
    void AddPrefix(std::string prefix, THandler handler);
    void AddUpgrade(std::string path, THandler handler);
    void Fallback(THandler handler);

    const THandler& Find(const THTTPRequest& request) const;

    // "/p?q" -> "/p", after the absolute form is made the origin form.
    static std::string_view PathOf(std::string_view target);

private:
    std::map<std::string, THandler, std::less<>> FExact, FUpgrades;
    std::vector<std::pair<std::string, THandler>> FPrefixes; // longest first
    THandler FFallback;
};

} // namespace net
