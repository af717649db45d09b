/*
 * Builds a table screen out of section objects and passes calls both ways between them.
 * viewDidLoad creates one section per class from tableViewSectionClasses(); the table's
 * per-section questions then go through _section(), which turns an index into a section or null.
 * In the other direction a section calls its delegate, the controller, to reload, push, present or
 * reach the profile. Foreground and background notifications are observed from _initWithStyle on,
 * so they can arrive before any section exists. The factories put the object in a shared_ptr first
 * and initialise it afterwards, because initialisation takes a weak reference to it.
 */
#include "health/ViewControllers/QVTableViewController.h"

#include "health/QVProfile.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQException.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXNavigationController.h"

// Separate from construction because the class registry's create() is called without arguments.
// Until this has run, delegate() is null and the index is 0.
void QVTableViewSection::initWithDelegateAtSection(std::weak_ptr<QVTableViewSectionDelegate> delegate, uint64_t section) {
    delegate_ = std::move(delegate);
    section_ = section;
}

// Goes through the controller by index, and does nothing once the controller is gone.
void QVTableViewSection::reloadAnimated(bool animated) {
    if (auto d = delegate()) d->reloadSectionAnimated(section_, animated);
}

double QVTableViewSection::estimatedHeightForRow(uint64_t) {
    return XJTableViewDefaultRowHeight;
}

std::shared_ptr<UXTableViewCell> QVTableViewSection::cellForRowTable(uint64_t, UXTableView&) {
    KQ_RAISE(KQInternalInconsistencyException, "Must be subclassed.");
}

void QVTableViewSection::didSelectRowRepresentedByCellWithCompletion(uint64_t, const std::shared_ptr<UXTableViewCell>&,
                                                                     SelectionCompletion) {}

std::shared_ptr<QVTableViewController> QVTableViewController::initWithStyle(UXTableViewStyle style) {
    auto controller = std::shared_ptr<QVTableViewController>(new QVTableViewController());
    controller->_initWithStyle(style);
    return controller;
}

void QVTableViewController::_initWithStyle(UXTableViewStyle style) {
    XJTableViewController::_initWithStyle(style);
    auto& center = KQNotificationCenter::defaultCenter();
    // Weak: the observation must not keep the screen alive.
    auto observe = [this, &center](const char* name, void (QVTableViewController::*handler)()) {
        // Empty unless a shared_ptr already owns the object, so this must not run from a
        // constructor: the handlers would then find nothing to call.
        std::weak_ptr<KQObject> weak = weak_from_this();
        observers_.push_back(center.addObserverForName(name, nullptr, nullptr, [weak, handler](const KQNotification&) {
            // The locked pointer keeps the controller alive until its handler returns.
            if (auto strong = std::static_pointer_cast<QVTableViewController>(weak.lock())) ((*strong).*handler)();
        }));
    };
    observe(UXApplicationWillEnterForegroundNotification, &QVTableViewController::applicationWillEnterForeground);
    observe(UXApplicationDidEnterBackgroundNotification, &QVTableViewController::applicationDidEnterBackground);
}

QVTableViewController::~QVTableViewController() {
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

void QVTableViewController::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    tableView()->metrics().estimatedRowHeight = 44;
    auto self = std::static_pointer_cast<QVTableViewController>(shared_from_this());
    // The controller owns its sections, so they get only a weak way back; a strong one would form
    // a cycle and neither side would be freed.
    std::weak_ptr<QVTableViewSectionDelegate> delegate = std::static_pointer_cast<QVTableViewSectionDelegate>(self);
    std::vector<std::shared_ptr<QVTableViewSection>> sections;
    uint64_t index = 0;
    for (const KQClass* sectionClass : tableViewSectionClasses()) {
        // A null class, or one whose object is not a QVTableViewSection, ends as null here and
        // trips the assertion.
        auto section = std::dynamic_pointer_cast<QVTableViewSection>(sectionClass ? sectionClass->create() : nullptr);
        KQ_ASSERT(section);
        // The index equals the section's position in the vector: the first class gets 0, the
        // second 1. _section() and reloadSectionAnimated() rely on that match. This comes before
        // the set-up call so that set-up code can already use delegate() and section().
        section->initWithDelegateAtSection(delegate, index++);
        section->setUpWithTableViewController(self);
        sections.push_back(std::move(section));
    }
    // Stored only after the last section is set up, so tableSections() is still none during
    // set-up. The reload has to follow, since the table's section count is read from this vector.
    tableSections_ = std::move(sections);
    reloadTable();
}

