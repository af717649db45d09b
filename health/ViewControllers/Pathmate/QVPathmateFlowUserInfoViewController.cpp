/*
 * Runs the page from first display to the next step of the flow. viewDidLoad starts with a blank
 * user info so the table has rows at once, then two fetches replace it and bring in any existing
 * Medical ID. The table methods and the toolbar handlers reach the rows through dataEntryItems(),
 * which builds them on first use and again after the fetched details arrive. Continue ends
 * editing, saves, merges the details into the Medical ID and pushes the next page, in that order,
 * because the next page is given the merged data.
 */
#include "health/ViewControllers/Pathmate/QVPathmateFlowUserInfoViewController.h"

#include <algorithm>

#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Pathmate/QVPathmateFlowPages.h"
#include "health/ViewControllers/Pathmate/QVPathmateFlowUserInfo.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJDemographics.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXScrollViewKeyboardDismiss.h"

KQ_REGISTER_CLASS(QVPathmateFlowContinueFooterView)
KQ_REGISTER_CLASS(QVPathmateFlowUserInfoViewController)

// ---- footer

std::shared_ptr<QVPathmateFlowContinueFooterView> QVPathmateFlowContinueFooterView::initWithTargetActionBottomInsetWidth(std::function<void()> action,
                                                                                                                        double bottomInset, double width) {
    // The width and inset must be set before _updateForCurrentSizeCategory runs, since it computes
    // the whole layout from them, and so must the button it positions.
    std::shared_ptr<QVPathmateFlowContinueFooterView> footer(new QVPathmateFlowContinueFooterView());
    footer->_initWithFrame({});
    footer->width_ = width;
    footer->bottomInset_ = bottomInset;
    footer->setBackgroundColor(UXColor::whiteColor());
    auto button = XJRoundRectButton::multiLineRoundRectButtonWithTintColor(XJHealthKeyColor());
    button->setTitleForState(QVLocalizedString("CONTINUE"), UXControlState::Normal);
    // Registered once, so one tap continues once.
    button->addActionForControlEvents([action](UXControl&) {
        if (action) action();
    },
                                      UXControlEvents::TouchUpInside);
    footer->addSubview(button);
    footer->continueButton_ = button;
    footer->_updateForCurrentSizeCategory();
    return footer;
}

// Safe to repeat on each text size change, as it starts from the stored unscaled inset and not
// from its last result. With scaled values of 44 and 40 and a title baseline 28 below the button's
// top, the button goes to 12 and ends at 56, and the footer is 84 high: the baseline stands at 40,
// which is 44 above the bottom.
void QVPathmateFlowContinueFooterView::_updateForCurrentSizeCategory() {
    const auto font = UXFont::preferredFontForTextStyle(UXFontTextStyleTitle3);
    const double a = font->_scaledValueForValue(44), b = font->_scaledValueForValue(bottomInset_);
    baselineFromTop_ = b;
    baselineFromBottom_ = a;
    const auto insets = XJPathmateDirectionalEdgeInsets();
    // The title's baseline stands b below the footer's top and a above its bottom (one line: both at once).
    const double buttonWidth = std::max(0.0, width_ - insets.leading - insets.trailing);
    // The button gets its final width before the baseline is measured, because a wrapping title
    // depends on it. The frame is then set again with the real top.
    continueButton_->setFrame({{insets.leading, 0}, {buttonWidth, a}});
    // Stops at 0 when the baseline lies deeper in the button than the inset allows, so the button
    // doesn't stick out above the footer.
    const double top = std::max(0.0, b - continueButton_->_baselinesBelowTopAtHeight(a).first);
    continueButton_->setFrame({{insets.leading, top}, {buttonWidth, a}});
    setFrame({{0, 0}, {width_, std::max(a + b, top + a)}});
}

// ---- page

