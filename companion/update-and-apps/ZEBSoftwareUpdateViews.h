/*
 * Adapts the settings kit's update views by overriding their hooks, while the kit's base classes
 * keep the general behaviour. Constructors are protected and instances come from static init
 * functions that return shared pointers; the table depends on this, because its timer refers to it
 * through weak_from_this. The page's controller drives these views: it passes in states, durations
 * and the footer's group, and asks for preferred heights. The table and the footer compute those
 * heights by laying themselves out, so asking for one also changes the view's frame.
 */
#pragma once
// The software-update page's own views over the settings kit's: the status
// table with the boot progress indicator and the companion-update notice,
// the title cell and its single gear, the footer under the install button,
// the release-notes, terms and passcode pages.

#include <memory>
#include <optional>
#include <string>

#include "companion/shell/ZEBUtilities.h"
#include "platform/settingskit/XTListController.h"
#include "platform/settingskit/XTPasscodeController.h"
#include "platform/settingskit/XTSoftwareUpdateViews.h"
#include "platform/ui/UXSupportedInterfaceOrientations.h"
#include "platform/ui/UXTextView.h"

// Has two special displays besides the kit's states. The boot indicator is final for the life of
// the table, while the companion notice does not block later state changes. It is also the
// delegate of the notice's text view, to catch taps on the link.
class ZEBSoftwareUpdateTableView : public XTSoftwareUpdateTableView, public UXTextViewDelegate {
    KQ_CLASS(ZEBSoftwareUpdateTableView, XTSoftwareUpdateTableView)

public:
    static std::shared_ptr<ZEBSoftwareUpdateTableView> init();
    ~ZEBSoftwareUpdateTableView() override;

    // Shown once; every later display-state change is ignored.
    void displayTurnboltBootProgressIndicatorWithElapsedDurationTotalDuration(double elapsed, double total);
    void informUserOfCompanionUpdate();
    // Passes the state on to the kit's table unless the boot indicator is showing.
    void setState(int64_t state) override;
    // Public because the function that schedules the ticks stands outside the class. It expects
    // the progress bar to exist, which holds once the boot indicator has been displayed.
    void progressTimerFired();

    bool isDisplayingTurnboltBootProgressIndicator() const { return isDisplayingTurnboltBootProgressIndicator_; }
    bool isDisplayingCompanionUpdate() const { return isDisplayingCompanionUpdate_; }
    double elapsedDuration() const { return elapsed_; }
    bool isProgressTimerRunning() const { return timerGeneration_ != 0; }
    // Each scheduled tick compares this with the number it was started with and stops if they
    // differ.
    uint64_t timerGeneration() const { return timerGeneration_; }
    const std::shared_ptr<UXLabel>& updateCompletingLabel() const { return updateCompletingLabel_; }
    const std::shared_ptr<UXTextView>& updateCompanionTextView() const { return updateCompanionTextView_; }
    const std::shared_ptr<UXProgressView>& progressBar() const { return progressBar_; }

    void layoutSubviews() override;
    // Sets the table's width and lays it out at once, then returns the bottom of the lowest
    // visible subview.
    double preferredHeightForWidth(double width);
    // The side margin of the status texts for a screen width.
    static double sideMargin(double screenWidth);

    bool textViewShouldInteractWithURLInRangeInteraction(UXTextView&, const KQURL&, UXRange, UXTextItemInteraction) override;

protected:
    ZEBSoftwareUpdateTableView() = default;

private:
    void startTimer();

    bool isDisplayingTurnboltBootProgressIndicator_ = false;
    bool isDisplayingCompanionUpdate_ = false;
    // In seconds. The elapsed value grows by one with each tick, and a total of zero or less means
    // a full bar and no timer.
    double elapsed_ = 0, total_ = 0;
    // Null until the boot indicator is displayed, and created together with progressBar_; layout
    // tests only the label before it uses both.
    std::shared_ptr<UXLabel> updateCompletingLabel_;
    std::shared_ptr<UXTextView> updateCompanionTextView_;
    std::shared_ptr<UXProgressView> progressBar_;
    uint64_t timerGeneration_ = 0;  // 0: no timer
    // Number of timers started so far. It is never reset, which keeps generations unique.
    uint64_t timerCount_ = 0;
};

// Reduces the kit's icon to a single gear by returning no view for the inner gear and the shadow.
class ZEBSoftwareUpdateAnimatedIcon : public XTSoftwareUpdateAnimatedIcon {
    KQ_CLASS(ZEBSoftwareUpdateAnimatedIcon, XTSoftwareUpdateAnimatedIcon)

public:
    static std::shared_ptr<ZEBSoftwareUpdateAnimatedIcon> initWithFrame(GRRect frame);
    std::string outerGearImageName;
    const std::shared_ptr<UXImageView>& outerGear() const { return outerGear_; }

