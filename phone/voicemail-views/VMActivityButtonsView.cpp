/*
 * Builds a pair of buttons, lays them out and reports their taps. Both buttons share one tap
 * handler, which works out the button type from the sender and passes it to a weakly held
 * delegate. The layout constraints are created together and kept in fields, so that a later
 * constraints pass only has to refresh their constants. Showing or hiding a button changes its
 * alpha alone, which leaves the layout of the other one untouched.
 */
#include "phone/voicemail-views/VMActivityButtonsView.h"

KQ_REGISTER_CLASS(VMActivityButtonsView)

std::shared_ptr<VMActivityButtonsView> VMActivityButtonsView::init()
{
    // The view needs a shared owner before its set-up runs, because loadView calls
    // shared_from_this; that call cannot work from the constructor.
    auto view = std::shared_ptr<VMActivityButtonsView>(new VMActivityButtonsView());
    view->_initWithFrame({});
    return view;
}

void VMActivityButtonsView::commonInit()
{
    KJView::commonInit();
    loadView();
}

void VMActivityButtonsView::loadView()
{
    // Held weakly because the view owns the buttons and the buttons own this handler; a strong
    // pointer would form a cycle and the view would never be freed.
    std::weak_ptr<VMActivityButtonsView> weak = std::static_pointer_cast<VMActivityButtonsView>(shared_from_this());
    auto tap = [weak](UXControl& sender) {
        // Taps carry no event object, so the delegate must expect a null event.
        if (auto self = weak.lock()) self->handleActionForButtonSenderEvent(sender, nullptr);
    };
    actionButton_ = KJActionButton::button();
    infoButton_ = UXButton::initWithFrame({});
    infoButton_->_setButtonType(UXButtonType::InfoDark);
    for (UXButton* button : {static_cast<UXButton*>(actionButton_.get()), infoButton_.get()}) {
        button->setTranslatesAutoresizingMaskIntoConstraints(false);
        button->addActionForControlEvents(tap, UXControlEvents::TouchUpInside);
        // Resistance is set on both axes so that a tight row squeezes other content before these
        // buttons.
        button->setContentCompressionResistancePriorityForAxis(1000, 0);
        button->setContentCompressionResistancePriorityForAxis(1000, 1);
    }
    addSubview(actionButton_);
    addSubview(infoButton_);
}

// Horizontally the chain is all equalities, so the buttons fix the view's width: an action button
// 30 wide and an info button 22 wide give 30 + 24 + 22 = 76. Vertically the info button is centred
// and the edges are only minimum distances, so the view may be taller than its buttons.
void VMActivityButtonsView::loadConstraints()
{
    KJView::loadConstraints();
    auto named = [](UXLayoutConstraintRef constraint, const char* name) {
        constraint->setIdentifier(name);
        return constraint;
    };
    UXButton& action = *actionButton_;
    UXButton& info = *infoButton_;
    actionButtonLeadingLayoutConstraint =
        named(action.leadingAnchor().constraintEqualToAnchor(leadingAnchor(), actionButtonLeadingLayoutConstraintConstant()),
              "actionButtonLeadingLayoutConstraint");
    actionButtonTrailingLayoutConstraint = named(
        info.leadingAnchor().constraintEqualToAnchor(action.trailingAnchor(), actionButtonTrailingLayoutConstraintConstant()),
        "actionButtonTrailingLayoutConstraint");
    actionButtonTopLayoutConstraint = named(
        action.topAnchor().constraintGreaterThanOrEqualToAnchor(topAnchor(), actionButtonTopLayoutConstraintConstant()),
        "actionButtonTopLayoutConstraint");
    actionButtonBottomLayoutConstraint = named(
        info.bottomAnchor().constraintEqualToAnchor(action.bottomAnchor(), actionButtonBottomLayoutConstraintConstant()),
        "actionButtonBottomLayoutConstraint");
    // The gap between the buttons is one constraint under two names, so it is left out of the
    // activation list under this one.
    infoButtonLeadingLayoutConstraint = actionButtonTrailingLayoutConstraint;
    // The view's own edge comes first here and in the bottom constraint, so that a positive
    // constant insets the button instead of pushing it outside.
    infoButtonTrailingLayoutConstraint = named(
        trailingAnchor().constraintEqualToAnchor(info.trailingAnchor(), infoButtonTrailingLayoutConstraintConstant()),
        "infoButtonTrailingLayoutConstraint");
    infoButtonCenterYLayoutConstraint =
        named(info.centerYAnchor().constraintEqualToAnchor(centerYAnchor()), "infoButtonCenterYLayoutConstraint");
    infoButtonTopLayoutConstraint = named(
        info.topAnchor().constraintGreaterThanOrEqualToAnchor(topAnchor(), infoButtonTopLayoutConstraintConstant()),
        "infoButtonTopLayoutConstraint");
    infoButtonBottomLayoutConstraint = named(
        bottomAnchor().constraintGreaterThanOrEqualToAnchor(info.bottomAnchor(), infoButtonBottomLayoutConstraintConstant()),
        "infoButtonBottomLayoutConstraint");
    UXLayoutConstraint::activateConstraints({actionButtonLeadingLayoutConstraint, actionButtonTrailingLayoutConstraint,
                                             actionButtonTopLayoutConstraint, actionButtonBottomLayoutConstraint,
                                             infoButtonTrailingLayoutConstraint, infoButtonCenterYLayoutConstraint,
                                             infoButtonTopLayoutConstraint, infoButtonBottomLayoutConstraint});
}