std::shared_ptr<QVPathmateFlowUserInfoViewController> QVPathmateFlowUserInfoViewController::initWithProfile(std::shared_ptr<QVProfile> profile) {
    std::shared_ptr<QVPathmateFlowUserInfoViewController> page(new QVPathmateFlowUserInfoViewController());
    page->_initWithStyle(UXTableViewStyle::Grouped);
    // Read before the next line moves the profile away. A null profile gives a null store.
    page->healthStore_ = profile ? profile->healthStore() : nullptr;
    page->profile_ = std::move(profile);
    // The observer blocks hold the page weakly; a strong pointer would let the notification center
    // keep it alive, and the destructor that removes them would not run.
    std::weak_ptr<QVPathmateFlowUserInfoViewController> weak = page;
    page->sizeObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        UXContentSizeCategoryDidChangeNotification, nullptr, nullptr, [weak](const KQNotification&) {
            KQQueue::main()->async([weak] {
                auto self = weak.lock();
                // The footer is made in viewDidLoad, so a size change that comes before the view
                // is loaded has nothing to lay out.
                if (!self || !self->isViewLoaded()) return;
                self->footerView_->_updateForCurrentSizeCategory();
                self->_updateForCurrentSizeCategory();
            });
        });
    page->localeObserver_ =
        KQNotificationCenter::defaultCenter().addObserverForName(KQCurrentLocaleDidChangeNotification, nullptr, nullptr, [weak](const KQNotification& n) {
            if (auto self = weak.lock()) self->_localeDidChange(n);
        });
    return page;
}

QVPathmateFlowUserInfoViewController::~QVPathmateFlowUserInfoViewController() {
    // A token may be empty if the page is destroyed before initWithProfile has registered it.
    for (const auto& token : {localeObserver_, sizeObserver_})
        if (token) KQNotificationCenter::defaultCenter().removeObserver(token);
}

void QVPathmateFlowUserInfoViewController::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    view()->setBackgroundColor(UXColor::whiteColor());
    userInfo_ = QVPathmateFlowUserInfo::pathmateFlowUserInfoWithDemographicsInformation(std::nullopt);
    setKeyboardDismissMode(*tableView(), UXScrollViewKeyboardDismissMode::OnDrag);
    const GRRect frame = view()->frame();
    // A third of the height less 64, but at least 150: a view 800 high at origin 0 gives 200,
    // while one 568 high would give about 123 and gets 150.
    const double topInset = std::max(150.0, (frame.size.height + frame.origin.y) * 0.33 - 64);
    headerView_ = XJTitledContactPathmateHeaderView::initWithTopInsetParentViewController(topInset, std::static_pointer_cast<UXViewController>(shared_from_this()));
    headerView_->setTitleText(QVLocalizedString("MY_INFO"));
    auto weak = _weakSelf();
    footerView_ = QVPathmateFlowContinueFooterView::initWithTargetActionBottomInsetWidth(
        [weak] {
            if (auto self = weak.lock()) self->continueButtonTapped();
        },
        40, tableView()->frame().size.width);
    tableView()->setTableHeaderView(headerView_);
    tableView()->setTableFooterView(footerView_);
    _loadData();
    // Comes after the header is in place, as it sizes the header as well as the rows.
    _updateForCurrentSizeCategory();
}

void QVPathmateFlowUserInfoViewController::viewWillAppear(bool animated) {
    XJTableViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) {
        navigation->setNavigationBarHiddenAnimated(false, false);
        // An empty image replaces the bar's shadow line, so that the white bar runs into the white
        // page.
        navigation->navigationBar()->setShadowImage(UXImage::imageWithOperations({0, 0}, 1, false, {}));
        navigation->navigationBar()->setBarTintColor(UXColor::whiteColor());
    }
}

