#pragma once

// The apps one sample is shared with and not shared with, read from the
// store's per-object authorization records, with a row that resets the
// sample's sharing at once. The app that wrote the sample counts as shared
// unless its own record says otherwise.

#include <memory>
#include <string>
#include <vector>

#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/health/XJObject.h"
#include "platform/ui/UXFont.h"

class XJHealthStore;

class QVAppAccessListViewController : public XJTableViewController {
    KQ_CLASS(QVAppAccessListViewController, XJTableViewController)
public:
    // Sections: shared, not shared, reset.
    static constexpr int64_t kSharedSection = 0, kNotSharedSection = 1, kResetSection = 2;
    // Starts reading the records at once.
    static std::shared_ptr<QVAppAccessListViewController> initWithSampleHealthStore(XJSampleRef sample,
                                                                                   std::shared_ptr<XJHealthStore> healthStore);
    ~QVAppAccessListViewController() override;
    void viewDidLoad() override;

    void _refreshAppAuthorizationData();
    void resetAccess();
    int64_t numberOfSectionsInTableView(UXTableView&) override { return 3; }
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::string _identifierForCellInSection(int64_t section, int64_t row) const;
    UXImageRef _imageForCellAtIndexPath(UXIndexPath path) const;
    std::string _textForCellAtIndexPath(UXIndexPath path) const;
    UXFontRef bodyFont();
    void setBodyFont(UXFontRef font) { bodyFont_ = std::move(font); }

    const XJSampleRef& sample() const { return sample_; }
    const std::shared_ptr<XJHealthStore>& healthStore() const { return healthStore_; }
    const std::vector<XJSourceRef>& allowedApps() const { return allowed_; }
    const std::vector<XJSourceRef>& disallowedApps() const { return disallowed_; }

protected:
    QVAppAccessListViewController() = default;

private:
    // The app of a row, none for the empty and reset rows.
    XJSourceRef appAt(UXIndexPath path) const;
    XJSampleRef sample_;
    std::shared_ptr<XJHealthStore> healthStore_;
    std::vector<XJSourceRef> allowed_, disallowed_;
    UXFontRef bodyFont_;
    std::vector<KQObserverToken> observers_;
};
