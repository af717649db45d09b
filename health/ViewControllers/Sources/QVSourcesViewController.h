#pragma once

// The Sources tab: the apps that asked for health data and the devices
// whose data the store holds, each in a section of its own; refreshed when
// the store's source list changes.

#include <memory>

#include "health/QVUserActivityManager.h"
#include "health/ViewControllers/QVTableViewController.h"

inline constexpr const char QVSourcesTabActivityType[] = "com.orvane.Rivora.tab";

class QVSourcesViewController : public QVHealthTableViewController, public QVUserActivityResponder {
    KQ_CLASS(QVSourcesViewController, QVHealthTableViewController)
public:
    static std::shared_ptr<QVSourcesViewController> initWithProfile(std::shared_ptr<QVProfile> profile);
    ~QVSourcesViewController() override;

    std::vector<const KQClass*> tableViewSectionClasses() const override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void reloadSectionData();
    // Pages pushed from the tab never show a large title.
    void pushViewController(const std::shared_ptr<UXViewController>& controller) override;

    std::optional<std::string> uniqueUserActivityType() const override { return std::string(QVSourcesTabActivityType); }
    void applyChangeActivity(const KQDictionary&) override {}
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary&) override;

    int sourceListUpdateToken() const { return sourceListUpdateToken_; }

protected:
    QVSourcesViewController() = default;

private:
    void _registerForSourceChangeNotifications();
    void _updateActivityForViewDidAppear();
    std::shared_ptr<QVSourcesViewController> _self() { return std::static_pointer_cast<QVSourcesViewController>(shared_from_this()); }
    int sourceListUpdateToken_ = -1;
};
