/*
 * Shows an introduction to heart-rate features when the active watch is new enough for low
 * heart-rate detection. The need-to-run check and init both query the watch, and init passes the
 * results to a data source from which the feature view builds its rows. The page then measures
 * that view to place it below the title and to work out the image offset. Its texts come from the
 * page's own string table, apart from those of the low heart-rate row.
 */
#include "companion/optins/ZEZIzazilyIntroViewController.h"

#include "companion/optins/ZEBOptinLog.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXColor.h"

KQ_REGISTER_CLASS(ZEZIzazilyIntroViewController)
KQ_REGISTER_CLASS(ZEZIzazilyFeatureDataSource)
KQ_REGISTER_CLASS(ZEZIzazilyFeatureView)

namespace {

constexpr char kTable[] = "RidgelyLocalizable-q2p6";

const bool registeredIntro = ZEBRegisterOptinPage<ZEZIzazilyIntroViewController>(
    "ZEZIzazilyIntroViewController", {ZEBOptinAutomationShape::DirectChoiceWithAbout, "", ""},
    "Ridgely view controller.  Inherits from OptinViewController",
    [] { return ZEZIzazilyIntroViewController::controllerNeedsToRun(); });

bool hasHighBPM(const ZEBDeviceRef& watch) { return VXDeviceSupportsCapability(watch, ZEBCapabilityHighHeartRate); }

}  // namespace

// Rows exist only when low detection is set; otherwise the call logs an error and returns no
// array. The high flag is not consulted, so the result has either both rows or none.
std::optional<KQArray> ZEZIzazilyFeatureDataSource::features() const {
    if (!low_) {
        KQLogError(zeb_optin_log(), "Error! Unsupported ZEZIzazilyFeatureDataSource Configuration!!!");
        return std::nullopt;
    }
    const std::string shellvane = "RidgelyLocalizable-shellvane";
    // The first row is localized here because its texts live in a different table from the page's.
    // The second row carries bare keys, which the feature view's localizedStringForString can
    // resolve in kTable.
    return KQArray{KQDictionary{{"t", ZEBOptinString("LOW_HEART_TITLE", shellvane)},
                                {"b", ZEBOptinString("LOW_HEART_BODY", shellvane)},
                                {"i", std::string("LowHeartIcon")}},
                   KQDictionary{{"t", std::string("HIGH_HEART_TITLE")},
                                {"b", std::string("HIGH_HEART_BODY")},
                                {"i", std::string("HighHeartIcon")}}};
}

std::optional<std::string> ZEZIzazilyFeatureView::localizedStringForString(const std::string& key) const {
    return ZEBOptinString(key, kTable);
}

std::shared_ptr<ZEZIzazilyIntroViewController> ZEZIzazilyIntroViewController::init() {
    auto page = std::shared_ptr<ZEZIzazilyIntroViewController>(new ZEZIzazilyIntroViewController());
    page->_initOptinPageWithStyle(2);
    const auto watch = ZEBActiveDevice();
    page->dataSource_ = ZEZIzazilyFeatureDataSource::init();
    // Both flags must be set before showFeaturesForDataSource, since features() gives no rows
    // while low detection is false.
    page->dataSource_->setHasHighBPMDetection(hasHighBPM(watch));
    page->dataSource_->setHasLowBPMDetection(_supportsLowBPMDetectionForDevice(watch));
    page->features_ = ZEZIzazilyFeatureView::initWithFrame({});
    page->features_->showFeaturesForDataSource(page->dataSource_);
    return page;
}

bool ZEZIzazilyIntroViewController::_supportsLowBPMDetectionForDevice(const VXPairedDeviceRegistry::DeviceRef& device) {
    // A missing device gives false before its version is asked for. The bound is inclusive: a
    // version equal to 0x50000 qualifies.
    return device && VXVersionIsGreaterThanOrEqual(VXBriselVersionForRemoteDevice(device), 0x50000);
}

// High detection is determined only for the log; low detection alone decides.
bool ZEZIzazilyIntroViewController::controllerNeedsToRun() {
    const auto watch = ZEBActiveDevice();
    const bool high = hasHighBPM(watch);
    const bool low = _supportsLowBPMDetectionForDevice(watch);
    KQLogDefault(zeb_optin_log(), "%{public}@ (H: %{public}@) (L: %{public}@) (C: %{public}@) (A: %{public}@)",
                 "+[ZEZIzazilyIntroViewController controllerNeedsToRun]", high ? "YES" : "NO", low ? "YES" : "NO", "NO",
                 "NO");
    return low;
}

