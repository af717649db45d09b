/*
 * Declares an editable list controller that holds the dock choice in plain fields: a flag for
 * ordering by recent use, a limit, and lists of active and inactive bundle IDs beside a map of the
 * apps. Loading ends in a completion callback, rows read and set an app's state through a bound
 * getter and setter, and table callbacks bring in edits and moves. Provider callbacks and a
 * settings notification bring outside changes to the same object.
 */
#pragma once

// The dock pane: whether the watch dock follows recent use or shows
// favourites, and which favourites in which order, up to the limit the
// watch sets. Stored in the synced domain "com.orvane.Loopra" and pushed
// key by key.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZMKApp.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/settingskit/XTListController.h"

class QEJDomainAccessor;
class QEJManager;

// The domain and key strings name stored values, so changing one cuts the pane off from whatever
// is already kept under the old string. `inline constexpr` lets several sources include the
// definitions without clashing at link time.
inline constexpr const char ZMKDockDomain[] = "com.orvane.Loopra";
inline constexpr const char ZMKFavoriteApplicationsKey[] = "FavoriteApplications";
inline constexpr const char ZMKMaximumFavoriteApplicationsKey[] = "MaximumFavoriteApplications";
inline constexpr const char ZMKMRUBasedDockLayoutKey[] = "MRUBasedDockLayout";
// Listeners have to match the string's value, whose prefix differs from that of the constant's
// name.
inline constexpr const char ZMKDockSettingsChangedNotification[] = "XRVDockSettingsChangedNotification";

class ZMKDockSettingsViewController : public XTEditableListController, public ZMKAppDataProviderDelegate {
    KQ_CLASS(ZMKDockSettingsViewController, XTEditableListController)

public:
    static std::shared_ptr<ZMKDockSettingsViewController> init();
    ~ZMKDockSettingsViewController() override;

    std::vector<XTSpecifierRef> specifiers() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    UXTableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    bool tableViewCanEditRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    // Answers true for whatever row is asked about, so a limit on where a row may go has to come
    // from another callback, such as the one that turns a proposed path into a target path.
    bool tableViewCanMoveRowAtIndexPath(UXTableView&, UXIndexPath) override { return true; }
    std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(UXTableView& table,
                                                                                         UXIndexPath path) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(UXTableView& table, UXTableViewCellEditingStyle style,
                                                      UXIndexPath path) override;
    UXIndexPath tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(UXTableView& table,
                                                                                    UXIndexPath from,
                                                                                    UXIndexPath proposed) override;
    void tableViewMoveRowAtIndexPathToIndexPath(UXTableView& table, UXIndexPath from, UXIndexPath to) override;

    void dataProviderDidChange(ZMKAppDataProvider& provider) override;
    void profileConnectionDidReceiveEffectiveSettingsChangedNotification();
    void _settingsDidChange();

    int64_t activeGroupSectionIndex();
    int64_t inactiveGroupSectionIndex();
    void didSelectOrderingSpecifier(const XTSpecifierRef& row);
    void _showLimitReached(const XTSpecifierRef& row);
    void _saveSettings();
    // The completion takes no arguments, so a caller reads the outcome from the controller's
    // fields once it runs, not straight after this call returns.
    void _loadDataWithCompletion(std::function<void()> completion);
    bool _hasMaximumNumberOfActiveApps() const;
    // False at the initial limit of 0, so a controller that has not yet been given a limit counts
    // as having no settings; a limit of 10 makes it true.
    bool _hasSettings() const { return maximumActiveBundleIDs_ > 0; }
    bool _isAppActiveWithBundleID(const std::string& bundleID) const;
    // The rows' bound setter and getter.
    void _setActiveStateForSpecifier(bool active, const XTSpecifierRef& row);
    bool _activeStateForSpecifier(const XTSpecifierRef& row) const;
    void _setActiveStateForSpecifierUpdateTable(bool active, const XTSpecifierRef& row, bool updateTable);
    int64_t _indexOfAppWithBundleID(const std::string& bundleID);
    int64_t _indexForAppWhenDeactivated(const ZMKApp& app) const;

    bool useMRUOrdering() const { return useMRUOrdering_; }
    bool canDisplayMRUOption() const { return canDisplayMRUOption_; }
    int64_t maximumActiveBundleIDs() const { return maximumActiveBundleIDs_; }
    // This and the other reference getters expose the live member, not a copy. Copy the list
    // before calling anything that may change it, or iterators and element references can dangle.
    const std::vector<std::string>& activeBundleIDs() const { return activeBundleIDs_; }
    const std::vector<std::string>& inactiveBundleIDs() const { return inactiveBundleIDs_; }
    const ZMKAppsByID& apps() const { return apps_; }
    const std::vector<std::shared_ptr<ZMKAppDataProvider>>& appDataProviders() const { return appDataProviders_; }

protected:
    ZMKDockSettingsViewController() = default;

private:
    std::vector<XTSpecifierRef> _prepareSpecifiers();
    // Unlike `_loadDataWithCompletion`, this hands its result to the callback; the map arrives by
    // value, so the receiver may move from it.
    void _loadAppsWithCompletion(std::function<void(ZMKAppsByID)> completion);
    void _updateOrderingFooterForSelectedSpecifier();
    void _showAlertWithTitleMessageSpecifier(const std::string& title, const std::string& message,
                                             const XTSpecifierRef& row);
    XTSpecifierRef _appSpecifier(const ZMKAppRef& app);
    // Can come back empty, so check for a path before using it on the table.
    std::optional<UXIndexPath> _tableIndexPathForAppWhenDeactivated(const ZMKApp& app);
    int64_t _sectionOfGroup(const std::string& identifier);

    bool useMRUOrdering_ = false;
    bool canDisplayMRUOption_ = false;
    std::vector<XTSpecifierRef> groupSpecifiers_;
    std::vector<XTSpecifierRef> favoritesListSpecifiers_;
    ZMKAppsByID apps_;
    // Position carries the favourites' order, so inserting at another index changes the stored
    // choice even when the set of apps stays the same.
    std::vector<std::string> activeBundleIDs_;
    std::vector<std::string> inactiveBundleIDs_;
    // The forward declaration of QEJManager is enough for this field, because a shared_ptr takes
    // its deleter when it is first given the object.
    std::shared_ptr<QEJManager> syncManager_;
    std::vector<std::shared_ptr<ZMKAppDataProvider>> appDataProviders_;
    int64_t maximumActiveBundleIDs_ = 0;
    XTSpecifierRef orderingGroupSpecifier_, favoritesOrderingSpecifier_, MRUOrderingSpecifier_, spinnerSpecifier_;
    KQObserverToken effectiveSettingsObserver_;
};

// "DOCK_LIMIT_MESSAGE" with the limit in place of its one number format.
std::string ZMKLimitMessage(const std::string& format, int64_t limit);
