/*
 * Declares the three parts of a sectioned table screen: the section, the interface through which
 * it reaches its screen, and the controller that implements this interface. The controller holds
 * its sections strongly and they hold it weakly, so the screen's owner decides how long all of
 * them live. A section is created, given its delegate and index, set up, and only then asked for
 * rows. The profile is the one piece of state guarded by a mutex; the rest relies on the main
 * thread.
 */
#pragma once

// Tables made of independent sections: a subclass names its section classes,
// the controller makes one section object per class, gives each its index and
// forwards every table call for that section to it. Sections reach the
// controller only through QVTableViewSectionDelegate. Main thread.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXTableView.h"

class QVProfile;

class QVTableViewSectionDelegate {
public:
    virtual ~QVTableViewSectionDelegate() = default;
    // The answer is optional, so a section must cope with a cell that has no place in the table.
    virtual std::optional<UXIndexPath> indexPathForCell(const UXTableViewCell& cell) = 0;
    virtual void reloadSectionAnimated(uint64_t section, bool animated) = 0;
    virtual void reloadTable() = 0;
    virtual void pushViewController(const std::shared_ptr<UXViewController>& controller) = 0;
    virtual void sectionAddedChildViewController(const std::shared_ptr<UXViewController>& controller) = 0;
    virtual void presentViewControllerAnimatedCompletion(const std::shared_ptr<UXViewController>& controller, bool animated,
                                                         std::function<void()> completion) = 0;
    virtual void dismissViewControllerAnimatedCompletion(bool animated, std::function<void()> completion) = 0;
    virtual std::shared_ptr<QVProfile> profile() const = 0;
    virtual void setProfile(std::shared_ptr<QVProfile> profile) = 0;
    virtual const std::shared_ptr<UXTableView>& tableView() = 0;
};

// The defaults describe an empty section: no rows, no titles and automatic row heights. A subclass
// that reports rows must also override cellForRowTable, whose base version raises.
class QVTableViewSection : public KQObject {
    KQ_CLASS(QVTableViewSection, KQObject)

public:
    // (deselect, animated); any queue.
    using SelectionCompletion = std::function<void(bool deselect, bool animated)>;

    // The controller is the only creator: made through the class registry, then this.
    void initWithDelegateAtSection(std::weak_ptr<QVTableViewSectionDelegate> delegate, uint64_t section);
    // Null once the controller is gone, so test it at each use. Keep the result only for the
    // length of a call: stored in the section, it would undo the weak link.
    std::shared_ptr<QVTableViewSectionDelegate> delegate() const { return delegate_.lock(); }
    uint64_t section() const { return section_; }

    // Called once from the controller's viewDidLoad, after the delegate and index are set and
    // before the first reload. A subclass that keeps the controller must keep it weakly, because
    // the controller owns the section.
    virtual void setUpWithTableViewController(const std::shared_ptr<class QVTableViewController>& controller) { (void)controller; }
    virtual void activate() {}
    virtual void deactivate() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void applicationWillEnterForeground() {}
    virtual void applicationDidEnterBackground() {}
    // Asks the controller to reload this section alone, using the index it was given.
    void reloadAnimated(bool animated);

    virtual std::shared_ptr<UXView> viewForHeader(UXTableView& table) { (void)table; return nullptr; }
    virtual std::optional<std::string> titleForHeader() { return std::nullopt; }
    virtual std::shared_ptr<UXView> viewForFooter(UXTableView& table) { (void)table; return nullptr; }
    virtual std::optional<std::string> titleForFooter() { return std::nullopt; }
    // While this is 0 the table has no row to ask about, so the raising cellForRowTable is not
    // reached.
    virtual uint64_t numberOfRows() { return 0; }
    virtual double heightForHeader() { return 0; }
    virtual double heightForFooter() { return 0; }
    virtual double estimatedHeightForRow(uint64_t row);
    virtual double heightForRow(uint64_t row) { (void)row; return UXTableViewAutomaticDimension; }
    virtual void accessoryButtonTappedForRow(uint64_t row) { (void)row; }
    // Raises KQInternalInconsistencyException "Must be subclassed.".
    virtual std::shared_ptr<UXTableViewCell> cellForRowTable(uint64_t row, UXTableView& table);
    // None refuses; a number other than the row refuses too.
    virtual std::optional<int64_t> willSelectRow(std::optional<int64_t> row) { return row; }
    // The base never completes: the row stays selected.
    virtual void didSelectRowRepresentedByCellWithCompletion(uint64_t row, const std::shared_ptr<UXTableViewCell>& cell,
                                                             SelectionCompletion completion);

protected:
    QVTableViewSection() = default;

private:
    std::weak_ptr<QVTableViewSectionDelegate> delegate_;
    // Position in the controller's tableSections(); inserting or reordering sections there would
    // make it point at another section.
    uint64_t section_ = 0;
};

