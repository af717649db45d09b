#pragma once

// The authorization settings page of one source: the usage texts on top,
// then the types the source asked to update and those it asked to read,
// each as a row with the current decision. A recording page: a tap on a
// type row flips that decision through the authorization controller and
// is kept in `toggledTypes`. Sections are numbered: 0 the descriptions,
// 2 update (XJAuthorizationSectionUpdate), 4 read (XJAuthorizationSectionShare);
// a subclass may add its own numbers between them. Main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/stores/health/XJAuthorization.h"

inline constexpr int64_t XJAuthorizationSectionDescription = 0;

class XJAuthorizationSettingsViewController : public XJTableViewController {
    KQ_CLASS(XJAuthorizationSettingsViewController, XJTableViewController)

public:
    static std::shared_ptr<XJAuthorizationSettingsViewController> initWithHealthStoreStyle(std::shared_ptr<XJHealthStore> store,
                                                                                          UXTableViewStyle style);
    const std::shared_ptr<XJHealthStore>& healthStore() const { return store_; }
    const XJSourceRef& source() const { return source_; }
    void setSource(XJSourceRef source) { source_ = std::move(source); }
    const std::shared_ptr<XJSourceAuthorizationController>& authorizationController() const { return controller_; }
    void setAuthorizationController(std::shared_ptr<XJSourceAuthorizationController> controller) { controller_ = std::move(controller); }
    void setShareUsageDescription(std::optional<std::string> text) { shareDescription_ = std::move(text); }
    void setReadUsageDescription(std::optional<std::string> text) { readDescription_ = std::move(text); }
    const std::optional<std::string>& shareUsageDescription() const { return shareDescription_; }
    const std::optional<std::string>& readUsageDescription() const { return readDescription_; }
    // Why the source asks for a research study; shown after the other two.
    void setResearchStudyUsageDescription(std::optional<std::string> text) { researchDescription_ = std::move(text); }
    const std::optional<std::string>& researchStudyUsageDescription() const { return researchDescription_; }

    // The section numbers shown for the controller, in table order: 0, then 2
    // and 4 when the source asked for types there.
    virtual std::vector<int64_t> sectionsForAuthController(const XJSourceAuthorizationController* controller);
    // The section number of a table section (-1 beyond the last).
    int64_t authorizationSectionForSection(int64_t section) const;
    // Rebuilds the sections from the controller and reloads the table.
    void reloadAuthorizationSettings();
    void viewDidLoad() override;

    int64_t numberOfSectionsInTableView(UXTableView& table) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

    const std::vector<std::pair<int64_t, std::string>>& toggledTypes() const { return toggled_; }

protected:
    XJAuthorizationSettingsViewController() = default;
    void _initWithHealthStoreStyle(std::shared_ptr<XJHealthStore> store, UXTableViewStyle style);

private:
    std::vector<XJObjectTypeRef> typesOf(int64_t number) const;
    std::shared_ptr<XJHealthStore> store_;
    XJSourceRef source_;
    std::shared_ptr<XJSourceAuthorizationController> controller_;
    std::optional<std::string> shareDescription_, readDescription_, researchDescription_;
    std::vector<int64_t> sections_;
    std::vector<std::pair<int64_t, std::string>> toggled_;
};
