/*
 * Builds and lays out the set-up page and moves it between phases. Loading the view creates the
 * subviews once and then applies the stored phase; each layout pass places them again from the
 * layout values, the fonts and the tab bar's position. Two description labels take turns: the
 * hidden one gets the new text, fades in over the other, and then they swap roles. A button tap
 * goes to the delegate first, and the delegate's answer decides whether the introduction leads to
 * the sign-in phase or ends the set-up. The page must be held by a shared_ptr before its view
 * loads, since it hands out pointers to itself.
 */
#include "fitness/sharing/QYFriendsSetupViewController.h"

#include <algorithm>

#include "fitness/sharing/PixelAlignment.h"
#include "fitness/shell/FitnessTextHelpers.h"
#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/media/MDAudioSession.h"
#include "platform/stores/accounts/ATAccount.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXTabBarController.h"
#include "platform/ui/UXTextWrapping.h"

KQ_REGISTER_CLASS(QYFriendsSetupButton)
KQ_REGISTER_CLASS(QYFriendsSetupViewController)

namespace {

// Both distances are measured upwards from the top of the tab bar. With that top at 600, the
// 50-point button spans 506 to 556 and the privacy link ends at 476.
constexpr double kButtonBottomAboveTabBar = 44;
constexpr double kLinkBottomAboveButton = 30;

std::string text(const std::string& key) { return qy::detail::localizedAppString(key); }

// Both description labels come from here because they trade places at each phase change and have
// to look the same. Zero lines means no line limit, so the text wraps as far as its frame allows.
std::shared_ptr<UXLabel> descriptionLabel() {
    auto label = UXLabel::initWithFrame({});
    label->setTextColor(UXColor::whiteColor());
    label->setFont(UXFont::preferredFontForTextStyleCompatibleWithContentSizeCategory(UXFontTextStyleBody, {}));
    label->setNumberOfLines(0);
    label->setAllowsDefaultTighteningForTruncation(true);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setTextAlignment(UXTextAlignment::Center);
    return label;
}

// Measures with the label's own font, so the computed size matches what the label draws. A label
// without text yet is measured as an empty string.
UXAttributedStringRef measuredText(const UXLabel& label) {
    return UXAttributedString::initWithString(label.text().value_or(""), UXTextAttributes::withFont(label.font()));
}

}  // namespace

// ---- layout

QYFriendsSetupLayout QYFriendsSetupLayout::layoutForReferenceHeight(double height) {
    // Values follow the field order of the struct. The match on 667 is exact: 666 takes the first
    // row, 667 the second and 668 the third. The last two rows differ only in the video's centre
    // and the description's inset.
    if (height < 667) return {114.0, 128.25, 152.25, 33.0, 28.0, 14.0};
    if (height == 667) return {153.5, 171.0, 203.0, 48.0, 32.0, 27.0};
    return {171.0, 171.0, 203.0, 48.0, 32.0, 37.0};
}

const QYFriendsSetupLayout& QYFriendsSetupLayout::shared() {
    static const QYFriendsSetupLayout layout = layoutForReferenceHeight(UXScreen::mainScreen()->referenceBounds().height());
    return layout;
}

// ---- button

std::shared_ptr<QYFriendsSetupButton> QYFriendsSetupButton::initWithFrame(GRRect frame) {
    auto button = std::shared_ptr<QYFriendsSetupButton>(new QYFriendsSetupButton());
    button->_initWithFrame(frame);
    return button;
}

void QYFriendsSetupButton::setHighlighted(bool highlighted) {
    UXButton::setHighlighted(highlighted);
    if (highlighted) {
        setAlpha(0.7);
        return;
    }
    UXView::animateWithDurationDelayOptions(0.2, 0, UXViewAnimationOptions::BeginFromCurrentState, [this] { setAlpha(1.0); });
}

// ---- page

std::shared_ptr<QYFriendsSetupViewController> QYFriendsSetupViewController::init() {
    auto page = std::shared_ptr<QYFriendsSetupViewController>(new QYFriendsSetupViewController());
    page->_initWithLayoutNameBundle(std::nullopt, nullptr);
    // The layout is copied in before the view loads, because the layout pass reads it to place the
    // video and the text.
    page->layout_ = QYFriendsSetupLayout::shared();
    page->phase_ = QYFriendsSetupPhaseIntroduction;
    return page;
}

void QYFriendsSetupViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(true);
    view()->setBackgroundColor(UXColor::blackColor());
    UXColorRef tint;
    if (auto window = UXApplication::sharedApplication()->keyWindow()) tint = window->tintColor();

    std::optional<KQURL> video;
    if (auto bundle = KQBundle::mainBundle())
        if (auto path = bundle->pathForResource("CTS", "m4v")) video = KQURL::fileURLWithPath(*path);
    // A missing resource gives a player with nothing to play.
    chasingTheSausageLayer_ =
        MDPlayerLayer::playerLayerWithPlayer(video ? MDPlayer::playerWithURL(*video) : MDPlayer::init());
    const auto& layer = view()->layer();
    // The video goes to the bottom of the layer stack; the labels and the button are added
    // afterwards and so draw over it.
    if (layer->sublayers().empty()) layer->addSublayer(chasingTheSausageLayer_);
    else layer->insertSublayerBelow(chasingTheSausageLayer_, layer->sublayers().front());

    titleLabel_ = UXLabel::initWithFrame({});
    titleLabel_->setText(text("SHARING_SETUP_TITLE"));
    titleLabel_->setTextColor(UXColor::whiteColor());
    titleLabel_->setFont(UXFont::preferredFontForTextStyleCompatibleWithContentSizeCategory(UXFontTextStyleTitle1, {}));
    titleLabel_->setAllowsDefaultTighteningForTruncation(true);
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    titleLabel_->setTextAlignment(UXTextAlignment::Center);
    view()->addSubview(titleLabel_);

    // Only the current label joins the view here. The next one stays out until setPhaseAnimated
    // inserts it, and its existence tells that method that the views are built.
    currentDescriptionLabel_ = descriptionLabel();
    nextDescriptionLabel_ = descriptionLabel();
    view()->addSubview(currentDescriptionLabel_);

    nextButton_ = QYFriendsSetupButton::initWithFrame({});
    nextButton_->setBackgroundColor(tint);
    auto bold = UXFontDescriptor::preferredFontDescriptorWithTextStyleAddingSymbolicTraitsOptions(UXFontTextStyleBody,
                                                                                                 UXFontDescriptorTraitBold, 0);
    bold.weight = UXFontWeight::Bold;
    nextButton_->titleLabel()->setFont(UXFont::fontWithDescriptorSize(bold, 0));
    nextButton_->setCornerRadius(9.0);
    nextButton_->addTargetActionForControlEvents(std::static_pointer_cast<QYFriendsSetupViewController>(shared_from_this()),
                                                 &QYFriendsSetupViewController::_nextButtonTapped, UXControlEvents::TouchUpInside);
    view()->addSubview(nextButton_);

    privacyLink_ = UXPrivacyLinkController::linkWithBundleIdentifier("com.orvane.onboarding.activity");
    privacyLink_->setPresentedViewControllerShouldUseDarkMode(true);
    // The child controller is registered before its view is added and told about its parent
    // afterwards, the usual order for view controller containment.
    addChildViewController(privacyLink_);
    view()->addSubview(privacyLink_->view());
    privacyLink_->didMoveToParentViewController(std::static_pointer_cast<UXViewController>(shared_from_this()));

    // Comes last because it needs both labels and the button. It also applies a phase that was set
    // before the view loaded. The current label is still blank at this point, so the swap brings
    // in the first text.
    setPhaseAnimated(phase_, false);
}

