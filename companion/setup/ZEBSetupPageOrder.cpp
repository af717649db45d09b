#include <array>
#include <filesystem>
#include <set>
#include <utility>

#include "companion/setup/ZEBSetupController.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "platform/core/KQShared.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"

namespace {

constexpr std::array<std::pair<const char*, const char*>, 35> kBuiltInOrder{{
    {"ZEBResetWatchNoticeViewController", "ZEBTrovikCaptureViewController"},
    {"ZEBTrovikCaptureViewController", "ZEBInitialProperyExchangeViewController"},
    {"ZEBInitialProperyExchangeViewController", "ZEBTermsConditionsController"},
    {"ZEBTermsConditionsController", "ZEBNimbrelLoginViewController"},
    {"ZEBNimbrelLoginViewController", "ZEBChirvaLoginViewController"},
    {"ZEBChirvaLoginViewController", "ZEBOcutelLoginViewController"},
    {"ZEBOcutelLoginViewController", "ZEBHarvelStoreLoginViewController"},
    {"ZEBHarvelStoreLoginViewController", "ZEBOrvaneIDSkippedBenefitsViewController"},
    {"ZEBOrvaneIDSkippedBenefitsViewController", "ZEBInternalUserStudyViewController"},
    {"ZEBInternalUserStudyViewController", "ZEBLOCTOptinViewController"},
    {"ZEBLOCTOptinViewController", "ZEBLocationOptinViewController"},
    {"ZEBLocationOptinViewController", "ZEBFitnessRouteOptinViewController"},
    {"ZEBFitnessRouteOptinViewController", "ZEBVokraOptinViewController"},
    {"ZEBVokraOptinViewController", "ZEBDictationOptinViewController"},
    {"ZEBDictationOptinViewController", "ZEBDiagnosticsOptinViewController"},
    {"ZEBDiagnosticsOptinViewController", "ZEBUnifiedOptinFYIViewController"},
    {"ZEBUnifiedOptinFYIViewController", "ZEBPasscodeChoiceViewController"},
    {"ZEBPasscodeChoiceViewController", "ZEBPasscodeAdvancedViewController"},
    {"ZEBPasscodeAdvancedViewController", "ZEBUnlockPlaceholderViewController"},
    {"ZEBPasscodeCreateViewController", "ZEBHealthChoiceViewController"},
    {"ZEBPasscodeCreateComplexViewController", "ZEBHealthChoiceViewController"},
    {"ZEBPathmateWristSelectionController", "ZEBTermsConditionsController"},
    {"ZEBCrownOrientationChoiceViewController", "ZEBInitialProperyExchangeViewController"},
    {"ZEBUnlockPlaceholderViewController", "ZEBHealthChoiceViewController"},
    {"ZEBHealthChoiceViewController", "ZEBLaurexChoiceViewController"},
    {"ZEBHealthGoalViewController", "ZEBLaurexChoiceViewController"},
    {"ZEBLaurexChoiceViewController", "ZEZIzazilyIntroViewController"},
    {"ZEZIzazilyIntroViewController", "ZEBPaymentSetupController"},
    {"ZEBPaymentSetupController", "ZEBSOSController"},
    {"ZEBSOSController", "ZEBTidoraChoiceViewController"},
    {"ZEBTidoraChoiceViewController", "ZEBTocksetAppsChoiceViewController"},
    {"ZEBRestoreSelectionViewController", "ZEBInitialProperyExchangeViewController"},
    {"ZEBTocksetAppsChoiceViewController", "ZEBSetupFinishedViewController"},
    {"ZEBMigrationChoiceSetupController", "ZEBMigrationHoldScreenViewController"},
    {"ZEBMigrationHoldScreenViewController", "ZEBSetupFinishedViewController"},
}};

constexpr const char kLastBuiltInPage[] = "ZEBTocksetAppsChoiceViewController";
constexpr const char kFinishedPage[] = "ZEBSetupFinishedViewController";

ZEBPathmateNextPage named(const std::string& name) { return {name, KQClass::named(name)}; }

ZEBPathmateNextPage ofClass(const KQClass* cls) { return {cls->name(), cls}; }

std::string realPath(const std::string& path) {
    std::error_code error;
    auto resolved = std::filesystem::weakly_canonical(path, error);
    return error ? std::string() : resolved.string();
}

bool isInside(const std::string& path, const std::string& folder) {
    if (path.empty() || folder.empty()) return false;
    std::string base = folder.back() == '/' ? folder : folder + "/";
    return path.compare(0, base.size(), base) == 0;
}

// A mapped bundle loads only from the setup bundle folder or the app's own
// bundle, with links resolved, so the mapping list cannot point code elsewhere.
std::shared_ptr<KQBundle> mappedBundle(const std::string& systemPath) {
    if (systemPath.empty() || systemPath.front() != '/') return nullptr;
    const std::string path = realPath(KQRoot::resolve(systemPath));
    auto main = KQBundle::mainBundle();
    const bool allowed = isInside(path, realPath(KQRoot::resolve(ZEBSetupBundlesFolder))) ||
                         (main && isInside(path, realPath(main->bundlePath())));
    if (!allowed) {
        KQLogError(zeb_setup_log(), "Refusing setup bundle outside the setup bundle folders (%@)", systemPath);
        return nullptr;
    }
    return KQBundle::loadedBundleAtPath(path, "");
}

std::string textOf(const KQDictionary& item, const char* key) {
    KQValue value = item.get(key);
    return value.isString() ? value.stringValue() : std::string();
}

void addMappedBundles(ZEBPathmateFlowMapping& mapping, std::set<std::string>& placed) {
    auto main = KQBundle::mainBundle();
    auto path = main ? main->pathForResource(ZEBSetupBundleMappingsResource, "plist") : std::nullopt;
    auto list = path ? KQBundle::dictionaryWithContentsOfFile(*path) : std::nullopt;
    if (!list) return;
    KQValue items = list->get("items");
    if (!items.isArray()) return;
    for (const KQValue& entry : items.arrayValue()) {
        if (!entry.isDictionary()) continue;
        const KQDictionary& item = entry.dictionaryValue();
        const std::string bundlePath = textOf(item, "bundlePath");
        auto bundle = bundlePath.empty() ? nullptr : mappedBundle(bundlePath);
        const KQClass* principal = bundle ? bundle->principalClass() : nullptr;
        const std::string preceding = textOf(item, "precedingControllerClass");
        const std::string nextName = textOf(item, "nextControllerClass");
        const std::string identifier = textOf(item, "bundleIdentifier");
        if (!identifier.empty()) placed.insert(identifier);
        // A successor that no class answers would strand the bundle page.
        const KQClass* next = bundle && !nextName.empty() ? bundle->classNamed(nextName) : nullptr;
        if (principal && !preceding.empty() && next && !identifier.empty()) {
            mapping[preceding] = ofClass(principal);
            mapping[principal->name()] = ofClass(next);
            continue;
        }
        KQLogError(zeb_setup_log(),
                   "Error: Mapping Bundle was missing required fields... bundlePath:(%@) principalClass:(%@) "
                   "precedingControllerClass:(%@) nextControllerClass:(%@) bundleIdentifier(%@)",
                   bundlePath, principal ? principal->name() : std::string("(null)"), preceding, nextName, identifier);
    }
}

void addUnmappedBundles(ZEBPathmateFlowMapping& mapping, std::set<std::string>& placed) {
    const std::string folder = KQRoot::resolve(ZEBSetupBundlesFolder);
    KQErrorRef error;
    auto entries = KQFileManager::defaultManager()->contentsOfDirectoryAtPath(folder, &error);
    if (!entries) {
        KQLogError(zeb_setup_log(), "Error! Failed to scan SetupBundle path (%@)!", error ? error->description() : "");
        return;
    }
    std::string last = kLastBuiltInPage;
    for (const auto& entry : *entries) {
        auto bundle = KQBundle::loadedBundleInFolder(folder, entry, "");
        const KQClass* principal = bundle ? bundle->principalClass() : nullptr;
        const std::string identifier = bundle ? bundle->bundleIdentifier() : std::string();
        if (principal && !placed.count(identifier)) {
            mapping[last] = ofClass(principal);
            mapping[principal->name()] = named(kFinishedPage);
            KQLogDefault(zeb_setup_log(),
                         "Adding controller (%@/%@) to end of Setup flow because it was not mapped explicitly.",
                         principal->name(), identifier);
            placed.insert(identifier);
            last = principal->name();
        } else if (principal) {
            KQLogDefault(zeb_setup_log(), "Skipped adding mini-flow step (%@/%@) because it was already in flow mapping.",
                         principal->name(), identifier);
        } else {
            KQLogError(zeb_setup_log(),
                       "Error: Mapping Bundle was missing required fields... bundle:(%@) principalClass:(%@) "
                       "bundleIdentifier(%@)",
                       entry, std::string("(null)"), identifier);
        }
    }
}

}  // namespace

ZEBPathmateFlowMapping ZEBSetupController::pathmateFlowMapping() {
    ZEBPathmateFlowMapping mapping;
    for (const auto& [page, next] : kBuiltInOrder) mapping[page] = named(next);

    // Peeked, not made: the app object documents these pages while it is being made.
    auto app = kq::as<ZEBPreferencesAppController>(KQShared<UXApplication>::peek());
    auto watch = app && app->activeWatch() ? app->activeWatch() : ZEBActiveDevice();
    if (!VXDeviceSupportsCapability(watch, ZEBCapabilityCurrentSOS)) {
        mapping["ZEBPaymentSetupController"] = named("ZEBLegacySOSController");
        mapping["ZEBLegacySOSController"] = named("ZEBTidoraChoiceViewController");
        mapping.erase("ZEBSOSController");
    }
    if (ZEBIsCameraUserTesting())
        for (const char* page : {"ZEBTrovikCaptureViewController", "ZEBPathmateWristSelectionController",
                                 "ZEBCrownOrientationChoiceViewController"})
            mapping[page] = named("ZEBInternalUserStudyViewController");

    std::set<std::string> placed;
    addMappedBundles(mapping, placed);
    addUnmappedBundles(mapping, placed);
    return mapping;
}
