// The desktop network link: some non-loopback interface is up and running with an address.
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <string_view>

#include "engine/platform/desktop/DesktopBackends.h"

namespace engine {
namespace {

// An interface may be listed without an address, hence the null check. IPv6 link-local addresses
// are refused because a host assigns them to itself, even with no router present. Families other
// than IPv4 and IPv6 don't count.
bool IsUsableAddress(const sockaddr* address) {
    if (!address) return false;
    if (address->sa_family == AF_INET) return true;
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        return !IN6_IS_ADDR_LINKLOCAL(&v6->sin6_addr) && !IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
    }
    return false;
}

// Compares prefixes, so "ppp0" matches. A name shorter than a prefix is simply unequal, as substr
// stops at its end.
bool IsCarrierInterface(std::string_view name) {
    for (std::string_view prefix : {"wwan", "rmnet", "ppp", "ccmni"}) {
        if (name.substr(0, prefix.size()) == prefix) return true;
    }
    return false;
}

class DesktopNetworkBackend final : public NetworkBackend {
public:
    // The list holds an entry per address, so one interface can appear several times. A failed
    // query counts as not reachable.
    NetworkReachability Reachability() override {
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) != 0) return NetworkReachability::NotReachable;
        NetworkReachability best = NetworkReachability::NotReachable;
        for (ifaddrs* i = list; i; i = i->ifa_next) {
            unsigned flags = i->ifa_flags;
            if (!(flags & IFF_UP) || !(flags & IFF_RUNNING) || (flags & IFF_LOOPBACK)) continue;
            if (!IsUsableAddress(i->ifa_addr)) continue;
            if (IsCarrierInterface(i->ifa_name)) {
                // Carrier data only replaces NotReachable, so a local link wins in either order:
                // wwan0 then eth0 gives the same result as eth0 then wwan0.
                if (best == NetworkReachability::NotReachable) best = NetworkReachability::ViaCarrierDataNetwork;
            } else {
                best = NetworkReachability::ViaLocalAreaNetwork;
            }
        }
        // The loop has no early return, so the list is freed on each path that obtained it.
        freeifaddrs(list);
        return best;
    }
};

}  // namespace

std::unique_ptr<NetworkBackend> CreateDesktopNetworkBackend() { return std::make_unique<DesktopNetworkBackend>(); }

}  // namespace engine