// Stores the phase, fills the hidden label and the button title, then exchanges the two labels,
// with or without a fade. Calling it before the view loads only records the phase, which
// viewDidLoad applies later.
void QYFriendsSetupViewController::setPhaseAnimated(QYFriendsSetupPhase phase, bool animated) {
    phase_ = phase;
    if (!isViewLoaded() || !nextDescriptionLabel_) return;
    std::string description, button;
    switch (phase) {
    case QYFriendsSetupPhaseIntroduction:
        description = text("SHARING_SETUP_PRIMARY_DESCRIPTION");
        button = text("SHARING_SETUP_PRIMARY_BUTTON_TITLE");
        break;
    case QYFriendsSetupPhaseCirrockSignIn: {
        std::optional<std::string> username;
        // A managed account gets its own wording, and the variant that names the user is chosen
        // only when a user name was found. The button title is the same either way.
        if (_isManagedOrvaneId(&username))
            description = username ? KQFormat(text("SHARING_SETUP_CIRROCK_DESCRIPTION_RESTRICTED"), *username)
                                   : text("SHARING_SETUP_CIRROCK_DESCRIPTION_RESTRICTED_NO_USERNAME");
        else
            description = text("SHARING_SETUP_CIRROCK_DESCRIPTION");
        button = text("SHARING_SETUP_CIRROCK_BUTTON_TITLE");
        break;
    }
    case QYFriendsSetupPhaseUpgradeWatch:
        description = text("SHARING_SETUP_UPGRADE_WATCH_DESCRIPTION");
        button = text("SHARING_SETUP_UPGRADE_WATCH_BUTTON_TITLE");
        break;
    }
    // The incoming label is filled while fully transparent and placed beneath the current one, so
    // nothing changes on screen until the fade starts.
    nextDescriptionLabel_->setText(description);
    nextDescriptionLabel_->setAlpha(0);
    view()->insertSubviewBelowSubview(nextDescriptionLabel_, currentDescriptionLabel_);
    nextButton_->setTitleForState(button, UXControlState::Normal);

    // The blocks hold the page weakly, so a fade still running does not keep a dismissed page
    // alive.
    std::weak_ptr<QYFriendsSetupViewController> weak = std::static_pointer_cast<QYFriendsSetupViewController>(shared_from_this());
    auto change = [weak] {
        if (auto self = weak.lock()) {
            self->nextDescriptionLabel_->setAlpha(1);
            self->currentDescriptionLabel_->setAlpha(0);
        }
    };
    // Makes the faded-in label the current one and takes the old one out of the view, ready for
    // the next text. With A showing and B fading in, B ends as current at alpha 1 and A as next at
    // alpha 0. The new layout pass fits the frames to the new text.
    auto swap = [weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        std::swap(self->currentDescriptionLabel_, self->nextDescriptionLabel_);
        self->nextDescriptionLabel_->removeFromSuperview();
        self->view()->setNeedsLayout();
    };
    if (animated) {
        UXView::animateWithDuration(kCrossFadeDuration, change, swap);
    } else {
        // Without animation the same two steps run at once and in the same order, so the labels
        // have already traded places when the call returns.
        change();
        swap(true);
    }
}

// Places everything from two ends: the video and title downwards from the top, the button and
// privacy link upwards from the tab bar. The descriptions come last because they fill the space
// between and need the title's baseline and the link's top.
void QYFriendsSetupViewController::viewDidLayoutSubviews() {
    UXViewController::viewDidLayoutSubviews();
    const GRRect bounds = view()->bounds();
    const double width = bounds.width(), middle = bounds.midX();
    const double tabBarTop = [&] {
        auto bar = UXTabBarFrameSeenFromController(*this);
        return bar ? bar->minY() : bounds.maxY();
    }();

    // Changing a bare layer's frame would animate by itself, so actions are off while the video
    // moves. The earlier setting is put back afterwards so that an enclosing transaction keeps its
    // own choice.
    const bool disabled = UXTransaction::disableActions();
    UXTransaction::setDisableActions(true);
    const double videoWidth = layout_.chasingTheSausageWidth, videoHeight = layout_.chasingTheSausageHeight;
    // In the 667 row the centre is 153.5 and the height 203, so the video runs from 52 to 255.
    const GRPoint videoCentre{PixelAlignedCenter(middle, videoWidth), layout_.chasingTheSausageCenterY};
    chasingTheSausageLayer_->setFrame({videoCentre.x - videoWidth / 2, videoCentre.y - videoHeight / 2, videoWidth, videoHeight});
    UXTransaction::setDisableActions(disabled);

    // The title's baseline hangs below the video by a distance that scales with its font. With the
    // video ending at 255 and a leading of 48 left unscaled, the baseline lies at 303.
    const double baseline = chasingTheSausageLayer_->frame().maxY() + titleLabel_->font()->_scaledValueForValue(layout_.titleLeadingValue);
    titleLabel_->sizeToFit();
    GRRect title = titleLabel_->frame();
    // The label has to be sized first, since its height and first baseline come from the fitted
    // text. With a baseline at 303 and a first baseline of 27, the top goes to 276. The bounds are
    // then widened to the full page around the same vertical middle.
    titleLabel_->setFrame({title.x(), baseline - titleLabel_->firstBaseline(), title.width(), title.height()});
    title = titleLabel_->frame();
    titleLabel_->setBounds({0, 0, width, title.height()});
    titleLabel_->setCenter({PixelAlignedCenter(middle, width), PixelAlignedCenter(title.midY(), title.height())});

    nextButton_->setBounds({0, 0, kButtonWidth, kButtonHeight});
    nextButton_->setCenter({PixelAlignedCenter(middle, kButtonWidth),
                            PixelAlignedCenter(tabBarTop - kButtonBottomAboveTabBar - kButtonHeight / 2, kButtonHeight)});

    const auto& link = privacyLink_->view();
    const double linkHeight = privacyLink_->fittingSizeForWidth(width).height;
    link->setBounds({0, 0, width, linkHeight});
    link->setCenter({middle, tabBarTop - kButtonBottomAboveTabBar - kButtonHeight - kLinkBottomAboveButton - linkHeight / 2});

    // Both labels are laid out, so the one that is fading in or out has a proper frame too.
    for (const auto& label : {currentDescriptionLabel_, nextDescriptionLabel_}) layOutDescription(*label, baseline, link->frame().minY());
}

