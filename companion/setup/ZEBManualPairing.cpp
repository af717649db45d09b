/*
 * Provides the shared base for pairing by picking a watch from a list: a header, a table page and
 * a navigation flow around them. Subclasses fill in hooks; the base versions log an error and
 * return an empty result where one is due. The flow creates the page from pairingControllerClass,
 * and the page creates its header from headerClass. While the page is showing, a repeating timer
 * asks updateDiscoveredDevices for changes and reloads the table from displayedDevices_. Cancel
 * travels from the page to the flow and on to the flow's delegate.
 */
#include "companion/setup/ZEBManualPairing.h"

#include <cmath>

#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/fs/KQBundle.h"
#include "platform/log/KQLog.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XKTPillButton.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ZEBManualPairingHeader)
KQ_REGISTER_CLASS(ZEBManualPairingViewController)
KQ_REGISTER_CLASS(ZEBManualPairingFlowViewController)

namespace {

// Only logs. The hook that called it carries on and returns its empty value, so callers must cope
// with null classes and empty strings.
void shouldBeOverridden(const char* method) {
    KQLogError(zeb_log(), "%s should be overridden by subclasses", std::string(method));
}

// The height of 1e6 stands for no limit, so the result depends only on how the text wraps at the
// given width.
double fittingHeight(const std::shared_ptr<UXLabel>& label, double width) {
    return label->sizeThatFits({width, 1e6}).height;
}

std::string localized(const std::string& key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable"); }

// Rounds to the nearest device pixel. At scale 2, 50.3 becomes 100.6 pixels, rounds to 101 and
// comes back as 50.5.
double roundToViewScale(double value) {
    const double scale = UXScreen::mainScreen()->scale();
    return std::round(value * scale) / scale;
}

}  // namespace

// ---- header

std::shared_ptr<ZEBManualPairingHeader> ZEBManualPairingHeader::initWithClassFrame(const KQClass* cls, GRRect frame) {
    // Falls back to the plain header if cls is null or creates something that is not a
    // ZEBManualPairingHeader. Setup runs after construction because it calls the subclass hooks,
    // which a base constructor could not reach.
    auto header = cls ? kq::as<ZEBManualPairingHeader>(cls->create()) : nullptr;
    if (!header) header = std::shared_ptr<ZEBManualPairingHeader>(new ZEBManualPairingHeader());
    header->_initHeaderWithFrame(frame);
    return header;
}

void ZEBManualPairingHeader::_initHeaderWithFrame(GRRect frame) {
    _initWithFrame(frame);
    // Both labels start with empty frames; layoutSubviews gives them their real ones once the
    // width is known.
    headerLabel_ = UXLabel::initWithFrame({});
    headerLabel_->setAttributedText(pairingInstructionAttributedString());
    headerLabel_->setBackgroundColor(UXColor::clearColor());
    headerLabel_->setTextColor(UXColor::whiteColor());
    // Zero lifts the line limit, so long instructions wrap and the measured height covers all of
    // them.
    headerLabel_->setNumberOfLines(0);
    devices_ = UXLabel::initWithFrame({});
    devices_->setBackgroundColor(UXColor::clearColor());
    devices_->setTextColor(XKTDetailTextColor());
    devices_->setFont(XKTFontWithSize(13));
    devices_->setNumberOfLines(0);
    devices_->setTextAlignment(UXTextAlignment::Natural);
    devices_->setText(deviceListTitleName());
    addSubview(headerLabel_);
    addSubview(devices_);
}

UXAttributedStringRef ZEBManualPairingHeader::pairingInstructionAttributedString() {
    shouldBeOverridden("-[ZEBManualPairingHeader pairingInstructionAttributedString]");
    return UXAttributedString::initWithString("");
}

std::string ZEBManualPairingHeader::deviceListTitleName() {
    shouldBeOverridden("-[ZEBManualPairingHeader deviceListTitleName]");
    return "";
}

void ZEBManualPairingHeader::layoutSubviews() {
    const double width = bounds().width();
    // With a width of 320 the label gets 284, leaving 18 on each side. If its text is 40 high it
    // ends at 60, and the device title starts at 90.
    headerLabel_->setFrame({18, 20, width - 36, fittingHeight(headerLabel_, width - 36)});
    const GRSize title = devices_->sizeThatFits({width - 36, 1e6});
    // The title's frame is only as wide as its text, so it has to be moved to the right edge by
    // hand for right-to-left languages. A title 100 wide in a width of 320 then starts at 202.
    const double x = UXIsRightToLeft() ? width - title.width - 18 : 18;
    devices_->setFrame({x, headerLabel_->frame().maxY() + 30, title.width, title.height});
}

GRSize ZEBManualPairingHeader::sizeThatFits(GRSize size) const {
    const double width = size.width - 36;
    // Must match layoutSubviews: 20 above the instructions, 30 between the labels and 5 below.
    // Text heights of 40 and 16 give 111, where the title ends at 106. The height passed in is
    // ignored.
    return {size.width, roundToViewScale(fittingHeight(headerLabel_, width) + 20 + fittingHeight(devices_, width) + 30 + 5)};
}

// ---- list page

std::shared_ptr<ZEBManualPairingViewController> ZEBManualPairingViewController::initWithClassStyle(const KQClass* cls,
                                                                                                   UXTableViewStyle style) {
    // Takes the same fallback as the header: a null or unrelated class gives the plain page. The
    // shared_ptr must exist before _initWithStyle, which calls shared_from_this.
    auto page = cls ? kq::as<ZEBManualPairingViewController>(cls->create()) : nullptr;
    if (!page) page = std::shared_ptr<ZEBManualPairingViewController>(new ZEBManualPairingViewController());
    page->_initWithStyle(style);
    return page;
}

void ZEBManualPairingViewController::_initWithStyle(UXTableViewStyle style) {
    auto self = std::static_pointer_cast<ZEBManualPairingViewController>(shared_from_this());
    tableView_ = UXTableView::initWithFrameStyle({}, style);
    tableView_->setDelegate(std::static_pointer_cast<UXTableViewDelegate>(self));
    tableView_->setDataSource(std::static_pointer_cast<UXTableViewDataSource>(self));
    // The base headerClass returns null, which yields the plain header.
    headerView_ = ZEBManualPairingHeader::initWithClassFrame(headerClass(), {});
    // The page holds its navigation item, which holds the button and its action, so a strong
    // capture would keep the page alive forever.
    std::weak_ptr<ZEBManualPairingViewController> weak = self;
    navigationItem()->setRightBarButtonItemAnimated(
        UXBarButtonItem::initWithTitleStyleAction(KQBundle::mainBundle()->localizedStringForKey("CANCEL", {}, "Localizable"),
                                                  UXBarButtonItemStyle::Plain,
                                                  [weak](UXBarButtonItem&) {
                                                      if (auto page = weak.lock()) page->controllerCancelled();
                                                  }),
        false);
    // Must be in place before the table asks for rows, because the cell method uses the dequeued
    // cell without a null check.
    tableView_->registerCellFactoryForCellReuseIdentifier(
        [](const std::string& identifier) {
            return UXTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, identifier);
        },
        kCellIdentifier);
    tableView_->metrics().separatorColor = XKTSeparatorColor();
}

