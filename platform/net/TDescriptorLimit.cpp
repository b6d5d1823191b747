/*
 * Reads and raises the process's soft RLIMIT_NOFILE and words a warning about a low one; 0 stands
 * for a limit that could not be read.
 */
#include "platform/net/TDescriptorLimit.h"

#include <sys/resource.h>

namespace net {

std::uint64_t TDescriptorLimit::RaiseToHard() noexcept
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised { limit.rlim_max, limit.rlim_max };
        // The result is copied only on success, so after a refusal the caller gets the old soft
        // limit, say 1024 under a hard limit of 4096.
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur;
}

std::uint64_t TDescriptorLimit::Current() noexcept
{
    rlimit limit {};
    return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 0;
}

std::string TDescriptorLimit::Shortfall(std::uint64_t limit, std::uint64_t needed, const std::string& what)
{
    if (limit >= needed)
        return {};
    return "The descriptor limit of " + std::to_string(limit) + " is below the " + std::to_string(needed)
        + " that " + what + " need; beyond it connections wait until descriptors are free (raise it with"
        + " ulimit -n)";
}

} // namespace net
