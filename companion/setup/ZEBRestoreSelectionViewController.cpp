/*
 * Draws a list of restore sources and runs the restore that the user picks. The two source lists
 * are taken from the backup manager once, in init(), and row numbers then run over both, paired
 * watches before backups, in the table callbacks and the restore methods alike. A tap or the
 * automation block enters _triggerRestoreFromIndex, which starts the restore or, while the new
 * watch has no pairing store path, keeps the row and observes that property until the change
 * callback enters it again. The backup manager's answer is moved to the main queue and ends in the
 * completed or the failed method.
 */
#include "companion/setup/ZEBRestoreSelectionViewController.h"

#include <cmath>

#include "companion/setup/ZEBBackupManager.h"
#include "companion/setup/ZEBCrownOrientationChoiceViewController.h"
#include "companion/setup/ZEBTrovikWristSelectionView.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBUtilities.h"
#include "companion/shell/ZEBWatchView.h"
#include "platform/core/KQClassHooks.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQDateFormatter.h"
#include "platform/kits/backup/JXBackupFace.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/kits/setupsupport/QDRZizaziWatchAttributes.h"
#include "platform/log/KQLog.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/settingskit/XKTPillButton.h"
#include "platform/settingskit/XKTTitleFont.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/settingskit/XKTSetupOptinViewController.h"
#include "platform/settingskit/XKTWatchView.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXAutomationManager.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXNavigationController.h"

// These registrations make the classes known to the runtime by name and attach class methods that
// UI automation looks up by selector. The lambdas ignore their arguments and return fixed values.
KQ_REGISTER_CLASS(ZEBRestoreSelectionViewController)
KQ_REGISTER_CONFORMANCE(ZEBRestoreSelectionViewController, XKTPathmateController)
KQ_REGISTER_CLASS(ZEBRestoreTableViewCell)
KQ_REGISTER_CLASS(ZEBRestoreHeaderView)
KQ_REGISTER_CLASS_METHOD(ZEBRestoreSelectionViewController, UXAutomationDocumentationDescriptionSelector,
                         [](const KQArray&) {
                             return KQValue(std::string("ZEBRestoreSelectionViewController.  Will auto select the first one"));
                         })
KQ_REGISTER_CLASS_METHOD(ZEBRestoreSelectionViewController, UXAutomationSnagbookComponentSelector,
                         [](const KQArray&) { return KQValue(std::string("THIS IS THE SNAGBOOK COMPONENT")); })
KQ_REGISTER_CLASS_METHOD(ZEBRestoreSelectionViewController, UXAutomationViewsAndActionsSelector,
                         [](const KQArray&) { return KQValue(ZEBAutomationPlaceholderToNextView()); })
KQ_REGISTER_CLASS_METHOD(ZEBRestoreSelectionViewController, UXAutomationSubViewsSelector, [](const KQArray&) {
    return KQValue(ZEBAutomationDefaultSubViews("ZEBRestoreSelectionViewController"));
})

namespace {

// The same identifier is used to register the cell factory and to dequeue; if the two differed, no
// card could be made.
constexpr const char kCellIdentifier[] = "ZEBRestoreTableViewCellID";
// Height of the grey card, not of the row. Rows are 156 high, so 8 points of black stay below each
// card as the gap to the next one.
constexpr double kCardHeight = 148;

std::string localized(const std::string& key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable"); }
// Chosen from five values according to the screen. The header and the cards both use it, so their
// left and right edges line up.
double sideMargin() { return XKTScreenValueGetRelevantValue({10, 16, 17, 17, 17}); }

std::shared_ptr<UXLabel> cardLabel(UXFontRef font, UXColorRef color, bool oneLine) {
    auto label = UXLabel::initWithFrame({});
    label->setFont(std::move(font));
    label->setTextColor(std::move(color));
    label->setBackgroundColor(UXColor::clearColor());
    label->setTextAlignment(UXTextAlignment::Natural);
    // Zero lines means no limit, so such a label wraps and grows in height. A one-line label
    // shrinks its font instead, which keeps its height fixed for the layout.
    label->setNumberOfLines(oneLine ? 1 : 0);
    if (oneLine) label->setAdjustsFontSizeToFitWidth(true);
    return label;
}

std::shared_ptr<UXLabel> headerLabel(UXFontRef font, const std::string& key) {
    auto label = UXLabel::initWithFrame({});
    label->setFont(std::move(font));
    label->setAdjustsFontSizeToFitWidth(true);
    label->setBackgroundColor(UXColor::clearColor());
    label->setTextColor(UXColor::whiteColor());
    label->setTextAlignment(UXTextAlignment::Center);
    label->setNumberOfLines(0);
    label->setText(localized(key));
    return label;
}

// A label without text reads as an empty string, so callers can test and log it without handling a
// missing value.
std::string labelText(const std::shared_ptr<UXLabel>& label) { return label->text().value_or(""); }

}  // namespace

// ---- header

std::shared_ptr<ZEBRestoreHeaderView> ZEBRestoreHeaderView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<ZEBRestoreHeaderView>(new ZEBRestoreHeaderView());
    view->setFrame(frame);
    view->title_ = headerLabel(XKTTitleFont(), "RESTORE_TITLE");
    view->instruction_ = headerLabel(XKTRegularFontWithSize(18), "RESTORE_INSTRUCTION");
    view->addSubview(view->title_);
    view->addSubview(view->instruction_);
    return view;
}

