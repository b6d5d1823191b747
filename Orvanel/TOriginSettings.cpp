/*
 * Turns the two environment variables into one origin policy, reporting a bad value under the name
 * of its variable.
 */
#include "Orvanel/TOriginSettings.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace orvanel {

namespace {

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    // getenv gives null for an unset variable, and a std::string must not be made from null.
    return value ? value : "";
}

template<class TParse> auto Parsed(const char* name, TParse parse)
{
    try {
        return parse(Variable(name));
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument(std::string(name) + ' ' + e.what());
    }
}

} // namespace

remoting::TDSOriginPolicy TOriginSettings::FromEnvironment()
{
    remoting::TDSOriginPolicy given;
    given.AllowedOrigins = Parsed(AllowOriginVariable, remoting::TDSOriginPolicy::ParseList);
    given.ServerNames = Parsed(ServerNameVariable, remoting::TDSOriginPolicy::ParseNames);
    // Port 0 is never compared: the dispatcher puts in each request's own.
    return given.ForServer("::", 0);
}

} // namespace orvanel