void QVTableViewController::viewWillAppear(bool animated) {
    XJTableViewController::viewWillAppear(animated);
    if (tableSections_)
        for (const auto& section : *tableSections_) section->viewWillAppear(animated);
}

// Can be called before the view has loaded, when there are no sections to tell.
void QVTableViewController::applicationWillEnterForeground() {
    if (tableSections_)
        for (const auto& section : *tableSections_) section->applicationWillEnterForeground();
}

void QVTableViewController::applicationDidEnterBackground() {
    if (tableSections_)
        for (const auto& section : *tableSections_) section->applicationDidEnterBackground();
}

std::optional<UXIndexPath> QVTableViewController::indexPathForCell(const UXTableViewCell& cell) {
    return tableView()->indexPathForCell(cell);
}

// The animation switch belongs to UXView as a whole, not to this table, so it is changed only for
// the reload and then put back. With animations on and animated false, it goes off, the section
// reloads, and it goes on again; when the two already agree, it is not touched. An early return
// added in between would leave the switch wrong for other views.
void QVTableViewController::reloadSectionAnimated(uint64_t section, bool animated) {
    const bool wereEnabled = UXView::areAnimationsEnabled();
    if (wereEnabled != animated) UXView::setAnimationsEnabled(animated);
    tableView()->reloadSectionsWithRowAnimation({static_cast<int64_t>(section)}, UXTableViewRowAnimation::None);
    if (wereEnabled != animated) UXView::setAnimationsEnabled(wereEnabled);
}

void QVTableViewController::reloadTable() {
    tableView()->reloadData();
}

void QVTableViewController::pushViewController(const std::shared_ptr<UXViewController>& controller) {
    auto navigation = navigationController();
    if (!navigation || !controller) return;
    // The navigation ignores a push of a page it already holds: going back to it shows it instead.
    if (controller->parentViewController() == navigation) {
        // With pages A, B, C on the stack and B asked for, C is popped and B shows. If C itself is
        // asked for, it is already on top and nothing happens.
        if (navigation->topViewController() != controller) navigation->popToViewControllerAnimated(controller, true);
        return;
    }
    navigation->pushViewControllerAnimated(controller, true);
}

void QVTableViewController::sectionAddedChildViewController(const std::shared_ptr<UXViewController>& controller) {
    addChildViewController(controller);
}

void QVTableViewController::presentViewControllerAnimatedCompletion(const std::shared_ptr<UXViewController>& controller,
                                                                    bool animated, std::function<void()> completion) {
    XJTableViewController::presentViewControllerAnimatedCompletion(controller, animated, std::move(completion));
}

void QVTableViewController::dismissViewControllerAnimatedCompletion(bool animated, std::function<void()> completion) {
    XJTableViewController::dismissViewControllerAnimatedCompletion(animated, std::move(completion));
}

// Returns its own shared pointer, so the profile stays alive for the caller even if setProfile()
// replaces it right after the lock is released.
std::shared_ptr<QVProfile> QVTableViewController::profile() const {
    std::lock_guard lock(profileMutex_);
    return profile_;
}

void QVTableViewController::setProfile(std::shared_ptr<QVProfile> profile) {
    std::lock_guard lock(profileMutex_);
    profile_ = std::move(profile);
}

