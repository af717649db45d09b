/*
 * Builds the views of the software-update page. The status table can replace its state display
 * with a boot progress bar or with a notice that links to the phone's update settings. Either call
 * creates its subviews and requests a layout; layoutSubviews then places whichever of them exist,
 * and preferredHeightForWidth forces that same pass before measuring. Once the boot bar is up it
 * blocks state changes, and ticks on the main queue advance it until it is full. The footer works
 * alike: it rereads its group's text at layout and is measured afterwards.
 */
#include "companion/update-and-apps/ZEBSoftwareUpdateViews.h"

#include <algorithm>
#include <cmath>

#include "companion/shell/ZEBLog.h"
#include "platform/device/KQSensitiveURLOpener.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXImageFlat.h"
#include "platform/ui/UXLayer.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScreen.h"
#include "platform/fs/KQBundle.h"

namespace {
constexpr double kStatusFontSize = 16.5;
// Height in points at which the first line of a status text has its baseline, before rounding to
// the pixel grid; layoutSubviews subtracts the font's ascender from it to get the top of the view.
constexpr double kTopLine = 137.5;
// Used twice: as the link attribute of the notice's text and as the address the tap handler opens.
constexpr const char* kPhoneUpdateSettings = "settingshost:root=General&path=SOFTWARE_UPDATE_LINK";
constexpr const char* kZeroWidthSpace = "\xE2\x80\x8B";

double pixelRound(double value) {
    const double scale = UXScreen::mainScreen() ? UXScreen::mainScreen()->scale() : 2;
    return std::round(value * scale) / scale;
}
}  // namespace

std::string ZEBSoftwareUpdateString(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Software Update");
}

// Status table

std::shared_ptr<ZEBSoftwareUpdateTableView> ZEBSoftwareUpdateTableView::init() {
    std::shared_ptr<ZEBSoftwareUpdateTableView> table(new ZEBSoftwareUpdateTableView());
    table->_initSoftwareUpdateTableView();
    return table;
}

ZEBSoftwareUpdateTableView::~ZEBSoftwareUpdateTableView() = default;

// The width argument is ignored: the margin is picked from the list by the kit's own screen
// lookup.
double ZEBSoftwareUpdateTableView::sideMargin(double) {
    return XKTScreenValueGetRelevantValue({16, 43.5, 53.5, 53.5, 53.5});
}

void ZEBSoftwareUpdateTableView::setState(int64_t state) {
    // The boot indicator owns the table from the moment it appears, so a late scan or download
    // state cannot draw its content over the bar.
    if (isDisplayingTurnboltBootProgressIndicator_) return;
    XTSoftwareUpdateTableView::setState(state);
}

void ZEBSoftwareUpdateTableView::displayTurnboltBootProgressIndicatorWithElapsedDurationTotalDuration(double elapsed,
                                                                                                       double total) {
    // A second call would add another label and bar and start the count again, so the first call's
    // durations stay in force.
    if (isDisplayingTurnboltBootProgressIndicator_) return;
    // The table must be emptied before the flag is set, because from then on setState returns
    // without doing anything.
    setState(XTSoftwareUpdateTableViewStateEmpty);
    isDisplayingTurnboltBootProgressIndicator_ = true;
    elapsed_ = elapsed;
    total_ = total;

    updateCompletingLabel_ = UXLabel::initWithFrame(GRRect());
    updateCompletingLabel_->setText(ZEBSoftwareUpdateString("COMPLETING_UPDATE"));
    updateCompletingLabel_->setTextAlignment(UXTextAlignment::Left);
    updateCompletingLabel_->setFont(UXFont::systemFontOfSize(kStatusFontSize));
    updateCompletingLabel_->setBackgroundColor(UXColor::clearColor());
    updateCompletingLabel_->setTextColor(XKTDetailTextColor());
    updateCompletingLabel_->setNumberOfLines(0);
    updateCompletingLabel_->setLineBreakMode(UXLineBreakMode::ByWordWrapping);

    // A thinner, rounded bar on a light grey ground.
    progressBar_ = UXProgressView::initWithFrame(GRRect(0, 0, 0, 2));
    progressBar_->setProgressViewStyle(1);
    progressBar_->setBackgroundColor(UXColor::colorWithWhiteAlpha(2.0 / 3, 1));
    progressBar_->setClipsToBounds(true);
    progressBar_->setTransform(GRAffineTransform::scale(1, 0.75));
    // Read after the transform is set, so the radius is half the height of the frame as scaled.
    progressBar_->layer()->setCornerRadius(progressBar_->frame().size.height / 2);
    progressBar_->layer()->setMasksToBounds(true);
    // A total of zero or less has no fraction: the bar is full and nothing ticks.
    const bool full = total <= 0 || elapsed / total >= 1;
    // The test for a total of zero or less comes first, so the division is never made with a zero
    // total. With 30 of 120 seconds elapsed the bar starts at 0.25; with 130 of 120 it starts
    // full.
    progressBar_->setProgress(full ? 1.0f : static_cast<float>(elapsed / total));

    addSubview(updateCompletingLabel_);
    addSubview(progressBar_);
    if (total > 0) {
        // The delayed block holds the table weakly, so a page closed within the 0.3 seconds is not
        // kept alive and no timer starts. The first tick comes a second after that delay. If the
        // bar began full with a positive total, that tick just ends the timer.
        std::weak_ptr<KQObject> weak = weak_from_this();
        KQQueue::main()->after(0.3, [weak] {
            if (auto self = std::static_pointer_cast<ZEBSoftwareUpdateTableView>(weak.lock())) self->startTimer();
        });
    }
    setNeedsLayout();
}

