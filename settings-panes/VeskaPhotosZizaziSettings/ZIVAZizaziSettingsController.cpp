/*
 * Builds the pane's album and amount rows, whose values are read back from the sync preferences
 * each time a row asks for its text. Tapping a row opens a chooser; the amount chooser writes the
 * new limit and then asks the parent list to reload its row. The pane itself reloads on every
 * appearance and, while visible, whenever the synced album changes. The rows are cached until
 * reloadSpecifiers clears them, so anything that alters which rows exist has to go through that
 * method.
 */
#include "settings-panes/VeskaPhotosZizaziSettings/ZIVAZizaziSettingsController.h"

#include "photos-sync/support/ZIVALogging.h"
#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/stores/photos/PXPhotoLibrary.h"
#include "platform/ui/UXNavigationController.h"
#include "settings-panes/VeskaPhotosZizaziSettings/ZIVAZizaziAlbumChooser.h"

// The rows name their getters as the strings "albumTitle:" and "amount:", so the names registered
// here must match those in applicationGroupSpecifiers. The one argument is the row asking for its
// value.
KQ_REGISTER_CLASS(ZIVAZizaziSettingsController)
KQ_REGISTER_CLASS(ZIVAZizaziAmountChooser)
KQ_REGISTER_METHOD(ZIVAZizaziSettingsController, "albumTitle:", [](ZIVAZizaziSettingsController& self, const KQArray& args) {
    return self.albumTitle(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZIVAZizaziSettingsController, "amount:", [](ZIVAZizaziSettingsController& self, const KQArray& args) {
    return self.amount(args.get(0).objectAs<XTSpecifier>());
})

namespace {
constexpr uint64_t kBytesPerPhoto = 153600;
}

std::string ZIVALocalizedString(const std::string& key) {
    // The bundle is found from the pane's class, not taken from the main bundle. Without a bundle
    // the result is empty, not the key.
    auto bundle = KQBundle::bundleForClass(ZIVAZizaziSettingsController::kqClass());
    return bundle ? bundle->localizedStringForKey(key, {}, "VeskaPhotosZizaziSettings") : std::string();
}

uint64_t _ziva_albumCount(const PXAssetCollectionRef& collection) {
    return collection ? XQImageCountOfCollection(*collection) : 0;
}

// For 40 images a limit of 25 gives 25 photos and 3,840,000 bytes, while a limit of 500 gives 40
// photos and 6,144,000 bytes.
void _estimateSpace(const PXAssetCollectionRef& collection, uint64_t limit, uint64_t* count, uint64_t* bytes) {
    uint64_t photos = collection ? std::min(_ziva_albumCount(collection), limit) : 0;
    if (count) *count = photos;
    if (bytes) *bytes = photos * kBytesPerPhoto;
}

void ZIVAShowFromParent(XTController& chooser, const std::shared_ptr<UXViewController>& controller, bool animated) {
    // Without a parent, or with one that is not an XTController, the cast gives null and nothing
    // is shown.
    if (auto parent = std::dynamic_pointer_cast<XTController>(chooser.parentController()))
        parent->showControllerAnimate(controller, animated);
}

// ---- the pane

std::shared_ptr<ZIVAZizaziSettingsController> ZIVAZizaziSettingsController::init() {
    // The object belongs to a shared_ptr before the base initializer runs, because
    // shared_from_this works only from then on. The constructor is protected, which rules out
    // make_shared.
    auto pane = std::shared_ptr<ZIVAZizaziSettingsController>(new ZIVAZizaziSettingsController());
    pane->_initNotificationAppController();
    return pane;
}

void ZIVAZizaziSettingsController::viewWillAppear(bool animated) {
    XKTNotificationAppController::viewWillAppear(animated);
    reload();
    // A second appearance without a disappearance in between keeps the first observer, so one
    // change never triggers two reloads.
    if (observer_) return;
    // The pane owns the observer and the observer owns the block; a strong capture would close
    // that circle and keep the pane alive.
    std::weak_ptr<ZIVAZizaziSettingsController> weak = std::static_pointer_cast<ZIVAZizaziSettingsController>(shared_from_this());
    observer_ = ZIVAPreference::syncedAlbumIdentifierPreference()->changeObserverInQueueWithBlock(KQQueue::main(), [weak] {
        if (auto pane = weak.lock()) pane->syncedAlbumChanged();
    });
}

void ZIVAZizaziSettingsController::viewDidDisappear(bool animated) {
    XKTNotificationAppController::viewDidDisappear(animated);
    // Changes made from here on go unseen, which the reload in viewWillAppear makes up for.
    observer_.reset();
}

void ZIVAZizaziSettingsController::reloadSpecifiers() {
    // Must come before the base call: applicationGroupSpecifiers returns the cached rows while
    // there are any, so a new settings mode would otherwise have no effect.
    ownRows_.clear();
    XKTNotificationAppController::reloadSpecifiers();
}

std::string ZIVAZizaziSettingsController::localizedPaneTitle() { return ZIVALocalizedString("PANE_TITLE"); }

std::string ZIVAZizaziSettingsController::applicationBundleIdentifier() { return PXPhotosApplicationBundleIdentifier; }

std::optional<std::vector<XTSpecifierRef>> ZIVAZizaziSettingsController::applicationGroupSpecifiers() {
    if (!ownRows_.empty()) return ownRows_;
    // The cache is empty at this point, so mode 1 yields an empty list, not nullopt.
    if (settingsMode() == 1) return ownRows_;
    auto self = std::static_pointer_cast<ZIVAZizaziSettingsController>(shared_from_this());
    auto albumGroup = XTSpecifier::groupSpecifierWithID(ZIVALocalizedString("APP_SECTION_TITLE"));
    albumGroup->setName(ZIVALocalizedString("ALBUM_SECTION_TITLE"));
    albumGroup->setPropertyForKey(ZIVALocalizedString("ALBUM_SPECIFIER_FOOTER"), XTFooterTextGroupKey);
    // The setter name is empty because the row only displays the title; the choice is stored by
    // the detail page.
    auto album = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        ZIVALocalizedString("ALBUM_SPECIFIER_TITLE"), self, {}, "albumTitle:", ZIVAZizaziAlbumChooser::kqClass(),
        XTCellType::LinkList, nullptr);
    amountGroup_ = XTSpecifier::groupSpecifierWithID("2");
    amountGroup_->setName(ZIVALocalizedString("AMOUNT_SECTION_TITLE"));
    auto amount = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        ZIVALocalizedString("AMOUNT_SPECIFIER_TITLE"), self, {}, "amount:", ZIVAZizaziAmountChooser::kqClass(),
        XTCellType::LinkList, nullptr);
    ownRows_ = {albumGroup, album, amountGroup_, amount};
    return ownRows_;
}

