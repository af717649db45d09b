#include "settings-panes/ExertionSettings/ZOLTExertionChoosers.h"

#include "platform/dispatch/KQQueue.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/notify/KQKelpraCenter.h"
#include "platform/stores/health/XJWheelchairUseCharacteristicCache.h"
#include "platform/stores/media/XNModelLibraryRequest.h"
#include "platform/stores/media/ZEKMediaPinningManager.h"
#include "settings-panes/ExertionSettings/ZOLTExertionAppActivityTypeSettingsController.h"
#include "settings-panes/ExertionSettings/ZOLTExertionShared.h"

namespace {

const ZOLTExertionRadioChooser kMetricView{"ExertionMetricSettings", ZOLTExertionSettingsShowSimpleView,
                                           ZOLTExertionSettingsMetricViewGroupID, ZOLTExertionSettingsMetricViewMultipleMetricID,
                                           "MULTIPLE_METRIC_LABEL", ZOLTExertionSettingsMetricViewSingleMetricID,
                                           "SINGLE_METRIC_LABEL", "METRIC_VIEW_LABEL"};
const ZOLTExertionRadioChooser kPaceView{"ExertionPaceSettings", ZOLTExertionSettingsShowAveragePaceKey,
                                         ZOLTExertionSettingsPaceViewGroupID, ZOLTExertionSettingsPaceViewCurrentID,
                                         "CURRENT_PACE_LABEL", ZOLTExertionSettingsPaceViewAverageID, "AVERAGE_PACE_LABEL",
                                         "PACE_VIEW_LABEL"};

XTSpecifierRef findRow(const std::vector<XTSpecifierRef>& rows, const std::string& identifier) {
    for (const auto& row : rows)
        if (row->identifier() == identifier) return row;
    return nullptr;
}

std::string paneBundleIdentifier(const XTListController& page) {
    auto mine = page.bundle();
    return mine ? mine->bundleIdentifier() : std::string();
}

// The page that opened `page` reloads the row it was opened from.
void reloadOpeningRow(XTController& page) {
    if (auto parent = std::dynamic_pointer_cast<XTListController>(page.parentController()))
        parent->reloadSpecifier(page.specifier());
}

KQValue optionalNumber(const std::optional<int64_t>& value) { return value ? KQValue(*value) : KQValue(); }

}  // namespace

void ZOLTExertionRadioChooserController::_initChooser(const ZOLTExertionRadioChooser& chooser) {
    _initNotificationAppController();
    chooser_ = &chooser;
    syncManager_ = QEJManager::init();
    domainAccessor_ = QEJDomainAccessor::initWithDomainOrNoWatch(ZOLTExertionSettingsDomain);
}

bool ZOLTExertionRadioChooserController::storedValue(const char* key) {
    auto accessor = QEJDomainAccessor::initWithDomainOrNoWatch(ZOLTExertionSettingsDomain);
    if (!accessor) return false;
    accessor->synchronize();
    return accessor->boolForKey(key);
}

std::string ZOLTExertionRadioChooserController::localizedPaneTitle() {
    return chooser_ ? ZOLTLocalized(chooser_->title) : std::string();
}

std::string ZOLTExertionRadioChooserController::applicationBundleIdentifier() { return paneBundleIdentifier(*this); }

std::vector<XTSpecifierRef> ZOLTExertionRadioChooserController::specifiers() {
    if (hasSpecifiers() || !chooser_) return mutableSpecifiers();
    auto rows = loadSpecifiersFromPlistNameTarget(chooser_->rowFile, std::static_pointer_cast<KQObject>(shared_from_this()));
    auto falseRow = findRow(rows, chooser_->falseID);
    auto trueRow = findRow(rows, chooser_->trueID);
    if (falseRow) falseRow->setName(ZOLTLocalized(chooser_->falseLabel));
    if (trueRow) trueRow->setName(ZOLTLocalized(chooser_->trueLabel));
    bool value = false;
    if (domainAccessor_) {
        domainAccessor_->synchronize();
        value = domainAccessor_->boolForKey(chooser_->key);
    }
    if (auto group = findRow(rows, chooser_->groupID))
        group->setPropertyForKey(KQValue(value ? trueRow : falseRow), XTRadioGroupCheckedSpecifierKey);
    appendRowsForValue(value, rows);
    navigationItem()->setTitle(localizedPaneTitle());
    mutableSpecifiers() = rows;
    return mutableSpecifiers();
}

void ZOLTExertionRadioChooserController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    if (row && chooser_ && domainAccessor_) {
        if (row->identifier() == chooser_->falseID) domainAccessor_->setBoolForKey(false, chooser_->key);
        else if (row->identifier() == chooser_->trueID) domainAccessor_->setBoolForKey(true, chooser_->key);
    }
    // Every pick pushes the key, so the watch holds what the phone shows.
    if (chooser_ && domainAccessor_) {
        domainAccessor_->synchronize();
        syncManager_->synchronizeVeskaDomainKeys(ZOLTExertionSettingsDomain, KQSet{std::string(chooser_->key)});
    }
    reloadSpecifiers();
    reloadOpeningRow(*this);
    XKTNotificationAppController::tableViewDidSelectRowAtIndexPath(table, path);
}

