#pragma once

// For an interface kept in a function-local static: the static names a copy
// that is never destroyed, so threads still running while the process exits
// (static destructors under way) can keep asking for the interface.
//
//   std::shared_ptr<KQQIPCInterface> VXRegistryInterface() {
//       static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<VXRegistry>(...));
//       return iface;
//   }

#include <memory>
#include <utility>

class KQQIPCInterface;

inline const std::shared_ptr<KQQIPCInterface>& KQQIPCLastingInterface(std::shared_ptr<KQQIPCInterface> iface) {
    return *new std::shared_ptr<KQQIPCInterface>(std::move(iface));
}
