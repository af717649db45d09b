/*
 * Decides whether one summary page replaces several opt-in pages, builds its text and runs the
 * work those pages would have left undone. The coordinator finds the pages by class name and
 * questions them through class hooks, so a page takes part by conforming to the protocol and
 * answering its selectors. Its combined answer can be frozen with snapshotState() and is computed
 * afresh again after clearState(). The page itself also runs on a cellular condition of its own,
 * whatever the coordinator says, and its OK button starts the skipped pages' work before
 * finishing.
 */
#include "companion/optins/ZEBUnifiedOptinFYIViewController.h"

#include "companion/optins/ZEBOptinLog.h"
#include "platform/core/KQShared.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/settingskit/XKTAboutDetailViewController.h"
#include "platform/settingskit/XKTScreenValues.h"

KQ_REGISTER_CLASS(ZEBUnifiedOptinFYIViewController)

namespace {

const bool registeredSummary = ZEBRegisterOptinPage<ZEBUnifiedOptinFYIViewController>(
    "ZEBUnifiedOptinFYIViewController", {ZEBOptinAutomationShape::SingleButton, "", QDRZizaziOKButton},
    "Unified view controller.  Inherits from OptinViewController",
    [] { return ZEBUnifiedOptinFYIViewController::controllerNeedsToRun(); });

// The separate taken flag lets a stored "no" be told apart from having no snapshot.
struct Snapshot {
    bool taken = false;
    bool value = false;
};

// The object is made on first use and never freed, so the returned reference and the pointer in
// the reset hook stay valid for the life of the process. The hook puts it back to "not taken"
// between tests.
Snapshot& snapshot() {
    static Snapshot* s = [] {
        auto* made = new Snapshot();
        kq::detail::addTestResetHook([made] { *made = {}; });
        return made;
    }();
    return *s;
}

bool classConforms(const KQClass* cls) { return cls && KQClassHooks::conformsTo<ZEBUnifiedFYIOptinController>(cls); }

// Conformance is checked first, so the selector is performed only on classes that declare the
// protocol. A name with no class gives null here and counts as "no".
bool classWantsFYI(const KQClass* cls) {
    return classConforms(cls) && KQClassHooks::performClassSelector(cls, ZEBWantsUnifiedFYISelector).boolValue();
}

const char* yesNo(bool value) { return value ? "YES" : "NO"; }

}  // namespace

const std::vector<std::string>& ZEBOptinFYIController::summarisedClassNames() {
    static const std::vector<std::string> names{"ZEBVokraOptinViewController", "ZEBDiagnosticsOptinViewController",
                                                "ZEBLocationOptinViewController", "ZEBLOCTOptinViewController",
                                                "ZEBDictationOptinViewController"};
    return names;
}

// Stops at the first page that says yes, so later pages in the list may not be asked.
bool ZEBOptinFYIController::_wantsUnifiedFYIPane() {
    for (const auto& name : summarisedClassNames())
        if (classWantsFYI(KQClass::named(name))) return true;
    return false;
}

bool ZEBOptinFYIController::wantsUnifiedFYIPane() {
    const Snapshot& s = snapshot();
    const bool result = s.taken ? s.value : _wantsUnifiedFYIPane();
    KQLogDefault(zeb_optin_log(), "Use %{public}@ -> %{public}@", s.taken ? "Snapshot State" : "Fresh State",
                 result ? "Wants Unified FYI Pane" : "Doesn't Want Unified FYI Pane");
    return result;
}

void ZEBOptinFYIController::snapshotState() {
    // Asks the pages directly instead of going through wantsUnifiedFYIPane(), which would hand
    // back an earlier snapshot. Taking a second snapshot therefore refreshes the first.
    const bool value = _wantsUnifiedFYIPane();
    snapshot() = {true, value};
}

void ZEBOptinFYIController::clearState() { snapshot() = {}; }

// Each class is asked again here, because the snapshot keeps one combined answer and can't tell
// which pages wanted the summary.
void ZEBOptinFYIController::doWorkForSkippedPanes() {
    for (const auto& name : summarisedClassNames()) {
        const KQClass* cls = KQClass::named(name);
        if (classWantsFYI(cls) && KQClassHooks::classRespondsToSelector(cls, ZEBDoWorkForSkippedPaneSelector))
            KQClassHooks::performClassSelector(cls, ZEBDoWorkForSkippedPaneSelector);
    }
}

