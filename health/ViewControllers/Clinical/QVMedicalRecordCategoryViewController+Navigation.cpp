// What the records page opens on a tap, the activities it records for each
// page, the pages it rebuilds from a restored chain, and the feedback prompt
// of internal installs.

#include <algorithm>

#include "health/QVAppStandIns.h"
#include "health/QVProfile.h"
#include "health/ViewControllers/Clinical/Account/QVClinicalSettingsViewController.h"
#include "health/ViewControllers/Clinical/DataProviders/QVClinicalSourcesDataProvider.h"
#include "health/ViewControllers/Clinical/DataProviders/QVMedicalRecordDisplayItemProvider.h"
#include "health/ViewControllers/Clinical/QVDocumentOverviewViewController.h"
#include "health/ViewControllers/Clinical/QVMedicalRecordCategoryViewController.h"
#include "health/ViewControllers/DataCollection/QVDataCollectionOptIns.h"
#include "health/ViewControllers/Clinical/QVMedicalRecordTimelineViewController.h"
#include "health/ViewControllers/Sources/QVSourceMessageViewController.h"
#include "health/Views/Clinical/QVClinicalOnboardingViews.h"
#include "platform/core/KQSelector.h"
#include "platform/launch/AWApplicationWorkspace.h"
#include "platform/diagnostics/OWDServerConnection.h"
#include "platform/diagnostics/RecordsOnboardingMetricEvent.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJSourceAuthorizationPages.h"
#include "platform/log/KQLog.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/stores/health/XJInternalBugReportURL.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXNavigationController.h"

namespace {

using Section = QVMedicalRecordCategorySection;
using ActivitySection = QVMedicalRecordUserActivitySection;

constexpr int64_t kLargeTitleNever = 2;
// Must equal QVClinicalDocumentsDisplayTypeIdentifier, because the documents page asserts that the
// first type it gets has that identifier.
constexpr int64_t kClinicalDocumentDisplayTypeID = 87;
constexpr int64_t kHealthRecordsDisplayCategoryID = XJDisplayCategoryIdentifierHealthRecords;
constexpr uint32_t kOnboardingStepAddAccount = 1;

std::string L(const std::string& key) { return XJHealthInterfaceClinicalLocalizedString(key); }

void neverLargeTitle(const std::shared_ptr<UXViewController>& page) {
    // Accepts null, so a page made by a factory can be passed without a check. The mode is set
    // before the push so that the title does not change size on screen.
    if (page) page->navigationItem()->setLargeTitleDisplayMode(kLargeTitleNever);
}

// Turns an unknown or negative count into 0: no value gives 0, -1 gives 0 and 5 stays 5. Callers
// can then compare with 0 alone.
int64_t orZero(std::optional<int64_t> count) { return std::max<int64_t>(0, count.value_or(0)); }

XJInternalBugReport feedbackReport() {
    // Holds fixed text and settings only, with nothing taken from the health data, and the
    // description asks the writer to keep it that way.
    return {.componentKey = XJBugReporterHealthRecordsFeedbackComponentKey,
            .componentDefault = XJBugReporterHealthRecordsFeedbackComponentDefault,
            .title = "[HealthRecordsFeedback] ",
            .description =
                "You are filing an issue about the Rivora Records feature. If you use it with a real personal account, the health "
                "database holds highly sensitive data about you: leave that data out of this description.\n\n"
                "- Describe the issue without the actual data, and black out any sensitive information in screenshots.\n\n"
                "- Do not attach the health database.",
            .classification = 0,
            .reproducibility = 0,
            .autoDiagnostics = 2};
}

}  // namespace

// ---- taps

void QVMedicalRecordCategoryViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // Clears the selection first, so no row stays marked on return, even when the tap leads
    // nowhere.
    table.deselectRowAtIndexPathAnimated(path, true);
    // Without accounts the table has another layout, to which the section kinds below do not
    // apply. The second row of the first section opens the documents, and other rows do nothing
    // here.
    if (!hasAccounts()) {
        if (path.section == 0 && path.row == 1) _handleTappingAtCDADocumentsCell();
        return;
    }
    // A negative row cast straight to size_t would become a huge index, so it is raised to 0
    // first.
    const size_t row = size_t(std::max<int64_t>(0, path.row));
    // Sections are told apart by kind and not by position, so the cases hold even if a section is
    // absent.
    switch (_categoryForSection(path.section)) {
    case Section::Categories:
        // The all-records row stands above the categories, which shifts them by one: row 3 opens
        // sortedCategories_[2].
        if (row == 0) _handleTappingAtAllRecordsCell();
        else _handleTappingAtCategoryCellAtIndex(row - 1);
        return;
    case Section::Accounts:
        // The row after the last account adds a new one. With two accounts, rows 0 and 1 open them
        // and row 2 starts the login flow.
        if (row < accounts_.size()) _handleTappingAtAccountCellAtIndex(row);
        else _handleTappingAtAddAccountCell();
        return;
    case Section::AppAuthorization: _handleTappingAtAppAuthorizationCellAtIndex(row); return;
    case Section::UnknownRecords: _handleTappingAtUnknownRecordsCell(); return;
    case Section::Settings: _handleTappingAtSettingsCell(); return;
    case Section::Privacy: _handleTappingAtPrivacyCell(); return;
    case Section::Documents: _handleTappingAtCDADocumentsCell(); return;
    }
}

void QVMedicalRecordCategoryViewController::_handleTappingAtAllRecordsCell() {
    _pushControllerForUserActivitySection(int64_t(ActivitySection::AllRecords), true);
}

void QVMedicalRecordCategoryViewController::_handleTappingAtCategoryCellAtIndex(size_t index) {
    // The index comes from the tapped row, so one past the end of the list is ignored.
    if (index < sortedCategories_.size()) _pushControllerForCategory(sortedCategories_[index], true);
}

void QVMedicalRecordCategoryViewController::_handleTappingAtUnknownRecordsCell() {
    _pushControllerForUserActivitySection(int64_t(ActivitySection::UnknownRecords), true);
}

void QVMedicalRecordCategoryViewController::_handleTappingAtAccountCellAtIndex(size_t index) {
    if (index >= accounts_.size()) return;
    // The search bar is asked for without looking at a count. Unlike the category pages, an
    // account page records no transition, so a restored chain does not lead back to it.
    auto page = QVMedicalRecordTimelineViewController::initWithProfileAccountShowInitialSearchBar(profile_, accounts_[index], true);
    neverLargeTitle(page);
    _push(page, true);
}

void QVMedicalRecordCategoryViewController::_handleTappingAtAddAccountCell() {
    // Posted before the flow is made, so it counts taps on the row, even those where no login page
    // can be shown.
    _postOWDMetricForAddingAccount();
    _showClinicalOnboardingViewController();
}

void QVMedicalRecordCategoryViewController::_handleTappingAtSettingsCell() {
    auto page = QVClinicalSettingsViewController::initWithStyleProfile(UXTableViewStyle::Grouped, profile_);
    neverLargeTitle(page);
    _push(page, true);
}

void QVMedicalRecordCategoryViewController::_handleTappingAtPrivacyCell() {
    // The same page as behind the learn-more button, but pushed onto the stack here, so it needs
    // no navigation controller of its own.
    auto page = QVClinicalOnboardingLearnMoreViewController::init();
    neverLargeTitle(page);
    _push(page, true);
}

void QVMedicalRecordCategoryViewController::_handleTappingAtCDADocumentsCell() {
    _pushControllerForUserActivitySection(int64_t(ActivitySection::Documents), true);
}

void QVMedicalRecordCategoryViewController::_handleTappingAtAppAuthorizationCellAtIndex(size_t index) {
    // The source list is optional and may not be set yet, so its presence is tested before its
    // size.
    if (!authorizationSources_ || index >= authorizationSources_->size()) return;
    _pushControllerForSourceAuthorization((*authorizationSources_)[index], true);
}

void QVMedicalRecordCategoryViewController::_push(const std::shared_ptr<UXViewController>& page, bool animated) {
    // Outside a navigation controller nothing is shown. The callers are not told and go on to
    // record their activity and return the page.
    if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(page, animated);
}

// ---- pushers

