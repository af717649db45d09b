#pragma once

// The music pane: a class cluster that gives the synced-music list to a
// watch with the synced-music capability and the legacy pane (one playlist,
// a storage limit) to every other watch and to no watch; the legacy pane's
// choosers and cells. Every choice goes to the music sync framework.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/core/KQDate.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/stores/media/ZEKMusicSync.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXScrollView.h"

class JUSManager;

inline constexpr const char ZYSyncedMusicCapability[] = "784ED593-AE41-4087-B276-8C42AA1B9C36";

// ("com.orvane.veskamusic", "VeskaMusicSync").
const KQLogHandle& ZYMusicLog();
// A text of the pane's default table, with its development-language default.
std::string ZYLocalized(const std::string& key, const std::string& defaultText);
// A plural text of the pane's "LocalizableDict" table.
std::string ZYLocalizedPlural(const std::string& key, const std::vector<KQValue>& arguments);
// The file-size text of a byte count with its blanks made no-break.
std::string ZYSizeText(double bytes);
// p × 100 truncated (0 for negative and not-a-number), as a plain localised integer.
std::string ZYPercentText(float progress);

class ZYZizaziSettingsController : public XTListController {
    KQ_CLASS(ZYZizaziSettingsController, XTListController)

public:
    // The synced-music list or the legacy pane, by the active watch's capability.
    static std::shared_ptr<KQObject> init();

    // Never made itself: the class registry makes the cluster through init().
    ZYZizaziSettingsController() = delete;
};

class ZYZizaziLegacySettingsController : public XKTNotificationAppController {
    KQ_CLASS(ZYZizaziLegacySettingsController, XKTNotificationAppController)

public:
    static std::shared_ptr<ZYZizaziLegacySettingsController> init();
    ~ZYZizaziLegacySettingsController() override;

    std::string localizedPaneTitle() override;
    std::string applicationBundleIdentifier() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    std::vector<XTSpecifierRef> specifiers() override;

    std::string _valueLabelTextForPlaylistSpecifier(const XTSpecifierRef& row);
    std::string _titleLabelTextForPlaylistSpecifier();
    std::string _valueLabelTextForLimitSpecifier(const XTSpecifierRef& row);
    void _updateSpecifiersForCurrentSyncState();
    void _updatePlaylistSectionFooterForCurrentSyncState();
    void _updateLimitsSectionFooterForCurrentSyncState();
    void _updatePlaylistSpecifierForCurrentSyncState();
    void _fetchAvailableDeviceBytesIgnoringCache(bool ignoreCache);
    bool _isAvailableDeviceBytesOutOfDate() const;

    const XTSpecifierRef& playlistSpecifier() const { return playlistSpecifier_; }
    const XTSpecifierRef& limitSpecifier() const { return limitSpecifier_; }
    const XTSpecifierRef& appGroupSpecifier() const { return appGroupSpecifier_; }
    const XTSpecifierRef& limitGroupSpecifier() const { return limitGroupSpecifier_; }

protected:
    ZYZizaziLegacySettingsController() = default;

private:
    XTSpecifierRef appGroupSpecifier_;
    XTSpecifierRef limitSpecifier_;
    XTSpecifierRef limitGroupSpecifier_;
    XTSpecifierRef playlistSpecifier_;
    std::shared_ptr<JUSManager> watchSettingsManager_;
    std::optional<KQDate> deviceBytesRemainingRetrievedDate_;
    double deviceBytesRemaining_ = 0;
    KQObserverToken syncStateObserver_;
};

// Properties of the synced-playlist row its cell reads.
inline constexpr const char ZYSyncPlaylistCellProgressKey[] = "_ZYSyncPlaylistTableviewCellProgress";
inline constexpr const char ZYSyncPlaylistCellTrackTextKey[] = "_ZYSyncPlaylistTableviewCellTrackText";
inline constexpr const char ZYSyncPlaylistCellPercentageTextKey[] = "_ZYSyncPlaylistTableviewCellPercentageText";
inline constexpr const char ZYSyncPlaylistCellShouldShowProgressKey[] = "_ZYSyncPlaylistTableviewCellShouldShowProgress";

