/*
 * Stores handlers by path and picks one for a request. Find looks at upgrades first, then exact
 * paths, then prefixes, and falls back when none matches. It returns a reference into these
 * tables, so they may not change while a handler is in use.
 */
#include "platform/net/THTTPRoutes.h"

#include "platform/net/THTTPPolicy.h"

#include <algorithm>
#include <boost/beast/websocket/rfc6455.hpp>

namespace net {

void THTTPRoutes::Add(std::string path, THandler handler)
{
    // Adding a path again replaces its handler.
    FExact[std::move(path)] = std::move(handler);
}

void THTTPRoutes::AddPrefix(std::string prefix, THandler handler)
{
    FPrefixes.emplace_back(std::move(prefix), std::move(handler));
    // Longest first lets Find stop at its first match: "/a/b/" is tried before "/a/". Equal
    // prefixes keep their order, so the one added first wins.
    std::stable_sort(FPrefixes.begin(), FPrefixes.end(),
        [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

void THTTPRoutes::AddUpgrade(std::string path, THandler handler)
{
    FUpgrades[std::move(path)] = std::move(handler);
}

void THTTPRoutes::Fallback(THandler handler)
{
    FFallback = std::move(handler);
}

std::string_view THTTPRoutes::PathOf(std::string_view target)
{
    const auto origin = THTTPPolicy::OriginForm(target);
    return origin.substr(0, origin.find('?'));
}

const THTTPRoutes::THandler& THTTPRoutes::Find(const THTTPRequest& request) const
{
    const auto path = PathOf(std::string_view(request.target()));
    // An upgrade request never reaches the exact paths or prefixes, even when one has the same
    // path.
    if (boost::beast::websocket::is_upgrade(request)) {
        const auto upgrade = FUpgrades.find(path);
        return upgrade == FUpgrades.end() ? FFallback : upgrade->second;
    }
    if (const auto exact = FExact.find(path); exact != FExact.end())
        return exact->second;
    for (const auto& [prefix, handler] : FPrefixes)
        if (path.starts_with(prefix))
            return handler;
    return FFallback;
}

} // namespace net