namespace {
// One tick a second while the table lives and the timer is its `generation`.
void scheduleTick(std::weak_ptr<KQObject> weak, uint64_t generation) {
    KQQueue::main()->after(1.0, [weak, generation] {
        auto self = std::static_pointer_cast<ZEBSoftwareUpdateTableView>(weak.lock());
        // A tick queued for an earlier timer, or for one that has ended, finds a different number
        // here and stops without touching the bar.
        if (!self || self->timerGeneration() != generation) return;
        self->progressTimerFired();
        // Checked again because progressTimerFired sets the generation to 0 when the bar fills,
        // which ends the chain.
        if (self->timerGeneration() == generation) scheduleTick(weak, generation);
    });
}
}  // namespace

// The count only grows, even after a timer has ended and timerGeneration_ is back at 0, so a new
// timer never reuses the number of an old one. The increment comes first, which makes the first
// timer 1 and leaves 0 to mean that none runs.
void ZEBSoftwareUpdateTableView::startTimer() {
    timerGeneration_ = ++timerCount_;
    scheduleTick(weak_from_this(), timerGeneration_);
}

void ZEBSoftwareUpdateTableView::progressTimerFired() {
    // Each tick counts as one second, whatever time really passed, so a blocked main queue makes
    // the bar lag rather than jump. Starting at 30 of 120, the first tick shows 31/120, about
    // 0.26, and the 90th fills the bar and stops the timer.
    elapsed_ += 1;
    const double fraction = total_ > 0 ? elapsed_ / total_ : 1;
    if (fraction < 1) {
        progressBar_->setProgress(static_cast<float>(fraction));
        return;
    }
    progressBar_->setProgress(1);
    timerGeneration_ = 0;
}

void ZEBSoftwareUpdateTableView::informUserOfCompanionUpdate() {
    KQLogDefault(zeb_log(), "Informing user they need to update phone to update watch");
    isDisplayingCompanionUpdate_ = true;
    // Clears the status display to make room for the notice. This goes through the override, so it
    // has no effect while the boot indicator is showing.
    setState(XTSoftwareUpdateTableViewStateEmpty);
    updateCompanionTextView_ = UXTextView::initWithFrame(GRRect());
    updateCompanionTextView_->setBackgroundColor(XKTBackgroundColor());
    updateCompanionTextView_->setTintColor(XKTTintColor());
    updateCompanionTextView_->setUserInteractionEnabled(true);
    updateCompanionTextView_->setDataDetectorTypes(UXDataDetectorTypes::Link);
    updateCompanionTextView_->setEditable(false);
    // The platform's text view keeps no selection; none can be made.
    updateCompanionTextView_->setTextSelectionInteractionEnabled(false);
    // The table is its text view's delegate and is passed as a weak reference, since the table
    // already owns the text view and a strong one would form a cycle.
    updateCompanionTextView_->setDelegate(kq::weakAs<UXTextViewDelegate>(this));

    const std::string link = ZEBSoftwareUpdateString("COMPANION_UPDATE_ALLOWS_WATCH_UPDATE_LINK");
    const std::string body = KQFormat(ZEBSoftwareUpdateString("COMPANION_UPDATE_ALLOWS_WATCH_UPDATE_FORMAT").c_str(), link.c_str());
    const std::string text = kZeroWidthSpace + body + kZeroWidthSpace;
    UXTextAttributes whole = UXTextAttributes::withFont(UXFont::systemFontOfSize(kStatusFontSize));
    whole.foregroundColor = XKTTextColor();
    auto attributed = UXMutableAttributedString::initWithString(text, whole);
    if (!link.empty()) {
        UXTextAttributes linked;
        linked.foregroundColor = UXColor::systemBlueColor();
        linked.link = std::string(kPhoneUpdateSettings);  // the text view acts only on runs with an address
        // The offset is searched for in the padded text and not in the body, because the leading
        // zero-width space takes three UTF-8 bytes: in "Tap Update" the link "Update" starts at
        // byte 4 of the body but at byte 7 of the text. The last match is used, so an earlier
        // occurrence of the same words stays plain.
        attributed->addAttributesUTF8Range(linked, text.rfind(link), link.size());
    }
    updateCompanionTextView_->setAttributedText(attributed);
    addSubview(updateCompanionTextView_);
    setNeedsLayout();
}