std::shared_ptr<UXViewController> QVMedicalRecordCategoryViewController::_pushControllerForCategory(const QVMedicalRecordCategoryRef& category,
                                                                                                 bool animated) {
    // Opens the timeline for one category, records the step and returns the page, which
    // restoration uses as the next responder in the chain.
    const auto& counts = profile_->medicalRecordCountProvider();
    // Without a count provider, or with a count not yet known, the category is treated as empty
    // and the page opens without its search bar.
    const int64_t count = counts ? orZero(counts->numberOfRecordsForCategory(category)) : 0;
    auto page = QVMedicalRecordTimelineViewController::initWithProfileCategoryShowInitialSearchBar(profile_, category, count > 0);
    neverLargeTitle(page);
    _push(page, animated);
    _addActivityForMedicalRecordCategory(category, page);
    return page;
}

std::shared_ptr<UXViewController> QVMedicalRecordCategoryViewController::_pushControllerForUserActivitySection(int64_t section, bool) {
    // These pages always slide in, whatever the caller asked.
    switch (static_cast<ActivitySection>(section)) {
    case ActivitySection::AllRecords: return _pushControllerForAllRecordsAnimated(true);
    case ActivitySection::UnknownRecords: return _pushControllerForUnknownRecordsAnimated(true);
    case ActivitySection::Documents: return _pushControllerForCDADocumentsAnimated(true);
    }
    // Reached for a number that is no known section, which can happen because restoration passes
    // on whatever integer the activity holds.
    return nullptr;
}

std::shared_ptr<UXViewController> QVMedicalRecordCategoryViewController::_pushControllerForAllRecordsAnimated(bool animated) {
    const auto& counts = profile_->medicalRecordCountProvider();
    const int64_t count = counts ? orZero(counts->allRecordsCount()) : 0;
    auto page = QVMedicalRecordTimelineViewController::initWithProfileShowInitialSearchBar(profile_, count > 0);
    // This timeline is created without a category, so its title is set here.
    page->navigationItem()->setTitle(L("ALL_RECORDS"));
    neverLargeTitle(page);
    _push(page, animated);
    _addActivityForUserActivitySection(ActivitySection::AllRecords, page);
    return page;
}

std::shared_ptr<UXViewController> QVMedicalRecordCategoryViewController::_pushControllerForUnknownRecordsAnimated(bool animated) {
    const auto& unknown = QVMedicalRecordDisplayItemProvider::unknownRecordCategory();
    const auto& counts = profile_->medicalRecordCountProvider();
    // With no unknown records, or no way to count them, no page opens and null is returned. A tap
    // then has no effect, and restoration gets null as well.
    if (!counts || orZero(counts->numberOfRecordsForCategory(unknown)) == 0) return nullptr;
    // No search bar is asked for, although the check above has just made sure that there are
    // records.
    auto page = QVMedicalRecordTimelineViewController::initWithProfileCategoryShowInitialSearchBar(profile_, unknown, false);
    neverLargeTitle(page);
    _push(page, animated);
    _addActivityForUserActivitySection(ActivitySection::UnknownRecords, page);
    return page;
}

std::shared_ptr<UXViewController> QVMedicalRecordCategoryViewController::_pushControllerForCDADocumentsAnimated(bool animated) {
    std::vector<XJDisplayTypeRef> types;
    // The documents page needs this type first in its list, and it is the one type passed.
    if (auto type = profile_->displayTypeController()->displayTypeWithIdentifier(kClinicalDocumentDisplayTypeID)) types.push_back(type);
    auto category = profile_->displayCategoryController()->categoryWithID(kHealthRecordsDisplayCategoryID);
    // The page does not keep the category and later looks one up through the display type. It is
    // passed because the creating method has a parameter for it.
    auto page = QVDocumentOverviewViewController::initWithDisplayTypesProfileTitleCategory(types, profile_, L("CLINICAL_DOCUMENTS"), category);
    neverLargeTitle(page);
    _push(page, animated);
    _addActivityForUserActivitySection(ActivitySection::Documents, page);
    return page;
}

std::shared_ptr<UXViewController> QVMedicalRecordCategoryViewController::_authorizationSettingsViewControllerForSource(const XJSourceRef& source) {
    return QVClinicalAuthorizationSettingsViewController::initWithProfileSource(profile_, source);
}

