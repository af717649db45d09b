#pragma once

// The apps that asked for health data and are still installed, in the
// store's order, plus one row for those that are gone; each app opens the
// authorization page that fits what it asked for.

#include <memory>
#include <optional>
#include <vector>

#include "health/ViewControllers/QVTableViewController.h"
#include "platform/stores/health/XJSource.h"

class QVAuthorizationSettingsViewController;

// A section of the Sources tab: the tab asks each to refetch its sources.
class QVSourceTableViewSection {
public:
    virtual ~QVSourceTableViewSection() = default;
    virtual void reloadSources() = 0;
};

class QVAppSourcesListTableViewSectionCell : public UXTableViewCell {
    KQ_CLASS(QVAppSourcesListTableViewSectionCell, UXTableViewCell)
public:
    static std::shared_ptr<QVAppSourcesListTableViewSectionCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                             std::string identifier);
    const XJSourceRef& source() const { return source_; }
    void setSource(XJSourceRef source) { source_ = std::move(source); }

protected:
    QVAppSourcesListTableViewSectionCell() = default;

private:
    XJSourceRef source_;
};

inline constexpr const char QVAppSourcesListCellIdentifier[] = "QVAppSourcesListTableViewSectionCell";
inline constexpr const char QVSourcesListUninstalledSourcesIdentifier[] = "QVSourcesListTableViewSectionUninstalledSources";
inline constexpr const char QVSourcesListNoSourcesIdentifier[] = "QVSourcesListTableViewSectionNoSources";

// The rows both sections of the tab show while loading and when empty.
std::shared_ptr<UXTableViewCell> QVSourcesListSpinnerCell(UXTableView& table);
std::shared_ptr<UXTableViewCell> QVSourcesListNoneCell(UXTableView& table);

class QVAppSourcesListTableViewSection : public QVTableViewSection, public QVSourceTableViewSection {
    KQ_CLASS(QVAppSourcesListTableViewSection, QVTableViewSection)
public:
    void reloadSources() override;
    void setSources(const std::vector<XJSourceRef>& sources);
    void viewWillAppear(bool animated) override;
    void applicationWillEnterForeground() override;

    uint64_t numberOfRows() override;
    std::optional<std::string> titleForHeader() override;
    std::optional<std::string> titleForFooter() override;
    std::shared_ptr<UXTableViewCell> cellForRowTable(uint64_t row, UXTableView& table) override;
    void didSelectRowRepresentedByCellWithCompletion(uint64_t row, const std::shared_ptr<UXTableViewCell>& cell,
                                                     SelectionCompletion completion) override;

    const std::optional<std::vector<XJSourceRef>>& installedSources() const { return installedSources_; }
    bool uninstalledSourcesExist() const { return uninstalledSourcesExist_; }
    const std::shared_ptr<QVAuthorizationSettingsViewController>& settingsViewController() const { return settingsViewController_; }
    XJSourceRef _sourceForRow(uint64_t row) const { return installedSources_->at(row); }
    std::shared_ptr<UXViewController> _viewControllerForSelectedSource(const XJSourceRef& source);

protected:
    QVAppSourcesListTableViewSection() = default;

private:
    std::shared_ptr<UXTableViewCell> _sourceCellForRow(uint64_t row, UXTableView& table);
    std::optional<std::vector<XJSourceRef>> installedSources_;
    bool uninstalledSourcesExist_ = false;
    std::shared_ptr<QVAuthorizationSettingsViewController> settingsViewController_;
};