bool ZEBSoftwareUpdateTableView::textViewShouldInteractWithURLInRangeInteraction(UXTextView&, const KQURL&, UXRange,
                                                                                 UXTextItemInteraction) {
    // The tapped address is ignored and the fixed settings address is opened instead. Returning
    // false keeps the text view from also following the link itself.
    KQSensitiveURLOpener::openSensitiveURLWithOptions(kPhoneUpdateSettings, {});
    return false;
}

void ZEBSoftwareUpdateTableView::layoutSubviews() {
    XTSoftwareUpdateTableView::layoutSubviews();
    const GRRect b = bounds();
    const double margin = sideMargin(b.size.width);
    const double top = pixelRound(kTopLine);
    const double width = b.size.width - 2 * margin;
    const auto font = UXFont::systemFontOfSize(kStatusFontSize);
    if (updateCompletingLabel_) {
        GRSize size = updateCompletingLabel_->sizeThatFits(GRSize(width, 1e6));
        // Rounded up so that a fractional measurement does not cut off or rewrap the text.
        size = GRSize(std::ceil(size.width), std::ceil(size.height));
        // Moves the label up by the ascender so that its first baseline, not its top edge, lies on
        // the top line. The companion notice below is placed in the same way.
        const double labelTop = std::floor(top - font->ascender());
        updateCompletingLabel_->setFrame(GRRect(std::floor((b.size.width - size.width) / 2), labelTop, size.width, size.height));
        // The bar is scaled: its frame is placed through its untransformed bounds and its centre.
        const GRRect bar(b.origin.x + margin, labelTop + size.height + 24, width, progressBar_->frame().size.height);
        progressBar_->setBounds(GRRect(0, 0, width, progressBar_->bounds().size.height));
        progressBar_->setCenter(GRPoint{bar.midX(), bar.midY()});
    }
    if (updateCompanionTextView_) {
        const double height = updateCompanionTextView_->sizeThatFits(GRSize(width, 1e6)).height;
        updateCompanionTextView_->setFrame(
            GRRect(std::floor((b.size.width - width) / 2), std::floor(top - font->ascender()), width, height));
    }
}

double ZEBSoftwareUpdateTableView::preferredHeightForWidth(double width) {
    setFrame(GRRect(frame().origin.x, frame().origin.y, width, frame().size.height));
    layoutIfNeeded();
    // Called directly because layoutIfNeeded does nothing when no layout is pending, and the
    // frames must match the new width before they are measured.
    layoutSubviews();
    // The height is the lowest bottom edge among the visible subviews, so it is 0 when none is
    // visible.
    double bottom = 0;
    for (const auto& view : subviews())
        if (!view->isHidden()) bottom = std::max(bottom, view->frame().origin.y + view->frame().size.height);
    return bottom;
}

// Animated icon