// With three sections, 0 to 2 give a section, while 3, -1 or any index before loading give null.
// The table methods below turn that null into a neutral answer.
std::shared_ptr<QVTableViewSection> QVTableViewController::_section(int64_t index) const {
    if (!tableSections_ || index < 0 || static_cast<size_t>(index) >= tableSections_->size()) return nullptr;
    return (*tableSections_)[static_cast<size_t>(index)];
}

int64_t QVTableViewController::numberOfSectionsInTableView(UXTableView&) {
    return tableSections_ ? static_cast<int64_t>(tableSections_->size()) : 0;
}

int64_t QVTableViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    auto s = _section(section);
    return s ? static_cast<int64_t>(s->numberOfRows()) : 0;
}

std::shared_ptr<UXTableViewCell> QVTableViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto s = _section(path.section);
    return s ? s->cellForRowTable(static_cast<uint64_t>(path.row), table) : nullptr;
}

std::optional<std::string> QVTableViewController::tableViewTitleForHeaderInSection(UXTableView&, int64_t section) {
    auto s = _section(section);
    return s ? s->titleForHeader() : std::nullopt;
}

std::optional<std::string> QVTableViewController::tableViewTitleForFooterInSection(UXTableView&, int64_t section) {
    auto s = _section(section);
    return s ? s->titleForFooter() : std::nullopt;
}

std::optional<double> QVTableViewController::tableViewEstimatedHeightForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    auto s = _section(path.section);
    if (!s) return std::nullopt;
    return s->estimatedHeightForRow(static_cast<uint64_t>(path.row));
}

void QVTableViewController::tableViewAccessoryButtonTappedForRowWithIndexPath(UXTableView&, UXIndexPath path) {
    if (auto s = _section(path.section)) s->accessoryButtonTappedForRow(static_cast<uint64_t>(path.row));
}

// For row 3, an answer of 3 lets the selection go ahead, while none or 5 refuses it.
std::optional<UXIndexPath> QVTableViewController::tableViewWillSelectRowAtIndexPath(UXTableView&, UXIndexPath path) {
    auto s = _section(path.section);
    if (!s) return std::nullopt;
    auto answer = s->willSelectRow(path.row);
    // A section allows or refuses; it never redirects to another row.
    if (!answer || *answer != path.row) return std::nullopt;
    return path;
}

void QVTableViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto s = _section(path.section);
    if (!s) return;
    // The section may keep the completion for long after the tap, so it holds the table weakly and
    // does not prolong its life.
    std::weak_ptr<UXTableView> weakTable = std::static_pointer_cast<UXTableView>(table.shared_from_this());
    s->didSelectRowRepresentedByCellWithCompletion(
        static_cast<uint64_t>(path.row), table.cellForRowAtIndexPath(path), [weakTable, path](bool deselect, bool animated) {
            if (!deselect) return;
            // The completion may be called on any queue, but the table is touched only on the main
            // one. The deselection is therefore queued, even when the completion is called on the
            // main queue.
            KQQueue::main()->async([weakTable, path, animated] {
                if (auto strong = weakTable.lock()) strong->deselectRowAtIndexPathAnimated(path, animated);
            });
        });
}

std::shared_ptr<QVHealthTableViewController> QVHealthTableViewController::initWithStyleProfile(UXTableViewStyle style,
                                                                                              std::shared_ptr<QVProfile> profile) {
    auto controller = std::shared_ptr<QVHealthTableViewController>(new QVHealthTableViewController());
    controller->_initWithStyleProfile(style, std::move(profile));
    return controller;
}

// The style step also registers the observers; the profile is in place before the factory returns,
// and so before viewDidLoad creates sections that may ask for it.
void QVHealthTableViewController::_initWithStyleProfile(UXTableViewStyle style, std::shared_ptr<QVProfile> profile) {
    _initWithStyle(style);
    setProfile(std::move(profile));
}
