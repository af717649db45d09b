/*
 * Provides the views of a software update page: a status table, a gear icon, a title cell and a
 * release notes page. Each factory creates the object, and those with views to build then run a
 * separate initialiser that makes and adds them. Setters store their value and update the views at
 * once, while positions are worked out at layout. In the title cell, preferredHeightWithTable and
 * layoutSubviews work from the same optional parts and constants, so a change to one needs the
 * same change in the other.
 */
#include "platform/settingskit/XTSoftwareUpdateViews.h"

#include <algorithm>

#include "platform/ui/UXFont.h"

// Status table

std::shared_ptr<XTSoftwareUpdateTableView> XTSoftwareUpdateTableView::init() {
    std::shared_ptr<XTSoftwareUpdateTableView> table(new XTSoftwareUpdateTableView());
    table->_initSoftwareUpdateTableView();
    return table;
}

void XTSoftwareUpdateTableView::_initSoftwareUpdateTableView() {
    setFrame(GRRect(0, 0, 320, 568));
    checkingStatusLabel_ = UXLabel::initWithFrame(GRRect());
    subtitleLabel_ = UXLabel::initWithFrame(GRRect());
    spinner_ = UXActivityIndicatorView::initWithFrame(GRRect());
    // Lets setState show and hide the spinner just by starting and stopping it.
    spinner_->setHidesWhenStopped(true);
    for (const auto& view : std::initializer_list<std::shared_ptr<UXView>>{checkingStatusLabel_, subtitleLabel_, spinner_})
        addSubview(view);
    // Runs after the labels and spinner exist, since setState dereferences them. The class name in
    // front calls this class's own version even if a subclass overrides it.
    XTSoftwareUpdateTableView::setState(XTSoftwareUpdateTableViewStateChecking);
}

// Checking shows the status text and the spinner; up to date shows the status text and the
// version. Any other state hides both labels and stops the spinner.
void XTSoftwareUpdateTableView::setState(int64_t state) {
    state_ = state;
    const bool upToDate = state == XTSoftwareUpdateTableViewStateUpToDate;
    const bool checking = state == XTSoftwareUpdateTableViewStateChecking;
    checkingStatusLabel_->setText(checking ? std::optional<std::string>("CHECKING_FOR_UPDATES")
                                           : upToDate ? std::optional<std::string>("SOFTWARE_UP_TO_DATE") : std::nullopt);
    checkingStatusLabel_->setHidden(!checking && !upToDate);
    // The version is set in each state, and the next line alone decides whether it is seen.
    subtitleLabel_->setText(currentVersion_);
    subtitleLabel_->setHidden(!upToDate);
    if (checking) spinner_->startAnimating();
    else spinner_->stopAnimating();
    setNeedsLayout();
}

void XTSoftwareUpdateTableView::setCurrentVersion(std::string version) {
    currentVersion_ = std::move(version);
    // Visibility is left to setState, so the version can be set before or after the state changes.
    subtitleLabel_->setText(currentVersion_);
}

// Animated icon

std::shared_ptr<XTSoftwareUpdateAnimatedIcon> XTSoftwareUpdateAnimatedIcon::initWithFrame(GRRect frame) {
    std::shared_ptr<XTSoftwareUpdateAnimatedIcon> icon(new XTSoftwareUpdateAnimatedIcon());
    icon->_initAnimatedIconWithFrame(frame);
    return icon;
}

void XTSoftwareUpdateAnimatedIcon::_initAnimatedIconWithFrame(GRRect frame) {
    setFrame(frame);
    // The views are added from back to front: inner gear, shadow, outer gear. A null view is
    // skipped.
    for (auto view : {innerGearView(), outerGearShadowView(), outerGearView()}) {
        if (!view) continue;
        addSubview(view);
        // `outer_` ends up as the last view added. With all three present it is first the inner
        // gear, then the shadow, then the outer gear; if the outer gear is null it stays on the
        // shadow.
        if (!outer_ || view == subviews().back()) outer_ = view;
    }
}

std::shared_ptr<UXView> XTSoftwareUpdateAnimatedIcon::innerGearView() { return UXView::initWithFrame(GRRect(0, 0, 20, 20)); }
std::shared_ptr<UXView> XTSoftwareUpdateAnimatedIcon::outerGearShadowView() { return UXView::initWithFrame(GRRect(0, 0, 40, 40)); }
std::shared_ptr<UXView> XTSoftwareUpdateAnimatedIcon::outerGearView() { return UXView::initWithFrame(GRRect(0, 0, 40, 40)); }