std::shared_ptr<ZOLTExertionMetricSettingViewController> ZOLTExertionMetricSettingViewController::init() {
    auto page = std::shared_ptr<ZOLTExertionMetricSettingViewController>(new ZOLTExertionMetricSettingViewController());
    page->_initChooser(kMetricView);
    return page;
}

std::string ZOLTExertionMetricSettingViewController::selectedMetricViewString() {
    return ZOLTLocalized(storedValue(ZOLTExertionSettingsShowSimpleView) ? "SINGLE_METRIC_LABEL" : "MULTIPLE_METRIC_LABEL");
}

void ZOLTExertionMetricSettingViewController::appendRowsForValue(bool simple, std::vector<XTSpecifierRef>& rows) {
    if (auto group = findRow(rows, ZOLTExertionSettingsMetricViewGroupID))
        group->setPropertyForKey(ZOLTLocalized(simple ? "SINGLE_METRIC_FOOTER" : "MULTIPLE_METRIC_FOOTER"),
                                 XTFooterTextGroupKey);
    if (simple) return;
    auto types = _activityTypeSpecifiers();
    rows.insert(rows.end(), types.begin(), types.end());
}

std::vector<XTSpecifierRef> ZOLTExertionMetricSettingViewController::_activityTypeSpecifiers() {
    bool wheelchair = KVUIModel::isWheelchairUser();
    auto types = KVUIWorkoutActivityType::supportedActivityTypesWithIsWheelchairUser(wheelchair);
    if (wheelchair) {
        auto extra = KVUIWorkoutActivityType::wheelchairActivityTypes();
        types.insert(types.end(), extra.begin(), extra.end());
    }
    std::vector<XTSpecifierRef> rows;
    auto group = XTSpecifier::groupSpecifierWithName(ZOLTLocalized("WORKOUTS_TITLE"));
    group->setPropertyForKey(ZOLTLocalized("WORKOUTS_SUBTITLE"), XTHeaderDetailTextGroupKey);
    rows.push_back(group);
    auto self = std::static_pointer_cast<KQObject>(shared_from_this());
    for (const auto& type : types) {
        auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
            KVUILocalizedNameForActivityType(type->identifier(), type->swimmingLocationType(), type->isIndoor()), self, {},
            {}, ZOLTExertionAppActivityTypeSettingsController::kqClass(), XTCellType::LinkList, nullptr);
        zolt_setWorkoutActivityOption(*row, type);
        rows.push_back(row);
    }
    return rows;
}

std::shared_ptr<ZOLTExertionPaceSettingViewController> ZOLTExertionPaceSettingViewController::init() {
    auto page = std::shared_ptr<ZOLTExertionPaceSettingViewController>(new ZOLTExertionPaceSettingViewController());
    page->_initChooser(kPaceView);
    return page;
}

std::string ZOLTExertionPaceSettingViewController::selectedPaceViewString() {
    return ZOLTLocalized(storedValue(ZOLTExertionSettingsShowAveragePaceKey) ? "AVERAGE_PACE_LABEL" : "CURRENT_PACE_LABEL");
}

std::shared_ptr<ZOLTExertionMusicViewController> ZOLTExertionMusicViewController::init() {
    auto page = std::shared_ptr<ZOLTExertionMusicViewController>(new ZOLTExertionMusicViewController());
    page->_initNotificationAppController();
    page->selectedPlaylistId_ = ZEKMediaPinningManager::sharedManager()->workoutPlaylistID();
    std::weak_ptr<ZOLTExertionMusicViewController> weak = page;
    KQKelpraCenter::sharedCenter().addObserver(page.get(), kVLExertionAppPreferencesChangedNotification,
                                               [weak](const std::string&) {
                                                   if (auto self = weak.lock()) self->workoutPreferencesChanged();
                                               });
    return page;
}

ZOLTExertionMusicViewController::~ZOLTExertionMusicViewController() {
    KQKelpraCenter::sharedCenter().removeObserver(this, kVLExertionAppPreferencesChangedNotification);
}

std::string ZOLTExertionMusicViewController::selectedMusicViewString() {
    return ZOLTLocalized(ZEKMediaPinningManager::sharedManager()->workoutPlaylistID() ? "MUSIC_ENABLED" : "MUSIC_NONE");
}

void ZOLTExertionMusicViewController::viewDidLoad() {
    XKTNotificationAppController::viewDidLoad();
    std::weak_ptr<ZOLTExertionMusicViewController> weak =
        std::static_pointer_cast<ZOLTExertionMusicViewController>(shared_from_this());
    getAllPlaylistsWithCompletion([weak](std::vector<XTSpecifierRef> rows) {
        KQQueue::main()->async([weak, rows = std::move(rows)] {
            auto self = weak.lock();
            if (!self) return;
            self->setUserPlaylistSpecifiers(rows);
            self->reloadSpecifiers();
        });
    });
}

std::string ZOLTExertionMusicViewController::localizedPaneTitle() { return ZOLTLocalized("MUSIC_AUTOSTART_TITLE"); }

