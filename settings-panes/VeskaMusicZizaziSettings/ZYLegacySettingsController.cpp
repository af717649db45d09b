/*
 * Shows the legacy music pane and the cell that draws its sync progress, and picks which music
 * pane a watch gets. The pane keeps no sync state of its own: each refresh reads the sync manager
 * and the sync defaults again, writes texts, progress and row height into the specifiers as
 * properties, then reloads the list. The cell takes those properties back out when it is refreshed
 * and lays itself out from them, so the property keys and the row height are a contract between
 * the two classes. Free space on the watch is the one value fetched asynchronously; it is cached
 * with its date, and its arrival starts another refresh.
 */
#include <cmath>

#include "platform/core/KQString.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQPluralStrings.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/stores/media/ZEKMediaPinningManager.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXNavigationController.h"
#include "settings-panes/VeskaMusicZizaziSettings/ZYMusicPane.h"
#include "settings-panes/VeskaMusicZizaziSettings/ZYSyncedMusicController.h"

namespace {

// Eight minutes. The test against it is strict, so an answer exactly 480 seconds old still counts
// as fresh.
constexpr double kFreeStorageCacheSeconds = 480;

std::shared_ptr<KQBundle> paneBundle() { return KQBundle::bundleForClass(ZYZizaziSettingsController::kqClass()); }

}  // namespace

// The handle is a function-local static: it is created on the first call, once even with several
// threads, and the same one is returned afterwards.
const KQLogHandle& ZYMusicLog() {
    static const KQLogHandle handle = KQLogCreate("com.orvane.veskamusic", "VeskaMusicSync");
    return handle;
}

// Without a bundle the default text is returned, so a caller gets a readable text either way.
std::string ZYLocalized(const std::string& key, const std::string& defaultText) {
    auto bundle = paneBundle();
    return bundle ? bundle->localizedStringForKey(key, defaultText) : defaultText;
}

std::string ZYLocalizedPlural(const std::string& key, const std::vector<KQValue>& arguments) {
    return KQLocalizedPluralString(paneBundle(), key, "LocalizableDict", arguments);
}

// The no-break space keeps the number and its unit on one line when a footer wraps.
std::string ZYSizeText(double bytes) {
    return KQString::replaceAll(YPFSSizeStrings(static_cast<float>(bytes)), " ", "\u00a0");
}

// Truncating instead of rounding keeps the text from reaching 100 early: 0.999 gives 99.9 and is
// shown as 99. The test for not-a-number and negative values must come before the cast, because
// converting either to an unsigned integer is undefined.
std::string ZYPercentText(float progress) {
    double percent = static_cast<double>(progress) * 100;
    uint64_t whole = std::isnan(percent) || percent < 0 ? 0 : static_cast<uint64_t>(percent);
    return KQLocalizedInteger(static_cast<int64_t>(whole));
}

// The choice is made once, when the pane is created; nothing here exchanges one pane for the other
// if the active watch changes while it is open.
std::shared_ptr<KQObject> ZYZizaziSettingsController::init() {
    auto watch = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    if (VXDeviceSupportsCapability(watch, ZYSyncedMusicCapability)) return ZYZizaziSyncedMusicController::init();
    return ZYZizaziLegacySettingsController::init();
}

KQ_REGISTER_CLASS(ZYZizaziSettingsController)

std::shared_ptr<ZYZizaziLegacySettingsController> ZYZizaziLegacySettingsController::init() {
    // The constructor is protected, which std::make_shared can't reach, hence the plain new. The
    // shared pointer has to exist before the observer is added, since the pane is handed over as
    // one.
    auto pane = std::shared_ptr<ZYZizaziLegacySettingsController>(new ZYZizaziLegacySettingsController());
    pane->_initNotificationAppController();
    pane->navigationItem()->setTitle(pane->localizedPaneTitle());
    auto manager = ZEKSyncManager::sharedManager();
    // Passing the manager as the object limits this to notifications sent by that manager. The
    // handler may run before the rows have been built, which is why the update methods below test
    // their specifier first.
    pane->syncStateObserver_ = KQNotificationCenter::defaultCenter().addObserver<ZYZizaziLegacySettingsController>(
        pane, ZEKSyncManagerSyncStateDidChangeNotification, manager.get(), nullptr,
        [](ZYZizaziLegacySettingsController& self, const KQNotification&) { self._updateSpecifiersForCurrentSyncState(); });
    return pane;
}