std::shared_ptr<ZEBSoftwareUpdateAnimatedIcon> ZEBSoftwareUpdateAnimatedIcon::initWithFrame(GRRect frame) {
    std::shared_ptr<ZEBSoftwareUpdateAnimatedIcon> icon(new ZEBSoftwareUpdateAnimatedIcon());
    icon->_initAnimatedIconWithFrame(frame);
    // Without constraints: the one gear sits 1.5 points left of the centre.
    if (icon->outerGear_) {
        const GRSize gear = icon->outerGear_->frame().size;
        icon->outerGear_->setFrame(GRRect(frame.size.width / 2 - 1.5 - gear.width / 2, (frame.size.height - gear.height) / 2,
                                          gear.width, gear.height));
    }
    return icon;
}

std::shared_ptr<UXView> ZEBSoftwareUpdateAnimatedIcon::outerGearView() {
    auto image = UXImage::imageNamedInBundleScale("gear", KQBundle::mainBundle(), 2);
    outerGear_ = UXImageView::initWithImage(UXImageFlatImageWithColor(image, UXColor::whiteColor()));
    // With no image to take a size from, the view gets 40 by 40, so that initWithFrame still has a
    // gear size to centre.
    if (!image) outerGear_->setFrame(GRRect(0, 0, 40, 40));
    outerGear_->setOpaque(true);
    return outerGear_;
}

// Title cell

std::shared_ptr<ZEBSoftwareUpdateTitleCell> ZEBSoftwareUpdateTitleCell::initWithStyleReuseIdentifierSpecifierDevice(
    UXTableViewCellStyle style, std::string reuseIdentifier, const XTSpecifierRef& specifier, ZEBDeviceRef device) {
    std::shared_ptr<ZEBSoftwareUpdateTitleCell> cell(new ZEBSoftwareUpdateTitleCell());
    // Set before the base initialiser runs, so any override it calls already finds the device.
    cell->device_ = std::move(device);
    cell->_initTitleCell(style, std::move(reuseIdentifier), specifier);
    return cell;
}

UXImageRef ZEBSoftwareUpdateTitleCell::gearBackgroundImage() { return nullptr; }

std::shared_ptr<XTSoftwareUpdateAnimatedIcon> ZEBSoftwareUpdateTitleCell::newSoftwareUpdateAnimatedIconWithFrame(GRRect frame) {
    return ZEBSoftwareUpdateAnimatedIcon::initWithFrame(frame);
}

void ZEBSoftwareUpdateTitleCell::updateProgressTintColor() {
    // Style 1, the running bar, takes the tint colour; the other styles, such as the stalled one,
    // are grey.
    progressBar()->setProgressTintColor(progressDisplayStyle() == 1 ? XKTTintColor() : UXColor::systemGrayColor());
}

// Footer

std::shared_ptr<ZEBSoftwareUpdateCellFooterView> ZEBSoftwareUpdateCellFooterView::initWithSpecifier(const XTSpecifierRef& group) {
    std::shared_ptr<ZEBSoftwareUpdateCellFooterView> view(new ZEBSoftwareUpdateCellFooterView());
    view->setFrame(GRRect());
    view->specifier_ = group;
    view->textView_ = UXTextView::initWithFrame(GRRect());
    view->textView_->setBackgroundColor(UXColor::clearColor());
        view->textView_->setEditable(false);
    view->textView_->setSelectable(false);
    // The footer is sized to its whole text, so the text view has no need to scroll.
    view->textView_->setScrollEnabled(false);
    view->addSubview(view->textView_);
    return view;
}

std::string ZEBSoftwareUpdateCellFooterView::footerText() const {
    auto group = specifier_.lock();
    // The group is held weakly; once it is gone the footer counts as empty and sizeThatFits gives
    // it no height.
    return group ? group->propertyForKey(XTFooterTextGroupKey).stringValue() : std::string();
}

void ZEBSoftwareUpdateCellFooterView::layoutSubviews() {
    // The text is read from the group at every layout, so a changed footer key appears only after
    // the next layout pass.
    text_ = footerText();
    UXTextAttributes attributes = UXTextAttributes::withFont(UXFont::preferredFontForTextStyle("UXFontTextStyleFootnote"));
    attributes.foregroundColor = XKTTextColor();
    textView_->setAttributedText(UXAttributedString::initWithString(text_, attributes));
    const UXEdgeInsets inset = XTTextViewInsets();
    const GRRect b = bounds();
    // The text view's own inset is taken off the cell padding so that the letters, not the view's
    // edge, line up with the cell's text. With a padding of 16 and an inset of 5 the view starts
    // at 11 and its text at 16.
    const double left = XTCellLeftPad() - inset.left, right = XTCellRightPad() - inset.right;
    const double width = b.size.width - left - right;
    textView_->setFrame(GRRect(b.origin.x + left, b.origin.y + XTFooterTopPad() - inset.top, width,
                               textView_->sizeThatFits(GRSize(width, 1e6)).height));
}

