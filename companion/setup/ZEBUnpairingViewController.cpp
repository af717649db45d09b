/*
 * Builds a black page from a title, a header label, a spinning indicator and a status label, and
 * can present that page over another controller. The views are created in init and held as
 * members. loadView only adds them to the content view, and viewDidLayoutSubviews gives them their
 * places. Layout runs from top to bottom, since every position is measured from the item above it:
 * title baseline, header, indicator, status. The page has to come from init, because the later
 * methods use those members without checking them.
 */
#include "companion/setup/ZEBUnpairingViewController.h"

#include <algorithm>
#include <cmath>

#include "companion/shell/ZEBNavigationController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/fs/KQBundle.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXRectIntegral.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ZEBUnpairingViewController)

namespace {

std::string localized(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable");
}

// Snaps a length in points to whole device pixels. At scale 2, 43.3 becomes 86.6, rounds to 87 and
// comes back as 43.5.
double roundToPixels(double value) {
    const double scale = UXScreen::mainScreen()->scale();
    return std::round(value * scale) / scale;
}

GRRect pixelRounded(GRRect frame) {
    return {roundToPixels(frame.x()), roundToPixels(frame.y()), roundToPixels(frame.width()), roundToPixels(frame.height())};
}

std::shared_ptr<UXLabel> textLabel(double fontSize, UXColorRef colour, const std::string& text) {
    auto label = UXLabel::initWithFrame({});
    label->setBackgroundColor(UXColor::clearColor());
    label->setTextColor(std::move(colour));
    label->setFont(ZEBSetupFontWithSize(fontSize));
    label->setTextAlignment(UXTextAlignment::Center);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setNumberOfLines(0);
    label->setText(text);
    return label;
}

}  // namespace

// The constructor is protected, so make_shared can't reach it and the object is made with new
// inside this member. _initSetupPage runs before the title is set, and both labels and the
// indicator exist by the time the page is returned.
std::shared_ptr<ZEBUnpairingViewController> ZEBUnpairingViewController::init() {
    auto page = std::shared_ptr<ZEBUnpairingViewController>(new ZEBUnpairingViewController());
    page->_initSetupPage();
    page->setTitleString(localized("UNPAIRING_TITLE"));
    page->activityIndicator_ = UXActivityIndicatorView::initWithFrame({0, 0, 20, 20});
    page->activityIndicator_->startAnimating();
    page->headerLabel_ = textLabel(18, UXColor::whiteColor(), localized("UNPAIRING_DETAIL"));
    page->activityLabel_ = textLabel(XKTScreenValueGetRelevantValue({15, 16, 16, 16, 16}),
                                     UXColor::systemGrayColor(), localized("UNPAIRING"));
    return page;
}

void ZEBUnpairingViewController::loadView() {
    ZEBSetupPageViewController::loadView();
    view()->setBackgroundColor(UXColor::blackColor());
    contentView()->addSubview(headerLabel_);
    contentView()->addSubview(activityIndicator_);
    contentView()->addSubview(activityLabel_);
}

void ZEBUnpairingViewController::viewDidLayoutSubviews() {
    // The base class lays out first, because the title's frame and last baseline, read below, are
    // the start of the whole chain.
    ZEBSetupPageViewController::viewDidLayoutSubviews();
    const double width = view()->bounds().width();
    const double margin = XKTScreenValueGetRelevantValue({16, 43.5, 44, 44, 44});
    // Clamped so that a view narrower than its two margins gives no negative width: 20 points wide
    // with margins of 16 would give -12 and becomes 0.
    const double textWidth = std::max(0.0, width - 2 * margin);
    auto titleLabel = this->titleLabel();
    const double titleBaseline = titleLabel->frame().y() + titleLabel->lastLineBaseline();

    // Frames are placed first to learn the baselines, then moved so the baselines fall where they must.
    auto place = [&](const std::shared_ptr<UXLabel>& label, double firstBaselineY) {
        // The very large height lets the label wrap to as many lines as it needs. The size is
        // rounded up to pixels, so that rounding never takes room from the text.
        const GRSize size = UXSizeCeiledToScale(label->sizeThatFits({textWidth, 1e6}), UXScreen::mainScreen()->scale());
        const double x = (width - size.width) / 2;
        label->setFrame(pixelRounded({x, 0, size.width, size.height}));
        // The baseline is measured from the label's own top. For a wanted baseline of 130 and a
        // first baseline of 14, the label's top goes to 116.
        label->setFrame(pixelRounded({x, firstBaselineY - label->firstBaseline(), size.width, size.height}));
    };
    place(headerLabel_, titleBaseline + XKTScreenValueGetRelevantValue({26, 29, 30, 30, 30}));
    const double headerLastBaseline = headerLabel_->frame().y() + headerLabel_->lastLineBaseline();
    const GRSize indicator = activityIndicator_->frame().size;
    activityIndicator_->setFrame(pixelRounded({(width - indicator.width) / 2,
                                               headerLastBaseline + XKTScreenValueGetRelevantValue({133.5, 143.5, 137, 137, 137}),
                                               indicator.width, indicator.height}));
    place(activityLabel_, activityIndicator_->frame().maxY() + XKTScreenValueGetRelevantValue({20, 20, 22, 22, 22}));
}

void ZEBUnpairingViewController::presentWithController(const std::shared_ptr<UXViewController>& controller) {
    // With no controller to present from, the call does nothing.
    if (!controller) return;
    // The closure holds strong references to the page and the controller, so both survive until a
    // running transition ends. shared_from_this needs the page to be owned by a shared_ptr
    // already, as init arranges.
    auto self = std::static_pointer_cast<ZEBUnpairingViewController>(shared_from_this());
    auto present = [self, controller] {
        auto navigation = ZEBNavigationController::initWithRootViewController(self);
        navigation->setModalPresentationStyle(5);  // over the full screen
        navigation->view()->setBackgroundColor(UXColor::clearColor());
        ZEBStyleSetupNavigationBar(navigation->navigationBar());
        controller->presentViewControllerAnimatedCompletion(navigation, false, nullptr);
    };
    if (auto coordinator = controller->transitionCoordinator())
        coordinator->animateAlongsideTransitionCompletion(nullptr, [present](const auto&) { present(); });
    else
        present();
}