// The heights added here mirror layoutSubviews: 15 above the title, 10 between the texts and 25
// below. A title of 40 and an instruction of 60 give 15 + 40 + 10 + 60 + 25 = 150. Change the
// spacing in both places, or the texts will be cut off or float.
GRSize ZEBRestoreHeaderView::sizeThatFits(GRSize size) const {
    const GRSize fit{size.width - 2 * sideMargin(), size.height};
    const GRSize title = title_->sizeThatFits(fit), instruction = instruction_->sizeThatFits(fit);
    return {std::max(title.width, instruction.width), title.height + 15 + 10 + instruction.height + 25};
}

void ZEBRestoreHeaderView::layoutSubviews() {
    UXView::layoutSubviews();
    // Each label is measured again at the width it will really get, with a practically unlimited
    // height, so wrapped text receives all the lines it needs. The instruction hangs from the
    // bottom edge of the title.
    const double m = sideMargin(), width = bounds().size.width - 2 * m;
    title_->setFrame({m, 15, width, title_->sizeThatFits({width, 1e9}).height});
    instruction_->setFrame({m, title_->frame().maxY() + 10, width, instruction_->sizeThatFits({width, 1e9}).height});
}

// ---- card

std::shared_ptr<ZEBRestoreTableViewCell> ZEBRestoreTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                               std::string reuseIdentifier) {
    auto cell = std::shared_ptr<ZEBRestoreTableViewCell>(new ZEBRestoreTableViewCell());
    // The base set-up comes before _build, which adds its subviews to the cell's content view.
    cell->_initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    cell->_build();
    return cell;
}

void ZEBRestoreTableViewCell::_build() {
    // The card: a rounded grey fill, lighter while highlighted (drawn by the toolkit's image view).
    background_ = UXImageView::initWithImage(nullptr);
    background_->setBackgroundColor(UXColor::colorWithWhiteAlpha(0.101, 1));
    background_->layer()->setCornerRadius(13);
    watchView_ = ZEBWatchView::initWithStyle(3);
    const UXColorRef grey = UXColor::systemGrayColor();
    const double small = XKTScreenValueGetRelevantValue({13, 14, 14, 14, 14});
    deviceTitleLabel_ = cardLabel(XKTRegularFontWithSize(XKTScreenValueGetRelevantValue({16, 17, 17, 17, 17})),
                                  UXColor::whiteColor(), false);
    pairedStatusLabel_ = cardLabel(XKTFontWithSize(small), UXColor::whiteColor(), false);
    deviceMaterialLabel_ = cardLabel(XKTFontWithSize(small), grey, false);
    deviceCaseSizeLabel_ = cardLabel(XKTFontWithSize(small), grey, true);
    deviceLastBackupDetailLabel_ = cardLabel(XKTFontWithSize(XKTScreenValueGetRelevantValue({10, 11, 12, 12, 12})), grey, true);
    // The background goes in first, so it lies beneath the watch and the labels; later subviews
    // are drawn on top of earlier ones.
    for (const std::shared_ptr<UXView>& sub :
         std::vector<std::shared_ptr<UXView>>{background_, watchView_, deviceTitleLabel_, pairedStatusLabel_,
                                              deviceMaterialLabel_, deviceCaseSizeLabel_, deviceLastBackupDetailLabel_})
        contentView()->addSubview(sub);
    setBackgroundColor(UXColor::blackColor());
    // A plain black view replaces the standard selection look, so a tapped row does not flash a
    // coloured band around the card. The flexible width and height let it follow the cell's size.
    auto selected = UXView::initWithFrame({});
    selected->setBackgroundColor(UXColor::blackColor());
    selected->setAutoresizingMask(static_cast<UXViewAutoresizing>(static_cast<uint64_t>(UXViewAutoresizing::FlexibleWidth) |
                                                                static_cast<uint64_t>(UXViewAutoresizing::FlexibleHeight)));
    setSelectedBackgroundView(selected);
}