// Opens the access settings of one app and returns the responder for the rest of a restored chain.
// If the app cannot be found, a message page takes its place.
std::shared_ptr<QVUserActivityResponder> QVMedicalRecordCategoryViewController::_pushControllerForSourceAuthorization(const XJSourceRef& source,
                                                                                                                  bool animated) {
    KQErrorRef error;
    // The source is tested first because the fetch dereferences it. With a null source no fetch
    // runs, so the log below prints "(null)" and an empty error.
    if (source && xjui_fetchAppBundleWithError(*source, &error)) {
        auto page = _authorizationSettingsViewControllerForSource(source);
        // The source is known to be non-null here, which the recording method needs as it reads
        // the bundle identifier without a check.
        _addActivityForSourceAuthorization(source, page);
        _push(page, animated);
        return QVAsUserActivityResponder(page);
    }
    KQLogError(XJLogQuillmere(), "Failed to fetch app bundle for source %@: %{public}@", source ? source->description() : std::string("(null)"),
               error);
    auto message = QVSourceMessageViewController::initWithStyle(int64_t(UXTableViewStyle::Grouped));
    // No transition is recorded for the message page, so restoring later does not bring back a
    // failure.
    neverLargeTitle(message);
    _push(message, animated);
    // The empty responder stands for a page that takes no further steps, so a restored chain stops
    // here.
    return QVEmptyUserActivityResponder::emptyUserActivityResponder();
}

// ---- login flow, learn more, metric

void QVMedicalRecordCategoryViewController::_showClinicalOnboardingViewController() {
    // The flow is created by class name, so the result is a general object. The cast gives null if
    // nothing was made or if it is not a view controller.
    auto flow = kq::as<UXViewController>(QVMakeNamed("QVClinicalOnboardingOAuthNavigationViewController", profile_));
    if (!flow) {
        KQLogError(XJLogQuillmere(), "No login navigation to present");
        return;
    }
    QVPresentViewControllerClearOfTheRequest(std::static_pointer_cast<UXViewController>(shared_from_this()), flow);
}

void QVMedicalRecordCategoryViewController::medicalRecordPathmateCellDidTapGetStartedButton(QVMedicalRecordPathmateCell&) {
    // Starts the same flow as the add-account row, but posts no metric.
    _showClinicalOnboardingViewController();
}

void QVMedicalRecordCategoryViewController::medicalRecordPathmateCellDidTapLearnMoreButton(QVMedicalRecordPathmateCell&) {
    auto page = QVClinicalOnboardingLearnMoreViewController::init();
    neverLargeTitle(page);
    QVPresentViewControllerClearOfTheRequest(std::static_pointer_cast<UXViewController>(shared_from_this()),
                                            XJNavigationController::initWithRootViewController(page));
}

// Names the one onboarding step reported from here; the general method below takes the step as a
// number.
void QVMedicalRecordCategoryViewController::_postOWDMetricForAddingAccount() { _postOWDOnboardingMetricForType(kOnboardingStepAddAccount); }

void QVMedicalRecordCategoryViewController::_postOWDOnboardingMetricForType(uint32_t type) {
    auto event = RecordsOnboardingMetricEvent::init();
    event->setStepType(type);
    OWDPostMetric(RecordsOnboardingMetricIdentifier, event);
}

// ---- activities

void QVMedicalRecordCategoryViewController::_addTransition(const KQDictionary& transition, const std::shared_ptr<KQObject>& newResponder) {
    // All recorded steps go through here: this page is the old responder, the new page the next
    // one, and the dictionary tells applyTransitionActivity what to open when the chain is
    // restored.
    profile_->userActivityManager()->transitionActivityForResponderNewResponderTransitionDictionary(
        kq::as<QVMedicalRecordCategoryViewController>(shared_from_this()), QVAsUserActivityResponder(newResponder), transition);
}

void QVMedicalRecordCategoryViewController::_addActivityForMedicalRecordCategory(const QVMedicalRecordCategoryRef& category,
                                                                                const std::shared_ptr<KQObject>& newResponder) {
    KQDictionary transition;
    // Stores the type number, not the category itself. Restoration searches sortedCategories_ for
    // it, so a category missing from that list cannot be reopened.
    transition.set(QVMedicalRecordCategoryActivityKey, KQValue(category->categoryType()));
    _addTransition(transition, newResponder);
}

