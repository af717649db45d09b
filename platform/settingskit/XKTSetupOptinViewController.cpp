#include "platform/ui/UXNavigationController.h"
#include "platform/settingskit/XKTSetupOptinViewController.h"

#include "platform/core/KQClassHooks.h"
#include "platform/settingskit/XKTOptinLocalization.h"
#include "platform/fs/KQBundle.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(XKTSetupOptinViewController)

namespace {

constexpr double kGap = 12;

bool present(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

UXFontRef XKTRegularFontWithSize(double pointSize) { return ZEBSetupFontWithSize(pointSize); }

std::shared_ptr<XKTSetupOptinViewController> XKTSetupOptinViewController::init() {
    auto page = std::shared_ptr<XKTSetupOptinViewController>(new XKTSetupOptinViewController());
    page->_initOptinPage();
    return page;
}

std::shared_ptr<UXButton> XKTSetupOptinViewController::makeButton(const std::optional<std::string>& title,
                                                                  void (XKTSetupOptinViewController::*action)()) {
    if (!present(title)) return nullptr;
    auto button = UXButton::initWithFrame({});
    button->_setButtonType(UXButtonType::System);
    button->setTitleForState(*title, UXControlState::Normal);
    button->setTitleColorForState(XKTSetupTintColor(), UXControlState::Normal);
    std::weak_ptr<XKTSetupOptinViewController> weak =
        std::static_pointer_cast<XKTSetupOptinViewController>(shared_from_this());
    button->addActionForControlEvents(
        [weak, action](UXControl&) {
            if (auto self = weak.lock()) (self.get()->*action)();
        },
        UXControlEvents::TouchUpInside);
    contentView()->addSubview(button);
    return button;
}

void XKTSetupOptinViewController::loadView() {
    ZEBSetupPageViewController::loadView();
    if (auto title = titleString()) setTitleString(*title);
    if (auto styled = titleAttributedString()) titleLabel()->setAttributedText(styled);
    std::string detail = detailString().value_or("");
    if (auto heading = detailTitleString(); present(heading)) detail = *heading + (detail.empty() ? "" : "\n" + detail);
    detailLabel_ = UXLabel::initWithFrame({});
    detailLabel_->setNumberOfLines(0);
    detailLabel_->setTextAlignment(UXTextAlignment::Center);
    detailLabel_->setTextColor(UXColor::whiteColor());
    detailLabel_->setFont(ZEBSetupFontWithSize(15));
    detailLabel_->setText(detail);
    if (auto styled = detailAtrributedString()) detailLabel_->setAttributedText(styled);
    contentView()->addSubview(detailLabel_);
    if (auto resource = imageResource(); present(resource)) {
        imageView_ = UXImageView::initWithImage(
            UXImage::imageNamedInBundleScale(*resource, nullptr, UXScreen::mainScreen()->scale()));
        contentView()->addSubview(imageView_);
    }
    suggested_ = makeButton(suggestedButtonTitle(), &XKTSetupOptinViewController::suggestedButtonPressed);
    alternate_ = makeButton(alternateButtonTitle(), &XKTSetupOptinViewController::alternateButtonPressed);
    okay_ = makeButton(okayButtonTitle(), &XKTSetupOptinViewController::okayButtonPressed);
    learnMore_ = makeButton(learnMoreButtonTitle(), &XKTSetupOptinViewController::learnMoreButtonPressed);
    moreOptions_ = makeButton(moreOptionsButtonString(), &XKTSetupOptinViewController::selectedMoreOptions);
}

void XKTSetupOptinViewController::viewDidLayoutSubviews() {
    ZEBSetupPageViewController::viewDidLayoutSubviews();
    const double width = view()->bounds().width();
    if (const double inset = verticalTitleInset(); inset != 0) titleLabel()->setFrame(titleLabel()->frame().offsetBy(0, inset));
    double y = titleLabel()->frame().maxY() + kGap;
    const double side = sidePadding();
    const double textWidth = std::max(0.0, width - 2 * side);
    const double detailHeight = detailLabel_->sizeThatFits({textWidth, 1e6}).height;
    detailLabel_->setFrame({side, y, textWidth, detailHeight});
    y += detailHeight;
    if (imageView_) {
        const GRSize size = imageView_->image() ? imageView_->image()->size() : GRSize{};
        y += imageDetailPadding();
        imageView_->setFrame({(width - size.width) / 2, y, size.width, size.height});
        y += size.height;
    }
    for (const auto* button : {&suggested_, &alternate_, &okay_, &learnMore_, &moreOptions_}) {
        if (!*button) continue;
        double gap = kGap;
        if (button == &okay_) gap = okayButtonTopPadding();
        else if (button == &alternate_ && imageView_) gap = alternateButtonDetailTextPaddingWithImage();
        y += gap;
        const GRSize size = (*button)->sizeThatFits({textWidth, 1e6});
        (*button)->setFrame({(width - size.width) / 2, y, size.width, size.height});
        y += size.height;
    }
}

void XKTSetupOptinViewController::showOptinConfirmationAlertOptinChoice(const std::string& optinName, bool choice) {
    // A page class may name the table and the bundle its confirmation texts come from.
    const KQValue table = KQClassHooks::performClassSelector(objectClass(), XKTOptinLocalizationStringsFileSelector);
    const KQValue path = KQClassHooks::performClassSelector(objectClass(), XKTOptinLocalizationBundlePathSelector);
    auto bundle = path.isString() ? KQBundle::bundleWithPath(path.stringValue()) : nullptr;
    if (!bundle) bundle = KQBundle::mainBundle();
    const std::string tableName = table.isString() ? table.stringValue() : "Localizable";
    auto text = [&](const std::string& key) { return bundle->localizedStringForKey(key, {}, tableName); };
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(text(optinName + "_CONFIRMATION_TITLE"),
                                                                                 std::nullopt, UXAlertControllerStyle::Alert);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(text("CANCEL"), UXAlertActionStyle::Cancel, nullptr));
    std::weak_ptr<XKTSetupOptinViewController> weak =
        std::static_pointer_cast<XKTSetupOptinViewController>(shared_from_this());
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(text("OK"), UXAlertActionStyle::Default,
                                                                [weak, choice](UXAlertAction&) {
                                                                    if (auto self = weak.lock()) self->applyConfirmedOptin(choice);
                                                                }));
    // From the page's navigation controller when it has one, as a presentation context would.
    std::shared_ptr<UXViewController> presenter = std::static_pointer_cast<UXViewController>(navigationController());
    if (!presenter) presenter = std::static_pointer_cast<UXViewController>(shared_from_this());
    presenter->presentViewControllerAnimatedCompletion(alert, true, nullptr);
}