// Hangs a description from the title's baseline, measured at the page width less the inset on both
// sides. With a baseline at 335 and a limit of 430, a text measured at 120 high is cut to 95.
void QYFriendsSetupViewController::layOutDescription(UXLabel& label, double titleBaseline, double limit) {
    const double baseline = titleBaseline + label.font()->_scaledValueForValue(layout_.descriptionLeadingValue);
    const UXWrappedTextMetrics metrics = UXMeasureWrappedText(*measuredText(label), view()->bounds().width() - 2 * layout_.descriptionHorizontalInset);
    // Cut where the privacy link begins, so a long text never runs into it.
    const float height = std::min(static_cast<float>(metrics.size.height), static_cast<float>(limit - baseline));
    const double middle = view()->bounds().midX();
    // The frame's top sits above the baseline by the first line's own offset. If the limit lies
    // above the baseline the height comes out negative, and it is raised to zero.
    label.setFrame({PixelAlignedOriginForCenter(middle, metrics.size.width), UXRoundToMainScreenScale(baseline - metrics.firstBaseline),
                    metrics.size.width, std::max(0.0f, height)});
}

// The sharing tab pushes this page while the app builds its tabs, before the window takes its tint,
// so a button that found no tint then takes the key window's once the page shows.
void QYFriendsSetupViewController::viewWillAppear(bool animated) {
    UXViewController::viewWillAppear(animated);
    if (nextButton_ && !nextButton_->backgroundColor())
        if (auto window = UXApplication::sharedApplication()->keyWindow()) nextButton_->setBackgroundColor(window->tintColor());
}

void QYFriendsSetupViewController::viewDidAppear(bool animated) {
    UXViewController::viewDidAppear(animated);
    // The category is set before playback starts, so the video never begins under another one.
    // Both steps run each time the page appears.
    MDAudioSession::sharedInstance()->setCategory(MDAudioSessionCategoryAmbient);
    chasingTheSausageLayer_->player()->play();
}

// Reports the finished phase first, then asks what comes next, so the delegate has recorded the
// introduction before it is asked. From the introduction, inactive accounts lead to a fade into
// the sign-in phase and active ones to the end of the set-up. The other phases stop after the
// report, and without a delegate a tap does nothing.
void QYFriendsSetupViewController::_nextButtonTapped(UXControl&) {
    auto delegate = delegate_.lock();
    if (delegate) delegate->friendsSetupViewControllerDidCompletePhase(*this, phase_);
    if (phase_ != QYFriendsSetupPhaseIntroduction || !delegate) return;
    if (delegate->friendsSetupViewControllerShouldTransitionToCirrockSignInPhase(*this)) setPhaseAnimated(QYFriendsSetupPhaseCirrockSignIn, true);
    else delegate->friendsSetupViewControllerDidCompleteSetup(*this);
}

bool QYFriendsSetupViewController::_isManagedOrvaneId(std::optional<std::string>* username) const {
    // The layer's account store is the device's, so the default store is the fresh view of it.
    auto account = ATAccountStore::defaultStore()->primaryAccountOfType(ATAccountTypeIdentifierOrvaneAccount);
    if (!account || !account->isManagedAccount()) return false;
    KQLogDefault(KSLogDefault(), "Orvane ID is a managed account, reverting to unsigned-in behavior");
    // The caller's value is written only for a managed account with a non-empty name. Otherwise it
    // keeps what it held, which the page reads as no name known.
    if (username && !account->username().empty()) *username = account->username();
    return true;
}
