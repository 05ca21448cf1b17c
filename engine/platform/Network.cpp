/*
 * Answers reachability queries through one replaceable backend, creating the desktop one on first
 * use or after a null backend was set; a reference from Backend() lasts until the next SetBackend.
 */
#include "engine/platform/Network.h"

#include "engine/platform/desktop/DesktopBackends.h"

namespace engine {
namespace {

std::unique_ptr<NetworkBackend>& Current() {
    static std::unique_ptr<NetworkBackend> backend;
    return backend;
}

}  // namespace

void Network::SetBackend(std::unique_ptr<NetworkBackend> backend) { Current() = std::move(backend); }

NetworkBackend& Network::Backend() {
    auto& backend = Current();
    if (!backend) backend = CreateDesktopNetworkBackend();
    return *backend;
}

NetworkReachability Network::Reachability() { return Backend().Reachability(); }

}  // namespace engine
