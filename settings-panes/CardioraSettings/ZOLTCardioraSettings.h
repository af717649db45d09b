/*
 * Declares a heart-rate settings pane, the two choosers it opens, and the view for its header. The
 * choosers share one base class, which gets its keys, range and texts from a table of plain data
 * that each subclass returns, so high and low thresholds differ in data rather than in code. A
 * pick on a chooser changes the stored preferences, and the pane's row and footer then describe
 * that stored state. Grouping takes a separate path through the pane's own getter and setter.
 */
#pragma once

// The heart-rate pane: high and (where the watch has it) low heart-rate
// notification thresholds, each chosen on its own page and written to the
// phone's heart-rate notifications domain with both of its keys mirrored to
// the watch, and the notification grouping while background measurement is on.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

// inline gives each of these constants a single definition, however many source files include the
// header.
inline constexpr const char ZOLTCardioraTable[] = "CardioraSettings";
inline constexpr const char ZOLTCardioraShellvaneTable[] = "CardioraSettings-Shellvane";
// Opened when the link in the header group's footer is tapped.
inline constexpr const char ZOLTPrivacySettingsURL[] = "zizazi:root=PRIVACY_ID";

// What one kind of threshold chooser reads and writes.
struct ZOLTHeartRateThresholdKind {
    // Both entries are plain function pointers that carry no state, so a shared const table can
    // still report a choice that changes after the table was built.
    bool (*isDetectionEnabled)();
    int64_t (*thresholdHeartRate)();
    const char* detectionEnabledDefaultsKey;
    // Removed from the domain when Off is picked, so a missing number is a normal state.
    const char* thresholdHeartRateDefaultsKey;
    // The range includes both ends: the high chooser offers 100 to 150 in steps of 10, which makes
    // six rows below Off.
    int64_t thresholdHeartRateMin, thresholdHeartRateMax, thresholdHeartRateIncrement, thresholdHeartRateDefault;
    const char* footerLocalizationKey;
    // Also the text shown while wrist detection is off, even if detection is stored as enabled.
    const char* footerOffLocalizationKey;
    const char* paneTitleLocalizationKey;
    const char* offLocalizationKey;
    // Replaces the threshold in the pane's row while wrist detection is off; offLocalizationKey
    // covers the ordinary case of nothing chosen.
    const char* disabledLocalizationKey;
    const char* localizationTable;
};

class ZOLTHeartRateThresholdController : public XTListController {
    KQ_CLASS(ZOLTHeartRateThresholdController, XTListController)

public:
    virtual const ZOLTHeartRateThresholdKind& thresholdKind() const = 0;

    std::string localizedPaneTitle() override;
    std::string applicationBundleIdentifier() const;
    std::vector<XTSpecifierRef> specifiers() override;
    // Picking an option stores the choice, moves the check mark and mirrors both keys. An index
    // path that matches no option leaves the stored values alone but still mirrors the keys.
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

    // The kind's class operations.
    static std::vector<int64_t> _allHeartRateOptions(const ZOLTHeartRateThresholdKind& kind);
    // Reports the stored number even when no option row carries it, so a stored 43 reads "43 BPM".
    static std::string thresholdHeartRateString(const ZOLTHeartRateThresholdKind& kind);
    static std::string footerText(const ZOLTHeartRateThresholdKind& kind);
    static std::string optionIdentifier(int64_t beatsPerMinute);

protected:
    ZOLTHeartRateThresholdController() = default;
    // Set-up that needs thresholdKind() belongs here, because a virtual call made in the base
    // constructor would not reach the subclass.
    void _initThresholdController();

private:
    std::shared_ptr<QEJManager> syncManager_;
};

class ZOLTHeartRateTachycardiaThresholdController : public ZOLTHeartRateThresholdController {
    KQ_CLASS(ZOLTHeartRateTachycardiaThresholdController, ZOLTHeartRateThresholdController)

public:
    static std::shared_ptr<ZOLTHeartRateTachycardiaThresholdController> init();
    // Static so that the texts and stored state can be read without creating a chooser;
    // thresholdKind() hands the same table to the base class.
    static const ZOLTHeartRateThresholdKind& kind();
    const ZOLTHeartRateThresholdKind& thresholdKind() const override { return kind(); }

protected:
    ZOLTHeartRateTachycardiaThresholdController() = default;
};