std::string ZEBOptinFYIController::unifiedFYIDescription() {
    std::string text;
    for (const auto& name : summarisedClassNames()) {
        const KQClass* cls = KQClass::named(name);
        // Tested apart from the wish for a summary: a line may read "Wants FYI: NO" and "Has Work:
        // YES", and doWorkForSkippedPanes() passes over such a page.
        const bool hasWork = cls && KQClassHooks::classRespondsToSelector(cls, ZEBDoWorkForSkippedPaneSelector);
        text += "\n#### " + name + " -> (Conforms to Protocol: " + yesNo(classConforms(cls)) +
                ") (Wants FYI: " + yesNo(classWantsFYI(cls)) + ") (Has Work: " + yesNo(hasWork) + ")";
    }
    return text;
}


std::shared_ptr<ZEBUnifiedOptinFYIViewController> ZEBUnifiedOptinFYIViewController::init() {
    auto page = std::shared_ptr<ZEBUnifiedOptinFYIViewController>(new ZEBUnifiedOptinFYIViewController());
    page->_initOptinPageWithStyle(96);
    return page;
}

bool ZEBUnifiedOptinFYIViewController::hasTelephonyAndIsMossleaf() {
    return XTIsMossleafCapable() && VXDeviceSupportsCapability(ZEBActiveDevice(), ZEBCapabilityCellularPlans);
}

bool ZEBUnifiedOptinFYIViewController::controllerNeedsToRun() {
    // When the first test holds, the coordinator isn't consulted, so the page can appear though no
    // summarised page asked for it.
    return hasTelephonyAndIsMossleaf() || ZEBOptinFYIController::wantsUnifiedFYIPane();
}

std::string ZEBUnifiedOptinFYIViewController::detailKey() {
    const std::string base = ZEBVokraSupportsPhoneLanguage() ? "UNIFIED_FYI_DETAIL" : "UNIFIED_FYI_DETAIL_DICTATION_ONLY";
    // The suffixes below are added after this mapping, so it sees only the base key, for example
    // "UNIFIED_FYI_DETAIL-v4_WIFI".
    std::string key = LocalizableZQStringKeyForKey(base + "-v4" + "_WIFI");
    // This test includes the cellular capability tested next, so "-ZQ" is followed by "-CELLULAR",
    // while "-CELLULAR" can also stand alone.
    if (hasTelephonyAndIsMossleaf()) key += "-ZQ";
    if (VXDeviceSupportsCapability(ZEBActiveDevice(), ZEBCapabilityCellularPlans)) key += "-CELLULAR";
    return key;
}

std::optional<std::string> ZEBUnifiedOptinFYIViewController::titleString() { return ZEBOptinString("UNIFIED_FYI_TITLE"); }

UXAttributedStringRef ZEBUnifiedOptinFYIViewController::detailAtrributedString() {
    auto text = UXMutableAttributedString::initWithString(ZEBOptinString(detailKey()));
    const auto bold = UXTextAttributes::withFont(UXFont::systemFontOfSizeWeight(kBulletFontSize, UXFontWeight::Bold));
    // One list serves every variant of the detail text. A bullet is made bold only if its
    // localised wording occurs in the text exactly; one that this variant lacks yields no range
    // and is passed over.
    for (const char* bullet : {"LS_BULLET", "SKWP_BULLET", "VOKRA_BULLET", "DICTATION_BULLET", "ANALYTICS_BULLET",
                               "PHONE_NUMBERS_BULLET", "SMS_BULLET", "CALENDAR_BULLET", "NETWORK_DATA_BULLET"}) {
        const std::string bulletText = ZEBOptinString(bullet);
        if (bulletText.empty()) continue;
        if (auto range = text->rangeOfString(bulletText)) text->addAttributesRange(bold, *range);
    }
    return text->immutableCopy();
}

std::optional<std::string> ZEBUnifiedOptinFYIViewController::imageResource() {
    return ZEBOptinVersionedImageResource("Screen-Loopra");
}

std::optional<std::string> ZEBUnifiedOptinFYIViewController::okayButtonTitle() { return ZEBOptinString("UNIFIED_FYI_OK"); }

void ZEBUnifiedOptinFYIViewController::okayButtonPressed() {
    // Must precede finish(), so the skipped pages' work has been started by the time the flow
    // leaves this page.
    ZEBOptinFYIController::doWorkForSkippedPanes();
    finish();
}

double ZEBUnifiedOptinFYIViewController::sidePadding() const {
    return XKTScreenValueGetRelevantZoomValue({3.0, 20.0, 26.5, 20.0, 20.0}, 8.0);
}
double ZEBUnifiedOptinFYIViewController::imageDetailPadding() const {
    return XKTScreenValueGetRelevantValue({-20.0, 5.0, 5.0, 5.0, 5.0});
}
double ZEBUnifiedOptinFYIViewController::okayButtonTopPadding() const {
    return XKTScreenValueGetRelevantValue({12.0, 20.0, 13.0, 13.0, 13.0});
}