    std::shared_ptr<UXView> innerGearView() override { return nullptr; }
    std::shared_ptr<UXView> outerGearShadowView() override { return nullptr; }
    std::shared_ptr<UXView> outerGearView() override;

protected:
    ZEBSoftwareUpdateAnimatedIcon() = default;

private:
    // Set by outerGearView, and kept so that initWithFrame can position the gear afterwards.
    std::shared_ptr<UXImageView> outerGear_;
};

class ZEBSoftwareUpdateTitleCell : public XTSoftwareUpdateTitleCell {
    KQ_CLASS(ZEBSoftwareUpdateTitleCell, XTSoftwareUpdateTitleCell)

public:
    static std::shared_ptr<ZEBSoftwareUpdateTitleCell> initWithStyleReuseIdentifierSpecifierDevice(
        UXTableViewCellStyle style, std::string reuseIdentifier, const XTSpecifierRef& specifier, ZEBDeviceRef device);
    const ZEBDeviceRef& device() const { return device_; }

    // Returns null, so the gear is drawn without a background image.
    UXImageRef gearBackgroundImage() override;
    std::shared_ptr<XTSoftwareUpdateAnimatedIcon> newSoftwareUpdateAnimatedIconWithFrame(GRRect frame) override;
    // Depends on the current progress style: tint colour for a running bar, grey otherwise.
    void updateProgressTintColor() override;

protected:
    ZEBSoftwareUpdateTitleCell() = default;

private:
    ZEBDeviceRef device_;
};

// The text under the install button: the group row's footer text.
class ZEBSoftwareUpdateCellFooterView : public UXView {
    KQ_CLASS(ZEBSoftwareUpdateCellFooterView, UXView)

public:
    static std::shared_ptr<ZEBSoftwareUpdateCellFooterView> initWithSpecifier(const XTSpecifierRef& group);
    // The text as of the last layout, which can lag behind the group's footer property.
    const std::string& text() const { return text_; }
    const std::shared_ptr<UXTextView>& textView() const { return textView_; }
    void layoutSubviews() override;
    // Does not lay out first, so the height reflects the text set by the last layout;
    // preferredHeightForWidth does both in order.
    GRSize sizeThatFits(GRSize size) const override;
    double preferredHeightForWidth(double width);

protected:
    ZEBSoftwareUpdateCellFooterView() = default;

private:
    std::string footerText() const;

    std::string text_;
    std::shared_ptr<UXTextView> textView_;
    // Weak, so the footer does not keep its group alive; the text is empty once the group is gone.
    std::weak_ptr<XTSpecifier> specifier_;
};

// Shows the kit's release notes in the app's background, text and link colours. Colours set by
// script need the web view, so viewWillAppear skips them when there is none.
class ZEBSoftwareUpdateReleaseNotesDetail : public XTSoftwareUpdateReleaseNotesDetail {
    KQ_CLASS(ZEBSoftwareUpdateReleaseNotesDetail, XTSoftwareUpdateReleaseNotesDetail)

public:
    static std::shared_ptr<ZEBSoftwareUpdateReleaseNotesDetail> init();
    void loadView() override;
    void viewWillAppear(bool animated) override;

protected:
    ZEBSoftwareUpdateReleaseNotesDetail() = default;
};

// Adds only the portrait restriction to the kit's page; it has no content of its own here.
class ZEBSoftwareUpdateLicenseController : public XTViewController, public UXInterfaceOrientationSource {
    KQ_CLASS(ZEBSoftwareUpdateLicenseController, XTViewController)

public:
    static std::shared_ptr<ZEBSoftwareUpdateLicenseController> init();
    UXInterfaceOrientationMask supportedInterfaceOrientations() const override { return UXInterfaceOrientationMask::Portrait; }

protected:
    ZEBSoftwareUpdateLicenseController() = default;
};

class ZEBSoftwareUpdatePINController : public XTPasscodeController {
    KQ_CLASS(ZEBSoftwareUpdatePINController, XTPasscodeController)

public:
    static std::shared_ptr<ZEBSoftwareUpdatePINController> init();
    // Together with stringsBundle this makes the passcode page take its texts from the app's table
    // instead of the kit's defaults.
    std::string stringsTable() override { return "Software Update"; }
    std::shared_ptr<KQBundle> stringsBundle() override;

protected:
    ZEBSoftwareUpdatePINController() = default;
};

// A text of table "Software Update" of the app.
std::string ZEBSoftwareUpdateString(const std::string& key);