// Writes the last line of the card. With a date it reads as date plus version through the
// localized format; if the value is not a date or cannot be formatted, the version stands alone.
void ZEBRestoreTableViewCell::_setDetail(const KQValue& date, const std::string& version, bool relative) {
    auto formatter = KQDateFormatter::init();
    formatter->setDateStyle(KQDateFormatterStyle::Short);
    formatter->setTimeStyle(KQDateFormatterStyle::Short);
    formatter->setDoesRelativeDateFormatting(relative);
    const std::optional<std::string> when = date.isDate() ? formatter->stringFromDate(date.dateValue()) : std::nullopt;
    deviceLastBackupDetailLabel_->setText(when ? KQFormat(localized("DATE_AND_OS_%@_%@"), *when, version) : version);
}

void ZEBRestoreTableViewCell::setRestoreDetailsFromBackup(const JXBackupRef& backup) {
    if (!backup) return;
    deviceTitleLabel_->setText(backup->name);
    // The housing colour is tried first. If it is zero, or maps to no material, the enclosure
    // material recorded in the backup is used, so zero serves as "unknown" in both steps.
    int64_t material = 0;
    if (const int64_t housing = backup->housingColor.integerValue()) material = QDRZizaziMaterialForCLHSValue(housing);
    if (!material) material = backup->topEnclosureMaterial;
    const XKTMaterial kitMaterial = XKTMaterialForDeviceMaterial(material);
    deviceMaterialLabel_->setText(XKTLocalizedNameForMaterial(kitMaterial));
    deviceCaseSizeLabel_->setText(XKTLocalizedVariantSizeForProductType(backup->productType));
    // The marketing version is preferred and the system version fills in when it is empty. Backups
    // ask for relative dates, so a recent one can read as a day word in place of a numeric date.
    _setDetail(KQValue(backup->lastModificationDate),
               backup->marketingVersion.empty() ? backup->systemVersion : backup->marketingVersion, true);
    watchView_->overrideMaterialSize(kitMaterial, XKTVariantSizeForProductType(backup->productType));
    watchView_->setWatchFaceFilePath(JXBackupActiveWatchFaceFilePath(*backup));
    // Cells are reused, so the status has to be cleared: a card that last showed a paired watch
    // would otherwise still call this backup currently paired.
    pairedStatusLabel_->setText("");
    setNeedsLayout();
}

// Fills the same labels as the backup setter, but reads them live from the registry's properties.
// The date here is when the watch was last inactive, shown without relative wording. A null watch
// leaves the cell as it was.
void ZEBRestoreTableViewCell::setRestoreDetailsFromDevice(const VXPairedDeviceRegistry::DeviceRef& watch) {
    if (!watch) return;
    deviceTitleLabel_->setText(watch->valueForProperty(VXDevicePropertyName).stringValue());
    const XKTMaterial kitMaterial = XKTMaterialForDeviceMaterial(QDRZizaziWatchAttributeController::materialFromDevice(watch));
    deviceMaterialLabel_->setText(XKTLocalizedNameForMaterial(kitMaterial));
    const std::string productType = watch->valueForProperty(VXDevicePropertyProductType).stringValue();
    deviceCaseSizeLabel_->setText(XKTLocalizedVariantSizeForProductType(productType));
    _setDetail(watch->valueForProperty(VXDevicePropertyLastInactiveDate),
               watch->valueForProperty(VXDevicePropertySystemVersion).stringValue(), false);
    watchView_->overrideMaterialSize(kitMaterial, XKTVariantSizeForProductType(productType));
    watchView_->setAssociatedDevice(watch);
    // A non-empty status is what makes layoutSubviews reserve a line for it under the title.
    pairedStatusLabel_->setText(localized("CURRENTLY_PAIRED_TITLE"));
    setNeedsLayout();
}

