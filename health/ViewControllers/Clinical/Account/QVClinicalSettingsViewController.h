/*
 * These types form a table-based settings flow in which the page returns section classes, and each
 * section supplies its own row count, cells and selection handling. A selection is given a
 * completion along with the row and cell. Opt-in state is kept in memory by its section, next to
 * the methods that fetch and set it. Types with a static init function keep their constructors
 * protected, so they are created as shared pointers. References back to a text delegate and a
 * profile are weak, so either can be gone by the time it is read.
 */
#pragma once

// The health-records settings: the data-collection opt-in (held by the health
// daemon), the page of the files collected under it, the about-privacy page;
// and one app's health-records authorization settings. Main queue.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/QVUserActivityManager.h"
#include "health/ViewControllers/QVTableViewController.h"
#include "platform/kits/healthinterface/XJSourceAuthorizationPages.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXTextView.h"

// The one address the footer's link opens, whatever link detection finds.
inline constexpr const char QVClinicalSettingsShareHealthDataSettingsURL[] = "settingshost:root=Privacy&path=PROBLEM_REPORTING/SHARE_HEALTH_DATA";

// Being a UXTextViewDelegate itself, this controller is of the type the footer layout's
// setTextViewDelegate accepts, and link taps arrive at the URL method below.
class QVClinicalSettingsViewController : public QVHealthTableViewController, public UXTextViewDelegate {
    KQ_CLASS(QVClinicalSettingsViewController, QVHealthTableViewController)

public:
    static std::shared_ptr<QVClinicalSettingsViewController> initWithStyleProfile(UXTableViewStyle style, std::shared_ptr<QVProfile> profile);
    // Returns class descriptors, not section objects; the raw pointers carry no ownership.
    std::vector<const KQClass*> tableViewSectionClasses() const override;
    void viewDidLoad() override;
    std::shared_ptr<UXView> tableViewViewForFooterInSection(UXTableView& table, int64_t section) override;
    bool textViewShouldInteractWithURLInRangeInteraction(UXTextView& textView, const KQURL& url, UXRange range,
                                                         UXTextItemInteraction interaction) override;

protected:
    QVClinicalSettingsViewController() = default;
};

class QVClinicalSettingsOptInSection : public QVTableViewSection {
    KQ_CLASS(QVClinicalSettingsOptInSection, QVTableViewSection)

public:
    void viewWillAppear(bool animated) override;
    // The count is fixed whatever optIn_ holds, so the cell and selection methods must both handle
    // rows 0 and 1. Change all three together.
    uint64_t numberOfRows() override { return 2; }
    std::optional<std::string> titleForHeader() override;
    std::shared_ptr<UXTableViewCell> cellForRowTable(uint64_t row, UXTableView& table) override;
    void didSelectRowRepresentedByCellWithCompletion(uint64_t row, const std::shared_ptr<UXTableViewCell>& cell,
                                                     SelectionCompletion completion) override;
    void _handleOptInSwitchChanged(UXControl& control);
    void _fetchOptInStatus();
    // The status is an integer while optIn_ is a bool. The cancellation metric in the data
    // provider accepts only the value 1 as consent, so keep the two readings in step.
    void _setOptInStatus(int64_t status);
    // Returns the flag held in memory without asking the daemon, so it is only as fresh as the
    // last update.
    bool optIn() const { return optIn_; }

private:
    // Starts as false, so until a status is stored the section reads as not opted in.
    bool optIn_ = false;
};

class QVClinicalSettingsAboutSection : public QVTableViewSection {
    KQ_CLASS(QVClinicalSettingsAboutSection, QVTableViewSection)

public:
    // One fixed row, so the row argument of both methods below is 0.
    uint64_t numberOfRows() override { return 1; }
    std::shared_ptr<UXTableViewCell> cellForRowTable(uint64_t row, UXTableView& table) override;
    void didSelectRowRepresentedByCellWithCompletion(uint64_t row, const std::shared_ptr<UXTableViewCell>& cell,
                                                     SelectionCompletion completion) override;
};

// A row that opens a page of a given class.
class QVClinicalSettingsViewAnalyticsDataCell : public UXTableViewCell {
    KQ_CLASS(QVClinicalSettingsViewAnalyticsDataCell, UXTableViewCell)

public:
    // Registering and dequeuing must use the same string, or the table cannot match the cell to
    // its class.
    static std::string defaultReuseIdentifier() { return "QVClinicalSettingsViewAnalyticsDataCell"; }
    static std::shared_ptr<QVClinicalSettingsViewAnalyticsDataCell> initWithReuseIdentifier(std::string reuseIdentifier);
    const KQClass* viewControllerClass() const { return viewControllerClass_; }
    // Stores the pointer as given and does not check that the class is a view controller.
    void setViewControllerClass(const KQClass* kind) { viewControllerClass_ = kind; }

protected:
    QVClinicalSettingsViewAnalyticsDataCell() = default;

private:
    // Null until set, so test it before creating a page from it.
    const KQClass* viewControllerClass_ = nullptr;
};