// Starts two independent fetches whose replies may come in either order. Each hops to the main
// queue before touching the page and does nothing if the page is gone by then.
void QVPathmateFlowUserInfoViewController::_loadData() {
    auto weak = _weakSelf();
    XJFetchExistingDemographicInformation(healthStore_, [weak](std::optional<XJDemographicInformation> information) {
        KQQueue::main()->async([weak, information] {
            auto self = weak.lock();
            if (!self) return;
            self->userInfo_ = QVPathmateFlowUserInfo::pathmateFlowUserInfoWithDemographicsInformation(information);
            // The old rows report to the previous user info. Dropping them and clearing the flag
            // before the reload makes dataEntryItems() build new ones tied to the fetched object.
            self->dataEntryItems_.clear();
            self->itemsMade_ = false;
            self->tableView()->reloadData();
        });
    });
    // Without telephony medicalIDData_ stays null, which makes _saveData stop after the user
    // info's own writes; _nextPage tests the same capability.
    if (!_XJBehavior::hasTelephonyCapability()) return;
    XJFetchMedicalIDData(healthStore_, [weak](XJMedicalIDDataRef data, KQErrorRef) {
        if (!data) return;
        KQQueue::main()->async([weak, data] {
            if (auto self = weak.lock()) self->medicalIDData_ = data;
        });
    });
}

void QVPathmateFlowUserInfoViewController::_updateForCurrentSizeCategory() {
    const double value = xj_preferredFontForTextStyleSymbolicTraits(UXFontTextStyleBody, UXFontDescriptorTraitBold)->_scaledValueForValue(60);
    auto& metrics = tableView()->metrics();
    // Accessibility text sizes can outgrow a fixed row, so there the rows size themselves and the
    // scaled 60 serves as the estimate. At other sizes it is the exact height.
    if (UXContentSizeCategoryIsAccessibilityCategory(UXApplication::sharedApplication()->preferredContentSizeCategory())) {
        metrics.automaticRowHeight = true;
        metrics.estimatedRowHeight = value;
    } else {
        metrics.automaticRowHeight = false;
        metrics.rowHeight = value;
    }
    if (headerView_) {
        const double width = tableView()->frame().size.width;
        // Asks the header what height it needs at the table's width; the 0 passed as height is no
        // limit to aim for.
        headerView_->setFrame({{0, 0}, {width, headerView_->sizeThatFits({width, 0}).height}});
    }
    tableView()->reloadData();
}

const std::vector<XJSimpleDataEntryItemRef>& QVPathmateFlowUserInfoViewController::dataEntryItems() {
    // Before viewDidLoad there is no user info: the list is empty and the flag stays false, so a
    // later call still builds the rows. The returned reference is to the member itself, which a
    // fetch reply clears, so don't keep it beyond the current call.
    if (!itemsMade_ && userInfo_) {
        dataEntryItems_ = userInfo_->defaultDataEntryItems();
        for (const auto& item : dataEntryItems_) item->setToolbarDelegate(std::static_pointer_cast<QVPathmateFlowUserInfoViewController>(shared_from_this()));
        itemsMade_ = true;
    }
    return dataEntryItems_;
}

int64_t QVPathmateFlowUserInfoViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t) { return int64_t(dataEntryItems().size()); }

std::shared_ptr<UXTableViewCell> QVPathmateFlowUserInfoViewController::tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    const auto& items = dataEntryItems();
    if (path.row < 0 || size_t(path.row) >= items.size()) return nullptr;
    return items[size_t(path.row)]->cell();
}

void QVPathmateFlowUserInfoViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, true);
    const auto& items = dataEntryItems();
    if (path.row >= 0 && size_t(path.row) < items.size()) items[size_t(path.row)]->beginEditing();
}

void QVPathmateFlowUserInfoViewController::dataEntryItemDonePressed(XJSimpleDataEntryItem&) {
    for (const auto& item : dataEntryItems()) item->endEditing();
}

