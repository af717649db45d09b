#pragma once

// A client's handle on one pairing attempt with one device record, and the
// device's list that holds at most one live pairer, weakly, so the attempt
// lasts exactly as long as the client holds its pairer.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/core/KQError.h"
#include "platform/core/KQValue.h"
#include "registry/bluetooth/KWPairingAgentManager.h"
#include "registry/bluetooth/KWResource.h"

class KWDevice;
class KWDeviceInfo;
class KWPairer;
class KWPairerList;

class KWPairerDelegate {
public:
    virtual ~KWPairerDelegate() = default;
    // Answer with respondWithTypeAcceptData.
    virtual void pairerRequestWithTypePasskey(const std::shared_ptr<KWPairer>&, int64_t type,
                                              std::optional<uint32_t> passkey) = 0;
    // None means paired.
    virtual void pairerCompletedWithError(const std::shared_ptr<KWPairer>&, const KQErrorRef&) = 0;
    // The device-link endpoint of the attempt; none fails it.
    virtual std::shared_ptr<KWResource> pairerNewEndpointWithDelegate(const std::shared_ptr<KWPairer>&,
                                                                      std::weak_ptr<KWResourceOwnerDelegate>) = 0;
    virtual void pairerDidBeginToPair(const std::shared_ptr<KWPairer>&) {}
};

class KWPairer : public KQObject, public KWResourceOwnerDelegate {
    KQ_CLASS(KWPairer, KQObject)

public:
    ~KWPairer() override;

    void respondWithTypeAcceptData(int64_t type, bool accept, const KQDictionary& data);
    void update();
    // A waiting answer is dropped.
    void reset() { shouldRespond_ = false; }
    // Ends the attempt: an error counts as a failure, none as success.
    void invalidateWithError(const KQErrorRef& error);

    std::shared_ptr<KWResource> newEndpointWithDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner);
    void completedWithError(const KQErrorRef& error);
    void requestWithTypePasskey(int64_t type, std::optional<uint32_t> passkey);
    void didBeginToPair();

    void resourceAvailabilityDidChange(const std::shared_ptr<KWResource>&) override { update(); }

    const std::shared_ptr<KWDevice>& device() const { return device_; }
    const std::shared_ptr<KWPairerDelegate>& delegate() const { return delegate_; }
    const std::shared_ptr<KWPairerList>& pairerList() const { return pairerList_; }
    const std::shared_ptr<KWPairingAgent>& agent() const { return agent_; }
    bool shouldRespond() const { return shouldRespond_; }

protected:
    KWPairer(std::shared_ptr<KWDevice> device, std::shared_ptr<KWPairerDelegate> delegate,
             std::shared_ptr<KWPairerList> list);
    friend class KWPairerList;

private:
    void start();

    std::shared_ptr<KWDevice> device_;
    std::shared_ptr<KWPairerDelegate> delegate_;
    std::shared_ptr<KWPairerList> pairerList_;
    std::shared_ptr<KWPairingAgent> agent_;
    bool shouldRespond_ = false;
    int64_t type_ = 0;
    bool accept_ = false;
    KQDictionary data_;
};

class KWPairerList : public KQObject {
    KQ_CLASS(KWPairerList, KQObject)

public:
    static std::shared_ptr<KWPairerList> initWithDeviceInfoWithDelegate(std::shared_ptr<KWDeviceInfo> info,
                                                                        std::weak_ptr<KWDevice> device);

    // None when the device is gone or a pairer is still alive.
    std::shared_ptr<KWPairer> newPairerWithDelegateWithParameters(std::weak_ptr<KWPairerDelegate> delegate,
                                                                  std::optional<KQDictionary> parameters);
    void removePairer() { update(); }
    void update();
    void reset();

    // Forwarded to the current pairer.
    std::shared_ptr<KWResource> pairerNewEndpointWithDelegate(std::weak_ptr<KWResourceOwnerDelegate> owner);
    void pairerRequestWithTypePasskey(int64_t type, std::optional<uint32_t> passkey);
    void pairerDidBeginToPair();
    void pairerCompletedWithError(const KQErrorRef& error);

    std::shared_ptr<KWPairer> pairer() const { return pairer_.lock(); }
    bool hasPairer() const { return hasPairer_; }
    const std::shared_ptr<KWDeviceInfo>& info() const { return info_; }

protected:
    KWPairerList(std::shared_ptr<KWDeviceInfo> info, std::weak_ptr<KWDevice> device)
        : info_(std::move(info)), delegate_(std::move(device)) {}

private:
    std::shared_ptr<KWDeviceInfo> info_;
    std::weak_ptr<KWDevice> delegate_;
    std::shared_ptr<KWDevice> strongDelegate_;
    std::weak_ptr<KWPairer> pairer_;
    bool hasPairer_ = false;
    std::shared_ptr<KWPairerList> me_;
};
