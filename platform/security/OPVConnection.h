#pragma once

// The push-service connection, reduced to what its callers use: the phone's
// device identity. The certificate and private key are PEM files under the
// state root ("/var/owner/Library/Push/DeviceIdentity/certificate.pem" and
// "…/key.pem"); the key file must be a regular file only its owner can read
// or write (mode 0600). Nothing is built in and nothing is cached: each call
// reads them again.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/security/KQCertificate.h"

inline constexpr const char* kOPVDeviceIdentityCertificatePath = "/var/owner/Library/Push/DeviceIdentity/certificate.pem";
inline constexpr const char* kOPVDeviceIdentityKeyPath = "/var/owner/Library/Push/DeviceIdentity/key.pem";

// The push environments an app's "opv-environment" entitlement may name.
inline constexpr const char OPVEnvironmentProduction[] = "production";
inline constexpr const char OPVEnvironmentDevelopment[] = "development";

// The topic lists of a connection, as `moveTopic` numbers them.
inline constexpr int OPVTopicListEnabled = 0;
inline constexpr int OPVTopicListIgnored = 2;

class OPVConnection;

struct OPVIncomingMessage {
    std::string topic;
    KQDictionary userInfo;
};

// Called on the connection's queue.
class OPVConnectionDelegate {
public:
    virtual ~OPVConnectionDelegate() = default;
    virtual void connectionDidReceivePublicToken(OPVConnection& connection, const KQData& token) = 0;
    virtual void connectionDidReceiveTokenForTopicIdentifier(OPVConnection& connection, const KQData& token,
                                                            const std::string& topic,
                                                            const std::optional<std::string>& identifier) = 0;
    virtual void connectionDidReceiveIncomingMessage(OPVConnection& connection, const OPVIncomingMessage& message) = 0;
};

// One environment's connection to the push service, delivering on a named
// port. The topic lists belong to the service (kept per port for the
// process), so a new connection on a port finds them as they were left.
class OPVConnection : public std::enable_shared_from_this<OPVConnection> {
public:
    // nullptr when neither file can be read; an identity whose certificate or
    // key is unreadable answers nullptr for that part.
    static std::shared_ptr<KQIdentity> copyIdentity();

    static std::shared_ptr<OPVConnection> initWithEnvironmentNamedDelegatePortQueue(std::string environment,
                                                                                     std::string port,
                                                                                     KQQueueRef queue);
    ~OPVConnection();

    void setDelegate(std::weak_ptr<OPVConnectionDelegate> delegate);
    const std::string& environment() const { return environment_; }
    const std::string& port() const { return port_; }

    std::vector<std::string> enabledTopics() const;
    std::vector<std::string> ignoredTopics() const;
    void setEnabledTopicsIgnoredTopics(const std::vector<std::string>& enabled, const std::vector<std::string>& ignored);
    // Takes the topic out of list `from` and appends it to list `to` (0 or 2); a
    // topic not in `from` stays where it is.
    void moveTopicFromListToList(const std::string& topic, int from, int to);
    void requestTokenForTopicIdentifier(const std::string& topic, const std::optional<std::string>& identifier);
    void invalidateTokenForTopicIdentifier(const std::string& topic, const std::optional<std::string>& identifier);

    std::string description() const;

private:
    OPVConnection() = default;
    friend struct OPVConnectionDelivery;

    std::string environment_;
    std::string port_;
    KQQueueRef queue_;
    mutable std::mutex mutex_;
    std::weak_ptr<OPVConnectionDelegate> delegate_;
};