GRSize ZEBSoftwareUpdateCellFooterView::sizeThatFits(GRSize size) const {
    // Without text even the paddings are dropped, so an empty footer leaves no gap under the
    // button.
    if (footerText().empty()) return GRSize(0, 0);
    const double width = size.width - (XTCellLeftPad() + XTCellRightPad());
    return GRSize(size.width, XTFooterTopPad() + XTFooterBottomPad() + textView_->sizeThatFits(GRSize(width, 1e6)).height);
}

double ZEBSoftwareUpdateCellFooterView::preferredHeightForWidth(double width) {
    setFrame(GRRect(0, 0, width, frame().size.height));
    // sizeThatFits measures what the text view currently holds, and only layoutSubviews fills it,
    // so the layout has to come first.
    layoutSubviews();
    return sizeThatFits(GRSize(width, 1e6)).height;
}

// Pages

std::shared_ptr<ZEBSoftwareUpdateReleaseNotesDetail> ZEBSoftwareUpdateReleaseNotesDetail::init() {
    std::shared_ptr<ZEBSoftwareUpdateReleaseNotesDetail> page(new ZEBSoftwareUpdateReleaseNotesDetail());
    page->navigationItem()->setTitle(ZEBSoftwareUpdateString("ABOUT_THIS_UPDATE"));
    return page;
}

void ZEBSoftwareUpdateReleaseNotesDetail::loadView() {
    XTSoftwareUpdateReleaseNotesDetail::loadView();
    auto web = webView();
    web->setFrame(GRRect(0, 0, 10, 10));
    web->setOpaque(false);
    web->setBackgroundColor(XKTBackgroundColor());
    // This is a local copy; the changes take effect only through setOptions below.
    UXWebViewOptions options = web->options();
    options.opaque = false;
    options.whiteScrollIndicator = true;
    options.scrollShadows = false;
    options.doubleTapZoom = false;
    options.loadsSynchronously = true;
    options.minimumZoomFontSize = 0;
    web->setOptions(options);
    // Links are coloured through the style sheet, while the body's colours are set by script in
    // viewWillAppear.
    web->setUserStyleSheet(KQFormat("a:link {color: %s;}\n", XKTColorStyleString(XKTTintColor()).c_str()));
}

void ZEBSoftwareUpdateReleaseNotesDetail::viewWillAppear(bool animated) {
    XTSoftwareUpdateReleaseNotesDetail::viewWillAppear(animated);
    auto web = webView();
    if (!web) return;
    // Run at every appearance: text selection is turned off and both colours are read again, so a
    // page shown a second time picks up the current ones.
    web->stringByEvaluatingJavaScriptFromString("document.body.style.webkitUserSelect='none';");
    web->stringByEvaluatingJavaScriptFromString(
        KQFormat("document.body.style.backgroundColor='%s';", XKTColorStyleString(XKTBackgroundColor()).c_str()));
    web->stringByEvaluatingJavaScriptFromString(
        KQFormat("document.body.style.color='%s';", XKTColorStyleString(XKTTextColor()).c_str()));
}

std::shared_ptr<ZEBSoftwareUpdateLicenseController> ZEBSoftwareUpdateLicenseController::init() {
    return std::shared_ptr<ZEBSoftwareUpdateLicenseController>(new ZEBSoftwareUpdateLicenseController());
}

std::shared_ptr<ZEBSoftwareUpdatePINController> ZEBSoftwareUpdatePINController::init() {
    return std::shared_ptr<ZEBSoftwareUpdatePINController>(new ZEBSoftwareUpdatePINController());
}

std::shared_ptr<KQBundle> ZEBSoftwareUpdatePINController::stringsBundle() { return KQBundle::mainBundle(); }

KQ_REGISTER_CLASS(ZEBSoftwareUpdateTableView)
KQ_REGISTER_CLASS(ZEBSoftwareUpdateReleaseNotesDetail)
KQ_REGISTER_CLASS(ZEBSoftwareUpdateLicenseController)
KQ_REGISTER_CLASS(ZEBSoftwareUpdatePINController)
