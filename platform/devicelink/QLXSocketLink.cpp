#include "platform/devicelink/QLXSocketLink.h"

#include <cinttypes>
#include <cstdio>

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "platform/ipc/KQSocketFrames.h"
#include "platform/log/KQLog.h"

namespace {

KQ_LOG_HANDLE(socketLinkLog, "com.kq.devicelink", "socket")

}  // namespace

std::shared_ptr<QLXSocketLink> QLXSocketLink::install(std::vector<std::string> services) {
    auto path = kq::detail::runSocketPath("devicelink.sock");
    if (!path) return nullptr;
    int fd = kq::detail::socketConnect(*path);
    if (fd < 0) return nullptr;
    KQArray names;
    for (auto& s : services) names.add(std::move(s));
    KQDictionary state;
    if (!kq::detail::socketWriteDictionary(fd, {{"op", "hello"}, {"services", names}}) ||
        kq::detail::socketReadDictionary(fd, state) != kq::detail::SocketReadStatus::Frame ||
        state.get("op").stringValue() != "state") {
        ::close(fd);
        return nullptr;
    }
    auto link = std::shared_ptr<QLXSocketLink>(new QLXSocketLink());
    link->fd_ = fd;
    link->connected_ = true;
    std::vector<std::pair<KQUUID, bool>> paired;
    std::optional<KQUUID> told;  // seeded as the default below
    link->applyState(state, paired, told);
    auto& record = kq::detail::QLXLinkRecord::shared();
    for (const auto& [device, isDefault] : paired)
        record.seedPairedDevice(device, link->describe(device).value_or(QLXDeviceProperties{}), isDefault);
    record.setTransport(link);
    std::thread([link] { link->readLoop(); }).detach();
    return link;
}

QLXSocketLink::~QLXSocketLink() = default;

bool QLXSocketLink::isConnectedToSimulator() const {
    std::lock_guard lock(mutex_);
    return connected_;
}

std::vector<KQUUID> QLXSocketLink::applyState(const KQDictionary& message,
                                              std::vector<std::pair<KQUUID, bool>>& newlyPaired,
                                              std::optional<KQUUID>& switchedTo) {
    std::vector<KQUUID> changed;
    std::lock_guard lock(mutex_);
    std::optional<KQUUID> told;
    for (const KQValue& entry : message.get("watches").arrayValue()) {
        KQDictionary w = entry.dictionaryValue();
        auto device = KQUUID::initWithUUIDString(w.get("device").stringValue());
        if (!device) continue;
        bool fresh = !watches_.count(*device);
        Watch& watch = watches_[*device];
        if (w.get("name").isString()) watch.properties.name = w.get("name").stringValue();
        if (w.get("build").isString()) watch.properties.productBuildVersion = w.get("build").stringValue();
        if (w.get("osVersion").isString()) {
            // The version text is what the registry records as the watch's system version.
            watch.properties.productVersion = w.get("osVersion").stringValue();
            QLXOperatingSystemVersion version;
            std::sscanf(w.get("osVersion").stringValue().c_str(), "%" SCNd64 ".%" SCNd64 ".%" SCNd64, &version.majorVersion,
                        &version.minorVersion, &version.patchVersion);
            watch.properties.operatingSystemVersion = version;
        }
        if (w.get("pairingProtocolVersion").isNumber())
            watch.properties.pairingProtocolVersion = w.get("pairingProtocolVersion").unsignedValue();
        if (w.get("minCompatibilityVersion").isNumber())
            watch.properties.minCompatibilityVersion = w.get("minCompatibilityVersion").unsignedValue();
        if (w.get("maxCompatibilityVersion").isNumber())
            watch.properties.maxCompatibilityVersion = w.get("maxCompatibilityVersion").unsignedValue();
        watch.linkUp = w.get("linkUp").boolValue();
        watch.nearby = w.get("nearby").isNil() ? std::nullopt : std::optional<bool>(w.get("nearby").boolValue());
        if (fresh) newlyPaired.emplace_back(*device, w.get("default").boolValue());
        if (w.get("default").boolValue()) told = *device;
        changed.push_back(*device);
    }
    switchedTo.reset();
    if (told && told != simulatorDefault_) {
        simulatorDefault_ = told;
        switchedTo = told;
    }
    return changed;
}

void QLXSocketLink::readLoop() {
    auto& record = kq::detail::QLXLinkRecord::shared();
    for (;;) {
        KQDictionary message;
        if (kq::detail::socketReadDictionary(fd_, message) != kq::detail::SocketReadStatus::Frame) break;
        const std::string op = message.get("op").stringValue();
        if (op == "frame") {
            auto device = KQUUID::initWithUUIDString(message.get("device").stringValue());
            if (device) record.receive(*device, message.get("bytes").dataValue());
        } else if (op == "state") {
            std::vector<std::pair<KQUUID, bool>> paired;
            std::optional<KQUUID> switchedTo;
            auto changed = applyState(message, paired, switchedTo);
            for (const auto& [device, isDefault] : paired)
                record.seedPairedDevice(device, describe(device).value_or(QLXDeviceProperties{}), isDefault);
            // Another process's link moved to that watch: this one follows.
            if (switchedTo && record.defaultPairedDevice() != switchedTo) record.switchDefault(switchedTo);
            for (const auto& device : changed) record.linkStateChanged(device);
        }
    }
    KQLogError(socketLinkLog(), "lost the watch simulator");
    std::vector<KQUUID> devices;
    {
        std::lock_guard lock(mutex_);
        connected_ = false;
        for (auto& [device, watch] : watches_) {
            watch.linkUp = false;
            devices.push_back(device);
        }
    }
    for (const auto& device : devices) record.linkStateChanged(device);
}

void QLXSocketLink::defaultDidChange(const std::optional<KQUUID>& device) {
    {
        std::lock_guard lock(mutex_);
        if (!device || device == simulatorDefault_) return;  // none, or what the simulator told
        simulatorDefault_ = device;
    }
    write({{"op", "setDefault"}, {"device", device->UUIDString()}});
}

void QLXSocketLink::transmit(const KQUUID& device, KQData frame) {
    write({{"op", "frame"}, {"device", device.UUIDString()}, {"bytes", std::move(frame)}});
}

void QLXSocketLink::write(const KQDictionary& message) {
    std::lock_guard lock(writeMutex_);
    if (!isConnectedToSimulator()) return;  // lost in the air, as over a real radio
    if (kq::detail::socketWriteDictionary(fd_, message)) return;
    // A simulator that stopped reading, or is gone: the reader ends the link and takes its watches down.
    KQLogError(socketLinkLog(), "the watch simulator took no %{public}@", message.get("op").stringValue());
    ::shutdown(fd_, SHUT_RDWR);
}

std::optional<QLXDeviceProperties> QLXSocketLink::describe(const KQUUID& device) {
    std::lock_guard lock(mutex_);
    auto it = watches_.find(device);
    if (it == watches_.end()) return std::nullopt;
    return it->second.properties;
}

bool QLXSocketLink::isLinkUp(const KQUUID& device) {
    std::lock_guard lock(mutex_);
    auto it = watches_.find(device);
    return it != watches_.end() && it->second.linkUp;
}

std::optional<bool> QLXSocketLink::isNearby(const KQUUID& device) {
    std::lock_guard lock(mutex_);
    auto it = watches_.find(device);
    return it == watches_.end() ? std::nullopt : it->second.nearby;
}
