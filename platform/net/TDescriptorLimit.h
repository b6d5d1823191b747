#pragma once

#include <cstdint>
#include <string>

namespace net {

// The process's limit on open descriptors. Linux starts a process with a soft limit of 1024 however
// high the hard limit is, and a server pays one descriptor for every connection: it raises its own.
class TDescriptorLimit {
public:
    // Raises the soft limit to the hard one; returns the soft limit in force afterwards.
    static std::uint64_t RaiseToHard() noexcept;

    // The soft limit in force now.
    static std::uint64_t Current() noexcept;

    // A line saying that `limit` is below the `needed` descriptors of `what`; empty when it is not.
    static std::string Shortfall(std::uint64_t limit, std::uint64_t needed, const std::string& what);
};

} // namespace net