// The cell of the synced-playlist row: a progress line under the row while
// songs are copied.
class ZYSyncPlaylistTableviewCell : public XTTableCell {
    KQ_CLASS(ZYSyncPlaylistTableviewCell, XTTableCell)

public:
    static std::shared_ptr<ZYSyncPlaylistTableviewCell> init();
    void refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) override;
    // With the progress line: the row's 44 points on top, the line (bar, song counter, percent) in the 26 below.
    void layoutSubviews() override;

    const std::shared_ptr<UXView>& progressContainerView() const { return progressContainerView_; }
    const std::shared_ptr<UXProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<UXLabel>& trackLabel() const { return trackLabel_; }
    const std::shared_ptr<UXLabel>& percentageLabel() const { return percentageLabel_; }
    bool shouldShowProgressDetails() const { return shouldShowProgressDetails_; }

protected:
    ZYSyncPlaylistTableviewCell() = default;

private:
    std::shared_ptr<UXView> progressContainerView_;
    bool shouldShowProgressDetails_ = false;
    std::shared_ptr<UXProgressView> progressView_;
    std::shared_ptr<UXLabel> trackLabel_;
    std::shared_ptr<UXLabel> percentageLabel_;
};

class ZYZizaziLimitChooser : public XTListController {
    KQ_CLASS(ZYZizaziLimitChooser, XTListController)

public:
    static std::shared_ptr<ZYZizaziLimitChooser> init();
    ~ZYZizaziLimitChooser() override;
    std::string localizedPaneTitle() override;
    XTSpecifierRef _specifierForIndexPath(UXIndexPath path);
    std::vector<XTSpecifierRef> specifiers() override;
    void _reloadData();
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    uint64_t memoryLimitInMB() const { return memoryLimitInMB_; }

protected:
    ZYZizaziLimitChooser() = default;

private:
    uint64_t memoryLimitInMB_ = 0;
    KQObserverToken settingsObserver_;
};

// A row of the playlist chooser: title at the leading side, status at the trailing side.
class ZYZizaziPlaylistCell : public UXTableViewCell {
    KQ_CLASS(ZYZizaziPlaylistCell, UXTableViewCell)

public:
    static std::shared_ptr<ZYZizaziPlaylistCell> init();
    // The status text takes its natural width, up to 80 points from the leading edge; the name gives way.
    void layoutSubviews() override;

protected:
    ZYZizaziPlaylistCell() = default;
};

class ZYZizaziPlaylistChooser : public UXViewController,
                                public XTController,
                                public UXTableViewDataSource,
                                public UXTableViewDelegate,
                                public XTSuspendedStateProtocol {
    KQ_CLASS(ZYZizaziPlaylistChooser, UXViewController)

public:
    static std::shared_ptr<ZYZizaziPlaylistChooser> init();
    ~ZYZizaziPlaylistChooser() override;

    std::string localizedPaneTitle();
    void _reloadData();
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    const std::shared_ptr<UXTableView>& table();

    int64_t numberOfSectionsInTableView(UXTableView& table) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    XNMediaPlaylistRef playlistAtPath(UXIndexPath path) const;
    void _syncManagerSyncStateDidChangeNotification();
    void _updateSelectedCellSyncStatus(UXTableViewCell& cell);
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    int64_t _sectionNumberPlaylist() const;
    int64_t _sectionNumberNone() const;
    int64_t _numberOfSections() const;

    // The settings-list side: shows go to the parent; preference writes do nothing.
    void showControllerAnimate(const std::shared_ptr<UXViewController>& controller, bool animated) override;
    void setPreferenceValueSpecifier(const KQValue&, const XTSpecifierRef&) override {}
    KQValue readPreferenceValue(const XTSpecifierRef&) override { return {}; }
    void willBecomeActive() { _reloadData(); }
    bool canBeShownFromSuspendedState() override { return true; }

    bool waitingForActiveSyncSessionIdentifierChange() const { return waiting_; }

protected:
    ZYZizaziPlaylistChooser() = default;

private:
    std::optional<std::vector<XNMediaPlaylistRef>> playlists_;
    bool waiting_ = false;
    KQValue lastActiveSyncSessionIdentifier_;
    std::shared_ptr<UXTableView> table_;
    KQObserverToken syncStateObserver_;
};
