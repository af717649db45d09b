/*
 * Builds the placeholder for an empty workouts list and the gradient view that its icon sits in.
 * Everything is created once, in the factory: the labels, the icon and the gradient view are put
 * in place first, then one batch of constraints ties them together. The title's baseline is the
 * single vertical reference, so moving its constraint carries the icon and the explanation along.
 * The gradient is a sublayer with a frame of its own, which has to be renewed at each layout.
 */
#include "fitness/workouts/QYWorkoutsEmptyStateView.h"

#include "fitness/shell/FitnessTextHelpers.h"
#include "fitness/shell/UXFont+QYLargeDynamicFontExtensions.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(QYWorkoutColorsGradientView)
KQ_REGISTER_CLASS(QYWorkoutsEmptyStateView)

std::shared_ptr<QYWorkoutColorsGradientView> QYWorkoutColorsGradientView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<QYWorkoutColorsGradientView>(new QYWorkoutColorsGradientView());
    view->_initWithFrame(frame);
    view->gradient_ = UXGradientLayer::layer();
    view->gradient_->setColors({UXColor::colorWithRedGreenBlueAlpha(193 / 255.0, 236 / 255.0, 52 / 255.0, 1),
                                UXColor::colorWithRedGreenBlueAlpha(162 / 255.0, 252 / 255.0, 60 / 255.0, 1)});
    // The layer's frame is in the view's own coordinates, so it starts at 0, 0 whatever origin the
    // passed frame has.
    view->gradient_->setFrame({0, 0, frame.width(), frame.height()});
    view->layer()->addSublayer(view->gradient_);
    return view;
}

void QYWorkoutColorsGradientView::layoutSubviews() {
    UXView::layoutSubviews();
    // The constraints size the view, not its sublayer: without this line the gradient would keep
    // the size it got at creation.
    gradient_->setFrame(bounds());
}

std::shared_ptr<QYWorkoutsEmptyStateView> QYWorkoutsEmptyStateView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<QYWorkoutsEmptyStateView>(new QYWorkoutsEmptyStateView());
    view->_initWithFrame(frame);
    view->setBackgroundColor(UXColor::clearColor());
    double screenHeight = UXScreen::mainScreen()->bounds().height();

    auto& title = view->titleLabel_;
    title = UXLabel::initWithFrame({});
    title->setTranslatesAutoresizingMaskIntoConstraints(false);
    title->setTextAlignment(UXTextAlignment::Center);
    title->setTextColor(KVUIMetricColors::keyColors()->nonGradientTextColor());
    title->setFont(qy_largeFontForTextStyle(UXFontTextStyleTitle1));
    title->setText(qy::detail::localizedAppString("WORKOUT_EMPTY_STATE_TITLE"));
    view->addSubview(title);

    auto& detail = view->detailLabel_;
    detail = UXLabel::initWithFrame({});
    detail->setTranslatesAutoresizingMaskIntoConstraints(false);
    detail->setTextAlignment(UXTextAlignment::Center);
    detail->setNumberOfLines(0);
    detail->setTextColor(UXColor::whiteColor());
    detail->setFont(qy_largeFontForTextStyle(UXFontTextStyleBody));
    detail->setText(qy::detail::localizedAppString("WORKOUT_EMPTY_STATE_DETAIL"));
    view->addSubview(detail);

    // The icon's shape shows the gradient: the toolkit has no mask views, so
    // the icon lies inside the clipping gradient view at its full size.
    auto icon = UXImage::imageNamedInBundleScale(kIconImageName, nullptr, UXScreen::mainScreen()->scale());
    // Without an image the size is 0 by 0: the gradient view collapses and, as it clips, shows
    // nothing, while the texts keep their places.
    GRSize iconSize = icon ? icon->size() : GRSize{};
    view->iconView_ = UXImageView::initWithImage(icon);
    view->iconView_->setFrame({0, 0, iconSize.width, iconSize.height});
    view->gradientView_ = QYWorkoutColorsGradientView::initWithFrame({0, 0, iconSize.width, iconSize.height});
    view->gradientView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->gradientView_->setClipsToBounds(true);
    view->gradientView_->addSubview(view->iconView_);
    view->addSubview(view->gradientView_);

    // On a screen 800 high the baseline lies 360 below the view's top. The share is taken of the
    // main screen's height, read once here, and not of the view's own height.
    view->emptyStateTitleBaselineConstraint_ = title->lastBaselineAnchor().constraintEqualToAnchor(view->topAnchor(), 0.45 * screenHeight);
    // With the title's baseline at 360, the explanation's first baseline is at 392 and the icon's
    // bottom at 320. The explanation is centred and 32 narrower than the view, which leaves 16 on
    // each side: 343 in a view 375 wide.
    UXLayoutConstraint::activateConstraints({
        title->centerXAnchor().constraintEqualToAnchor(view->centerXAnchor()),
        view->emptyStateTitleBaselineConstraint_,
        detail->centerXAnchor().constraintEqualToAnchor(view->centerXAnchor()),
        detail->firstBaselineAnchor().constraintEqualToAnchor(title->lastBaselineAnchor(), 32),
        detail->widthAnchor().constraintEqualToAnchor(view->widthAnchor(), -32),
        view->gradientView_->widthAnchor().constraintEqualToConstant(iconSize.width),
        view->gradientView_->heightAnchor().constraintEqualToConstant(iconSize.height),
        view->gradientView_->centerXAnchor().constraintEqualToAnchor(view->centerXAnchor()),
        view->gradientView_->bottomAnchor().constraintEqualToAnchor(title->lastBaselineAnchor(), -40),
    });
    return view;
}
