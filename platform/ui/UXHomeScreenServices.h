#pragma once

// Home-screen services an application uses: consuming presses of a hardware
// button (kind 2 is the side button) and the biometrics service's wallet
// pre-arm suppression assertion. Test face: UXHomeScreenTesting.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UXHardwareButtonEventConsumer {
public:
    virtual ~UXHardwareButtonEventConsumer() = default;
    virtual void consumeDoublePressUpForButtonKind(int64_t kind) { (void)kind; }
};

// Anything with an invalidate.
class UXInvalidatable {
public:
    virtual ~UXInvalidatable() = default;
    virtual void invalidate() = 0;
    virtual bool isValid() const = 0;
};

class UXHardwareButtonService {
public:
    // The consumer is held weakly; presses reach the consumer of highest
    // priority (then the latest) until its token is invalidated.
    static std::shared_ptr<UXInvalidatable> beginConsumingPressesForButtonKind(
        int64_t kind, const std::shared_ptr<UXHardwareButtonEventConsumer>& consumer, int64_t priority);
};

class UXBiometricsService {
public:
    // nullptr when the device has none (UXHomeScreenTesting::setBiometricsAvailable).
    static std::shared_ptr<UXBiometricsService> create();
    // The completion runs on the caller's thread with the assertion (nullptr when refused).
    void acquireWalletPreArmSuppressionAssertionWithReason(const std::string& reason,
                                                           std::function<void(std::shared_ptr<UXInvalidatable>)> completion);
    void invalidate() { valid_ = false; }
    bool isValid() const { return valid_; }

private:
    bool valid_ = true;
};

class UXHomeScreenTesting {
public:
    static void reset();
    // A double press of the button, to its current consumer; whether one took it.
    static bool doublePress(int64_t kind);
    static int consumerCount(int64_t kind);
    static void setBiometricsAvailable(bool available);
    // Reasons of the suppression assertions still valid.
    static std::vector<std::string> liveSuppressionAssertions();
};
