#pragma once

// The do-not-disturb pane: whether the watch mirrors the phone's
// do-not-disturb and, on watches that can, whether it turns on during a
// workout; the mirror footer describes the phone's setup. And the airplane
// mode pane, whose rows are its row file.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/intl/KQDateFormatter.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"
#include "platform/settingskit/XTListController.h"

inline constexpr const char ZEBWorkoutDNDCapability[] = "E2FB408E-3F1C-4F55-89DE-A25CDF6D4C39";

class ZEBDNDController : public XTListController {
    KQ_CLASS(ZEBDNDController, XTListController)

public:
    static std::shared_ptr<ZEBDNDController> init();
    std::vector<XTSpecifierRef> specifiers() override;

    KQValue doNotDisturbMirrorState(const XTSpecifierRef& specifier);
    void setDoNotDisturbMirrorStateSpecifier(const KQValue& value, const XTSpecifierRef& specifier);
    KQValue doNotDisturbWorkoutState(const XTSpecifierRef& specifier);
    void setWorkoutDoNotDisturbStateSpecifier(const KQValue& value, const XTSpecifierRef& specifier);

    const std::shared_ptr<QEJManager>& npsManager() const { return npsManager_; }
    // Made on first use; dropped when the watch unpairs.
    const std::shared_ptr<QEJDomainAccessor>& domainAccessor();
    void handleDidUnpair() { domainAccessor_.reset(); }
    ~ZEBDNDController() override;
    const std::shared_ptr<KQDateFormatter>& timeFormatter() const { return timeFormatter_; }
    // The mirror group's footer for the gateway manager's state.
    std::string mirrorFooter();

protected:
    ZEBDNDController() = default;

private:
    void write(const char* key, bool value, const char* notification);
    std::shared_ptr<QEJManager> npsManager_;
    std::shared_ptr<QEJDomainAccessor> domainAccessor_;
    std::shared_ptr<KQDateFormatter> timeFormatter_;
    std::optional<KQObserverToken> unpairObserver_;
};

class ZEBAirplaneModeController : public XTListController {
    KQ_CLASS(ZEBAirplaneModeController, XTListController)

public:
    static std::shared_ptr<ZEBAirplaneModeController> init();
    std::vector<XTSpecifierRef> specifiers() override;
    // The watch mirrors the phone's airplane mode ("mirror-airplane" of "com.orvane.veska"; NO when absent).
    static bool isMirroring();

protected:
    ZEBAirplaneModeController() = default;
};
