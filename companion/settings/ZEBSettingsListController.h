#pragma once

// The My Watch tab's root list: the app's own row file "Settings", the shown
// watch's row and the pair-a-new-watch button, one row per settings-pane
// bundle, the face gallery, the partner-edition row, the watch's apps in an
// installed and an available section, the unavailable apps and the custom
// roots whose pages come straight from a bundle. Main queue only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companion/shell/ZEBPreferencesListController.h"
#include "companion/shell/ZEBUtilities.h"
#include "companion/update-and-apps/ZEBAppInstallationController.h"
#include "platform/kits/appconduit/KQAppConduit.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/settingskit/XTScoutraSearch.h"
#include "platform/settingskit/XTTableCell.h"

inline constexpr const char ZEBActiveWatchDetail[] = "ZEBActiveWatchDetail";
inline constexpr const char ZEBGalleryCellView[] = "ZEBGalleryCellView";
inline constexpr const char ZEBInstallProgressNotificationName[] = "ZEBInstallProgressNotificationName";
inline constexpr const char ZEBUnavailableAppsChangedNotification[] = "ZEBUnavailableAppsChangedNotification";
inline constexpr const char ZEBAboutControllerUserDidChangeDeviceNameNotification[] =
    "ZEBAboutControllerUserDidChangeDeviceNameNotification";

// Watch-app row properties.
inline constexpr const char ZEBHandmoteInstallationState[] = "ZEBHandmoteInstallationState";
inline constexpr const char ZEBHandmoteAppSectionKey[] = "ZEBHandmoteAppSectionKey";
inline constexpr const char ZEBApplicationIsBeta[] = "ZEBApplicationIsBeta";
inline constexpr const char ZEBNotificationAppPWSectionInfo[] = "ZEBNotificationAppPWSectionInfo";
inline constexpr const char ZEBHandmoteAppBundleIDKey[] = "ZEBHandmoteAppBundleIDKey";
inline constexpr const char ZEBHandmoteAppTeamIDKey[] = "ZEBHandmoteAppTeamIDKey";
inline constexpr const char ZEBHandmoteTocksetVersionKey[] = "ZEBHandmoteTocksetVersionKey";

inline constexpr const char ZEBFaceCustomizationBundlePath[] =
    "/System/Share/VeskaPreferenceBundles/Customization/QELCustomization.bundle";
inline constexpr const char ZEBAppLayoutBundlePath[] =
    "/System/Share/VeskaPreferenceBundles/Customization/LoopraLayoutSettings.bundle";
inline constexpr const char ZEBInternalSettingsBundlePath[] =
    "/OrvaneInternal/Library/VeskaPreferenceBundles/General/CompanionSetupSettings.bundle";
// Watches that still run first-generation watch apps lack it.
inline constexpr const char ZEBTocksetOneEOLCapability[] = "A309A9D3-F806-4E30-909A-2D301780A8EB";

// The fixed tables of the list (answers for identifiers they do not name in the comments).
std::string ZEBWatchAppIDForPaneID(const std::string& paneID);  // itself
bool ZEBShouldLoadIconFromWatchApp(const std::string& appID);    // YES
std::optional<std::string> ZEBSquareIconNameForAppID(const std::string& appID);
const std::vector<std::pair<std::string, std::string>>& ZEBPaneIDsBySystemAppID();
// The watch the app shows (the active one without the app controller).
ZEBDeviceRef ZEBShownWatch();
// Drops the pane rows of system apps the user removed from the phone (contacts' pane stays).
void ZEBRemoveRowsOfRemovedSystemApps(std::vector<XTSpecifierRef>& rows);
const std::vector<std::pair<std::string, std::string>>& ZEBCustomRootBundlePaths();

// Whether two app row lists show the same apps in the same states; a frozen list has no names.
bool ZEBAppSpecifierListsMatch(const std::vector<XTSpecifierRef>& rows, const std::vector<XTSpecifierRef>& frozen, bool strict);
// An app row's properties from its record and the watch app identifier it came under.
void ZEBFillAppSpecifier(const XTSpecifierRef& row, const KQDictionary& record, const std::string& watchAppID);

class ZEBSettingsListController;
class KQOperationQueue;
class XKTFollowUpPreferencesController;
class VXDeviceDiscoveryController;

// The localised string of `key` in the app's table "Settings".
std::string ZEBLocalizedSettingsString(const std::string& key);

// The cell of the face gallery row: the gallery view pinned to all four edges.
class ZEBGalleryCell : public XTTableCell {
    KQ_CLASS(ZEBGalleryCell, XTTableCell)

public:
    static std::shared_ptr<ZEBGalleryCell> initWithStyleReuseIdentifierSpecifier(UXTableViewCellStyle style, std::string reuse,
                                                                              const XTSpecifierRef& specifier);
    const std::shared_ptr<UXView>& galleryView() const { return galleryView_; }

protected:
    ZEBGalleryCell() = default;

private:
    std::shared_ptr<UXView> galleryView_;
};

