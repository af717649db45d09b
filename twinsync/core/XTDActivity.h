#pragma once

// The scheduler's handle on one sync client for one session: it opens the
// client's activity service when needed, asks the client to begin or abort
// (after opening its prelaunch application suspended, when the
// registration names one), hands progress to its delegate and turns a
// broken connection into an interruption. Each begin or abort uses the
// connection for exactly one request: the answer closes it.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQWeakContainers.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/twinsync/XTYActivityInfo.h"
#include "platform/kits/twinsync/XTYInterfaces.h"
#include "platform/kits/twinsync/XTYSyncOptions.h"

class XTDActivity;

class XTDActivityDelegate {
public:
    virtual ~XTDActivityDelegate() = default;
    virtual void activityDidCompleteSending(const std::shared_ptr<XTDActivity>& activity) = 0;
    virtual void activityDidUpdateProgress(const std::shared_ptr<XTDActivity>& activity, float progress) = 0;
};

// What the client calls back on; holds its activity weakly.
class XTDServiceProgressDelegate : public KQObject, public XTYActivityProgress {
    KQ_CLASS(XTDServiceProgressDelegate, KQObject)

public:
    static std::shared_ptr<XTDServiceProgressDelegate> init();
    void activityDidCompleteSending() override;
    void activityDidUpdateProgress(float progress) override;
    std::shared_ptr<XTDActivity> service() const { return service_.lock(); }
    void setService(std::weak_ptr<XTDActivity> service) { service_.set(std::move(service)); }

protected:
    XTDServiceProgressDelegate() = default;

private:
    KQGuardedWeak<XTDActivity> service_;
};

// A codable progress record (no flow of the daemon makes one).
class XTDProgress : public KQObject, public KQSecureCoding {
    KQ_CLASS(XTDProgress, KQObject)

public:
    static std::shared_ptr<XTDProgress> init();
    static std::shared_ptr<XTDProgress> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    static bool supportsSecureCoding() { return true; }
    std::shared_ptr<KQObject> copy() const override;

    float activityProgress() const { return activityProgress_; }
    void setActivityProgress(float v) { activityProgress_ = v; }
    uint64_t totalActivityCount() const { return total_; }
    void setTotalActivityCount(uint64_t v) { total_ = v; }
    uint64_t completedActivityCount() const { return completed_; }
    void setCompletedActivityCount(uint64_t v) { completed_ = v; }

protected:
    XTDProgress() = default;

private:
    float activityProgress_ = 0;
    uint64_t total_ = 0;
    uint64_t completed_ = 0;
};

class XTDActivity : public KQObject {
    KQ_CLASS(XTDActivity, KQObject)

public:
    using Completion = std::function<void(bool success, KQErrorRef error)>;
    using InterruptionHandler = std::function<void(KQErrorRef error)>;

    static std::shared_ptr<XTDActivity> initWithActivityInfoQueue(std::shared_ptr<XTYActivityInfo> activityInfo,
                                                                  KQQueueRef queue);
    ~XTDActivity() override;

    void _startConnectionIfNeeded();
    // Both on the queue; every callback arrives on it.
    void beginSyncWithOptionsCompletionInterruptionHandler(std::shared_ptr<XTYSyncOptions> options, Completion completion,
                                                           InterruptionHandler handler);
    void abortSyncWithCompletionInterruptionHandler(Completion completion, InterruptionHandler handler);
    void _handleInterruptionWithErrorInterruptionHandler(KQErrorRef error, const InterruptionHandler& handler);
    void _beginSyncJustDoItWithOptionsCompletionInterruptionHandler(std::shared_ptr<XTYSyncOptions> options,
                                                                    Completion completion, InterruptionHandler handler);
    void _abortSyncJustDoItWithCompletionInterruptionHandler(Completion completion, InterruptionHandler handler);
    std::shared_ptr<XTYActivity> _remoteServiceWithErrorHandler(std::function<void(KQErrorRef)> handler);

    void progressDelegateDidCompleteSending();
    void progressDelegateDidUpdateProgress(float progress);

    std::string description() const override;

    bool _shouldPrelaunchWithCoralith() const;
    void _preloadAppWithBundleIDInCoralithWithCompletion(const std::string& bundleIdentifier,
                                                          std::function<void(KQErrorRef)> completion);
    std::optional<std::string> _prelaunchBundleIdentifier() const;

    std::shared_ptr<XTDActivityDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<XTDActivityDelegate> delegate) { delegate_.set(std::move(delegate)); }
    const std::shared_ptr<XTYActivityInfo>& activityInfo() const { return activityInfo_; }
    const std::string& label() const { return activityInfo_->label(); }
    const KQQueueRef& queue() const { return queue_; }
    // Queue only.
    const std::shared_ptr<KQQIPCConnection>& connection() const { return connection_; }
    void setConnection(std::shared_ptr<KQQIPCConnection> connection) { connection_ = std::move(connection); }
    const std::shared_ptr<XTDServiceProgressDelegate>& progressDelegate() const { return progressDelegate_; }
    const std::set<std::string>& requestedServiceNames() const { return requestedServiceNames_; }

protected:
    XTDActivity() = default;

private:
    std::weak_ptr<XTDActivity> weakSelf() { return std::static_pointer_cast<XTDActivity>(shared_from_this()); }
    // Opens the prelaunch application first when the registration names one,
    // then runs `request` on the queue; a failed launch is an interruption.
    void afterPrelaunch(std::function<void(XTDActivity&)> request, InterruptionHandler handler);
    // One request on the connection: the answer closes it, a break before it reaches `handler`.
    void sendRequest(const std::function<void(XTYActivity&, Completion)>& send, Completion completion,
                     InterruptionHandler handler);

    KQGuardedWeak<XTDActivityDelegate> delegate_;
    std::shared_ptr<XTYActivityInfo> activityInfo_;
    KQQueueRef queue_;
    std::shared_ptr<KQQIPCConnection> connection_;
    std::shared_ptr<XTDServiceProgressDelegate> progressDelegate_;
    std::set<std::string> requestedServiceNames_;
};
