#pragma once

// The page of one app's own settings: rows from the row file of the app's
// settings bundle (the opening row's XTAppSettingsBundleKey, a path; its
// XTPlistNameKey, "Root" when none). Such a bundle comes from another
// developer, so its code is never loaded: rows keep the settings kit's
// standard kinds (cell class names are dropped), and a row naming a detail
// page opens another page of the same bundle only when it names this class;
// any other detail class leaves a plain row.

#include <memory>
#include <vector>

#include "platform/settingskit/XTListController.h"

// Row properties (values ours).
inline constexpr const char XTAppSettingsBundleKey[] = "appSettingsBundle";
// YES on a child page of the app's settings.
inline constexpr const char XTIsThirdPartyDetailKey[] = "isThirdPartyDetail";
// The row's value lives in the active watch's copy of its domain (XTDefaultsKey).
inline constexpr const char XTIsPerWatchKey[] = "isPerWatch";
inline constexpr const char XTContainerBundleIDKey[] = "containerBundleID";
inline constexpr const char XTAppGroupBundleIDKey[] = "appGroupBundleID";

class KQBundle;

class XTAppListController : public XTListController {
    KQ_CLASS(XTAppListController, XTListController)

public:
    static std::shared_ptr<XTAppListController> init();
    std::vector<XTSpecifierRef> specifiers() override;
    // The app's per-app system policy object; none here.
    virtual std::shared_ptr<KQObject> systemPolicy() { return nullptr; }
    // The bundle the rows come from; nil when the row names none or it is not a folder.
    std::shared_ptr<KQBundle> appSettingsBundle() const;
    // The rows of the bundle's row file, made anew.
    std::vector<XTSpecifierRef> appSettingsSpecifiers();

protected:
    XTAppListController() = default;
};
