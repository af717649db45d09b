#pragma once
// The device link across processes: this phone process's frames go to the
// watch simulator over "<root>/run/devicelink.sock". The simulator tells the
// link which watches are paired, which is the default, and whether each is
// in reach; those watches are entered in the local pairing record.
//
// Messages (dictionaries with "op"):
//   phone -> sim   hello {services}, frame {device, bytes}, setDefault {device} (the
//                  watch this process's link now talks to; the simulator tells every phone process)
//   sim -> phone   state {watches: [{device, name, linkUp, nearby, default, build, osVersion,
//                  pairingProtocolVersion, minCompatibilityVersion, maxCompatibilityVersion}],
//                  refused: [the hello's services this process may not serve]}, frame {device, bytes}
//
// When the simulator goes (it ended, or dropped this process), the watches go
// out of reach and the link connects again with a growing pause between
// attempts, as a radio link would come back; what is written meanwhile waits
// for the new connection (a bounded amount, the oldest dropped first).

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/devicelink/QLXLinkRecord.h"

class QLXSocketLink : public kq::detail::QLXTransport, public std::enable_shared_from_this<QLXSocketLink> {
public:
    // Connects, waits for the simulator's first state and becomes the
    // process's link. When no simulator answers yet it becomes the link all
    // the same, with no watches, and connects once one answers; nullptr only
    // when the root gives no socket path. `services` names the services this
    // process serves, so the simulator knows whom to wake.
    static std::shared_ptr<QLXSocketLink> install(std::vector<std::string> services = {});
    ~QLXSocketLink() override;

    bool isConnectedToSimulator() const;

    void transmit(const KQUUID& device, KQData frame) override;
    std::optional<QLXDeviceProperties> describe(const KQUUID& device) override;
    bool isLinkUp(const KQUUID& device) override;
    std::optional<bool> isNearby(const KQUUID& device) override;
    void defaultDidChange(const std::optional<KQUUID>& device) override;

private:
    struct Watch {
        QLXDeviceProperties properties;
        bool linkUp = false;
        std::optional<bool> nearby;
    };
    QLXSocketLink() = default;
    // A connection that said hello and read the simulator's first state; -1 when none answers.
    static int connectAndGreet(const std::vector<std::string>& services, KQDictionary& state);
    // The watches the state names enter the local pairing record; each changed one is announced.
    void takeState(const KQDictionary& message, bool announce);
    void run();
    // Returns the watches whose state changed.
    // `switchedTo`: the simulator's default when it moved to another watch.
    std::vector<KQUUID> applyState(const KQDictionary& message, std::vector<std::pair<KQUUID, bool>>& newlyPaired,
                                   std::optional<KQUUID>& switchedTo);
    void readLoop();
    // The connection ended: the watches go out of reach.
    void lost();
    // Connects again, pausing longer after each failed attempt; false once this is no longer the process's link.
    bool reconnect();
    bool isTheProcessLink() const;
    // One message to the simulator; one it does not take drops the connection and waits for the next.
    void write(const KQDictionary& message);
    void keepForNextConnection(KQData frame);  // writeMutex_ held

    mutable std::mutex mutex_;
    std::mutex writeMutex_;
    std::vector<std::string> services_;
    int fd_ = -1;
    bool connected_ = false;
    std::deque<KQData> unsent_;  // encoded messages for the next connection (writeMutex_)
    size_t unsentBytes_ = 0;
    std::map<KQUUID, Watch> watches_;
    std::optional<KQUUID> simulatorDefault_;  // the default the simulator last told
};
