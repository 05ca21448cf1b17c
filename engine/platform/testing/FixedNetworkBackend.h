#pragma once
// A test double for Network: answers what it is told.
#include "engine/platform/Network.h"

namespace engine {

class FixedNetworkBackend final : public NetworkBackend {
public:
    explicit FixedNetworkBackend(NetworkReachability value = NetworkReachability::ViaLocalAreaNetwork)
        : value_(value) {}
    void Set(NetworkReachability value) { value_ = value; }
    NetworkReachability Reachability() override { return value_; }

private:
    NetworkReachability value_;
};

}  // namespace engine
