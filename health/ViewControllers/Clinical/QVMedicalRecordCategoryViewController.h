/*
 * Declares the table page that leads into the health records, together with the cells and the
 * download bar it shows. Accounts, counts and the ingestion state arrive through setters and
 * listener callbacks, and small checks such as hasAccounts() and hasDocuments() turn them into
 * decisions about what the page holds. The section kinds on display are cached as a list, and
 * table section numbers are translated to kinds and back, so the cache has to be dropped when an
 * input changes that list. Taps and restored activities lead to the same pages: opening one can be
 * recorded as a transition dictionary, which applyTransitionActivity() takes back in later.
 */
#pragma once

// The root of the health records: the introduction card without accounts;
// with accounts the record categories and their counts, the accounts, the
// apps that ask for records, unknown records, settings, privacy and the
// documents row. Counts, documents and the download bar follow the count
// provider and the health-records store while the page lives, and while it is
// on screen the health-records badge stays at zero. Main queue.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/Models/Clinical/QVMedicalRecordCategory.h"
#include "health/QVUserActivityManager.h"
#include "health/Utilities/QVCancellationToken.h"
#include "health/ViewControllers/Clinical/DataProviders/QVMedicalRecordCountProvider.h"
#include "health/Views/Clinical/QVMedicalRecordPathmateCell.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJClinicalAccount.h"
#include "platform/stores/health/XJSource.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXStoppablePropertyAnimator.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXTableViewHighlighting.h"

// Forward declarations are enough here because both types appear only behind shared_ptr or
// references; a source file that calls their members needs the full headers.
class QVProfile;
class QVClinicalSourcesDataProvider;

inline constexpr const char QVBadgeForHealthRecordsUpdateUserDefault[] = "BadgeForHealthRecordsUpdate";
inline constexpr double QVMedicalRecordDownloadIndicatorHeight = 44;
// The store's state while the daemon downloads records.
inline constexpr int64_t QVHealthRecordsIngestionStateDownloading = 3;

// The page's transition dictionaries hold exactly one of these keys.
inline constexpr const char QVMedicalRecordCategoryActivityKey[] = "_HealthPushMedicalRecordCategoryActivityKey";
// Dictionaries are matched by the string, not by the constant's name, and the strings follow no
// common pattern. Changing one would leave a dictionary saved under the old string without a
// handler.
inline constexpr const char QVMedicalRecordCategoryAuthorizationBundleIdentifierKey[] = "QVMedicalRecordCategoryAuthorizationBundleIdentifierKey";
inline constexpr const char QVMedicalRecordUserActivitySectionKey[] = "_HealthPushMedicalRecordUserActivitySectionKey";

// These numbers travel inside the transition dictionary, so existing values must keep their
// meaning. They start at 1, so a 0 matches no enumerator.
enum class QVMedicalRecordUserActivitySection : int64_t {
    AllRecords = 1,
    UnknownRecords = 2,
    Documents = 3,
};

// The feedback prompt of internal installs.
inline constexpr const char QVHealthRecordsFeedbackTitle[] = "Rivora Records Feedback";
inline constexpr const char QVHealthRecordsFeedbackMessage[] = "Please let us know how we can improve Clinical Rivora Records.";
inline constexpr const char QVHealthRecordsFeedbackFileAction[] = "File Snagbook";
inline constexpr const char QVHealthRecordsFeedbackCancelAction[] = "Cancel";

// The values name kinds of section and are not table positions. With Categories, Accounts and
// Settings on display, Settings would sit in table section 2 although its value is 3; convert with
// _categoryForSection() and _tableViewSectionForCategorySection() instead of casting.
enum class QVMedicalRecordCategorySection : int64_t {
    Categories = 0,
    Accounts = 1,
    UnknownRecords = 2,
    Settings = 3,
    Privacy = 4,
    AppAuthorization = 5,
    Documents = 6,
};

// Always the value-1 style: title left, detail right.
class QVMedicalRecordCategoryCell : public UXTableViewCell {
    KQ_CLASS(QVMedicalRecordCategoryCell, UXTableViewCell)

public:
    // Callers come through this factory because the constructor is protected. The style parameter
    // does not change the value-1 layout.
    static std::shared_ptr<QVMedicalRecordCategoryCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style, std::string reuseIdentifier);