// The token kept by init() ends the registration together with the pane.
ZYZizaziLegacySettingsController::~ZYZizaziLegacySettingsController() {
    KQNotificationCenter::defaultCenter().removeObserver(syncStateObserver_);
}

std::string ZYZizaziLegacySettingsController::localizedPaneTitle() { return ZYLocalized("SYNC_SETTINGS_ROOT_TITLE", "Music"); }

// An empty string stands for a pane without a bundle.
std::string ZYZizaziLegacySettingsController::applicationBundleIdentifier() {
    auto mine = bundle();
    return mine ? mine->bundleIdentifier() : std::string();
}

// The begin call here is matched by the end call in viewWillDisappear, and the two must stay
// paired. The refresh picks up whatever changed while the pane was off screen, such as a playlist
// or limit picked in one of the choosers.
void ZYZizaziLegacySettingsController::viewWillAppear(bool animated) {
    XKTNotificationAppController::viewWillAppear(animated);
    XNMediaLibrary::defaultMediaLibrary()->beginGeneratingLibraryChangeNotifications();
    _updateSpecifiersForCurrentSyncState();
}

void ZYZizaziLegacySettingsController::viewWillDisappear(bool animated) {
    XKTNotificationAppController::viewWillDisappear(animated);
    XNMediaLibrary::defaultMediaLibrary()->endGeneratingLibraryChangeNotifications();
}

// Builds the two groups once and returns the stored list on later calls. Each specifier is
// assigned to its member before its update method runs, because those methods return without doing
// anything while the member is null; calling them earlier would leave the first display without
// footers or title.
std::vector<XTSpecifierRef> ZYZizaziLegacySettingsController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    auto self = std::static_pointer_cast<KQObject>(shared_from_this());
    appGroupSpecifier_ = XTSpecifier::groupSpecifierWithName("");
    _updatePlaylistSectionFooterForCurrentSyncState();
    // The name is left empty because _updatePlaylistSpecifierForCurrentSyncState sets it according
    // to the sync state. There is no setter: the row only shows a value and leads to the chooser,
    // which is given as the detail class.
    playlistSpecifier_ = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        "", self, {}, "_valueLabelTextForPlaylistSpecifier:", ZYZizaziPlaylistChooser::kqClass(), XTCellType::LinkList, nullptr);
    playlistSpecifier_->setIdentifier("SYNCED_PLAYLIST");
    // The cell class is given by name, so this string has to equal the name of the class
    // registered at the end of the file.
    playlistSpecifier_->setPropertyForKey("ZYSyncPlaylistTableviewCell", XTCellClassKey);
    _updatePlaylistSpecifierForCurrentSyncState();
    limitGroupSpecifier_ = XTSpecifier::groupSpecifierWithName("");
    limitGroupSpecifier_->setIdentifier("LIMIT_GROUP");
    // Until the watch has reported its free space, this produces the footer variant that leaves
    // the remaining space out.
    _updateLimitsSectionFooterForCurrentSyncState();
    limitSpecifier_ = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        ZYLocalized("SYNC_SETTINGS_USAGE_LIMIT_CELL_LABEL", "Storage Limit"), self, {}, "_valueLabelTextForLimitSpecifier:",
        ZYZizaziLimitChooser::kqClass(), XTCellType::LinkList, nullptr);
    limitSpecifier_->setIdentifier("STORAGE_LIMIT");
    appGroupSpecifier_->setIdentifier("PLAYLIST_GROUP");
    // The order makes the sections: a group specifier opens a section, and the rows after it
    // belong to that section until the next group.
    mutableSpecifiers() = {appGroupSpecifier_, playlistSpecifier_, limitGroupSpecifier_, limitSpecifier_};
    return mutableSpecifiers();
}

// State 1, or a sync type of 0, gives "Synced Music" whatever else is reported. Otherwise states 2
// and 3 read as pending, and any remaining state, 99 among them, as syncing.
std::string ZYZizaziLegacySettingsController::_titleLabelTextForPlaylistSpecifier() {
    int64_t state = ZEKSyncManager::sharedManager()->musicProgressInfo().syncState;
    if (state != 1 && ZYSyncDefaults::sharedDefaults()->assetSyncType() != 0) {
        if (state == 2 || state == 3)
            return ZYLocalized("SYNC_SETTINGS_PLAYLIST_CELL_TITLE_TEXT_SYNC_PENDING", "Sync pending\u2026");
        return ZYLocalized("SYNC_SETTINGS_PLAYLIST_CELL_TITLE_TEXT_SYNCING", "Syncing\u2026");
    }
    return ZYLocalized("SYNC_SETTINGS_PLAYLIST_CELL_TITLE_TEXT_SYNCED", "Synced Music");
}

