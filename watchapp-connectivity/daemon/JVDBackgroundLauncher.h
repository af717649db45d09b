#pragma once

// Background launch of a phone app for its watch app's request: audio may
// start for a while, a location in-use assertion for in-use requests (40 s,
// never extended), the launch suspended, then a background-run process
// assertion held 10 s (a new launch replaces it). Tables on the main queue.

#include <map>
#include <memory>
#include <string>

#include "platform/launch/KQProcessAssertion.h"
#include "platform/location/KQLocation.h"
#include "watchapp-connectivity/daemon/JVDNeighbours.h"

class JVDBackgroundLauncher : public KQObject, public JVDAppLaunching {
    KQ_CLASS(JVDBackgroundLauncher, KQObject)

public:
    static constexpr double kBackgroundAssertionSeconds = 10;
    static constexpr double kLocationInUseSeconds = 40;
    static constexpr double kAcquisitionWaitSeconds = 3;

    static std::shared_ptr<JVDBackgroundLauncher> init();

    void launchCompanionAppIDIsInUse(const std::string& bundleID, bool isInUse) override;
    void releaseLocationInUseAssertionForIdentifier(const std::string& bundleID) override;
    std::string locationInUseAssertionsDescription() override;

    void acquireBackgroundAssertionForIdentifier(const std::string& bundleID);
    void cleanUpProcessAssertionForIdentifier(const std::string& bundleID);
    void acquireLocationInUseAssertionForIdentifier(const std::string& bundleID);

    bool hasBackgroundAssertion(const std::string& bundleID) const { return companionAppAssertions_.count(bundleID) > 0; }
    bool hasLocationInUseAssertion(const std::string& bundleID) const { return locationInUseAssertions_.count(bundleID) > 0; }

protected:
    JVDBackgroundLauncher() = default;

private:
    // A one-shot timer on the main queue that can be cancelled.
    struct Timer {
        std::shared_ptr<bool> cancelled = std::make_shared<bool>(false);
        void cancel() const { *cancelled = true; }
    };
    struct ProcessEntry {
        std::shared_ptr<KQProcessAssertion> assertion;
        Timer timer;
    };
    struct LocationEntry {
        std::shared_ptr<KQLocationInUseAssertion> assertion;
        Timer timer;
    };
    std::weak_ptr<JVDBackgroundLauncher> weak() {
        return std::static_pointer_cast<JVDBackgroundLauncher>(shared_from_this());
    }
    void handleAquiredAssertionIdentifier(const std::shared_ptr<KQProcessAssertion>& assertion, const std::string& bundleID);
    Timer after(double seconds, std::function<void()> fire);
    // Each ends its own kind of assertion of the app when it fires, unless it went before.
    Timer createBackgroundAssertionTimerForIdentifier(const std::string& bundleID);
    Timer createLocationInUseTimerForIdentifier(const std::string& bundleID);

    std::map<std::string, ProcessEntry> companionAppAssertions_;
    std::map<std::string, LocationEntry> locationInUseAssertions_;
};