// Places the watch on the leading side, centred in the card, and stacks the texts beside it as one
// group centred on the watch. Everything is computed by hand from the cell's width, so it must run
// again whenever a setter changes a text or the watch size; the setters ask for that with
// setNeedsLayout.
void ZEBRestoreTableViewCell::layoutSubviews() {
    UXTableViewCell::layoutSubviews();
    const double W = bounds().size.width;
    const double m = sideMargin(), inset = XKTScreenValueGetRelevantValue({20, 23, 25, 25, 25}),
                 gap = XKTScreenValueGetRelevantValue({15, 20, 24, 24, 24});
    const bool rtl = UXIsRightToLeft();
    background_->setFrame({m, 0, W - 2 * m, kCardHeight});
    const GRSize watch = watchView_->sizeThatFits({W, kCardHeight});
    // Rounding down keeps the picture on whole points: a watch 101 high starts at floor((148 -
    // 101) / 2) = 23. In right-to-left layouts the x position is mirrored from the far edge.
    watchView_->setFrame({rtl ? W - (m + inset) - watch.width : m + inset, std::floor((kCardHeight - watch.height) / 2),
                          watch.width, watch.height});
    // Width left for text inside the card. For a cell 375 wide with margin 16, inset 23, gap 20
    // and a watch 80 wide, it is 375 - 32 - 20 - 80 - 23 = 220. Text then starts at 20 + 119 = 139
    // and ends at 359, the card's right edge.
    const double t = (W - 2 * m) - gap - watch.width - inset;
    auto height = [t](const std::shared_ptr<UXLabel>& label) { return label->sizeThatFits({t, 1e9}).height; };
    // An empty status takes no space, so a backup card closes up between title and material.
    const bool status = pairedStatusLabel_->sizeThatFits({1e9, 1e9}).width > 0 && !labelText(pairedStatusLabel_).empty();
    const double title = height(deviceTitleLabel_), material = height(deviceMaterialLabel_),
                 size = height(deviceCaseSizeLabel_), detail = height(deviceLastBackupDetailLabel_),
                 statusHeight = status ? height(pairedStatusLabel_) : 0;
    const double T = title + 6 + material + 1 + size + 6 + detail + statusHeight;
    // Too much text is logged but not clipped. The group stays centred, so it sticks out above and
    // below the watch: with a watch 100 high and 110 of text it starts 5 points above the watch's
    // top.
    if (T > watch.height)
        KQLogDefault(zeb_setup_log(), "Back text group is too tall. %@ // %@ // %@ // %@", labelText(deviceTitleLabel_),
                     labelText(deviceMaterialLabel_), labelText(deviceCaseSizeLabel_),
                     labelText(deviceLastBackupDetailLabel_));
    // Right to left, the text begins at the card's left edge and the gap lies between its right
    // end and the watch. With the widths above it spans 16 to 236 and the watch starts at 256.
    const double x = rtl ? m : gap + watchView_->frame().maxX();
    double y = watchView_->frame().origin.y + std::floor((watch.height - T) / 2);
    deviceTitleLabel_->setFrame({x, y, t, title});
    y += title;
    if (status) {
        pairedStatusLabel_->setFrame({x, y + 1, t, statusHeight});
        y = pairedStatusLabel_->frame().maxY();
    }
    deviceMaterialLabel_->setFrame({x, y + 6, t, material});
    deviceCaseSizeLabel_->setFrame({x, deviceMaterialLabel_->frame().maxY() + 1, t, size});
    deviceLastBackupDetailLabel_->setFrame({x, deviceCaseSizeLabel_->frame().maxY() + 6, t, detail});
}

// ---- page

