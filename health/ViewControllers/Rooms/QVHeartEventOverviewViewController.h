/*
 * Declares a table page that can be used only through subclasses, because the event type comes
 * from an overridable _heartEventType and the constructor is protected. A subclass factory creates
 * the page and fills in the display type and profile through _initWithDisplayTypeProfile. The
 * table has three sections with fixed roles, and touches are limited to section 0 by one shared
 * test. The macro at the end stamps out the two concrete pages, which differ in their class name,
 * factory and event type.
 */
#pragma once

// The page of a heart-event display type (high or low heart-rate events):
// the ten newest events, a show-all row with the number of stored events, the
// favourite switch and the type's description. The subclasses name the
// event type. Main thread only.

#include <cstdint>
#include <memory>

#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/QVUserActivityManager.h"
#include "health/ViewControllers/DataLists/QVDataListViewControllerDataProvider.h"
#include "health/ViewControllers/Today/QVFavoriteDisplayTypesController.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/kits/healthinterface/XJSwitchTableViewCell.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/ui/UXTableViewHighlighting.h"

// A forward declaration is enough, since the page just holds and passes shared_ptrs to the
// profile; code that calls into it needs the full header.
class QVProfile;

class QVHeartEventOverviewViewController : public XJTableViewController,
                                           public UXTableViewHighlightDelegate,
                                           public XJSwitchTableViewCellDelegate,
                                           public QVFavoriteDisplayTypesControllerObserver,
                                           public QVUserActivityResponder {
    KQ_CLASS(QVHeartEventOverviewViewController, XJTableViewController)

public:
    static constexpr int64_t kMaximumVisibleSamples = 10;

    const XJDisplayTypeRef& displayType() const { return displayType_; }
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const std::shared_ptr<QVDataListViewControllerDataProvider>& dataProvider() const { return dataProvider_; }
    int64_t visibleSampleCount() const { return visibleSampleCount_; }
    int64_t totalSampleCount() const { return totalSampleCount_; }

    // The subclass's event type; the base raises.
    virtual XJCategoryTypeRef _heartEventType() const;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void _reloadAllData();
    void _recomputeTotalSampleCount();

    int64_t numberOfSectionsInTableView(UXTableView&) override { return 3; }
    int64_t tableViewNumberOfRowsInSection(UXTableView&, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView&, int64_t section) override;
    std::shared_ptr<UXView> tableViewViewForHeaderInSection(UXTableView&, int64_t section) override;
    // Section 0 is the part of the table that reacts to touches. tableViewWillSelectRowAtIndexPath
    // asks this same test, so a change here alters selection too: a path in section 1 gives false
    // here and no path there.
    bool tableViewShouldHighlightRowAtIndexPath(UXTableView&, UXIndexPath path) override { return path.section == 0; }
    // A touch on the switch or the description row neither selects nor greys it.
    std::optional<UXIndexPath> tableViewWillSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override {
        // The optional is spelled out because a bare UXIndexPath and std::nullopt have no common
        // type for the conditional operator.
        return tableViewShouldHighlightRowAtIndexPath(table, path) ? std::optional<UXIndexPath>(path) : std::nullopt;
    }
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

    std::shared_ptr<UXTableViewCell> _cellForSampleAtIndexPath(UXTableView& table, UXIndexPath path);
    std::shared_ptr<UXTableViewCell> _cellForShowAll(UXTableView& table);
    std::shared_ptr<UXTableViewCell> _cellForFavoriteSwitch();
    std::shared_ptr<UXTableViewCell> _cellForDescription();
    bool _isDisplayTypeFavorited() const;
    static bool _doesActiveWatchSupportHeartRateMotionContexts();
    std::shared_ptr<UXViewController> _pushShowAllViewController();
    void _pushSampleDetailViewControllerForIndexPath(UXIndexPath path);

    void switchCellValueChanged(XJSwitchTableViewCell& cell, bool value) override;

    void _updateActivityForViewDidAppear();
    void _addActivityForActionNewResponder(int64_t action, const std::shared_ptr<UXViewController>& responder);
    // Does nothing: a change activity alters no state of this page. Transitions go through
    // applyTransitionActivity, which can hand back a further responder.
    void applyChangeActivity(const KQDictionary&) override {}
    std::shared_ptr<QVUserActivityResponder> applyTransitionActivity(const KQDictionary& activity) override;

    // The subclasses' factories.
    void _initWithDisplayTypeProfile(XJDisplayTypeRef displayType, std::shared_ptr<QVProfile> profile);

protected:
    // Protected, so a page comes from a subclass factory and not from a caller; std::make_shared
    // cannot reach it either.
    QVHeartEventOverviewViewController() = default;

private:
    // Works only once a shared_ptr owns the page, since shared_from_this throws std::bad_weak_ptr
    // before that. Neither a constructor nor a page on the stack may call it. The static cast
    // needs no check because the object is at least of this class.
    std::shared_ptr<QVHeartEventOverviewViewController> _self() {
        return std::static_pointer_cast<QVHeartEventOverviewViewController>(shared_from_this());
    }
    QVDataProviderRef _makeDataProvider() const;

    XJDisplayTypeRef displayType_;
    std::shared_ptr<QVProfile> profile_;
    std::shared_ptr<QVDataListViewControllerDataProvider> dataProvider_;
    // Both counts start at zero, so a table that asks for rows before anything is loaded reads
    // defined values.
    int64_t visibleSampleCount_ = 0;
    int64_t totalSampleCount_ = 0;
};

// Declares a page class with its own factory, which returns the concrete type, and its own
// _heartEventType. Both members are only declared here, so a further use of the macro also needs
// their two definitions. The body is one logical line: every line but the last must end in a
// backslash, and a // comment inside would swallow the rest. The macro is undefined after its two
// uses, to keep the name out of including files.
#define QV_HEART_EVENT_OVERVIEW(Class)                                                                                      \
    class Class : public QVHeartEventOverviewViewController {                                                               \
        KQ_CLASS(Class, QVHeartEventOverviewViewController)                                                                 \
                                                                                                                            \
    public:                                                                                                                 \
        static std::shared_ptr<Class> initWithDisplayTypeProfile(XJDisplayTypeRef displayType, std::shared_ptr<QVProfile> profile); \
        XJCategoryTypeRef _heartEventType() const override;                                                                 \
                                                                                                                            \
    protected:                                                                                                              \
        Class() = default;                                                                                                  \
    };
// High heart-rate events (display type 101) and low ones (105).
QV_HEART_EVENT_OVERVIEW(QVTachycardiaOverviewViewController)
QV_HEART_EVENT_OVERVIEW(QVBradycardiaOverviewViewController)
#undef QV_HEART_EVENT_OVERVIEW