// The name is shown only if the library has music, a sync type is set and the playlist still has a
// name; if one of these fails, the row says "None". The row argument is unused, but the getter
// registered below passes it.
std::string ZYZizaziLegacySettingsController::_valueLabelTextForPlaylistSpecifier(const XTSpecifierRef&) {
    auto defaults = ZYSyncDefaults::sharedDefaults();
    auto playlist = defaults->assetSyncPlaylist();
    if (XNMediaLibrary::defaultMediaLibrary()->hasMediaOfType(XNMediaTypeMusicAndMusicVideos) && defaults->assetSyncType() != 0 &&
        playlist && !playlist->name().empty())
        return playlist->name();
    return ZYLocalized("SYNC_SETTINGS_PLAYLIST_CELL_VALUE_TEXT_NO_PLAYLIST", "None");
}

// With limit type 1 the number is a song count and goes into the text as it is. Otherwise it
// counts units of 1048576 bytes: 2048 becomes 2147483648 bytes before formatting. The cast to
// double comes before the multiplication, so a large limit can't overflow an integer.
std::string ZYZizaziLegacySettingsController::_valueLabelTextForLimitSpecifier(const XTSpecifierRef&) {
    auto defaults = ZYSyncDefaults::sharedDefaults();
    uint64_t limit = defaults->assetSyncLimit();
    if (defaults->assetSyncLimitType() == 1)
        return KQFormat(ZYLocalized("SYNC_SETTINGS_USAGE_LIMIT_TYPE_N_SONGS", "%tu Songs"), limit);
    return ZYSizeText(static_cast<double>(limit) * 1048576.0);
}

// The single entry point for a refresh, used on appearing, on sync notifications and when the free
// space arrives. The fetch honours the cache, so it asks the watch only if the last answer is too
// old; its completion calls this method again, and the footer then shows the new figure.
void ZYZizaziLegacySettingsController::_updateSpecifiersForCurrentSyncState() {
    _updatePlaylistSectionFooterForCurrentSyncState();
    _updateLimitsSectionFooterForCurrentSyncState();
    _fetchAvailableDeviceBytesIgnoringCache(false);
    _updatePlaylistSpecifierForCurrentSyncState();
    reload();
}

void ZYZizaziLegacySettingsController::_updatePlaylistSectionFooterForCurrentSyncState() {
    if (!appGroupSpecifier_) return;
    auto info = ZEKSyncManager::sharedManager()->musicProgressInfo();
    std::string footer = ZYLocalized("SYNC_SETTINGS_FOOTER_DESCRIPTION",
                                     "Music syncs when Orvane Watch is on its charger. Once it\u2019s synced, music will be "
                                     "available on Orvane Watch even when it\u2019s out of range of your Telvar.");
    // The note about downloads is a paragraph of its own, added only while at least one song needs
    // downloading and the state isn't 1.
    if (info.numberOfAssetItemsNeedingDownload >= 1 && info.syncState != 1)
        footer += KQFormat("\n\n%@", ZYLocalized("SYNC_SETTINGS_FOOTER_DESCRIPTION_CLOUD_TRACKS_SUFFIX",
                                                "Songs stored in Nimbrel will first be downloaded to your Telvar before "
                                                "syncing to Orvane Watch."));
    appGroupSpecifier_->setPropertyForKey(footer, XTFooterTextGroupKey);
}

