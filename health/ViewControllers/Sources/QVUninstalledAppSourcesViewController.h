#pragma once

// The apps that once asked for health data and are no longer installed;
// each opens what it left in the store. Fetched at every appearance; the
// page closes itself when none is left.

#include <memory>
#include <vector>

#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/stores/health/XJSource.h"

class QVProfile;

class QVUninstalledAppSourcesViewCell : public UXTableViewCell {
    KQ_CLASS(QVUninstalledAppSourcesViewCell, UXTableViewCell)
public:
    static std::shared_ptr<QVUninstalledAppSourcesViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style, std::string identifier);
    const XJSourceRef& source() const { return source_; }
    // The name and a disclosure indicator; the same source again changes nothing.
    void setSource(XJSourceRef source);

protected:
    QVUninstalledAppSourcesViewCell() = default;

private:
    XJSourceRef source_;
};

class QVUninstalledAppSourcesViewController : public XJTableViewController {
    KQ_CLASS(QVUninstalledAppSourcesViewController, XJTableViewController)
public:
    static std::shared_ptr<QVUninstalledAppSourcesViewController> init();
    void viewWillAppear(bool animated) override;
    void reloadSources();
    static std::vector<XJSourceRef> _uninstalledSourcesFromSources(const std::vector<XJSourceRef>& sources);

    int64_t numberOfSectionsInTableView(UXTableView&) override { return 1; }
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    void setProfile(std::shared_ptr<QVProfile> profile) { profile_ = std::move(profile); }
    const std::vector<XJSourceRef>& uninstalledSources() const { return sources_; }

protected:
    QVUninstalledAppSourcesViewController() = default;

private:
    std::shared_ptr<QVProfile> profile_;
    std::vector<XJSourceRef> sources_;
};