// Title cell

std::shared_ptr<XTSoftwareUpdateTitleCell> XTSoftwareUpdateTitleCell::initWithStyleReuseIdentifierSpecifier(
    UXTableViewCellStyle style, std::string reuseIdentifier, const XTSpecifierRef& specifier) {
    std::shared_ptr<XTSoftwareUpdateTitleCell> cell(new XTSoftwareUpdateTitleCell());
    cell->_initTitleCell(style, std::move(reuseIdentifier), specifier);
    return cell;
}

// Makes the labels, bar and notes view up front because the setters use them without a null check.
// The gear is left out and made by gearView.
void XTSoftwareUpdateTitleCell::_initTitleCell(UXTableViewCellStyle style, std::string reuseIdentifier,
                                               const XTSpecifierRef& specifier) {
    _initWithSpecifier(style, std::move(reuseIdentifier), specifier);
    titleLabel_ = UXLabel::initWithFrame(GRRect());
    detailLabel_ = UXLabel::initWithFrame(GRRect());
    statusLabel_ = UXLabel::initWithFrame(GRRect());
    progressBar_ = UXProgressView::initWithFrame(GRRect());
    // The bar and the notes view start hidden and appear once a nonzero style or a summary is set.
    progressBar_->setHidden(true);
    notesView_ = UXWebView::initWithFrame(GRRect());
    notesView_->setHidden(true);
    for (const auto& view : std::initializer_list<std::shared_ptr<UXView>>{titleLabel_, detailLabel_, statusLabel_, progressBar_, notesView_})
        contentView()->addSubview(view);
}

const std::shared_ptr<XTSoftwareUpdateAnimatedIcon>& XTSoftwareUpdateTitleCell::gearView() {
    // Made on first use: the subclass's icon hook is not reachable from the initialiser.
    if (!gear_) {
        gear_ = newSoftwareUpdateAnimatedIconWithFrame(GRRect(0, 0, 60, 60));
        // When the hook returns null, `gear_` stays empty and the next call asks the hook again,
        // so callers test the result before using it.
        if (gear_) {
            // Applies a state that was chosen before the icon existed.
            gear_->setAnimating(gearAnimating_);
            contentView()->addSubview(gear_);
        }
    }
    return gear_;
}

std::shared_ptr<XTSoftwareUpdateAnimatedIcon> XTSoftwareUpdateTitleCell::newSoftwareUpdateAnimatedIconWithFrame(GRRect frame) {
    return XTSoftwareUpdateAnimatedIcon::initWithFrame(frame);
}

void XTSoftwareUpdateTitleCell::setStatusMessage(std::optional<std::string> message) {
    statusMessage_ = std::move(message);
    statusLabel_->setText(statusMessage_);
}

// Style 0 means no progress bar; any other value shows it and makes room for it in the height and
// layout.
void XTSoftwareUpdateTitleCell::setProgressDisplayStyle(int64_t style) {
    progressStyle_ = style;
    progressBar_->setHidden(style == 0);
    updateProgressTintColor();
}

void XTSoftwareUpdateTitleCell::setAnimatingGearView(bool animating) {
    // Stored before gearView is called, so an icon made by that call starts in the right state.
    // The call after it covers an icon that already exists.
    gearAnimating_ = animating;
    if (gearView()) gear_->setAnimating(animating);
}

void XTSoftwareUpdateTitleCell::setReleaseNotesSummary(std::optional<std::string> summary) {
    summary_ = std::move(summary);
    // No summary hides the view but leaves its loaded page alone. An empty string still counts as
    // a summary, so it is shown and takes up its height.
    notesView_->setHidden(!summary_);
    if (summary_) notesView_->loadHTMLStringBaseURL(*summary_, std::nullopt);
}

namespace {
constexpr double kGearRowHeight = 90, kGearSide = 60, kStatusGap = 4, kProgressRoom = 12, kSummaryHeight = 88;
}  // namespace