void ZYZizaziLegacySettingsController::_updateLimitsSectionFooterForCurrentSyncState() {
    if (!limitGroupSpecifier_) return;
    std::string footer;
    // Without a sync type there is nothing to count, so one fixed sentence replaces all the
    // figures.
    if (ZYSyncDefaults::sharedDefaults()->assetSyncType() == 0) {
        footer = ZYLocalized("SYNC_SETTINGS_FOOTER_NO_PLAYLIST",
                             "No songs synced to Orvane Watch. Select music to sync songs for local playback.");
    } else {
        auto info = ZEKSyncManager::sharedManager()->musicProgressInfo();
        // Read once here, because it decides both the key and the number of arguments below.
        bool known = !_isAvailableDeviceBytesOutOfDate();
        std::string added = ZYSizeText(static_cast<double>(ZEKMediaPinningManager::sharedManager()->addedSongsSize()));
        KQValue count(info.numberOfAssetItems);
        std::string key = info.syncState == 1 ? "SYNC_SETTINGS_FOOTER_SYNCED"
                          : (info.syncState == 2 || info.syncState == 3) ? "SYNC_SETTINGS_FOOTER_SYNC_PENDING"
                                                                         : "SYNC_SETTINGS_FOOTER_SYNCING";
        // The key and its arguments must change together: the plain key takes count, added size
        // and free space, the longer one only count and added size. State 2 without a recent
        // answer, for example, uses "SYNC_SETTINGS_FOOTER_SYNC_PENDING_UNKNOWN_SPACE_REMAINING"
        // with two arguments.
        footer = known ? ZYLocalizedPlural(key, {count, KQValue(added), KQValue(ZYSizeText(deviceBytesRemaining_))})
                       : ZYLocalizedPlural(key + "_UNKNOWN_SPACE_REMAINING", {count, KQValue(added)});
        if (info.numberOfAssetItemsNeedingDownload != 0) {
            std::string downloading = ZYLocalizedPlural("SYNC_SETTINGS_FOOTER_DOWNLOADING", {KQValue(info.numberOfAssetItemsNeedingDownload)});
            // The download sentence goes in front of the footer built so far. The numbered
            // placeholders let a translation put them the other way round.
            footer = KQFormat(ZYLocalized("SYNC_SETTINGS_FOOTER_DOWNLOADING_SYNCING_COMBINED_%@_%@", "%1$@ %2$@"), downloading, footer);
        }
    }
    limitGroupSpecifier_->setPropertyForKey(footer, XTFooterTextGroupKey);
}

void ZYZizaziLegacySettingsController::_updatePlaylistSpecifierForCurrentSyncState() {
    if (!playlistSpecifier_) return;
    auto info = ZEKSyncManager::sharedManager()->musicProgressInfo();
    float p = info.estimatedSyncProgress;
    playlistSpecifier_->setPropertyForKey(KQValue(static_cast<double>(p)), ZYSyncPlaylistCellProgressKey);
    int64_t total = info.numberOfAssetItems;
    // Names the song being copied, not the number finished: 4 of 10 synced gives "Song 5 of 10".
    // The minimum stops the count at the end, so 10 of 10 stays 10 instead of becoming 11, and an
    // empty selection gives 0 of 0.
    int64_t current = std::min(info.numberOfAssetItemsSynced + 1, total);
    playlistSpecifier_->setPropertyForKey(
        KQFormat(ZYLocalized("SYNC_SETTINGS_PLAYLIST_CELL_VALUE_TEXT_SYNC_TRACK_PROGRESS", "Song %1$@ of %2$@"),
                 KQLocalizedInteger(current), KQLocalizedInteger(total)),
        ZYSyncPlaylistCellTrackTextKey);
    playlistSpecifier_->setPropertyForKey(
        KQFormat(ZYLocalized("SYNC_SETTINGS_PLAYLIST_CELL_VALUE_TEXT_SYNC_PERCENT", "%@%%"), ZYPercentText(p)),
        ZYSyncPlaylistCellPercentageTextKey);
    // Both conditions are needed, since progress can be not-a-number even in state 99. The texts
    // above are set regardless; this flag alone decides whether the cell shows them.
    bool show = info.syncState == 99 && !std::isnan(p);
    playlistSpecifier_->setPropertyForKey(show, ZYSyncPlaylistCellShouldShowProgressKey);
    // 70 is the 44 point row plus the 26 point progress line that layoutSubviews of the cell uses.
    // Change these figures in both places or the line is cut off or leaves a gap.
    playlistSpecifier_->setPropertyForKey(KQValue(int64_t(show ? 70 : 44)), XTTableCellHeightKey);
    playlistSpecifier_->setName(_titleLabelTextForPlaylistSpecifier());
}