std::string ZOLTExertionMusicViewController::applicationBundleIdentifier() { return paneBundleIdentifier(*this); }

void ZOLTExertionMusicViewController::getAllPlaylistsWithCompletion(
    std::function<void(std::vector<XTSpecifierRef> rows)> completion) {
    auto request = XNModelLibraryRequest::init();
    request->setItemKind(XNModelPlaylist::kindWithVariantsPlaylistEntryKindOptions(
        19, XNModelPlaylistEntry::kindWithKinds({XNModelSong::kindWithVariants(1)}), 0));
    request->setItemProperties(XNPropertySet::propertySetWithProperties({XNModelPropertyPlaylistName}));
    request->setItemSortDescriptors({{XNModelPropertyPlaylistLibraryAddedDate, false}});
    request->performWithResponseHandler([completion = std::move(completion)](std::shared_ptr<XNModelResponse> response,
                                                                            KQErrorRef error) {
        if (error) KQLogDefault(XJLogWorkouts(), "[workoutmusic] XNModel request failed with error: %@", error->description());
        std::vector<XTSpecifierRef> rows;
        if (response && response->results()) {
            response->results()->enumerateItemsUsingBlock([&rows](const XNModelObjectRef& item, size_t, bool*) {
                auto playlist = kq::as<XNModelPlaylist>(item);
                if (!playlist) return;
                int64_t id = playlist->identifiers().deviceLibraryPersistentID;
                auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
                    playlist->name(), nullptr, {}, {}, nullptr, XTCellType::ListItem, nullptr);
                row->setIdentifier(std::to_string(id));
                row->setPropertyForKey(KQValue(id), kPlaylistPropertyID);
                rows.push_back(row);
            });
        }
        if (completion) completion(std::move(rows));
    });
}

std::vector<XTSpecifierRef> ZOLTExertionMusicViewController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    std::vector<XTSpecifierRef> rows;
    auto noneGroup = XTSpecifier::groupSpecifierWithID(ZOLTExertionSettingsMusicViewGroupID);
    noneGroup->setPropertyForKey(true, XTIsRadioGroupKey);
    auto none = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(ZOLTLocalized("MUSIC_NONE"), nullptr, {},
                                                                               {}, nullptr, XTCellType::ListItem, nullptr);
    none->setIdentifier(ZOLTExertionSettingsMusicViewNoneAutostartID);
    navigationItem()->setTitle(localizedPaneTitle());
    auto playlistGroup = XTSpecifier::groupSpecifierWithName(ZOLTLocalized("PLAYLISTS"));
    playlistGroup->setIdentifier(ZOLTExertionSettingsMusicViewPlaylistGroupID);
    playlistGroup->setPropertyForKey(true, XTIsRadioGroupKey);
    rows = {noneGroup, none, playlistGroup};
    rows.insert(rows.end(), userPlaylistSpecifiers_.begin(), userPlaylistSpecifiers_.end());
    if (selectedPlaylistId_) {
        auto chosen = findRow(userPlaylistSpecifiers_, std::to_string(*selectedPlaylistId_));
        playlistGroup->setPropertyForKey(chosen ? KQValue(chosen) : KQValue(), XTRadioGroupCheckedSpecifierKey);
    } else {
        noneGroup->setPropertyForKey(KQValue(none), XTRadioGroupCheckedSpecifierKey);
    }
    mutableSpecifiers() = rows;
    return mutableSpecifiers();
}

void ZOLTExertionMusicViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    if (row && !row->isGroup()) {
        std::optional<int64_t> chosen;
        KQValue id = row->propertyForKey(kPlaylistPropertyID);
        if (row->identifier() != ZOLTExertionSettingsMusicViewNoneAutostartID && id.isNumber()) chosen = id.integerValue();
        _setWorkoutPlaylistID(chosen);
        selectedPlaylistId_ = chosen;
    }
    reloadSpecifiers();
    reloadOpeningRow(*this);
    XKTNotificationAppController::tableViewDidSelectRowAtIndexPath(table, path);
}

void ZOLTExertionMusicViewController::_setWorkoutPlaylistID(std::optional<int64_t> playlistID) {
    ZEKMediaPinningManager::sharedManager()->setWorkoutPlaylistID(playlistID);
    KQLogDefault(XJLogWorkouts(), "[workoutmusic] Set playlist persistent ID %@ to sync", optionalNumber(playlistID));
}

void ZOLTExertionMusicViewController::workoutPreferencesChanged() {
    auto current = ZEKMediaPinningManager::sharedManager()->workoutPlaylistID();
    KQLogDefault(XJLogWorkouts(), "[workoutmusic] Workout playlist may have changed. Old ID: %@, new ID: %@",
                 optionalNumber(selectedPlaylistId_), optionalNumber(current));
    if (selectedPlaylistId_ && current && *selectedPlaylistId_ == *current) return;
    selectedPlaylistId_ = current;
    reloadSpecifiers();
}

KQ_REGISTER_CLASS(ZOLTExertionMetricSettingViewController)
KQ_REGISTER_CLASS(ZOLTExertionPaceSettingViewController)
KQ_REGISTER_CLASS(ZOLTExertionMusicViewController)
