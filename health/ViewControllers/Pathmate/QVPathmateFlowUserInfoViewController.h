/*
 * Splits the page into a footer that knows only its button and measurements, and a controller that
 * owns the data and the flow. The footer passes a tap on through the function it was given, so it
 * needs no knowledge of the page. Both have protected constructors and are made through their
 * static initializers, which also do the set-up the constructors leave out. The controller's user
 * info, header and footer are null until viewDidLoad has run.
 */
#pragma once

// The first-run flow's page of the user's characteristics: a table of the
// six data-entry rows under a "MY_INFO" header, the keyboard toolbar's
// previous/next/done, and the continue button that saves, brings an
// existing Medical ID in line and goes on. Main thread.

#include <memory>
#include <vector>

#include "health/QVUserActivityManager.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/kits/healthinterface/XJPathmateViews.h"
#include "platform/kits/healthinterface/XJSimpleDataEntryItems.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJMedicalIDData.h"
#include "platform/ui/UXSupportedInterfaceOrientations.h"

class QVProfile;
class QVPathmateFlowUserInfo;

class QVPathmateFlowContinueFooterView : public UXView {
    KQ_CLASS(QVPathmateFlowContinueFooterView, UXView)
public:
    static std::shared_ptr<QVPathmateFlowContinueFooterView> initWithTargetActionBottomInsetWidth(std::function<void()> action,
                                                                                                double bottomInset, double width);
    const std::shared_ptr<XJRoundRectButton>& continueButton() const { return continueButton_; }
    // Swaps the stored pointer alone; the view tree and layout stay as they are.
    void setContinueButton(std::shared_ptr<XJRoundRectButton> button) { continueButton_ = std::move(button); }
    void _updateForCurrentSizeCategory();
    double width() const { return width_; }
    double bottomInset() const { return bottomInset_; }
    // The first baseline below the top, the last above the bottom.
    double baselineFromTop() const { return baselineFromTop_; }
    double baselineFromBottom() const { return baselineFromBottom_; }

protected:
    QVPathmateFlowContinueFooterView() = default;

private:
    // Unscaled inputs of the layout, kept so that it can be redone for another text size.
    double width_ = 0, bottomInset_ = 0;
    // Results of the last layout, already scaled for the text size.
    double baselineFromTop_ = 0, baselineFromBottom_ = 0;
    std::shared_ptr<XJRoundRectButton> continueButton_;
};

// The rows call back into this class as their toolbar delegate, and the table asks it for cells,
// so both rely on the same row order.
class QVPathmateFlowUserInfoViewController : public XJTableViewController,
                                             public XJSimpleDataEntryItemToolbarDelegate,
                                             public QVUserActivityResponder,
                                             public UXInterfaceOrientationSource {
    KQ_CLASS(QVPathmateFlowUserInfoViewController, XJTableViewController)
public:
    static std::shared_ptr<QVPathmateFlowUserInfoViewController> initWithProfile(std::shared_ptr<QVProfile> profile);
    ~QVPathmateFlowUserInfoViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    UXInterfaceOrientationMask supportedInterfaceOrientations() const override { return UXInterfaceOrientationMask::Portrait; }
    // Not const, because the first call builds the rows.
    const std::vector<XJSimpleDataEntryItemRef>& dataEntryItems();
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

    void dataEntryItemDonePressed(XJSimpleDataEntryItem& item) override;
    void dataEntryItemPrevPressed(XJSimpleDataEntryItem& item) override;
    void dataEntryItemNextPressed(XJSimpleDataEntryItem& item) override;
    // An index past the end is ignored.
    void focusItemAtIndex(size_t index);
    void _localeDidChange(const KQNotification& notification);
    void continueButtonTapped();
    void _updateForCurrentSizeCategory();

    // Changes to the activity have no effect on this page.
    void applyChangeActivity(const KQDictionary&) override {}
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary&) override;

    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const std::shared_ptr<QVPathmateFlowUserInfo>& userInfo() const { return userInfo_; }
    const XJMedicalIDDataRef& medicalIDData() const { return medicalIDData_; }
    const std::shared_ptr<XJTitledContactPathmateHeaderView>& headerView() const { return headerView_; }
    const std::shared_ptr<QVPathmateFlowContinueFooterView>& footerView() const { return footerView_; }

protected:
    QVPathmateFlowUserInfoViewController() = default;

private:
    void _loadData();
    void _saveData();
    std::shared_ptr<UXViewController> _nextPage();
    // Works only once a shared_ptr owns the page, so not from the constructor; initWithProfile
    // uses its local pointer instead.
    std::weak_ptr<QVPathmateFlowUserInfoViewController> _weakSelf() {
        return std::static_pointer_cast<QVPathmateFlowUserInfoViewController>(shared_from_this());
    }

    std::shared_ptr<QVProfile> profile_;
    // Taken from the profile once, at creation; null if there was no profile.
    std::shared_ptr<class XJHealthStore> healthStore_;
    // Null until a fetch finds an existing Medical ID. It is changed in place on saving and then
    // handed to the next page.
    XJMedicalIDDataRef medicalIDData_;
    std::shared_ptr<XJTitledContactPathmateHeaderView> headerView_;
    std::shared_ptr<QVPathmateFlowContinueFooterView> footerView_;
    // Rows in display order, valid while itemsMade_ is true. They belong to the current userInfo_,
    // so replacing that means clearing both.
    std::vector<XJSimpleDataEntryItemRef> dataEntryItems_;
    bool itemsMade_ = false;
    std::shared_ptr<QVPathmateFlowUserInfo> userInfo_;
    // Kept so that the destructor can remove the observers.
    KQObserverToken localeObserver_, sizeObserver_;
};
