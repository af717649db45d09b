/*
 * Declares a page that is data source and delegate of its own table. Answers that don't change are
 * given inline here, while those that depend on sections_ are in the .cpp file. The prompt flag
 * ties the parts together: the fetch sets it, updateNextButton turns it into a title, and
 * _navigationAction reads it on a tap.
 */
#pragma once

// The page right after a provider account is connected: the account is
// connected and its records are being fetched, with the provider's brand, and
// one button that either leads on to the data-collection opt-in ("NEXT") or
// ends the flow ("DONE"). Main thread.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/stores/health/XJClinicalAccount.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXSupportedInterfaceOrientations.h"
#include "platform/ui/UXTableView.h"

class QVProfile;

// Has to be owned by a shared_ptr, since the callbacks and the table wiring use
// shared_from_this(). The protected constructor steers callers to initWithProfileAccount, which
// takes care of that.
class QVClinicalAccountEducationViewController : public XJViewController,
                                                 public UXTableViewDataSource,
                                                 public UXTableViewDelegate,
                                                 public UXInterfaceOrientationSource {
    KQ_CLASS(QVClinicalAccountEducationViewController, XJViewController)

public:
    static std::shared_ptr<QVClinicalAccountEducationViewController> initWithProfileAccount(std::shared_ptr<QVProfile> profile,
                                                                                           const XJClinicalAccountRef& account);
    // Call it once the button exists, because it may refresh the button before returning.
    void fetchShouldPromptForDataCollection();
    void updateNextButton();
    void loadView() override;
    void _setupSubviews();
    void _setupConstraints();
    UXInterfaceOrientationMask supportedInterfaceOrientations() const override { return UXInterfaceOrientationMask::Portrait; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void _computeSections();
    void _navigationAction();

    // Fixed, so it must match the three lists that _computeSections builds.
    int64_t numberOfSectionsInTableView(UXTableView&) override { return 3; }
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<double> tableViewHeightForHeaderInSectionOfTable(UXTableView&, int64_t) override { return 0.0; }
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView&, int64_t) override { return std::nullopt; }
    std::optional<std::string> tableViewTitleForFooterInSection(UXTableView&, int64_t) override { return std::nullopt; }
    // Refuses the selection of a row, in line with setAllowsSelection(false) on the table.
    std::optional<UXIndexPath> tableViewWillSelectRowAtIndexPath(UXTableView&, UXIndexPath) override { return std::nullopt; }
    // Together with the next method this frames section 1 with a line above and below, gives
    // section 2 a line above, and leaves section 0 without either.
    bool tableViewShouldDrawTopSeparatorForSection(UXTableView&, int64_t section) override { return section == 1 || section == 2; }
    bool tableViewShouldDrawBottomSeparatorForSection(UXTableView&, int64_t section) override { return section == 1; }

    const std::function<void()>& completionBlock() const { return completionBlock_; }
    // Run when the button is tapped while the prompt flag is false. The page stores the block, so
    // an owner of the page should capture itself weakly.
    void setCompletionBlock(std::function<void()> block) { completionBlock_ = std::move(block); }
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const XJClinicalAccountRef& account() const { return account_; }
    bool promptForDataCollection() const { return promptForDataCollection_; }
    // Stores the flag and nothing more; call updateNextButton afterwards to bring the title in
    // line.
    void setPromptForDataCollection(bool prompt) { promptForDataCollection_ = prompt; }
    const std::vector<std::vector<std::string>>& sections() const { return sections_; }
    // Doesn't reload the table, and the next viewWillAppear overwrites the value.
    void setSections(std::vector<std::vector<std::string>> sections) { sections_ = std::move(sections); }
    const std::shared_ptr<UXButton>& nextButton() const { return nextButton_; }
    void setNextButton(std::shared_ptr<UXButton> button) { nextButton_ = std::move(button); }
    const std::shared_ptr<UXTableView>& tableView() const { return tableView_; }
    void setTableView(std::shared_ptr<UXTableView> table) { tableView_ = std::move(table); }
    const std::shared_ptr<UXView>& footerView() const { return footerView_; }
    void setFooterView(std::shared_ptr<UXView> view) { footerView_ = std::move(view); }

protected:
    QVClinicalAccountEducationViewController() = default;

private:
    // False until the store answers, which on its own means "DONE".
    bool promptForDataCollection_ = false;
    std::function<void()> completionBlock_;
    std::shared_ptr<QVProfile> profile_;
    // The copy made at creation, or null if no account was given.
    XJClinicalAccountRef account_;
    // Indexed by section, then row; the value is the cell's reuse identifier.
    std::vector<std::vector<std::string>> sections_;
    // This button and the two views below are null until loadView has run, unless set from
    // outside.
    std::shared_ptr<UXButton> nextButton_;
    std::shared_ptr<UXTableView> tableView_;
    std::shared_ptr<UXView> footerView_;
};