void VMActivityButtonsView::updateConstraintsConstants()
{
    KJView::updateConstraintsConstants();
    // A pass may come before loadConstraints has run. Testing one field is enough, since that
    // method creates them all together.
    if (!actionButtonLeadingLayoutConstraint) return;
    actionButtonBottomLayoutConstraint->setConstant(actionButtonBottomLayoutConstraintConstant());
    actionButtonLeadingLayoutConstraint->setConstant(actionButtonLeadingLayoutConstraintConstant());
    actionButtonTopLayoutConstraint->setConstant(actionButtonTopLayoutConstraintConstant());
    actionButtonTrailingLayoutConstraint->setConstant(actionButtonTrailingLayoutConstraintConstant());
    infoButtonBottomLayoutConstraint->setConstant(infoButtonBottomLayoutConstraintConstant());
    // Sets the same constraint as the action button's trailing constant above, so the value set
    // here wins. The two getters must agree; today the info one simply returns the other's 24.
    infoButtonLeadingLayoutConstraint->setConstant(infoButtonLeadingLayoutConstraintConstant());
    infoButtonTopLayoutConstraint->setConstant(infoButtonTopLayoutConstraintConstant());
    infoButtonTrailingLayoutConstraint->setConstant(infoButtonTrailingLayoutConstraintConstant());
}

// Changes only the alpha, not the button's own enabled state. An unknown type matches no button
// and nothing fades.
void VMActivityButtonsView::setButtonTypeEnabled(uint64_t buttonType, bool enabled)
{
    UXButton* button = buttonType == VMActivityButtonTypeAction ? static_cast<UXButton*>(actionButton_.get())
                       : buttonType == VMActivityButtonTypeInfo ? infoButton_.get()
                                                                : nullptr;
    if (button) {
        std::weak_ptr<UXView> weak = std::static_pointer_cast<UXView>(button->shared_from_this());
        // The weak pointer lets a button that goes away before the block runs be skipped, instead
        // of being kept alive by it.
        UXView::animateWithDuration(kFadeDuration, [weak, enabled] {
            if (auto faded = weak.lock()) faded->setAlpha(enabled ? 1 : 0);
        });
    }
    setNeedsUpdateConstraints();
}

void VMActivityButtonsView::handleActionForButtonSenderEvent(UXControl& sender, const UXEvent* event)
{
    // Locking keeps the delegate alive for the whole call; once it is gone, taps are dropped.
    auto delegate = delegate_.lock();
    if (!delegate) return;
    // Buttons are told apart by address, so a sender that is neither of the two gives 0 and is not
    // reported.
    uint64_t type = &sender == actionButton_.get() ? VMActivityButtonTypeAction
                    : &sender == infoButton_.get() ? VMActivityButtonTypeInfo
                                                   : 0;
    if (type) delegate->activityButtonsViewHandleActionForButtonTypeEvent(*this, type, event);
}