// Adds up the parts that are present. With a status text 20 high, a progress bar and a summary,
// the height is 90 + 24 + 12 + 88 = 214.
double XTSoftwareUpdateTitleCell::preferredHeightWithTable(const UXTableView& table) const {
    // Must match the width layoutSubviews gives the status label, or the text could wrap to a
    // different height there. A table 320 wide gives 290.
    const double width = table.bounds().size.width - 2 * XTCellLeftPad();
    double height = kGearRowHeight;  // gear row: title, detail
    // The very large height leaves only the width to limit the text.
    if (statusMessage_) height += statusLabel_->sizeThatFits(GRSize(width, 1e6)).height + kStatusGap;
    if (progressStyle_ != 0) height += kProgressRoom;
    if (summary_) height += kSummaryHeight;
    return height;
}

void XTSoftwareUpdateTitleCell::layoutSubviews() {
    XTTableCell::layoutSubviews();
    // Widths are held at zero or more, so a cell narrower than its padding gives no negative
    // frame.
    const double W = contentView()->bounds().width(), left = XTCellLeftPad(), width = std::max(0.0, W - 2 * left);
    // Centres the gear in its row: (90 - 60) / 2 leaves 15 above and below.
    if (gearView()) gear_->setFrame({left, (kGearRowHeight - kGearSide) / 2, kGearSide, kGearSide});
    // The left padding also serves as the gap after the gear. In a cell 320 wide the text starts
    // at 90 and is 215 wide.
    const double textX = left + kGearSide + left, textWidth = std::max(0.0, W - textX - left);
    const double titleHeight = titleLabel_->sizeThatFits({textWidth, 1e6}).height;
    const double detailHeight = detailLabel_->sizeThatFits({textWidth, 1e6}).height;
    // Title and detail are centred as one block. Heights of 20 and 16 start the title at 27 and
    // the detail at 47.
    double y = (kGearRowHeight - titleHeight - detailHeight) / 2;
    titleLabel_->setFrame({textX, y, textWidth, titleHeight});
    detailLabel_->setFrame({textX, y + titleHeight, textWidth, detailHeight});
    // Everything below starts under the gear row, whatever the heights of the title and detail.
    // From here `y` advances by the same amounts that preferredHeightWithTable adds.
    y = kGearRowHeight;
    if (statusMessage_) {
        const double statusHeight = statusLabel_->sizeThatFits({width, 1e6}).height;
        statusLabel_->setFrame({left, y, width, statusHeight});
        y += statusHeight + kStatusGap;
    } else {
        statusLabel_->setFrame({left, y, width, 0});
    }
    if (progressStyle_ != 0) {
        // The bar is 2 high in a room of 12, which leaves 5 above and 5 below.
        progressBar_->setFrame({left, y + (kProgressRoom - 2) / 2, width, 2});
        y += kProgressRoom;
    }
    // Without a summary the notes view gets no height.
    notesView_->setFrame({left, y, width, summary_ ? kSummaryHeight : 0});
}

// Release notes

std::shared_ptr<XTSoftwareUpdateReleaseNotesDetail> XTSoftwareUpdateReleaseNotesDetail::init() {
    return std::shared_ptr<XTSoftwareUpdateReleaseNotesDetail>(new XTSoftwareUpdateReleaseNotesDetail());
}

// Keeps the text as well as loading it: if there is no web view yet, viewDidLoad loads it from
// `notes_`.
void XTSoftwareUpdateReleaseNotesDetail::setReleaseNotes(std::string notes) {
    notes_ = std::move(notes);
    if (auto web = webView()) web->loadHTMLStringBaseURL(notes_, std::nullopt);
}

// The web view is the page's whole view.
void XTSoftwareUpdateReleaseNotesDetail::loadView() { setView(UXWebView::initWithFrame(GRRect(0, 0, 320, 568))); }

void XTSoftwareUpdateReleaseNotesDetail::viewDidLoad() {
    XTViewController::viewDidLoad();
    // Empty notes are not loaded here, whereas setReleaseNotes loads even an empty text so that it
    // replaces the earlier one.
    if (auto web = webView(); web && !notes_.empty()) web->loadHTMLStringBaseURL(notes_, std::nullopt);
}

// Metrics

UXEdgeInsets XTTextViewInsets() { return UXEdgeInsets{8, 5, 8, 5}; }
double XTFooterTopPad() { return 7; }
double XTFooterBottomPad() { return 10; }
// The title cell uses this three times across its text row: before the gear, after it, and at the
// right edge. Raising it from 15 to 20 narrows that text by 15.
double XTCellLeftPad() { return 15; }
double XTCellRightPad() { return 15; }