// Stops the timer in case the page goes away without disappearing first. Discovery is not ended
// here, since a virtual call from this destructor would no longer reach the subclass.
ZEBManualPairingViewController::~ZEBManualPairingViewController() {
    if (tableUpdateTimer_) tableUpdateTimer_->invalidate();
}

void ZEBManualPairingViewController::loadView() {
    // The table is the page's root view, so the width used to measure the header is the table's
    // own.
    setView(tableView_);
    tableView_->setBackgroundColor(UXColor::clearColor());
    tableView_->setTintColor(XKTSetupTintColor());
}

const KQClass* ZEBManualPairingViewController::headerClass() {
    shouldBeOverridden("-[ZEBManualPairingViewController headerClass]");
    return nullptr;
}

// Called at each appearance, even if the refresh timer is already running, so an override has to
// accept repeated calls.
void ZEBManualPairingViewController::beginDiscovery() {
    shouldBeOverridden("-[ZEBManualPairingViewController beginDiscovery]");
}

// stopRefreshing calls this whether or not a timer was running, so an override must accept a call
// with nothing to end.
void ZEBManualPairingViewController::endDiscovery() { shouldBeOverridden("-[ZEBManualPairingViewController endDiscovery]"); }

// An override returns true when displayedDevices_ has changed; on false the table is not reloaded
// and keeps showing the old rows.
bool ZEBManualPairingViewController::updateDiscoveredDevices() {
    shouldBeOverridden("-[ZEBManualPairingViewController updateDiscoveredDevices]");
    return false;
}

std::string ZEBManualPairingViewController::cellNameForRow(int64_t) {
    shouldBeOverridden("-[ZEBManualPairingViewController cellNameForRow:]");
    return "";
}

// An override returns the page to push, or null to stay on the list.
std::shared_ptr<UXViewController> ZEBManualPairingViewController::didSelectRowAtIndexPath(UXIndexPath) {
    shouldBeOverridden("-[ZEBManualPairingViewController didSelectRowAtIndexPath:]");
    return nullptr;
}

void ZEBManualPairingViewController::controllerCancelled() {
    // Does nothing if the page sits in some other kind of navigation controller, as the cast then
    // gives null.
    if (auto flow = kq::as<ZEBManualPairingFlowViewController>(navigationController())) flow->controllerCancelled();
}

void ZEBManualPairingViewController::viewWillAppear(bool animated) {
    UXViewController::viewWillAppear(animated);
    beginDiscovery();
    // Keeps a timer that is already running; a second one would replace the pointer and the first
    // could no longer be stopped from here.
    if (tableUpdateTimer_) return;
    std::weak_ptr<ZEBManualPairingViewController> weak =
        std::static_pointer_cast<ZEBManualPairingViewController>(shared_from_this());
    tableUpdateTimer_ = KQTimer::scheduledTimer(kRefreshInterval, true, [weak](const KQTimerRef&) {
        if (auto self = weak.lock()) self->_reloadDataForUI();
    });
}