// Asks the watch for its free space unless the cached answer is recent enough; passing true skips
// that test. The manager is made on the first real request and kept for later ones.
void ZYZizaziLegacySettingsController::_fetchAvailableDeviceBytesIgnoringCache(bool ignoreCache) {
    if (!ignoreCache && !_isAvailableDeviceBytesOutOfDate()) return;
    if (!watchSettingsManager_) watchSettingsManager_ = JUSManager::initWithQueue(KQQueue::main());
    // The completion holds the pane weakly, so a pending request doesn't keep a closed pane alive.
    std::weak_ptr<ZYZizaziLegacySettingsController> weak =
        std::static_pointer_cast<ZYZizaziLegacySettingsController>(shared_from_this());
    watchSettingsManager_->getUsage([weak](std::optional<KQDictionary> usage) {
        auto self = weak.lock();
        // An answer without usage leaves the old figure and its date untouched, so the next
        // refresh asks again if they are out of date.
        if (!self || !usage) return;
        self->deviceBytesRemaining_ = usage->get(kJUSUsageAvailableStorageKey).doubleValue();
        // The date has to be set before the refresh below. That refresh comes back to this method,
        // and without a new date it would find the cache out of date and send request after
        // request.
        self->deviceBytesRemainingRetrievedDate_ = KQDate::now();
        self->_updateSpecifiersForCurrentSyncState();
    });
}

// No date means that no answer has arrived yet. The absolute value covers a clock that was set
// back: an hour back gives -3600 seconds, which counts as out of date, whereas a signed comparison
// would keep the old figure until the clock caught up.
bool ZYZizaziLegacySettingsController::_isAvailableDeviceBytesOutOfDate() const {
    if (!deviceBytesRemainingRetrievedDate_) return true;
    return std::fabs(KQDate::now().timeIntervalSinceDate(*deviceBytesRemainingRetrievedDate_)) > kFreeStorageCacheSeconds;
}

// The selector names registered here must match, colon included, the getter strings that
// specifiers() gives its rows, because the rows refer to the getters by name only.
KQ_REGISTER_CLASS(ZYZizaziLegacySettingsController)
KQ_REGISTER_METHOD(ZYZizaziLegacySettingsController, "_valueLabelTextForPlaylistSpecifier:",
                   [](ZYZizaziLegacySettingsController& self, const KQArray& args) {
                       return self._valueLabelTextForPlaylistSpecifier(args.get(0).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(ZYZizaziLegacySettingsController, "_valueLabelTextForLimitSpecifier:",
                   [](ZYZizaziLegacySettingsController& self, const KQArray& args) {
                       return self._valueLabelTextForLimitSpecifier(args.get(0).objectAs<XTSpecifier>());
                   })

std::shared_ptr<ZYSyncPlaylistTableviewCell> ZYSyncPlaylistTableviewCell::init() {
    // The bar and both labels sit in one container, so hiding that container removes the whole
    // progress line and its children can be placed from its own origin.
    auto cell = std::shared_ptr<ZYSyncPlaylistTableviewCell>(new ZYSyncPlaylistTableviewCell());
    cell->_initWithSpecifier(UXTableViewCellStyle::Value1, "ZYSyncPlaylist", nullptr);
    cell->progressContainerView_ = UXView::initWithFrame({});
    cell->addSubview(cell->progressContainerView_);
    cell->progressView_ = UXProgressView::initWithFrame({});
    cell->progressView_->setProgressTintColor(XKTProgressBarTintColor());
    cell->progressView_->setTrackTintColor(XKTProgressBarTrackTintColor());
    cell->trackLabel_ = UXLabel::initWithFrame({});
    cell->percentageLabel_ = UXLabel::initWithFrame({});
    for (const auto& label : {cell->trackLabel_, cell->percentageLabel_}) {
        label->setTextColor(XKTTextColor());
        label->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleFootnote));
    }
    cell->progressContainerView_->addSubview(cell->progressView_);
    cell->progressContainerView_->addSubview(cell->trackLabel_);
    cell->progressContainerView_->addSubview(cell->percentageLabel_);
    return cell;
}

// Takes over what the pane last wrote into the specifier. With no specifier the progress parts
// keep their earlier contents.
void ZYSyncPlaylistTableviewCell::refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) {
    XTTableCell::refreshCellContentsWithSpecifier(specifier, value);
    if (!specifier) return;
    progressView_->setProgress(static_cast<float>(specifier->propertyForKey(ZYSyncPlaylistCellProgressKey).doubleValue()));
    percentageLabel_->setText(specifier->propertyForKey(ZYSyncPlaylistCellPercentageTextKey).stringValue());
    trackLabel_->setText(specifier->propertyForKey(ZYSyncPlaylistCellTrackTextKey).stringValue());
    // Kept as a member because layoutSubviews runs later, without a specifier to ask.
    shouldShowProgressDetails_ = specifier->propertyForKey(ZYSyncPlaylistCellShouldShowProgressKey).boolValue();
    progressContainerView_->setHidden(!shouldShowProgressDetails_);
}