protected:
    QVMedicalRecordCategoryCell() = default;
};

// One app asking for clinical types; its icon arrives later and is kept only
// while the cell still shows that app.
class QVMedicalRecordAppAuthorizationCell : public QVMedicalRecordCategoryCell {
    KQ_CLASS(QVMedicalRecordAppAuthorizationCell, QVMedicalRecordCategoryCell)

public:
    static std::shared_ptr<QVMedicalRecordAppAuthorizationCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                             std::string reuseIdentifier);
    const XJSourceRef& source() const { return source_; }
    // Reuse can hand the cell from app A to app B while A's icon is still loading. An arriving
    // icon therefore has to be compared with source_ before it is shown, or B's row would carry
    // A's icon.
    void setSource(XJSourceRef source);

protected:
    QVMedicalRecordAppAuthorizationCell() = default;

private:
    XJSourceRef source_;
};

class QVMedicalRecordCategoriesHeaderFooterView : public UXTableViewHeaderFooterView {
    KQ_CLASS(QVMedicalRecordCategoriesHeaderFooterView, UXTableViewHeaderFooterView)

public:
    static std::shared_ptr<QVMedicalRecordCategoriesHeaderFooterView> initWithReuseIdentifier(std::string reuseIdentifier);

protected:
    QVMedicalRecordCategoriesHeaderFooterView() = default;
};

// The bar at the bottom while records download: one centred footnote label.
class QVMedicalRecordCategoriesDownloadIndicatorView : public UXView {
    KQ_CLASS(QVMedicalRecordCategoriesDownloadIndicatorView, UXView)

public:
    static std::shared_ptr<QVMedicalRecordCategoriesDownloadIndicatorView> initWithFrame(GRRect frame);
    const std::shared_ptr<UXLabel>& downloadIndicatorLabel() const { return label_; }
    // Any trait change sets the label's font again.
    void traitCollectionDidChange(const UXTraitCollection& previous) override;

protected:
    QVMedicalRecordCategoriesDownloadIndicatorView() = default;

private:
    // Shared by creation and trait changes, so the label's font is chosen in one place and follows
    // a new text size.
    void _updateFont();
    std::shared_ptr<UXLabel> label_;
};

// One account: title, error or subtitle, and its logo (cancelled on reuse).
class QVClinicalAccountCell : public UXTableViewCell {
    KQ_CLASS(QVClinicalAccountCell, UXTableViewCell)

public:
    // One source for the identifier, so that registering the cell and dequeuing it cannot drift
    // apart.
    static std::string defaultReuseIdentifier() { return "QVClinicalAccountCell"; }
    static std::shared_ptr<QVClinicalAccountCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style, std::string reuseIdentifier);
    // Cancels the logo fetch of the previous account; without that a slow fetch could put the old
    // logo on the row's next account.
    void prepareForReuse() override;
    // The provider supplies the logo asynchronously, so the cell can be on screen before the image
    // is there. The fetch is tracked by token_.
    void configureWithAccountDataProvider(const XJClinicalAccountRef& account, const std::shared_ptr<QVClinicalSourcesDataProvider>& provider);
    const QVCancellationTokenRef& fetchCancellationToken() const { return token_; }

protected:
    QVClinicalAccountCell() = default;

private:
    // The logo fetch of the account now shown; empty until a fetch has been started.
    QVCancellationTokenRef token_;
};