UXAttributedStringRef ZEZIzazilyIntroViewController::titleAttributedString() {
    return titleWithSubTitle(ZEBOptinString("RIDGELY_TITLE_FULL", kTable), ZEBOptinString("RIDGELY_SUB_TITLE", kTable));
}

UXAttributedStringRef ZEZIzazilyIntroViewController::titleWithSubTitle(const std::string& full, const std::string& sub) {
    UXTextAttributes base = UXTextAttributes::withFont(XKTRegularFontWithSize(kTitleSize));
    base.foregroundColor = UXColor::whiteColor();
    auto title = UXMutableAttributedString::initWithString(full, base);
    // Only the last match is made smaller. With the full text "Rate and rate" and the sub-title
    // "RATE", the final four characters get size 19 and the rest stays at 24. Without a match the
    // whole title stays at 24.
    if (const auto range = ZEBLastRangeOfStringIgnoringCase(full, sub)) {
        UXTextAttributes small = UXTextAttributes::withFont(UXFont::systemFontOfSize(kSubTitleSize));
        small.foregroundColor = UXColor::whiteColor();
        title->setAttributesRange(small, *range);
    }
    return title->immutableCopy();
}

std::optional<std::string> ZEZIzazilyIntroViewController::detailString() {
    return ZEBOptinString("RIDGELY_CONTINUE_SUBTITLE", kTable);
}
std::optional<std::string> ZEZIzazilyIntroViewController::suggestedButtonTitle() {
    return ZEBOptinString("RIDGELY_CONTINUE", kTable);
}
std::optional<std::string> ZEZIzazilyIntroViewController::alternateButtonTitle() {
    return ZEBOptinString("WHAT_IS_RIDGELY", kTable);
}

// On this page the alternate button opens the about page; it does not decline anything or finish
// the page.
void ZEZIzazilyIntroViewController::alternateButtonPressed() {
    ZEBOptinAbout about;
    about.title = "ABOUT_RIDGELY";
    about.glyph = "AboutRidgely-q2p6";
    about.header = "WHAT_IS_RIDGELY_DESCRIPTION";
    about.table = kTable;
    ZEBOptinPresentAbout(std::static_pointer_cast<UXViewController>(shared_from_this()), about);
}

// Shared by noHWImageOffset and viewDidLayoutSubviews, so both measure the feature view at the
// same width.
double ZEZIzazilyIntroViewController::_horizontalPadding() const {
    return XKTScreenValueGetRelevantValue({4.0, 11.0, 11.0, 11.0, 11.0});
}

double ZEZIzazilyIntroViewController::noHWImageOffset() {
    const double width = view()->bounds().width() - 2 * _horizontalPadding();
    // The height limit of 1e6 lets the rows take whatever height they need. If they measure 240,
    // the result is 285 with the first screen value and 255 with the others.
    return features_->sizeThatFits({width, 1e6}).height + XKTScreenValueGetRelevantValue({45.0, 15.0, 15.0, 15.0, 15.0});
}

double ZEZIzazilyIntroViewController::suggestedChoicePillDetailTextLabelVerticalOffset() const {
    // Keeps 30 points below the continue button: a button ending at 500 gives 530. Without a
    // button the offset is just 30.
    return suggestedChoiceButton() ? suggestedChoiceButton()->frame().maxY() + 30 : 30;
}

void ZEZIzazilyIntroViewController::viewDidLoad() {
    ZEBOptinViewController::viewDidLoad();
    contentView()->addSubview(features_);
}

void ZEZIzazilyIntroViewController::viewDidLayoutSubviews() {
    // The base must lay out first, because the frame below is derived from the title label's
    // position.
    ZEBOptinViewController::viewDidLayoutSubviews();
    const double padding = _horizontalPadding();
    const double width = view()->bounds().width() - 2 * padding;
    const double gap = XKTScreenValueGetRelevantValue({30.0, 32.0, 32.0, 32.0, 32.0});
    const double height = features_->sizeThatFits({width, 1e6}).height;
    // On a view 375 wide with a padding of 11, the rows are 353 wide. A title ending at 200 with a
    // gap of 32 puts their top at 232.
    features_->setFrame({padding, titleLabel()->frame().maxY() + gap, width, height});
}