void QVPathmateFlowUserInfoViewController::dataEntryItemPrevPressed(XJSimpleDataEntryItem& item) {
    const auto& items = dataEntryItems();
    auto found = std::find_if(items.begin(), items.end(), [&](const XJSimpleDataEntryItemRef& i) { return i.get() == &item; });
    if (found == items.end()) return;
    const size_t index = size_t(found - items.begin());
    // Wraps round: from row 0 of six it goes to row 5. An item that isn't in the list has already
    // returned above.
    focusItemAtIndex(index == 0 ? items.size() - 1 : index - 1);
}

void QVPathmateFlowUserInfoViewController::dataEntryItemNextPressed(XJSimpleDataEntryItem& item) {
    const auto& items = dataEntryItems();
    auto found = std::find_if(items.begin(), items.end(), [&](const XJSimpleDataEntryItemRef& i) { return i.get() == &item; });
    if (found == items.end()) return;
    // From the last of six rows, (5 + 1) % 6 gives 0. The list can't be empty here, since the item
    // was found in it.
    focusItemAtIndex((size_t(found - items.begin()) + 1) % items.size());
}

void QVPathmateFlowUserInfoViewController::focusItemAtIndex(size_t index) {
    const auto& items = dataEntryItems();
    if (index >= items.size()) return;
    // Editing ends on all rows before the new one begins, so the caller needn't know which was
    // active.
    for (const auto& item : items) item->endEditing();
    items[index]->beginEditing();
    tableView()->scrollToRowAtIndexPathAtScrollPositionAnimated({0, int64_t(index)}, 3, true);
}

void QVPathmateFlowUserInfoViewController::_localeDidChange(const KQNotification& notification) {
    for (const auto& item : dataEntryItems()) item->localeDidChange(notification);
}

void QVPathmateFlowUserInfoViewController::continueButtonTapped() {
    // Rows finish first, so that whatever they report on ending is in the user info before
    // _saveData reads it.
    for (const auto& item : dataEntryItems()) item->endEditing();
    _saveData();
    if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(_nextPage(), true);
}

// Needs userInfo_, so viewDidLoad must have run. The user info's own changes go to the store
// first; the existing Medical ID is then updated in place, if one was fetched.
void QVPathmateFlowUserInfoViewController::_saveData() {
    auto medicalIDTemplate = userInfo_->medicalIDRepresentation();
    userInfo_->saveChangesToHealthStoreWithMedicalIDTemplate(healthStore_, medicalIDTemplate);
    if (!medicalIDData_) return;
    // The name is replaced even when the new one is empty, while the fields below keep their old
    // value if the user gave none: a stored height of 180 survives an empty height row.
    medicalIDData_->name = medicalIDTemplate->name;
    if (medicalIDTemplate->birthdate) medicalIDData_->birthdate = medicalIDTemplate->birthdate;
    if (medicalIDTemplate->heightInCentimeters) medicalIDData_->heightInCentimeters = medicalIDTemplate->heightInCentimeters;
    if (medicalIDTemplate->weightInKilograms) medicalIDData_->weightInKilograms = medicalIDTemplate->weightInKilograms;
    XJUpdateMedicalIDData(healthStore_, medicalIDData_, [](bool, KQErrorRef) {});
}

std::shared_ptr<UXViewController> QVPathmateFlowUserInfoViewController::_nextPage() {
    if (!_XJBehavior::hasTelephonyCapability()) return QVPathmateFlowGetStartedViewController::initWithProfile(profile_);
    // If no Medical ID was fetched, the next page gets a new one built from the current fields.
    return QVPathmateFlowMedicalIDViewController::initWithProfileMedicalIDData(profile_,
                                                                               medicalIDData_ ? medicalIDData_ : userInfo_->medicalIDRepresentation());
}

std::shared_ptr<QVUserActivityResponder> QVPathmateFlowUserInfoViewController::applyTransitionActivity(const KQDictionary&) {
    // The page answers for itself whatever the activity holds.
    return std::static_pointer_cast<QVPathmateFlowUserInfoViewController>(shared_from_this());
}