// The page is its own table delegate, count observer, ingestion listener and activity responder.
// Callbacks from these sources can arrive in any order, so each has to cope with a table that does
// not yet reflect the others' changes.
class QVMedicalRecordCategoryViewController : public XJTableViewController,
                                              public UXTableViewHighlightDelegate,
                                              public QVMedicalRecordPathmateCellDelegate,
                                              public QVMedicalRecordCountProviderObserver,
                                              public XJHealthRecordsIngestionStateListener,
                                              public QVUserActivityResponder {
    KQ_CLASS(QVMedicalRecordCategoryViewController, XJTableViewController)

public:
    static std::shared_ptr<QVMedicalRecordCategoryViewController> initWithProfile(std::shared_ptr<QVProfile> profile);
    ~QVMedicalRecordCategoryViewController() override;
    // Registers the page's factory under its class name.
    static void registerNamedFactory();

    void reloadData();
    // Going from no accounts to some, or back, flips hasAccounts() and with it the whole page
    // between the introduction card and the record sections, not just the account rows.
    void setAccounts(std::vector<XJClinicalAccountRef> accounts);
    // Only a change between zero and non-zero flips shouldShowUnknownRecords(). From 0 to 4 the
    // section has to appear; from 4 to 5 the same sections stay.
    void setCountOfUnknownRecords(uint64_t count);
    // Crossing zero decides whether the documents row exists: 0 to 1 makes hasDocuments() true,
    // while 1 to 6 leaves it true and changes just the number.
    void setCDASampleCount(int64_t count);
    void updateIngestionState();
    void updateForNewHealthRecordsIngestionState();
    // Calls can come while an earlier show or hide is still animating, which is why the page keeps
    // a stoppable animator and the bar's bottom constraint as fields.
    void _toggleDownloadIndicatorViewShowHideState(bool show);
    void beginSupressingBadgeUpdates();
    void startBackgroundUpdatesOfBadgesSoWeCanClearThem();
    // Drops the cached list, which also destroys the vector, so a reference obtained earlier from
    // sectionsToDisplay() must not be used after this call.
    void resetSectionsToDisplay() { sectionsToDisplay_.reset(); }
    // Not const because it can fill the cache on demand. Section counts, rows and titles should
    // all be derived from this one list, so that they agree within a table update.
    const std::vector<QVMedicalRecordCategorySection>& sectionsToDisplay();
    QVMedicalRecordCategorySection _categoryForSection(int64_t section);
    // Empty when the kind is not on display, so check the result before building an index path
    // from it.
    std::optional<int64_t> _tableViewSectionForCategorySection(QVMedicalRecordCategorySection kind);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    int64_t numberOfSectionsInTableView(UXTableView& table) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView& table, int64_t section) override;
    // An empty result leaves the height to the table, which differs from answering 0.
    std::optional<double> tableViewHeightForHeaderInSectionOfTable(UXTableView& table, int64_t section) override;
    std::optional<std::string> tableViewTitleForFooterInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXView> tableViewViewForHeaderInSection(UXTableView& table, int64_t section) override;
    bool tableViewShouldHighlightRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    // Returning an optional lets the page refuse a selection, apart from whether the row
    // highlights.
    std::optional<UXIndexPath> tableViewWillSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    bool tableViewShouldDrawTopSeparatorForSection(UXTableView&, int64_t) override { return true; }
    bool tableViewShouldDrawBottomSeparatorForSection(UXTableView&, int64_t) override { return true; }

    void medicalRecordCountProviderDidUpdateCountForCategories(QVMedicalRecordCountProvider& provider,
                                                               const std::vector<QVMedicalRecordCategoryRef>& categories) override;
    void medicalRecordCountProviderDidUpdateCountForSampleTypes(QVMedicalRecordCountProvider& provider,
                                                                const std::vector<XJObjectTypeRef>& sampleTypes) override;
    void medicalRecordCountProviderDidUpdateAllRecordsCount(QVMedicalRecordCountProvider& provider) override;
    // Carries the new state as a raw number. The field behind it is atomic, but views still have
    // to be updated on the main queue.
    void healthRecordsIngestionStateDidChange(int64_t state) override;
    void medicalRecordPathmateCellDidTapGetStartedButton(QVMedicalRecordPathmateCell&) override;
    void medicalRecordPathmateCellDidTapLearnMoreButton(QVMedicalRecordPathmateCell&) override;
    bool isClinicalRootViewController() const { return true; }

    // ---- what a tap opens, the activities and restoration
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void _handleTappingAtAllRecordsCell();
    // The index counts categories, not table rows. It is unsigned, so a caller that subtracts
    // leading rows must rule those rows out first: 0 minus 1 would wrap to a huge index.
    void _handleTappingAtCategoryCellAtIndex(size_t index);
    void _handleTappingAtUnknownRecordsCell();
    void _handleTappingAtAccountCellAtIndex(size_t index);
    void _handleTappingAtAddAccountCell();
    void _handleTappingAtSettingsCell();
    void _handleTappingAtPrivacyCell();
    void _handleTappingAtCDADocumentsCell();
    // Each answers the page it opened; none when it opened nothing.
    std::shared_ptr<UXViewController> _pushControllerForCategory(const QVMedicalRecordCategoryRef& category, bool animated);
    // Takes the raw number because it can come from a restored dictionary and need not match an
    // enumerator: 2 is UnknownRecords, while 4 names no section.
    std::shared_ptr<UXViewController> _pushControllerForUserActivitySection(int64_t section, bool animated);
    std::shared_ptr<UXViewController> _pushControllerForAllRecordsAnimated(bool animated);
    std::shared_ptr<UXViewController> _pushControllerForUnknownRecordsAnimated(bool animated);
    std::shared_ptr<UXViewController> _pushControllerForCDADocumentsAnimated(bool animated);
    // The settings page, or the message page (answering the empty responder) when the app is gone.
    std::shared_ptr<QVUserActivityResponder> _pushControllerForSourceAuthorization(const XJSourceRef& source, bool animated);
    std::shared_ptr<UXViewController> _authorizationSettingsViewControllerForSource(const XJSourceRef& source);
    void _handleTappingAtAppAuthorizationCellAtIndex(size_t index);
    void _showClinicalOnboardingViewController();
    void _postOWDMetricForAddingAccount();
    void _postOWDOnboardingMetricForType(uint32_t type);
    void _updateActivityForViewDidAppear();
    void _configureNavigationItems();
    void _presentFeedbackPrompt();
    void applyChangeActivity(const KQDictionary& activity) override;
    // Looks at which of the page's keys the dictionary holds and passes it to the matching
    // _handlePush... method. The result is the responder of the page that was opened.
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary& activity) override;
    std::shared_ptr<QVUserActivityResponder> _handlePushMedicalRecordCategoryActivity(const KQDictionary& activity);
    std::shared_ptr<QVUserActivityResponder> _handlePushSourceAuthorizationActivity(const KQDictionary& activity);
    std::shared_ptr<QVUserActivityResponder> _handlePushMedicalRecordSectionUserActivity(const KQDictionary& activity);
    // Turns the type number kept in an activity back into a category object, since the dictionary
    // cannot hold the object itself.
    QVMedicalRecordCategoryRef _medicalRecordCategoryForCategoryType(int64_t type) const;
    // The onboarding manager of restored onboarding activities, made by class name on first use.
    const std::shared_ptr<KQObject>& deepLinkOnboardingManager() const { return deepLinkOnboardingManager_; }

    bool hasAccounts() const { return !accounts_.empty(); }
    // The count is signed, so a negative value counts as no documents, just like 0.
    bool hasDocuments() const { return CDASampleCount_ > 0; }
    bool shouldShowUnknownRecords() const { return countOfUnknownRecords_ != 0; }
    // Both conditions are needed: with state 3 but no accounts this is false, so the introduction
    // card never counts as downloading.
    bool isDownloadingRecords() const { return hasAccounts() && ingestionState() == QVHealthRecordsIngestionStateDownloading; }

    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const std::vector<XJClinicalAccountRef>& accounts() const { return accounts_; }
    uint64_t countOfUnknownRecords() const { return countOfUnknownRecords_; }
    const std::vector<QVMedicalRecordCategoryRef>& sortedCategories() const { return sortedCategories_; }
    int64_t CDASampleCount() const { return CDASampleCount_; }
    const std::shared_ptr<QVMedicalRecordCategoriesDownloadIndicatorView>& downloadIndicatorView() const { return downloadIndicatorView_; }
    const UXLayoutConstraintRef& downloadIndicatorBottomConstraint() const { return downloadIndicatorBottomConstraint_; }
    const UXStoppablePropertyAnimatorRef& downloadIndicatorAnimator() const { return downloadIndicatorAnimator_; }
    bool showingIndicator() const { return showingIndicator_; }
    const std::optional<std::vector<XJSourceRef>>& authorizationSources() const { return authorizationSources_; }
    int64_t ingestionState() const { return ingestionState_.load(); }
    // Only stores the number. The download bar does not follow until one of the update methods
    // runs.
    void setIngestionState(int64_t state) { ingestionState_.store(state); }
    int notifyToken() const { return notifyToken_; }

