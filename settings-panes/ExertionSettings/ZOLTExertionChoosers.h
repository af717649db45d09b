#pragma once

// The choosers the workout pane's link rows open: the metric view (single
// or multiple metrics, with the activity types in the multiple view), the
// pace view and the workout music. The first two write one key of the
// workout app's synced domain and push exactly that key; the music chooser
// hands the playlist to the music sync framework.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/companionsettings/XKTNotificationAppController.h"

// The metric view and pace choosers differ only in their key, rows and texts.
struct ZOLTExertionRadioChooser {
    const char* rowFile;
    const char* key;
    const char* groupID;
    const char* falseID;  // the row for false
    const char* falseLabel;
    const char* trueID;
    const char* trueLabel;
    const char* title;
};

class ZOLTExertionRadioChooserController : public XKTNotificationAppController {
    KQ_CLASS(ZOLTExertionRadioChooserController, XKTNotificationAppController)

public:
    std::string localizedPaneTitle() override;
    std::string applicationBundleIdentifier() override;
    std::vector<XTSpecifierRef> specifiers() override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

    const std::shared_ptr<QEJDomainAccessor>& domainAccessor() const { return domainAccessor_; }
    void setDomainAccessor(std::shared_ptr<QEJDomainAccessor> accessor) { domainAccessor_ = std::move(accessor); }
    const std::shared_ptr<QEJManager>& syncManager() const { return syncManager_; }
    void setSyncManager(std::shared_ptr<QEJManager> manager) { syncManager_ = std::move(manager); }

protected:
    ZOLTExertionRadioChooserController() = default;
    void _initChooser(const ZOLTExertionRadioChooser& chooser);
    // Rows appended after the radio group for a stored value.
    virtual void appendRowsForValue(bool, std::vector<XTSpecifierRef>&) {}
    // The stored value, read afresh from the watch's copy.
    static bool storedValue(const char* key);

private:
    const ZOLTExertionRadioChooser* chooser_ = nullptr;
    std::shared_ptr<QEJDomainAccessor> domainAccessor_;
    std::shared_ptr<QEJManager> syncManager_;
};

class ZOLTExertionMetricSettingViewController : public ZOLTExertionRadioChooserController {
    KQ_CLASS(ZOLTExertionMetricSettingViewController, ZOLTExertionRadioChooserController)

public:
    static std::shared_ptr<ZOLTExertionMetricSettingViewController> init();
    // "SINGLE_METRIC_LABEL" or "MULTIPLE_METRIC_LABEL".
    static std::string selectedMetricViewString();
    // The "WORKOUTS_TITLE" group, then one row per activity type.
    std::vector<XTSpecifierRef> _activityTypeSpecifiers();

protected:
    ZOLTExertionMetricSettingViewController() = default;
    void appendRowsForValue(bool simple, std::vector<XTSpecifierRef>& rows) override;
};

class ZOLTExertionPaceSettingViewController : public ZOLTExertionRadioChooserController {
    KQ_CLASS(ZOLTExertionPaceSettingViewController, ZOLTExertionRadioChooserController)

public:
    static std::shared_ptr<ZOLTExertionPaceSettingViewController> init();
    // "AVERAGE_PACE_LABEL" or "CURRENT_PACE_LABEL".
    static std::string selectedPaceViewString();

protected:
    ZOLTExertionPaceSettingViewController() = default;
};

class ZOLTExertionMusicViewController : public XKTNotificationAppController {
    KQ_CLASS(ZOLTExertionMusicViewController, XKTNotificationAppController)

public:
    static std::shared_ptr<ZOLTExertionMusicViewController> init();
    ~ZOLTExertionMusicViewController() override;
    // "MUSIC_ENABLED" while the sync framework holds a workout playlist, else "MUSIC_NONE".
    static std::string selectedMusicViewString();

    void viewDidLoad() override;
    std::string localizedPaneTitle() override;
    std::string applicationBundleIdentifier() override;
    std::vector<XTSpecifierRef> specifiers() override;
    // The playlist rows, newest first; the completion runs on the library's queue.
    static void getAllPlaylistsWithCompletion(std::function<void(std::vector<XTSpecifierRef> rows)> completion);
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void _setWorkoutPlaylistID(std::optional<int64_t> playlistID);

    const std::vector<XTSpecifierRef>& userPlaylistSpecifiers() const { return userPlaylistSpecifiers_; }
    void setUserPlaylistSpecifiers(std::vector<XTSpecifierRef> rows) { userPlaylistSpecifiers_ = std::move(rows); }
    std::optional<int64_t> selectedPlaylistId() const { return selectedPlaylistId_; }
    void setSelectedPlaylistId(std::optional<int64_t> playlistID) { selectedPlaylistId_ = playlistID; }

protected:
    ZOLTExertionMusicViewController() = default;

private:
    void workoutPreferencesChanged();
    std::vector<XTSpecifierRef> userPlaylistSpecifiers_;
    std::optional<int64_t> selectedPlaylistId_;
};