void ZEBManualPairingViewController::viewWillDisappear(bool animated) {
    UXViewController::viewWillDisappear(animated);
    stopRefreshing();
}

void ZEBManualPairingViewController::stopRefreshing() {
    if (tableUpdateTimer_) tableUpdateTimer_->invalidate();
    // The pointer must be cleared as well as invalidated: viewWillAppear creates a timer only when
    // it is null, so a page shown again would otherwise never refresh.
    tableUpdateTimer_.reset();
    endDiscovery();
}

void ZEBManualPairingViewController::_reloadDataForUI() {
    // Rows are never removed: a watch that stops advertising stays listed.
    if (updateDiscoveredDevices()) tableView_->reloadData();
}

int64_t ZEBManualPairingViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t) {
    // An empty list still reports one row, the searching row, while three devices give three. Code
    // that gets a row must therefore check displayedDevices_ before using it as an index.
    return std::max<int64_t>(1, int64_t(displayedDevices_.size()));
}

std::shared_ptr<UXTableViewCell> ZEBManualPairingViewController::tableViewCellForRowAtIndexPath(UXTableView& table,
                                                                                              UXIndexPath path) {
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    // Cells are reused, so both branches set the text, accessory and colour. A setting made in one
    // branch alone would linger when the cell changes roles.
    if (displayedDevices_.empty()) {
        // The one row while no watch is found yet says the page is looking, with a spinning indicator (ours: an
        // empty row alone looked broken); it still leads nowhere.
        cell->textLabel()->setText(localized("SEARCHING_FOR_WATCHES"));
        cell->setAccessoryType(UXTableViewCellAccessoryType::None);
        auto spinner = UXActivityIndicatorView::initWithFrame({0, 0, 20, 20});
        spinner->setActivityIndicatorViewStyle(UXActivityIndicatorViewStyle::White);
        spinner->startAnimating();
        cell->setAccessoryView(spinner);
        cell->textLabel()->setTextColor(XKTDetailTextColor());
    } else {
        // In the label, which is what shows (and what a session taps by).
        cell->textLabel()->setText(cellNameForRow(path.row));
        // Removes the spinner left over if this cell last served as the searching row.
        cell->setAccessoryView(nullptr);
        cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
        cell->textLabel()->setTextColor(XKTTextColor());
    }
    cell->setBackgroundColor(XKTForegroundColor());
    auto highlight = UXView::initWithFrame({});
    highlight->setBackgroundColor(XKTCellHightlightColor());
    cell->setSelectedBackgroundView(highlight);
    return cell;
}

std::shared_ptr<UXView> ZEBManualPairingViewController::tableViewViewForHeaderInSection(UXTableView&, int64_t) {
    // The same view is returned whatever the section, which suits a table with a single section.
    return headerView_;
}

std::optional<double> ZEBManualPairingViewController::tableViewHeightForHeaderInSectionOfTable(UXTableView&, int64_t) {
    // Measures and also applies the frame, so the header is laid out at the height the table is
    // told. The zero height is ignored by sizeThatFits.
    const GRSize size = headerView_->sizeThatFits({view()->bounds().width(), 0});
    headerView_->setFrame({0, 0, size.width, size.height});
    return size.height;
}

void ZEBManualPairingViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // Comes before the empty check so that a tap on the searching row does not leave it
    // highlighted.
    table.deselectRowAtIndexPathAnimated(path, true);
    // The searching row has no device behind it, so the subclass must not be asked about it.
    if (displayedDevices_.empty()) return;
    auto next = didSelectRowAtIndexPath(path);
    if (auto navigation = navigationController(); navigation && next) navigation->pushViewControllerAnimated(next, true);
}

// ---- flow

void ZEBManualPairingFlowViewController::_initFlow() {
    // If pairingControllerClass gives null, this is the plain list page. Making it the root below
    // is what lets its Cancel button find this flow through navigationController().
    securePairingController_ = ZEBManualPairingViewController::initWithClassStyle(pairingControllerClass(),
                                                                                  UXTableViewStyle::Grouped);
    _initWithRootViewController(securePairingController_);
    auto bar = navigationBar();
    // With both the shadow and the bar background replaced by clear images, the background colour
    // set on the view below shows through the bar.
    bar->setShadowImage(ZEBClearImage());
    bar->setBarStyle(1);
    bar->setBackgroundImageForBarMetrics(ZEBClearImage(), 0);
    bar->setTintColor(XKTSetupTintColor());
    view()->setBackgroundColor(XKTBackgroundColor());
}

const KQClass* ZEBManualPairingFlowViewController::pairingControllerClass() {
    shouldBeOverridden("-[ZEBManualPairingFlowViewController pairingControllerClass]");
    return nullptr;
}

void ZEBManualPairingFlowViewController::controllerCancelled() {
    // The flow does not close itself; that is left to the delegate, and without one a cancel has
    // no effect.
    if (auto delegate = pairingDelegate()) delegate->didCancelManualPairing();
}