protected:
    QVMedicalRecordCategoryViewController() = default;

private:
    void _setupObserver();
    void _triggerIngestion();
    void _loadCategories();
    void _loadAuthorizationSources();
    void _customizeTableViewForAccount();
    // Empty while the documents section is not on display, whereas _cdaSectionInsertIndex() always
    // has to name a place where it would go.
    std::optional<int64_t> _currentCDASectionNumber();
    int64_t _cdaSectionInsertIndex();
    std::optional<UXIndexPath> _documentsRowIndexPath();
    std::shared_ptr<UXTableViewCell> _categoryCell(UXTableView& table, const std::string& title, UXImageRef image,
                                                   std::optional<int64_t> count);
    void _updateCountInCategoryCell(const std::shared_ptr<UXTableViewCell>& cell, const QVMedicalRecordCategoryRef& category);
    std::shared_ptr<UXTableViewCell> _visibleCell(std::optional<UXIndexPath> path);
    // For callbacks that may outlive the page: they lock the weak pointer and do nothing when it
    // is empty, so pending work does not keep the page alive.
    std::weak_ptr<QVMedicalRecordCategoryViewController> weakPage();

    std::shared_ptr<QVProfile> profile_;
    std::vector<XJClinicalAccountRef> accounts_;
    uint64_t countOfUnknownRecords_ = 0;
    std::vector<QVMedicalRecordCategoryRef> sortedCategories_;
    int64_t CDASampleCount_ = 0;
    // An empty optional means the list has to be built again; an empty vector would be a finished
    // list without sections.
    std::optional<std::vector<QVMedicalRecordCategorySection>> sectionsToDisplay_;
    std::shared_ptr<QVMedicalRecordCategoriesDownloadIndicatorView> downloadIndicatorView_;
    UXLayoutConstraintRef downloadIndicatorBottomConstraint_;
    std::vector<UXLayoutConstraintRef> downloadIndicatorConstraints_;
    UXStoppablePropertyAnimatorRef downloadIndicatorAnimator_;
    bool showingIndicator_ = false;
    // Empty until a load has delivered, which keeps "not known yet" apart from "no app asks for
    // records".
    std::optional<std::vector<XJSourceRef>> authorizationSources_;
    // Atomic so that it can be stored and read from different queues. The neighbouring fields are
    // plain and belong to the main queue.
    std::atomic<int64_t> ingestionState_{0};
    // Starts at -1 instead of 0, so a page that has not registered yet does not seem to hold token
    // 0.
    int notifyToken_ = -1;
    // Allows a load of the asking apps that is still running to be cancelled.
    QVCancellationTokenRef loadAuthorizationSourcesCancellationToken_;
    std::shared_ptr<KQObject> deepLinkOnboardingManager_;
    // A login that added an account, while the login flow still covers the page.
    KQObserverToken loginCompletionObserver_;

    // Writes the dictionary that _handlePushMedicalRecordCategoryActivity() reads back; key and
    // value format must change on both sides together. The same pairing holds for the section and
    // source variants below.
    void _addActivityForMedicalRecordCategory(const QVMedicalRecordCategoryRef& category, const std::shared_ptr<KQObject>& newResponder);
    void _addActivityForUserActivitySection(QVMedicalRecordUserActivitySection section, const std::shared_ptr<KQObject>& newResponder);
    void _addActivityForSourceAuthorization(const XJSourceRef& source, const std::shared_ptr<KQObject>& newResponder);
    // The common last step for the three variants above: it records the finished dictionary
    // together with the responder that was opened.
    void _addTransition(const KQDictionary& transition, const std::shared_ptr<KQObject>& newResponder);
    void _push(const std::shared_ptr<UXViewController>& page, bool animated);
};
