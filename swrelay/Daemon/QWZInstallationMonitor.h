#pragma once
// Remembers, across restarts of the relay, that the active watch is
// installing an update: a marker file in the watch's pairing data store,
// forgotten when the watch reports its new OS version or when the install
// time-out has passed.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/softwareupdate/QWZDescriptor.h"

inline constexpr const char* QWZInstallMarkerFileName = "trovik-is-installing";
inline constexpr const char* QWZInstallMarkerDescriptorKey = "Descriptor";
inline constexpr const char* QWZInstallMarkerDateKey = "Date";

class QWZInstallationMonitor : public KQObject {
    KQ_CLASS(QWZInstallationMonitor, KQObject)

public:
    static std::shared_ptr<QWZInstallationMonitor> sharedInstallationMonitor();
    // A monitor of its own (tests: a restart of the daemon).
    static std::shared_ptr<QWZInstallationMonitor> init();

    // Synchronous; never call them on the monitor queue.
    void trovikDidBeginInstallingDescriptor(const std::shared_ptr<const QWZDescriptor>& descriptor);
    void trovikUpdateCompleted();
    std::shared_ptr<QWZDescriptor> descriptorBeingInstalled();

    std::shared_ptr<const VXDevice> getActiveDevice();
    std::optional<std::string> _installMarkerPath();
    bool _installIntervalHasPassedSinceDate(const std::optional<KQDate>& date) const;

    double installTimeout() const { return installTimeout_; }
    void setInstallTimeout(double seconds) { installTimeout_ = seconds; }

protected:
    QWZInstallationMonitor() = default;

private:
    // On the monitor queue. The marker path, logged when there is none.
    std::optional<std::string> _markerPathOrLog();
    // True when removed; a missing file is no error, others are logged.
    bool _removeMarkerAtPath(const std::string& path);
    // The marker's date; none when it cannot be read or parsed.
    std::optional<KQDate> _markerDateAtPath(const std::string& path);

    bool didCheckInstallMarker_ = false;
    std::shared_ptr<QWZDescriptor> descriptor_;
    std::optional<KQDate> markerCreationDate_;
    KQQueueRef queue_;
    double installTimeout_ = 5400;
};
