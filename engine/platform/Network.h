#pragma once
// Whether the device has a usable network link (not whether the internet answers: that takes a probe).
// On the desktop: some non-loopback interface is up and running with an address.
#include <memory>
#include <string>

namespace engine {

enum class NetworkReachability { NotReachable, ViaCarrierDataNetwork, ViaLocalAreaNetwork };

class NetworkBackend {
public:
    virtual ~NetworkBackend() = default;
    virtual NetworkReachability Reachability() = 0;
};

class Network {
public:
    // Without a backend set, the desktop one is created on first use.
    static void SetBackend(std::unique_ptr<NetworkBackend> backend);
    static NetworkBackend& Backend();
    static NetworkReachability Reachability();
    static bool IsReachable() { return Reachability() != NetworkReachability::NotReachable; }
};

}  // namespace engine