std::shared_ptr<ZEBRestoreSelectionViewController> ZEBRestoreSelectionViewController::init() {
    auto page = std::shared_ptr<ZEBRestoreSelectionViewController>(new ZEBRestoreSelectionViewController());
    page->tableView_ = UXTableView::initWithFrameStyle({}, UXTableViewStyle::Grouped);
    page->headerView_ = ZEBRestoreHeaderView::initWithFrame({});
    // The table calls this factory when it has no spare cell to reuse. It captures nothing, so it
    // does not keep the page alive.
    page->tableView_->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) {
            return ZEBRestoreTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier);
        },
        kCellIdentifier);
    page->tableView_->setDelegate(std::static_pointer_cast<UXTableViewDelegate>(page));
    page->tableView_->setDataSource(std::static_pointer_cast<UXTableViewDataSource>(page));
    page->tableView_->setIndicatorStyle(UXScrollViewIndicatorStyle::White);
    page->tableView_->metrics().separatorStyle = 0;
    auto app = ZEBPreferencesAppController::shared();
    // Without an app controller there is no target watch. The page can still be built and shown,
    // but _triggerRestoreFromIndex then has nothing to restore to or observe.
    page->device_ = app ? app->activeWatch() : nullptr;
    auto manager = ZEBBackupManager::sharedBackupManager();
    // Both lists are read once and not refreshed while the page lives. That keeps a row number
    // valid from the moment it is drawn, through the wait for the store path, until the restore
    // begins.
    page->backups_ = manager->backups();
    page->pairedDevices_ = manager->pairedDevices();
    return page;
}

ZEBRestoreSelectionViewController::~ZEBRestoreSelectionViewController() {
    // The registry holds its observers weakly; nothing is left to remove once the page goes.
}

void ZEBRestoreSelectionViewController::loadView() {
    // The table is itself the page's view, so view() and tableView_ are the same object in the
    // methods below.
    setView(tableView_);
    tableView_->setBackgroundColor(UXColor::blackColor());
}

void ZEBRestoreSelectionViewController::viewWillAppear(bool animated) {
    UXViewController::viewWillAppear(animated);
    // The page can appear more than once; without this check each appearance would add another
    // black strip.
    if (navBlackoutView_) return;
    auto navigation = navigationController();
    const double barHeight = navigation ? navigation->navigationBar()->frame().size.height : 44;
    // Starts 20 points above the view and reaches down by the bar's height. With a bar of 44, also
    // the fallback when there is no navigation controller, the strip is 64 high and covers -20 to
    // 44.
    navBlackoutView_ = UXView::initWithFrame({0, -20, view()->bounds().size.width, barHeight + 20});
    navBlackoutView_->setBackgroundColor(UXColor::blackColor());
    navBlackoutView_->setUserInteractionEnabled(false);
    // Index 0 puts the strip behind the table's other subviews, and with interaction switched off
    // it takes no touches from them.
    view()->insertSubviewAtIndex(navBlackoutView_, 0);
}

void ZEBRestoreSelectionViewController::viewDidAppear(bool animated) {
    UXViewController::viewDidAppear(animated);
    auto automation = UXAutomationManager::sharedManager();
    if (!automation->isAutomatedTesting()) return;
    // The block is handed to the automation manager and may run after the page has gone, so it
    // holds a weak pointer and checks it first.
    std::weak_ptr<ZEBRestoreSelectionViewController> weak =
        std::static_pointer_cast<ZEBRestoreSelectionViewController>(shared_from_this());
    automation->executeBlockFromViewPath({{QDRZizaziPlaceholderButton,
                                           [weak] {
                                               auto self = weak.lock();
                                               if (!self) return;
                                               // An empty list has no first row to restore from.
                                               if (self->backups_.empty() && self->pairedDevices_.empty()) {
                                                   KQLogError(zeb_setup_log(), "Automation: no restore source to pick");
                                                   return;
                                               }
                                               // Goes straight to the restore without passing
                                               // through the table's selection callback. Row 0 is
                                               // the first paired watch, or the first backup if no
                                               // other watch is paired.
                                               self->_triggerRestoreFromIndex(0);
                                           }}},
                                         KQFormat("%@:%@", className(), std::string(QDRZizaziDefaultView)));
}

int64_t ZEBRestoreSelectionViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t) {
    // Both lists share a single run of rows. Two paired watches and three backups give five rows,
    // of which 0 and 1 are watches and 2 to 4 are backups.
    return int64_t(backups_.size() + pairedDevices_.size());
}

std::optional<double> ZEBRestoreSelectionViewController::tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath) {
    return 156;
}

std::shared_ptr<UXView> ZEBRestoreSelectionViewController::tableViewViewForHeaderInSection(UXTableView&, int64_t) {
    return headerView_;
}

