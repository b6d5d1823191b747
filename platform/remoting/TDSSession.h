#pragma once

#include <memory>
#include <utility>
#include <vector>

namespace remoting {

// The instances that one connection (or one HTTP request) has made, freed with it.
class TDSSession {
public:
    TDSSession() = default;
    TDSSession(const TDSSession&) = delete;
    TDSSession& operator=(const TDSSession&) = delete;

    // The session's instance under key, made by make() on first use.
    template<class F> void* Instance(const void* key, F&& make)
    {
        for (auto& [owner, instance] : FInstances)
            if (owner == key)
                return instance.get();
        return FInstances.emplace_back(key, make()).second.get();
    }

private:
    // A connection uses one or two classes: a short list beats a map.
    std::vector<std::pair<const void*, std::shared_ptr<void>>> FInstances;
};

} // namespace remoting