// The footer of the opt-in: a text with the settings link.
class QVClinicalSettingsOptInLayout : public KQObject {
    KQ_CLASS(QVClinicalSettingsOptInLayout, KQObject)

public:
    static std::shared_ptr<QVClinicalSettingsOptInLayout> init();
    std::vector<std::shared_ptr<UXView>> instantiate();
    // Static, so the text can be built without a layout object and cannot depend on the delegate.
    static UXAttributedStringRef _footerTextViewString();
    std::shared_ptr<UXTextViewDelegate> textViewDelegate() const { return textViewDelegate_.lock(); }
    void setTextViewDelegate(std::weak_ptr<UXTextViewDelegate> delegate) { textViewDelegate_ = std::move(delegate); }

protected:
    QVClinicalSettingsOptInLayout() = default;

private:
    // Weak, so the layout does not keep its delegate alive or form an ownership cycle with it. The
    // getter returns null once the delegate is destroyed.
    std::weak_ptr<UXTextViewDelegate> textViewDelegate_;
};

class QVClinicalSettingsViewAnalyticsDataViewControllerFileCell : public UXTableViewCell {
    KQ_CLASS(QVClinicalSettingsViewAnalyticsDataViewControllerFileCell, UXTableViewCell)

public:
    static std::string defaultReuseIdentifier() { return "QVClinicalSettingsViewAnalyticsDataViewControllerFileCell"; }
    static std::shared_ptr<QVClinicalSettingsViewAnalyticsDataViewControllerFileCell> initWithReuseIdentifier(std::string reuseIdentifier);
    const std::string& filePath() const { return filePath_; }
    void setFilePath(std::string path);
    std::string description() const override;

protected:
    QVClinicalSettingsViewAnalyticsDataViewControllerFileCell() = default;

private:
    // Empty until setFilePath runs. Table cells are reused, so set it each time a cell is given to
    // a row, or the previous file's path stays.
    std::string filePath_;
};

class QVClinicalSettingsViewAnalyticsDataViewController : public XJTableViewController {
    KQ_CLASS(QVClinicalSettingsViewAnalyticsDataViewController, XJTableViewController)

public:
    static std::shared_ptr<QVClinicalSettingsViewAnalyticsDataViewController> init();
    void viewDidLoad() override;
    int64_t supportedInterfaceOrientations() const { return 2; }
    void fetchClinicalOptInDataCollectionFilePaths();
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::string description() const override;

    const std::shared_ptr<XJHealthRecordsStore>& healthRecordsStore() const { return healthRecordsStore_; }
    void setHealthRecordsStore(std::shared_ptr<XJHealthRecordsStore> store) { healthRecordsStore_ = std::move(store); }
    // Returns a reference to the live member, not a snapshot. Copy it if it must survive a change
    // to the list.
    const std::vector<std::string>& filePaths() const { return filePaths_; }

protected:
    QVClinicalSettingsViewAnalyticsDataViewController() = default;

private:
    // init takes no store, so this stays null until setHealthRecordsStore is called; set it before
    // starting work that needs the store.
    std::shared_ptr<XJHealthRecordsStore> healthRecordsStore_;
    std::vector<std::string> filePaths_;
};

class QVClinicalAuthorizationSettingsViewController : public XJClinicalAuthorizationSettingsViewController, public QVUserActivityResponder {
    KQ_CLASS(QVClinicalAuthorizationSettingsViewController, XJClinicalAuthorizationSettingsViewController)

public:
    // Unavailable: raises an invalid-argument exception.
    static std::shared_ptr<QVClinicalAuthorizationSettingsViewController> initWithContextStyle(
        std::shared_ptr<XJClinicalAuthorizationSequenceContext> context, UXTableViewStyle style);
    static std::shared_ptr<QVClinicalAuthorizationSettingsViewController> initWithProfileSource(const std::shared_ptr<QVProfile>& profile,
                                                                                               XJSourceRef source);
    // Static, so the context can be prepared from a profile and source before any controller
    // exists.
    static std::shared_ptr<XJClinicalAuthorizationSequenceContext> contextUsingProfileSource(const std::shared_ptr<QVProfile>& profile,
                                                                                             const XJSourceRef& source);
    // Intentionally does nothing: this page adds nothing to the activity dictionary when the
    // activity changes.
    void applyChangeActivity(const KQDictionary&) override {}
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary&) override;
    // Gives a strong reference, or null if the profile is gone. Hold the result while using it
    // instead of calling this repeatedly.
    std::shared_ptr<QVProfile> profile() const { return profile_.lock(); }

protected:
    QVClinicalAuthorizationSettingsViewController() = default;

private:
    // Weak, so an open settings page does not extend the life of the profile.
    std::weak_ptr<QVProfile> profile_;
};