// Some methods, such as presenting, dismissing and tableView(), exist in both bases. One override
// here serves both, so a call from a section and a call from the platform end in the same code.
class QVTableViewController : public XJTableViewController, public QVTableViewSectionDelegate {
    KQ_CLASS(QVTableViewController, XJTableViewController)

public:
    static std::shared_ptr<QVTableViewController> initWithStyle(UXTableViewStyle style);
    ~QVTableViewController() override;

    // In display order; the base has none.
    virtual std::vector<const KQClass*> tableViewSectionClasses() const { return {}; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    // Run by the notification observers, which are bound to these exact functions. They are not
    // virtual, so a subclass reacts through its sections' hooks.
    void applicationWillEnterForeground();
    void applicationDidEnterBackground();

    // None until the view has loaded.
    const std::optional<std::vector<std::shared_ptr<QVTableViewSection>>>& tableSections() const { return tableSections_; }

    std::optional<UXIndexPath> indexPathForCell(const UXTableViewCell& cell) override;
    void reloadSectionAnimated(uint64_t section, bool animated) override;
    void reloadTable() override;
    void pushViewController(const std::shared_ptr<UXViewController>& controller) override;
    void sectionAddedChildViewController(const std::shared_ptr<UXViewController>& controller) override;
    void presentViewControllerAnimatedCompletion(const std::shared_ptr<UXViewController>& controller, bool animated,
                                                 std::function<void()> completion) override;
    void dismissViewControllerAnimatedCompletion(bool animated, std::function<void()> completion) override;
    std::shared_ptr<QVProfile> profile() const override;
    void setProfile(std::shared_ptr<QVProfile> profile) override;
    // The qualified call is needed: a plain tableView() would call this override again without
    // end.
    const std::shared_ptr<UXTableView>& tableView() override { return XJTableViewController::tableView(); }

    int64_t numberOfSectionsInTableView(UXTableView&) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView&, int64_t section) override;
    std::optional<std::string> tableViewTitleForFooterInSection(UXTableView&, int64_t section) override;
    std::optional<double> tableViewEstimatedHeightForRowAtIndexPath(UXTableView&, UXIndexPath path) override;
    // The same answer for each row, which leaves the table to size rows from their content.
    std::optional<double> tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath) override {
        return UXTableViewAutomaticDimension;
    }
    void tableViewAccessoryButtonTappedForRowWithIndexPath(UXTableView&, UXIndexPath path) override;
    std::optional<UXIndexPath> tableViewWillSelectRowAtIndexPath(UXTableView&, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

protected:
    // Protected, so that instances come from a factory and already have a shared_ptr owner when
    // _initWithStyle takes its weak reference.
    QVTableViewController() = default;
    // The base initialiser, then the two application notifications.
    void _initWithStyle(UXTableViewStyle style);

private:
    // Null for an index out of range or before the sections exist; callers must check.
    std::shared_ptr<QVTableViewSection> _section(int64_t index) const;

    // None means the view has not loaded, while an empty vector means it has loaded with no
    // section classes, as in the base.
    std::optional<std::vector<std::shared_ptr<QVTableViewSection>>> tableSections_;
    // Mutable because the const profile() has to lock it. It guards the pointer below, not the
    // contents of the profile.
    mutable std::mutex profileMutex_;
    std::shared_ptr<QVProfile> profile_;
    // One token per observed notification, handed back to the centre in the destructor.
    std::vector<KQObserverToken> observers_;
};

// A table screen made with the app's profile context.
class QVHealthTableViewController : public QVTableViewController {
    KQ_CLASS(QVHealthTableViewController, QVTableViewController)

public:
    static std::shared_ptr<QVHealthTableViewController> initWithStyleProfile(UXTableViewStyle style,
                                                                             std::shared_ptr<QVProfile> profile);

protected:
    QVHealthTableViewController() = default;
    // Runs the plain style initialiser and then stores the profile.
    void _initWithStyleProfile(UXTableViewStyle style, std::shared_ptr<QVProfile> profile);
};