KQValue ZIVAZizaziSettingsController::albumTitle(const XTSpecifierRef&) {
    auto album = ZIVAPrefsSyncedAlbum();
    // With no synced album the value is nil, not an empty string.
    KQValue title = album ? KQValue(album->localizedTitle()) : KQValue();
    KQLogDebug(veskaphotos_log_zizazi(), "title is %@", title);
    return title;
}

std::string ZIVAZizaziSettingsController::amount(const XTSpecifierRef&) {
    std::string text = KQFormat(ZIVALocalizedString("AMOUNT_COUNT"), static_cast<unsigned long>(ZIVAPrefsSyncCount()));
    KQLogDebug(veskaphotos_log_zizazi(), "selectedAmount is \"%@\"", text);
    return text;
}

void ZIVAZizaziSettingsController::syncedAlbumChanged() { reload(); }

std::optional<std::string> ZIVAZizaziSettingsController::localizedMirroringDetailFooter() {
    if (!mirrorSettings()) return std::nullopt;
    return ZIVALocalizedString(showAlerts() ? "ALERTS_ENABLED" : "ALERTS_DISABLED");
}

// Subsections, when there are any, decide alone: a section with banners whose subsections are all
// silent gives false, and a section that is switched off with one showing subsection gives true.
// The result decides through suppressAllMirrorSpecifiers whether the mirroring rows appear.
bool ZIVAZizaziSettingsController::_companionShowsAlerts() {
    auto shows = [](const KQBulletinSectionInfo& section) {
        return section.allowsNotifications && (section.alertType != KQBulletinAlertType::None || section.showsInLockScreen);
    };
    auto section = qpSectionInfo();
    if (section->subsections.empty()) return shows(*section);
    for (const auto& subsection : section->subsections)
        if (shows(*subsection)) return true;
    return false;
}