void QVMedicalRecordCategoryViewController::_addActivityForUserActivitySection(ActivitySection section,
                                                                              const std::shared_ptr<KQObject>& newResponder) {
    KQDictionary transition;
    // The enum's number is written as it is and cast back on restoration, so renumbering
    // QVMedicalRecordUserActivitySection would make recorded activities open another page.
    transition.set(QVMedicalRecordUserActivitySectionKey, KQValue(int64_t(section)));
    _addTransition(transition, newResponder);
}

void QVMedicalRecordCategoryViewController::_addActivityForSourceAuthorization(const XJSourceRef& source,
                                                                              const std::shared_ptr<KQObject>& newResponder) {
    KQDictionary transition;
    // The bundle identifier is enough to find the source again through the clinical sources
    // provider. The source must not be null.
    transition.set(QVMedicalRecordCategoryAuthorizationBundleIdentifierKey, KQValue(source->bundleIdentifier()));
    _addTransition(transition, newResponder);
}

void QVMedicalRecordCategoryViewController::_updateActivityForViewDidAppear() {
    // Records this page as the current activity under its present title, without a dictionary or
    // keywords.
    profile_->userActivityManager()->changeActivityForResponderActivityDictionaryTitleKeywords(
        kq::as<QVMedicalRecordCategoryViewController>(shared_from_this()), std::nullopt, navigationItem()->title(), std::nullopt);
}

// ---- restoration

void QVMedicalRecordCategoryViewController::applyChangeActivity(const KQDictionary& activity) {
    // Onboarding is the one change this page reacts to. Any other activity leaves it as it is.
    if (!activity.contains(XJOnboardingActivityKey)) return;
    // Made on first need and kept in the member, so the onboarding it starts outlives this call
    // and a later activity meets the same manager.
    if (!deepLinkOnboardingManager_) deepLinkOnboardingManager_ = QVMakeNamed("QVClinicalOnboardingManager", profile_);
    if (!deepLinkOnboardingManager_) {
        KQLogError(XJLogQuillmere(), "No onboarding manager for a restored onboarding activity");
        return;
    }
    // The manager was made by name and is known here as a general object, so the method is called
    // through its selector. The string must match the registered selector exactly, as the compiler
    // cannot check it.
    KQSelectors::perform(deepLinkOnboardingManager_, "onboardWithActivity:", KQArray{KQValue(activity)});
}

std::shared_ptr<QVUserActivityResponder> QVMedicalRecordCategoryViewController::applyTransitionActivity(const KQDictionary& activity) {
    // The key present decides which page to rebuild, with the category looked at first. An
    // activity with neither of these keys goes to the section handler, which logs it if its own
    // key is missing too.
    if (activity.contains(QVMedicalRecordCategoryActivityKey)) return _handlePushMedicalRecordCategoryActivity(activity);
    if (activity.contains(QVMedicalRecordCategoryAuthorizationBundleIdentifierKey)) return _handlePushSourceAuthorizationActivity(activity);
    return _handlePushMedicalRecordSectionUserActivity(activity);
}

// Finds the category of a recorded type number. With types 3, 5 and 5 in the list, 3 returns its
// category, while 5 returns null because it does not say which one was meant.
QVMedicalRecordCategoryRef QVMedicalRecordCategoryViewController::_medicalRecordCategoryForCategoryType(int64_t type) const {
    QVMedicalRecordCategoryRef found;
    for (const auto& category : sortedCategories_) {
        if (category->categoryType() != type) continue;
        if (found) return nullptr;  // only a single match counts
        found = category;
    }
    return found;
}

std::shared_ptr<QVUserActivityResponder> QVMedicalRecordCategoryViewController::_handlePushMedicalRecordCategoryActivity(const KQDictionary& activity) {
    const int64_t type = activity.get(QVMedicalRecordCategoryActivityKey).integerValue();
    // Pushed without animation, since a restored chain may open several pages in a row. An unknown
    // or ambiguous type falls through to the log and the empty responder.
    if (auto category = _medicalRecordCategoryForCategoryType(type)) return QVAsUserActivityResponder(_pushControllerForCategory(category, false));
    KQLogError(XJLogQuillmere(), "Cannot push view for unknown category %li", long(type));
    return QVEmptyUserActivityResponder::emptyUserActivityResponder();
}