class ZOLTHeartRateBradycardiaThresholdController : public ZOLTHeartRateThresholdController {
    KQ_CLASS(ZOLTHeartRateBradycardiaThresholdController, ZOLTHeartRateThresholdController)

public:
    static std::shared_ptr<ZOLTHeartRateBradycardiaThresholdController> init();
    static const ZOLTHeartRateThresholdKind& kind();
    const ZOLTHeartRateThresholdKind& thresholdKind() const override { return kind(); }

protected:
    ZOLTHeartRateBradycardiaThresholdController() = default;
};

class ZOLTCardioraSettingsController : public XKTNotificationAppController {
    KQ_CLASS(ZOLTCardioraSettingsController, XKTNotificationAppController)

public:
    // The constructor is protected, so outside callers obtain the pane here, already under shared
    // ownership.
    static std::shared_ptr<ZOLTCardioraSettingsController> init();
    ~ZOLTCardioraSettingsController() override;

    std::string applicationBundleIdentifier() override { return "com.orvane.HeartRate"; }
    std::string localizedPaneTitle() override;
    bool suppressSendToNotificationCenterOption() override { return false; }
    std::vector<XTSpecifierRef> specifiers() override;
    void viewWillAppear(bool animated) override;
    // A text-size change reloads the pane.
    void contentSizeCategoryDidChange();

    std::vector<std::string> notificationCoalescingTitles();
    // Runs parallel to notificationCoalescingTitles(): a value is named by the title at the same
    // position, so both lists must change together.
    std::vector<int64_t> notificationCoalescingValues();
    // Yields 1, titled "Automatically", until the user has chosen something.
    KQValue notificationCoalescingValue(const XTSpecifierRef& row);
    void setNotificationCoalescingValueSpecifier(const KQValue& value, const XTSpecifierRef& row);
    void _privacySettingsLinkTapped();
    static bool _someFeaturesShownAreUnavailableOnOtherPairedWatches();

protected:
    ZOLTCardioraSettingsController() = default;

private:
    XTSpecifierRef _thresholdSpecifier(const std::string& identifier, const std::string& label, const KQClass* chooser,
                                       const char* getter);
    void _updateHeaderFooter(const XTSpecifierRef& header);

    KQObserverToken textSizeObserver_;
    std::string contentSizeCategory_;
};

// The pane's header: the heart icon, a title and a description.
class ZOLTSectionHeaderView : public UXView, public XTHeaderFooterView {
    KQ_CLASS(ZOLTSectionHeaderView, UXView)

public:
    static std::shared_ptr<ZOLTSectionHeaderView> init();
    static std::shared_ptr<ZOLTSectionHeaderView> initWithSpecifier(const XTSpecifierRef& group);
    void configureWithSpecifier(const XTSpecifierRef& group) override;

    UXImageRef iconImage() const;
    std::string titleText() const;
    std::string descriptionText() const;
    double topToIconTop() const;
    double iconBottomToTitleFirstBaseline() const;
    double titleLastBaselineToDescriptionFirstBaseline() const;
    // Has to count the same stack that layoutSubviews() places; otherwise the description could
    // end below the height reserved for it.
    double preferredHeightForWidth(double width) override;
    // The icon, title and description stacked down the view as preferredHeightForWidth measures them.
    void layoutSubviews() override;

    // These accessors return references to the view's own members, so copy the pointer if it must
    // outlive the view.
    const std::shared_ptr<UXImageView>& iconView() const { return icon_; }
    const std::shared_ptr<UXLabel>& titleLabel() const { return title_; }
    const std::shared_ptr<UXLabel>& descriptionLabel() const { return description_; }

protected:
    ZOLTSectionHeaderView() = default;

private:
    std::shared_ptr<UXImageView> icon_;
    std::shared_ptr<UXLabel> title_, description_;
};