// ---- the amount chooser

std::shared_ptr<ZIVAZizaziAmountChooser> ZIVAZizaziAmountChooser::init() {
    auto chooser = std::shared_ptr<ZIVAZizaziAmountChooser>(new ZIVAZizaziAmountChooser());
    chooser->navigationItem()->setTitle(ZIVALocalizedString("AMOUNT_SPECIFIER_TITLE"));
    return chooser;
}

const std::vector<uint64_t>& ZIVAZizaziAmountChooser::choices() {
    // Static, so the returned reference stays valid after the call.
    static const std::vector<uint64_t> values{25, 100, 250, 500};
    return values;
}

uint64_t ZIVAZizaziAmountChooser::_syncedAmount() { return ZIVAPrefsSyncCount(); }

void ZIVAZizaziAmountChooser::_setSyncedAmount(uint64_t amount) {
    ZIVAPreference::syncedPhotosLimitPreference()->setValue(static_cast<int64_t>(amount));
}

void ZIVAZizaziAmountChooser::loadView() {
    table_ = UXTableView::initWithFrameStyle(GRRect(0, 0, 320, 568), UXTableViewStyle::Grouped);
    // The controller owns the table, so the table gets only weak references back to it.
    table_->setDataSource(kq::weakAs<UXTableViewDataSource>(this));
    table_->setDelegate(kq::weakAs<UXTableViewDelegate>(this));
    setView(table_);
}

const std::shared_ptr<UXTableView>& ZIVAZizaziAmountChooser::table() {
    // table_ is null until loadView has run, so the view is loaded first.
    loadViewIfNeeded();
    return table_;
}

int64_t ZIVAZizaziAmountChooser::tableViewNumberOfRowsInSection(UXTableView&, int64_t) {
    return static_cast<int64_t>(choices().size());
}

std::shared_ptr<UXTableViewCell> ZIVAZizaziAmountChooser::tableViewCellForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    uint64_t value = choices().at(static_cast<size_t>(path.row));
    auto cell = UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Value1, "A");
    cell->setText(KQFormat(ZIVALocalizedString("AMOUNT_COUNT"), static_cast<unsigned long>(value)));
    cell->textLabel()->setTextColor(UXColor::whiteColor());
    if (auto highlight = XTListController::appearance().cellHighlightColor) {
        auto background = UXView::initWithFrame(GRRect());
        background->setBackgroundColor(highlight);
        cell->setSelectedBackgroundView(background);
    }
    cell->setTintColor(XKTZizaziTintColor());
    // The stored limit is read afresh for each cell; a value outside the choices, such as 42,
    // leaves every row unchecked.
    cell->setAccessoryType(value == _syncedAmount() ? UXTableViewCellAccessoryType::Checkmark : UXTableViewCellAccessoryType::None);
    return cell;
}

void ZIVAZizaziAmountChooser::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // Moves the mark on the visible cells by hand instead of reloading the table. Rows off screen
    // need no update, since they get their mark from the stored limit when their cell is built.
    for (const auto& visible : table.indexPathsForVisibleRows())
        if (auto cell = table.cellForRowAtIndexPath(visible))
            cell->setAccessoryType(visible == path ? UXTableViewCellAccessoryType::Checkmark : UXTableViewCellAccessoryType::None);
    _setSyncedAmount(choices().at(static_cast<size_t>(path.row)));
    table.deselectRowAtIndexPathAnimated(path, true);
    // Runs after the limit is stored, because the parent's row reads its text back through amount.
    if (auto parent = std::dynamic_pointer_cast<XTListController>(parentController())) parent->reloadSpecifier(specifier());
}

void ZIVAZizaziAmountChooser::showControllerAnimate(const std::shared_ptr<UXViewController>& controller, bool animated) {
    ZIVAShowFromParent(*this, controller, animated);
}
