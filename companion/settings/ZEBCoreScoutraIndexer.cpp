/*
 * Supplies the settings search with the pages it skips and with the bundle that holds a row's
 * texts. The lookup takes the bundle name from the row, checks it as a single path component and
 * then tries the general folder before the applications folder. Rows without a name get the
 * parent's bundle, and names that are refused or not found get the app's main bundle.
 */
#include "companion/settings/ZEBCoreScoutraIndexer.h"

#include <filesystem>

#include "companion/shell/ZEBLog.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQRoot.h"
#include "platform/settingskit/XTSpecifier.h"

KQ_REGISTER_CLASS(ZEBCoreScoutraIndexer)

bool ZEBIsSafeBundleName(const std::string& name) {
    // Two dots anywhere refuse the name, so "a..b" fails as well as ".."; "Clock" passes.
    return !name.empty() && name.find('/') == std::string::npos && name.find('\0') == std::string::npos &&
           name.find("..") == std::string::npos;
}

std::vector<std::string> ZEBCoreScoutraIndexer::blacklistedControllers() const {
    return {"ZEBLegalController", "ZEBSoftwareUpdateController", "ZEBOrvaneIDController", "ZEBSOSSettingsViewController",
            "AssistSettingsController", "AccessibilityZizaziSettingsController", "ZEBProfilesController",
            "ReduceMotionController", "RTTController", "ZEBAirplaneModeController", "ZEBDNDController", "ZEBUsageController",
            "ZoomController", "ReduceTransparencyController", "TripleClickController", "TellaroController", "ZEBResetController",
            "ZEBBackgroundAppRefreshController", "ZOLTCalmBreathReminderFrequencyController", "ZOLTExertionMetricSettingViewController"};
}

namespace {

std::shared_ptr<KQBundle> bundleIn(const std::string& folder, const std::string& name) {
    std::error_code error;
    const std::string base = std::filesystem::weakly_canonical(KQRoot::resolve(folder), error).string();
    const std::string resolved = std::filesystem::weakly_canonical(KQRoot::resolve(folder + name + ".bundle"), error).string();
    // Links are resolved before this prefix test, and the added slash keeps a sibling such as
    // "GeneralOld" from counting as "General". Null lets the caller try the next folder.
    if (error || resolved.rfind(base + "/", 0) != 0) return nullptr;
    return KQBundle::bundleWithPath(resolved);
}

}  // namespace

std::shared_ptr<KQBundle> ZEBCoreScoutraIndexer::_bundleForSpecifierParentBundle(const XTSpecifierRef& specifier,
                                                                                 const std::shared_ptr<KQBundle>& parent) {
    const KQValue name = specifier ? specifier->propertyForKey(XTBundlePathKey) : KQValue();
    if (!name.isString() || name.stringValue().empty()) return parent;
    if (!ZEBIsSafeBundleName(name.stringValue())) {
        KQLogError(zeb_log(), "Refusing bundle name %{public}@ of a search row", name.stringValue());
        return KQBundle::mainBundle();
    }
    for (const char* folder : {ZEBSearchGeneralBundleRoot, ZEBSearchApplicationsBundleRoot})
        if (auto bundle = bundleIn(folder, name.stringValue())) return bundle;
    // The setup-support framework's texts are the app's own here.
    return KQBundle::mainBundle();
}