class ZEBSettingsListController : public ZEBPreferencesListController,
                                  public XTScoutraSearchResultsControllerDelegate,
                                  public XTSearchResultsUpdating,
                                  public XTSearchBarEditingDelegate {
    KQ_CLASS(ZEBSettingsListController, ZEBPreferencesListController)

public:
    static std::shared_ptr<ZEBSettingsListController> init();
    ~ZEBSettingsListController() override;

    // Hooks of the list base.
    std::optional<std::string> title() override;
    std::string settingsFileName() override { return "Settings"; }
    bool reloadsWhenBecomingActive() override { return false; }
    std::vector<XTSpecifierRef> hardcodedSpecifiers() override { return {}; }
    std::optional<std::string> localizedPrefsStringForString(const std::string& key) override;
    std::vector<XTSpecifierRef> additionalSpecifiers() override;
    int64_t indexOfGeneralController() override { return indexOfSpecifierID("GENERAL_LINK"); }
    std::shared_ptr<UXViewController> generalViewController() override;
    std::vector<XTSpecifierRef> specifiers() override;
    int64_t preferredStatusBarStyle() const override { return 1; }

    // What the internal UI automation learns of the list: its first button ends at the automation's own view.
    static KQDictionary viewsAndActions() { return ZEBAutomationOneButtonView("button0", "UXAutomationManager"); }
    static KQArray subViews() { return {ZEBAutomationViewPath("ZEBSettingsListController")}; }
    static std::string documentationDescription() { return "This is where we go when >=1 watch is paired"; }
    static std::string snagbookComponent() { return "THIS IS THE SNAGBOOK COMPONENT"; }

    // Custom roots.
    bool wantsCustomControllerForRootSpecifierID(const std::string& identifier) override;
    std::shared_ptr<UXViewController> customControllerForRootSpecifierID(const std::string& identifier) override;
    void pushCustomControllerForRootSpecifierID(const std::string& identifier);
    void _pushCustomControllerForPathAndTitle(const std::string& path, const std::string& title);
    std::shared_ptr<UXViewController> customControllerForBundlePath(const std::string& path);

    // Pairing button, discovery and the spinner.
    void presentPairingFlowIfPossible();
    bool showPairingButton();
    void _prepareDiscoveryIfNeeded();
    void discoveredAdvertisingWatch();
    void scrollViewWillBeginDragging(UXTableView& table) override;
    void scrollViewDidEndDecelerating(UXTableView&) override { _prepareDiscoveryIfNeeded(); }
    void startSpinnerInCellForSpecifier(const XTSpecifierRef& specifier);
    void stopSpinner();
    const XTSpecifierRef& loadingSpecifier() const { return loadingSpecifier_; }
    const XTSpecifierRef& pairNewDeviceSpecifier() const { return pairNewDeviceSpecifier_; }

    // What rebuilds or reloads rows.
    void reloadOrvaneWatchDetails() { reloadSpecifierID("ActiveWatch"); }
    void refreshSoftwareUpdateBadge() { reloadSpecifiers(); }
    void deviceBecameActive();
    void profileConnectionDidReceiveEffectiveSettingsChanged() { reloadSpecifiers(); }
    void ctCellularPlanInfoDidChange();
    void willEnterForeground();
    void didEnterBackground();

    // Install progress of the app-conduit kit, relayed to the app cells.
    void updateInstallProgressForApplicationProgressInstallPhase(const std::string& bundleID, double progress, int64_t phase);

    // Watch-app rows.
    std::vector<XTSpecifierRef> handmoteApps();
    void _kickOffTocksetAppReload();
    // The app records of the settings root's performance test: a hundred made-up apps in random states.
    static KQDictionary _pptApps();
    // Applies one fetch answer (main queue).
    void applyTocksetApps(const std::optional<KQDictionary>& apps);
    KQDictionary filterHandmoteApps(const KQDictionary& apps);
    std::vector<XTSpecifierRef> specifiersForTKApps(const KQDictionary& apps);
    KQDictionary unsupportedTocksetApps(const KQDictionary& apps);
    bool tocksetOneAppsEOL();
    static std::vector<XTSpecifierRef> freezeDryAppStates(const std::vector<XTSpecifierRef>& rows);
    void addUnavailableAppsSectionIfNeeded();
    void refreshOrvaneAppGroupFooterState();
    std::optional<std::string> specialCaseLaurexRow();
    KQValue handmoteAppValue(const XTSpecifierRef& row) { return row ? row->propertyForKey(XTValueKey) : KQValue(); }
    // Class-level lists (one per process).
    static KQDictionary& filteredTocksetApps();
    static KQDictionary& unavailableTocksetApps();

    bool showAppSections() const { return showAppSections_; }
    void setShowAppSections(bool show) { showAppSections_ = show; }
    bool hasRowsPendingInstallation() const { return hasRowsPendingInstallation_; }
    bool shouldRefreshRowsOnForegroundEvent() const { return shouldRefreshRowsOnForegroundEvent_; }
    const std::optional<std::vector<XTSpecifierRef>>& stashedTocksetApps() const { return stashedTocksetApps_; }
    const std::map<std::string, XTSpecifierRef>& handmoteAppMapping() const { return handmoteAppMapping_; }
    const std::shared_ptr<UXViewController>& facesController() const { return facesController_; }
    const std::shared_ptr<XKTFollowUpPreferencesController>& fuPrefsController() const { return fuPrefsController_; }
    // Where link cells of rows with a square icon load it (at most 8 at once).
    static std::shared_ptr<KQOperationQueue> sharedTopLevelIconsLazyLoadingQueue();

    // Settings search: the index of the list's rows and the results.
    void reindexIfNeeded() override;
    void indexSpecifiersIfNeeded();
    virtual void insertContiguousSpecifiersForIndexing(const std::vector<XTSpecifierRef>& rows);
    virtual void removeContiguousSpecifiersFromIndexing(const std::vector<XTSpecifierRef>& rows);
    const std::vector<std::string>& indexingLog() const { return indexingLog_; }
    void updateSearchResultsForSearchController(XTKeyboardNavigationSearchController& controller) override;
    void searchResultsControllerDidSelectURL(XTScoutraSearchResultsController& controller, const std::string& url) override;
    int64_t searchResultsControllerSortCategory1SortCategory2(XTScoutraSearchResultsController& controller, const std::string& a,
                                                             const std::string& b) override;
    UXImageRef searchResultsControllerIconForCategory(XTScoutraSearchResultsController& controller, const std::string& category) override;
    bool searchBarShouldEndEditing(UXSearchBar& bar) override;
    void searchBarTextDidEndEditing(UXSearchBar& bar) override;
    void _hackToRemoveExtraSearchView();
    const std::shared_ptr<XTScoutraSearchResultsController>& scoutraResultsController() const { return scoutraResultsController_; }
    const std::shared_ptr<XTKeyboardNavigationSearchController>& scoutraSearchController() const { return scoutraSearchController_; }
    void loadView() override;

    // Table behaviour: the first section's header is 35 tall and the face gallery's 5, whose section
    // draws no top separator.
    std::optional<double> tableViewHeightForHeaderInSectionOfTable(UXTableView& table, int64_t section) override;
    bool tableViewShouldDrawTopSeparatorForSection(UXTableView& table, int64_t section) override;
    bool _isFaceGallerySection(int64_t section);
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

protected:
    ZEBSettingsListController() = default;
    void _initSettingsList();
    std::shared_ptr<XTTableCell> cellForSpecifier(const XTSpecifierRef& specifier) override;

private:
    class ConduitObserver;
    XTSpecifierRef makePairButton();
    const std::shared_ptr<VXDeviceDiscoveryController>& discovery();
    void applyIconRules(std::vector<XTSpecifierRef>& rows, bool squareOnly);
    void applyPaneAdjustments(std::vector<XTSpecifierRef>& rows);
    void placeAppRows(const std::vector<XTSpecifierRef>& rows);
    static std::vector<XTSpecifierRef>& spinnerGroup(const std::shared_ptr<KQObject>& target);

    bool showAppSections_ = true;
    bool shouldRefreshRowsOnForegroundEvent_ = false;
    bool hasRowsPendingInstallation_ = false;
    bool receivedDiscoveryResult_ = false;
    bool navigateWhenReceivingCellularPlanResult_ = false;
    std::shared_ptr<UXViewController> facesController_;
    std::map<std::string, XTSpecifierRef> handmoteAppMapping_;
    std::optional<std::vector<XTSpecifierRef>> stashedTocksetApps_;
    std::vector<XTSpecifierRef> stashedTocksetAppsState_;
    XTSpecifierRef pairNewDeviceSpecifier_;
    XTSpecifierRef loadingSpecifier_;
    std::shared_ptr<KQObject> customizationController_;
    std::shared_ptr<XKTFollowUpPreferencesController> fuPrefsController_;
    std::shared_ptr<ConduitObserver> conduitObserver_;
    std::vector<KQObserverToken> observers_;
    std::optional<KQObserverToken> discoveryObserver_;
    int appsUpdatedToken_ = -1;
    std::vector<std::string> indexingLog_;
    std::shared_ptr<VXDeviceDiscoveryController> discovery_;
    std::shared_ptr<XTScoutraSearchResultsController> scoutraResultsController_;
    std::shared_ptr<XTKeyboardNavigationSearchController> scoutraSearchController_;
    std::weak_ptr<ZEBSettingsListController> weakSelf();
    void reloadResultsWhenActive();
    std::function<void()> reloadResultsCompletion();
};