std::optional<double> ZEBRestoreSelectionViewController::tableViewHeightForHeaderInSectionOfTable(UXTableView&, int64_t) {
    // The header is measured at the current view width each time the table asks, as wrapped text
    // changes height with width.
    const GRSize size = headerView_->sizeThatFits({view()->bounds().size.width, 0});
    headerView_->setFrame({0, 0, size.width, size.height});
    return size.height;
}

std::shared_ptr<UXTableViewCell> ZEBRestoreSelectionViewController::tableViewCellForRowAtIndexPath(UXTableView& table,
                                                                                                  UXIndexPath path) {
    auto cell = kq::as<ZEBRestoreTableViewCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) return nullptr;
    const size_t row = size_t(path.row);
    // Must split the rows exactly as _triggerRestoreFromIndex does, or a tap would restore from a
    // different source than the card shows. With two paired watches, row 3 shows backup 3 - 2 = 1.
    if (row < pairedDevices_.size())
        cell->setRestoreDetailsFromDevice(pairedDevices_[row]);
    else if (row - pairedDevices_.size() < backups_.size())
        cell->setRestoreDetailsFromBackup(backups_[row - pairedDevices_.size()]);
    return cell;
}

void ZEBRestoreSelectionViewController::tableViewDidSelectRowAtIndexPath(UXTableView&, UXIndexPath path) {
    // Touches are blocked from the tap on, through any wait for the store path and the restore
    // itself, so a second tap cannot start another restore. The completed and failed methods both
    // switch them on again.
    tableView_->setUserInteractionEnabled(false);
    _triggerRestoreFromIndex(path.row);
}

// Entered first by a tap or automation, and again by the property callback once the path is known.
// A missing device gives an empty value, which counts as no store path.
void ZEBRestoreSelectionViewController::_triggerRestoreFromIndex(int64_t row) {
    const KQValue store = device_ ? device_->valueForProperty(VXDevicePropertyLocalPairingDataStorePath) : KQValue();
    if (store.isString() && !store.stringValue().empty()) {
        // A negative row is dropped before the casts, which would wrap it to a huge unsigned
        // index.
        if (row < 0) return;
        if (size_t(row) < pairedDevices_.size())
            _triggerRestoreFromDeviceIndex(size_t(row));
        else
            _triggerRestoreFromBackupIndex(size_t(row) - pairedDevices_.size());
        return;
    }
    // Keeps the row of the combined list, not an index into backups_. An empty path ends up here
    // just like a missing one.
    backupIndex_ = row;
    KQLogDefault(zeb_setup_log(), "VXDevicePropertyLocalPairingDataStorePath was still nil. Awaiting pairingDataStore property...");
    // If an observer is already registered, a further call just replaces the waiting row; the most
    // recent pick is the one restored.
    if (!device_ || observing_) return;
    observing_ = true;
    device_->addPropertyObserverForPropertyChanges(
        std::static_pointer_cast<ZEBRestoreSelectionViewController>(shared_from_this()),
        {VXDevicePropertyLocalPairingDataStorePath});
}

void ZEBRestoreSelectionViewController::devicePropertyDidChangeFromValue(const std::shared_ptr<const VXDevice>& device,
                                                                         const std::string& property, const KQValue&) {
    // The callback may carry a different record object for the same watch, so devices are compared
    // by pairing ID and not by pointer.
    if (!device || !device_ || device->pairingID() != device_->pairingID() ||
        property != VXDevicePropertyLocalPairingDataStorePath)
        return;
    const KQValue store = device->valueForProperty(VXDevicePropertyLocalPairingDataStorePath);
    // A change to an empty or non-string value is not the end of the wait; the observer stays in
    // place for the next one.
    if (!store.isString() || store.stringValue().empty()) return;
    // The observer is removed while device_ is still the object it was registered on. Swapping the
    // record first would send the removal to the new one.
    _stopObserving();
    device_ = device;  // the record that carries the new path
    _triggerRestoreFromIndex(backupIndex_);
}

void ZEBRestoreSelectionViewController::_stopObserving() {
    if (!observing_ || !device_) return;
    observing_ = false;
    device_->removePropertyObserverForPropertyChanges(
        std::static_pointer_cast<ZEBRestoreSelectionViewController>(shared_from_this()),
        {VXDevicePropertyLocalPairingDataStorePath});
}