void ZYSyncPlaylistTableviewCell::layoutSubviews() {
    XTTableCell::layoutSubviews();
    // A row without the progress line is 44 points high, and the layout of the base class is
    // enough for it.
    if (!shouldShowProgressDetails_) return;
    constexpr double kRowHeight = 44, kLineHeight = 26, kBarHeight = 2, kBaseline = 18, kAccessoryInset = 15;
    const auto& content = contentView();
    const GRRect c = content->frame();
    // The base class has laid the content out for the full 70 points. Bringing it back to the
    // upper 44 keeps the title and value where they are in an ordinary row.
    content->setFrame({c.x(), 0, c.width(), kRowHeight});
    // Moves a view vertically only: one 20 points high ends up at y = 12. The accessory and detail
    // views may be absent, hence the null test.
    auto centre = [&](const std::shared_ptr<UXView>& v) {
        if (!v) return;
        const GRRect f = v->frame();
        v->setFrame({f.x(), kRowHeight / 2 - f.height() / 2, f.width(), f.height()});
    };
    centre(textLabel());
    centre(detailTextLabel());
    centre(accessoryView());
    // From the title's leading edge to the accessory's trailing edge, in the cell's coordinates.
    const bool rtl = UXIsRightToLeft();
    // The title's frame is relative to the content view, while the accessory is measured in the
    // cell, so it is shifted by the content's x before the two are compared.
    const GRRect title = textLabel()->frame().offsetBy(content->frame().x(), 0);
    const bool accessory = accessoryView() || accessoryType() != UXTableViewCellAccessoryType::None;
    double accessoryTrailing;
    // An accessory view of its own gives its real edge. A standard accessory type has no view to
    // measure, so the edge is taken 15 points inside the cell; with no accessory it is 15 points
    // inside the content.
    if (accessoryView()) accessoryTrailing = rtl ? accessoryView()->frame().minX() : accessoryView()->frame().maxX();
    else if (accessory) accessoryTrailing = rtl ? kAccessoryInset : bounds().width() - kAccessoryInset;
    else accessoryTrailing = rtl ? content->frame().minX() + kAccessoryInset : content->frame().maxX() - kAccessoryInset;
    const double leading = rtl ? title.maxX() : title.minX();
    // The smaller of the two is the left edge in both directions. Left to right, 16 and 360 give
    // start 16 and span 344; right to left, a title ending at 359 and a trailing edge of 15 give
    // start 15 and the same span.
    const double start = std::min(leading, accessoryTrailing);
    const double span = std::max(0.0, std::fabs(accessoryTrailing - leading));
    progressContainerView_->setFrame({start, kRowHeight, span, kLineHeight});
    progressView_->setFrame({0, 0, span, kBarHeight});
    // Top at 0, the first baseline at 18: the label grows until its centred line sits there.
    auto place = [&](UXLabel& label, double x, double width) {
        // Extra height is shared equally above and below the centred text, so the baseline sinks
        // by half of it. A label 16 high with its baseline at 12 lacks 6, grows to 28, and its
        // baseline lands on 18.
        const double height = label.sizeThatFits({width, kLineHeight}).height;
        label.setFrame({x, 0, width, height});
        const double below = kBaseline - label.firstBaseline();
        if (below > 0) label.setFrame({x, 0, width, height + 2 * below});
    };
    // The percentage gets its width first and the song text takes what remains: in a span of 300,
    // a percentage of 40 leaves 260, so a song text that wants 280 is the one shortened.
    const double percentWidth = std::min(span, percentageLabel_->sizeThatFits({span, kLineHeight}).width);
    const double trackWidth = std::min(span - percentWidth, trackLabel_->sizeThatFits({span - percentWidth, kLineHeight}).width);
    trackLabel_->setTextAlignment(rtl ? UXTextAlignment::Right : UXTextAlignment::Left);
    percentageLabel_->setTextAlignment(rtl ? UXTextAlignment::Left : UXTextAlignment::Right);
    // Right to left swaps the two ends, with the song text against the right edge and the
    // percentage at 0.
    place(*trackLabel_, rtl ? span - trackWidth : 0, trackWidth);
    place(*percentageLabel_, rtl ? 0 : span - percentWidth, percentWidth);
}

// Makes the class available under the name that the playlist row gives as its cell class.
KQ_REGISTER_CLASS(ZYSyncPlaylistTableviewCell)
