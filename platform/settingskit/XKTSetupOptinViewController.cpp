/*
 * Builds an opt-in page from the texts its subclass answers and arranges it. loadView asks the
 * hooks and creates the views; viewDidLayoutSubviews then places those that exist from the top
 * down, with the buttons as one block. A heading, image or button that was not asked for stays a
 * null member, which layout skips. Presses go to the subclass's button hooks. The confirmation
 * alert is a path of its own, started by showOptinConfirmationAlertOptinChoice and ending in
 * applyConfirmedOptin.
 */
#include "platform/settingskit/XKTSetupOptinViewController.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui/UXNavigationController.h"
#include "platform/core/KQClassHooks.h"
#include "platform/settingskit/XKTOptinLocalization.h"
#include "platform/fs/KQBundle.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XKTPillButton.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(XKTSetupOptinViewController)

namespace {

// Between the title and the body, and between the buttons.
constexpr double kGap = 12;
// Between the body's heading and its text.
constexpr double kHeadingGap = 4;
// Below the last button, at the foot of the page.
constexpr double kFootMargin = 40;
// The filled button's widest; narrower where the side padding leaves less.
constexpr double kFilledButtonWidth = 288;
constexpr double kHeadingFontSize = 17;
constexpr double kBodyFontSize = 15;

bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

UXFontRef XKTRegularFontWithSize(double pointSize) { return ZEBSetupFontWithSize(pointSize); }

std::shared_ptr<XKTSetupOptinViewController> XKTSetupOptinViewController::init() {
    // Uses new because the constructor is protected. The page must be owned by a shared_ptr before
    // its buttons or alert are made, since both call shared_from_this.
    auto page = std::shared_ptr<XKTSetupOptinViewController>(new XKTSetupOptinViewController());
    page->_initOptinPage();
    return page;
}

// Answers null for a missing or empty title, and the caller stores that null as "no such button".
// A made button is already in the content view but has no final frame until layout.
std::shared_ptr<UXButton> XKTSetupOptinViewController::makeButton(const std::optional<std::string>& title,
                                                                  void (XKTSetupOptinViewController::*action)(), bool filled) {
    if (!present(title)) return nullptr;
    auto button = UXButton::initWithFrame({});
    if (filled) {
        // Its width is set with its frame; the title keeps to the pill.
        XKTSetTitlePillButtonWidth(*button, *title, kFilledButtonWidth);
    } else {
        button->_setButtonType(UXButtonType::System);
        button->setTitleForState(*title, UXControlState::Normal);
        button->setTitleColorForState(XKTSetupTintColor(), UXControlState::Normal);
    }
    // The page owns the button and the button owns this action, so a strong pointer here would
    // keep both alive for ever.
    std::weak_ptr<XKTSetupOptinViewController> weak =
        std::static_pointer_cast<XKTSetupOptinViewController>(shared_from_this());
    button->addActionForControlEvents(
        [weak, action](UXControl&) {
            // The hooks are virtual, so calling through the member pointer runs the subclass's
            // override although loadView names the base class's method.
            if (auto self = weak.lock()) (self.get()->*action)();
        },
        UXControlEvents::TouchUpInside);
    contentView()->addSubview(button);
    return button;
}

void XKTSetupOptinViewController::updateTitleLabel() {
    // The plain title goes first so that a styled one, when answered, replaces it. When neither
    // hook answers, the label keeps the text it had.
    if (auto title = titleString()) setTitleString(*title);
    if (auto styled = titleAttributedString()) titleLabel()->setAttributedText(styled);
    if (isViewLoaded()) view()->setNeedsLayout();
}

void XKTSetupOptinViewController::loadView() {
    // Runs first because everything below works on the base page's title label and content view.
    ZEBSetupPageViewController::loadView();
    updateTitleLabel();
    auto label = [this](UXFontRef font) {
        auto made = UXLabel::initWithFrame({});
        made->setNumberOfLines(0);
        made->setTextAlignment(UXTextAlignment::Center);
        made->setTextColor(UXColor::whiteColor());
        made->setFont(std::move(font));
        contentView()->addSubview(made);
        return made;
    };
    if (auto heading = detailTitleString(); present(heading)) {
        detailTitleLabel_ = label(UXFont::systemFontOfSizeWeight(kHeadingFontSize, UXFontWeight::Semibold));
        detailTitleLabel_->setText(*heading);
    }
    // Unlike the heading, the body label is made even without a text, so detailLabel() is set once
    // the view is loaded. A styled text set afterwards takes the place of the plain one.
    detailLabel_ = label(ZEBSetupFontWithSize(kBodyFontSize));
    detailLabel_->setText(detailString().value_or(""));
    if (auto styled = detailAtrributedString()) detailLabel_->setAttributedText(styled);
    if (auto resource = imageResource(); present(resource)) {
        imageView_ = UXImageView::initWithImage(
            UXImage::imageNamedInBundleScale(*resource, nullptr, UXScreen::mainScreen()->scale()));
        contentView()->addSubview(imageView_);
    }
    using Page = XKTSetupOptinViewController;
    // Tests one bit, so 36 (32 + 4) is a notice too. The style is read here alone: it has to be
    // set before the view loads, and a later setStyle does not exchange the buttons.
    if (style_ & XKTSetupOptinNoticeStyle) {
        okay_ = makeButton(okayButtonTitle(), &Page::okayButtonPressed, true);
        return;
    }
    suggested_ = makeButton(suggestedButtonTitle(), &Page::suggestedButtonPressed, true);
    alternate_ = makeButton(alternateButtonTitle(), &Page::alternateButtonPressed, false);
    learnMore_ = makeButton(learnMoreButtonTitle(), &Page::learnMoreButtonPressed, false);
    moreOptions_ = makeButton(moreOptionsButtonString(), &Page::selectedMoreOptions, false);
}

void XKTSetupOptinViewController::viewDidLayoutSubviews() {
    ZEBSetupPageViewController::viewDidLayoutSubviews();
    const double width = view()->bounds().width();
    double y = titleLabel()->frame().maxY() + kGap;
    const double side = sidePadding();
    // Never below zero, even when the side padding takes up more than the page's width.
    const double textWidth = std::max(0.0, width - 2 * side);
    for (const auto& text : {detailTitleLabel_, detailLabel_}) {
        if (!text) continue;
        const double height = text->sizeThatFits({textWidth, 1e6}).height;
        text->setFrame({side, y, textWidth, height});
        // Only the heading adds a gap after itself; the space below the body comes from the
        // image's padding or the button block's leading gap.
        y += height + (text == detailTitleLabel_ ? kHeadingGap : 0);
    }
    if (imageView_) {
        const GRSize size = imageView_->image() ? imageView_->image()->size() : GRSize{};
        y += imageDetailPadding();
        imageView_->setFrame({(width - size.width) / 2, y, size.width, size.height});
        y += size.height;
    }
    // The buttons as one block: its least distance from what stands above, its height, and each button's size.
    struct Placed {
        const std::shared_ptr<UXButton>* button;
        GRSize size;
        double gap;
    };
    // Holds the addresses of the button members, not copies, because the code tells the filled
    // buttons from the plain ones by comparing with &okay_ and &suggested_.
    std::vector<Placed> placed;
    double blockHeight = 0, leadingGap = kGap;
    for (const auto* button : {&okay_, &suggested_, &alternate_, &learnMore_, &moreOptions_}) {
        if (!*button) continue;
        GRSize size = (*button)->sizeThatFits({textWidth, 1e6});
        // Filled buttons ignore their fitted size. With side padding 16, a page 375 wide leaves
        // 343 and the pill is 288; a page 300 wide leaves 268, and the pill shrinks to that.
        if (button == &okay_ || button == &suggested_) size = {std::min(kFilledButtonWidth, textWidth), XKTPillButtonHeight};
        double gap = placed.empty() ? 0 : kGap;
        // Only the first button present decides the distance to the content above. The alternate
        // button's own padding therefore counts only when there is no suggested button and an
        // image is shown.
        if (placed.empty()) {
            if (button == &okay_) leadingGap = okayButtonTopPadding();
            else if (button == &alternate_ && imageView_) leadingGap = alternateButtonDetailTextPaddingWithImage();
        }
        placed.push_back({button, size, gap});
        blockHeight += gap + size.height;
    }
    // With a content height of 667 and buttons 30 and 34 high, the block is 30 + 12 + 34 = 76 and
    // the foot lies at 551. Content ending at 300 leaves the block at 551; content ending at 560
    // pushes it down to 572, so it never overlaps the texts.
    const double foot = contentView()->bounds().height() - kFootMargin - blockHeight;
    y = std::max(y + leadingGap, foot);
    for (const Placed& each : placed) {
        const auto& button = *each.button;
        y += each.gap;
        // makeButton drew the pill 288 wide, so it is redrawn here at the width found above. This
        // also changes the button's frame, which is why the final frame is set after it.
        if (each.button == &okay_ || each.button == &suggested_)
            XKTSetTitlePillButtonWidth(*button, button->titleForState(UXControlState::Normal).value_or(""), each.size.width);
        button->setFrame({std::floor((width - each.size.width) / 2), y, each.size.width, each.size.height});
        y += each.size.height;
    }
}

void XKTSetupOptinViewController::showOptinConfirmationAlertOptinChoice(const std::string& optinName, bool choice) {
    // A page class may name the table and the bundle its confirmation texts come from.
    const KQValue table = KQClassHooks::performClassSelector(objectClass(), XKTOptinLocalizationStringsFileSelector);
    const KQValue path = KQClassHooks::performClassSelector(objectClass(), XKTOptinLocalizationBundlePathSelector);
    // A missing answer, one that is not text, or a path that yields no bundle falls back to the
    // main bundle. The table's name is chosen separately, so a page may name its own table in the
    // main bundle.
    auto bundle = path.isString() ? KQBundle::bundleWithPath(path.stringValue()) : nullptr;
    if (!bundle) bundle = KQBundle::mainBundle();
    const std::string tableName = table.isString() ? table.stringValue() : "Localizable";
    auto text = [&](const std::string& key) { return bundle->localizedStringForKey(key, {}, tableName); };
    // The title's key is built from the name: "SOUND" looks up "SOUND_CONFIRMATION_TITLE". The
    // keys CANCEL and OK are looked up in the same table.
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(text(optinName + "_CONFIRMATION_TITLE"),
                                                                                 std::nullopt, UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(text("CANCEL"), UXAlertActionStyle::Cancel, nullptr));
    std::weak_ptr<XKTSetupOptinViewController> weak =
        std::static_pointer_cast<XKTSetupOptinViewController>(shared_from_this());
    // The choice is copied into the handler, while the page is held weakly: if it is gone by the
    // time OK is pressed, nothing is applied.
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(text("OK"), UXAlertActionStyle::Default,
                                                                [weak, choice](UXAlertAction&) {
                                                                    if (auto self = weak.lock()) self->applyConfirmedOptin(choice);
                                                                }));
    // From the page's navigation controller when it has one, as a presentation context would.
    std::shared_ptr<UXViewController> presenter = std::static_pointer_cast<UXViewController>(navigationController());
    if (!presenter) presenter = std::static_pointer_cast<UXViewController>(shared_from_this());
    presenter->presentViewControllerAnimatedCompletion(alert, true, nullptr);
}