namespace {
// The restore's answer, on the main queue, to a page that may be gone.
std::function<void(KQErrorRef)> answerOnMain(std::weak_ptr<ZEBRestoreSelectionViewController> weak, const char* failed,
                                             const char* complete, std::string source) {
    // The two messages are kept as bare pointers, so callers must pass string literals or text
    // that outlives the restore. The source description is copied. A null error means success.
    return [weak, failed, complete, source](KQErrorRef error) {
        if (error)
            KQLogError(zeb_setup_log(), failed, source);
        else
            KQLogDefault(zeb_setup_log(), complete, source);
        // The result methods touch views, so they run on the main queue. The weak pointer is
        // locked there, not earlier, because the page may go away while the block waits.
        KQQueue::main()->async([weak, error] {
            auto self = weak.lock();
            if (!self) return;
            if (error)
                self->_restoreFailedWithError(error);
            else
                self->_restoreCompletedWithSuccess();
        });
    };
}
}  // namespace

void ZEBRestoreSelectionViewController::_triggerRestoreFromBackupIndex(size_t index) {
    // Rejects rows past the end of both lists, since the caller subtracts the number of paired
    // watches without checking the result.
    if (index >= backups_.size()) return;
    const auto& backup = backups_[index];
    KQLogDefault(zeb_setup_log(), "Begin Restore from Backup (%@)", backup->description());
    ZEBBackupManager::sharedBackupManager()->restoreFromBackupToDeviceCompletionHandler(
        backup, device_,
        answerOnMain(std::static_pointer_cast<ZEBRestoreSelectionViewController>(shared_from_this()),
                     "Restore from Backup Failed (%@)", "Restore from Backup Complete (%@)", backup->description()));
}

void ZEBRestoreSelectionViewController::_triggerRestoreFromDeviceIndex(size_t index) {
    // Relies on the caller having compared the index with the size of pairedDevices_. A null entry
    // is logged as "(null)" and still passed on.
    const auto& watch = pairedDevices_[index];
    const std::string name = watch ? watch->description() : std::string("(null)");
    KQLogDefault(zeb_setup_log(), "Begin Restore from Other Paired Device (%@)", name);
    ZEBBackupManager::sharedBackupManager()->restoreFromDeviceToDeviceCompletionHandler(
        watch, device_,
        answerOnMain(std::static_pointer_cast<ZEBRestoreSelectionViewController>(shared_from_this()),
                     "Restore from Other Paired Device Failed (%@)", "Restore from Other Paired Device Complete (%@)", name));
}

void ZEBRestoreSelectionViewController::_restoreCompletedWithSuccess() {
    // The setting is read from the new watch's domain after a synchronize, once the restore has
    // finished. With no device or no domain, invertUI is false.
    auto domain = device_ ? QEJDomainAccessor::initWithDomainPairedDevice(ZEBVeskaDomain, device_) : nullptr;
    if (domain) domain->synchronize();
    const bool invertUI = domain && domain->boolForKey(ZEBInvertUIKey);
    auto app = ZEBPreferencesAppController::shared();
    // Told the negation of "invertUI": crown on the right unless the restored watch had it on the left.
    if (auto zizazi = app ? app->zizaziController() : nullptr) zizazi->tellTrovikToSeCrownOrientationRight(!invertUI ? 0 : 1);
    tableView_->setUserInteractionEnabled(true);
    // The activity that times the user's next step is opened just when metrics are being recorded,
    // and before the delegate is told, so it begins ahead of the move to the next page.
    if (QDRZizaziPerformanceMonitor::isRecordingMetrics())
        QDRZizaziPerformanceMonitor::beginActivity(ZEBPostWristChoiceUserWaitPhase);
    if (auto d = delegate()) d->pathmateControllerDone(shared_from_this());
}

void ZEBRestoreSelectionViewController::_restoreFailedWithError(const KQErrorRef& error) {
    // Makes the list usable again for another pick. device_ is left as it is, so a retry goes
    // straight to the restore if the store path is still set.
    tableView_->setUserInteractionEnabled(true);
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        localized("RESTORE_FAILED"), KQFormat(localized("PAIRING_FAILED_ERR_%@"), error ? error->description() : std::string()),
        UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(localized("OK"), UXAlertActionStyle::Cancel, nullptr));
    presentViewControllerAnimatedCompletion(alert, true, nullptr);
    KQLogDefault(zeb_setup_log(), "Presenting 'restore failed' alert");
}