std::shared_ptr<QVUserActivityResponder> QVMedicalRecordCategoryViewController::_handlePushSourceAuthorizationActivity(const KQDictionary& activity) {
    const std::string bundleIdentifier = activity.get(QVMedicalRecordCategoryAuthorizationBundleIdentifierKey).stringValue();
    // The search covers sources that ask for access to clinical types. An app that no longer does
    // so is not found, and the chain ends with the empty responder.
    if (auto source = profile_->clinicalSourcesDataProvider()->appSourceRequestingAuthorizationForClinicalTypeWithBundleIdentifier(bundleIdentifier))
        return _pushControllerForSourceAuthorization(source, false);
    KQLogError(XJLogQuillmere(), "Unable to retrieve source with bundle identifier %@ requesting clinical types", bundleIdentifier);
    return QVEmptyUserActivityResponder::emptyUserActivityResponder();
}

std::shared_ptr<QVUserActivityResponder> QVMedicalRecordCategoryViewController::_handlePushMedicalRecordSectionUserActivity(
    const KQDictionary& activity) {
    const KQValue section = activity.get(QVMedicalRecordUserActivitySectionKey);
    // The presence of the key is tested, not its number, so any recorded number is passed on and
    // the section switch decides whether it is known.
    if (!activity.contains(QVMedicalRecordUserActivitySectionKey)) {
        KQLogError(XJLogQuillmere(), "Cannot push view for unknown activity section %li", 0L);
        return QVEmptyUserActivityResponder::emptyUserActivityResponder();
    }
    auto page = _pushControllerForUserActivitySection(section.integerValue(), false);
    // An unknown section number, or unknown records that have since gone, gives no page. The
    // answer is then null and not the empty responder used for a missing key.
    return page ? QVAsUserActivityResponder(page) : nullptr;
}

// ---- feedback prompt

void QVMedicalRecordCategoryViewController::_configureNavigationItems() {
    // The button needs an internal install on which the setting to hide it is off.
    if (!XJBehavior::isOrvaneInternalInstall() || KQUserDefaults::standardUserDefaults()->boolForKey(kXJInternalSettingsKeyHideBugReportButton)) {
        // Setting null also removes a button from an earlier call, so the method can run again
        // after the setting has changed.
        navigationItem()->setRightBarButtonItemAnimated(nullptr, false);
        return;
    }
    // The button belongs to the navigation item, which the page owns. A strong pointer in its
    // action would keep the page alive for good.
    auto weak = weakPage();
    auto button = UXBarButtonItem::initWithTitleStyleAction("", UXBarButtonItemStyle::Plain, [weak](UXBarButtonItem&) {
        if (auto page = weak.lock()) page->_presentFeedbackPrompt();
    });
    // The button was made with an empty title, so this image is all there is to see of it.
    button->setImage(UXImage::imageNamedInBundleScale("bug_report_glyph", nullptr, 0));
    navigationItem()->setRightBarButtonItemAnimated(button, false);
}

void QVMedicalRecordCategoryViewController::_presentFeedbackPrompt() {
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(QVHealthRecordsFeedbackTitle, QVHealthRecordsFeedbackMessage,
                                                                                UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(QVHealthRecordsFeedbackFileAction, UXAlertActionStyle::Default, [](UXAlertAction&) {
        KQErrorRef error;
        // The address is built when the action is tapped. The handler captures nothing from the
        // page, and a failure to open it is logged without telling the user.
        if (!AWApplicationWorkspace::defaultWorkspace()->openURLWithOptions(XJInternalBugReportURLString(feedbackReport()), {}, &error))
            KQLogError(XJLogQuillmere(), "Unable to open the bug report: %{public}@", error);
    }));
    // Needs no handler, because choosing it has nothing to do beyond closing the alert.
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(QVHealthRecordsFeedbackCancelAction, UXAlertActionStyle::Cancel, nullptr));
    presentViewControllerAnimatedCompletion(alert, true, nullptr);
}
