/*
 * Builds a stacked Auto Layout view and switches its lower half between two arrangements by
 * trading priorities instead of adding and removing constraints. Construction creates the subviews
 * and asks for a constraints pass; the first pass builds and activates the constraints, and later
 * passes only rewrite constants. The constraints that touch the player controls form a cached
 * group of their own, so the controls can be swapped while the others stay. Three members of that
 * group are also held by name, and these may be null, so code that adjusts them checks first.
 */
#include "phone/voicemail-views/VMMessageView.h"

#include <cmath>

#include "phone/voicemail-views/VMLayoutSupport.h"
#include "platform/kits/telephonyinterface/KJView.h"

KQ_REGISTER_CLASS(VMMessageView)

namespace {

// Both values stay below 1000, the required level in Auto Layout, so switching a constraint on or
// off never moves it to or from required. At 1 the losing constraint stays active but yields to
// practically everything else.
constexpr float kOn = 999, kOff = 1;

// Axis 0 is horizontal and axis 1 vertical. Resistance is how strongly the view refuses to shrink
// below its content, hugging how strongly it refuses to grow beyond it.
void setPriorities(UXView& view, float resistH, float resistV, float hugH, float hugV)
{
    view.setContentCompressionResistancePriorityForAxis(resistH, 0);
    view.setContentCompressionResistancePriorityForAxis(resistV, 1);
    view.setContentHuggingPriorityForAxis(hugH, 0);
    view.setContentHuggingPriorityForAxis(hugV, 1);
}

}  // namespace

std::shared_ptr<VMMessageView> VMMessageView::initWithFrame(GRRect frame)
{
    // The constructor is protected, so make_shared can't reach it. The shared pointer exists
    // before the two init steps run, so the object already has an owner when they do.
    auto view = std::shared_ptr<VMMessageView>(new VMMessageView());
    view->_initWithFrame(frame);
    view->commonInit();
    return view;
}

void VMMessageView::commonInit()
{
    // Both flags must be false before loadSubviews, which returns at once when subviewsLoaded is
    // set. The constraints aren't built here but in the pass requested at the end.
    subviewsLayoutConstraintsLoaded = false;
    subviewsLoaded = false;
    showsPlayerControls_ = false;
    loadSubviews();
    setNeedsUpdateConstraints();
}

void VMMessageView::loadSubviews()
{
    // A second call would replace the held views while the earlier ones stayed in the hierarchy.
    if (subviewsLoaded) return;
    headerView_ = VMMessageHeaderView::init();
    headerView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    // The header may be squeezed in width (750) but holds its content height in both directions
    // (1000).
    setPriorities(*headerView_, 750, 1000, 250, 1000);
    playerControlsView_ = VMPlayerControlsView::init();
    playerControlsView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    setPriorities(*playerControlsView_, 1000, 1000, 250, 1000);
    transcriptSeparatorView_ = UXView::initWithFrame({});
    transcriptSeparatorView_->setBackgroundColor(UXColor::systemMidGrayColor());
    // The separator and transcript start hidden to match shouldDisplayTranscript_, which starts
    // false. setShouldDisplayTranscript(false) returns early in that state and so would not hide
    // them.
    transcriptSeparatorView_->setHidden(true);
    transcriptSeparatorView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    transcriptSeparatorView_->setUserInteractionEnabled(false);
    transcriptView_ = VMMessageTranscriptView::init();
    transcriptView_->setHidden(true);
    transcriptView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(headerView_);
    addSubview(playerControlsView_);
    addSubview(transcriptSeparatorView_);
    addSubview(transcriptView_);
    subviewsLoaded = true;
}

double VMMessageView::playerControlsViewTopAnchorLayoutConstraintConstant() const
{
    // Distance from the date label's first baseline, not from the header's bottom edge, to the top
    // of the controls. The 20 points scale with the body font and round up, so a scaled 22.3
    // becomes 23.
    return std::ceil(KJFonts::shortBodyFont()->_scaledValueForValue(20));
}

double VMMessageView::transcriptSeparatorViewTopAnchorLayoutConstraintConstant() const
{
    // Serves two gaps: from the controls down to the separator, and, negated, from the controls to
    // the bottom of the view when no transcript shows.
    return std::ceil(KJFonts::shortBodyFont()->_scaledValueForValue(24));
}

void VMMessageView::updateConstraints()
{
    UXView::updateConstraints();
    // The first pass needs no constant update, because the constraints are created with the
    // current scaled values.
    if (!subviewsLayoutConstraintsLoaded)
        loadSubviewsLayoutConstraints();
    else
        updateConstraintsConstants();
}

void VMMessageView::loadSubviewsLayoutConstraints()
{
    if (subviewsLayoutConstraintsLoaded) return;
    // The trailing edge is an upper limit, so a short header may end early. In a view 320 wide it
    // starts at 20 and ends at 300 at the latest.
    UXLayoutConstraint::activateConstraints({
        VMNamedConstraint(headerView_->leadingAnchor().constraintEqualToAnchor(leadingAnchor(), 20),
                          "headerViewLeadingAnchorLayoutConstraint"),
        VMNamedConstraint(headerView_->trailingAnchor().constraintLessThanOrEqualToAnchor(trailingAnchor(), -20),
                          "headerViewTrailingAnchorLayoutConstraint"),
        VMNamedConstraint(headerView_->topAnchor().constraintEqualToAnchor(topAnchor()), "headerViewTopAnchorLayoutConstraint"),
    });
    // Empty when there is no controls view, in which case there is nothing to activate.
    if (const auto& controls = playerControlsViewLayoutConstraints()) UXLayoutConstraint::activateConstraints(*controls);
    // The separator's top is missing here because it hangs from the controls and belongs to their
    // group.
    UXLayoutConstraint::activateConstraints({
        VMNamedConstraint(transcriptSeparatorView_->leadingAnchor().constraintEqualToAnchor(leadingAnchor()),
                          "transcriptSeparatorViewLeadingAnchorLayoutConstraint"),
        VMNamedConstraint(transcriptSeparatorView_->trailingAnchor().constraintEqualToAnchor(trailingAnchor()),
                          "transcriptSeparatorViewTrailingAnchorLayoutConstraint"),
        VMNamedConstraint(transcriptSeparatorView_->heightAnchor().constraintEqualToConstant(0.5),
                          "transcriptSeparatorViewHeightAnchorLayoutConstraint"),
        VMNamedConstraint(transcriptView_->leadingAnchor().constraintEqualToAnchor(leadingAnchor(), 20),
                          "transcriptViewLeadingAnchorLayoutConstraint"),
        VMNamedConstraint(transcriptView_->trailingAnchor().constraintEqualToAnchor(trailingAnchor(), -20),
                          "transcriptViewTrailingAnchorLayoutConstraint"),
        VMNamedConstraint(transcriptView_->topAnchor().constraintEqualToAnchor(transcriptSeparatorView_->bottomAnchor()),
                          "transcriptViewTopAnchorLayoutConstraint"),
        VMNamedConstraint(transcriptView_->bottomAnchor().constraintEqualToAnchor(bottomAnchor()),
                          "transcriptViewBottomAnchorLayoutConstraint"),
    });
    subviewsLayoutConstraintsLoaded = true;
}

const std::optional<std::vector<UXLayoutConstraintRef>>& VMMessageView::playerControlsViewLayoutConstraints()
{
    // A built group is returned as it is until it is cleared, whatever view is held by then. Code
    // that changes the controls view therefore has to clear the group first.
    if (controlsConstraints_ || !playerControlsView_) return controlsConstraints_;
    const auto& controls = playerControlsView_;
    controlsTop_ = VMNamedConstraint(controls->topAnchor().constraintEqualToAnchor(
                                         headerView_->dateLabel->firstBaselineAnchor(),
                                         playerControlsViewTopAnchorLayoutConstraintConstant()),
                                     "playerControlsViewTopAnchorLayoutConstraint");
    // This constraint and the next compete for the space under the controls. With a transcript the
    // separator follows the controls (999) and the bottom pin gives way (1); without one the
    // values are reversed.
    separatorTop_ = VMNamedConstraint(transcriptSeparatorView_->topAnchor().constraintEqualToAnchor(
                                          controls->bottomAnchor(), transcriptSeparatorViewTopAnchorLayoutConstraintConstant()),
                                      "transcriptSeparatorViewTopAnchorLayoutConstraint", shouldDisplayTranscript_ ? kOn : kOff);
    controlsBottom_ = VMNamedConstraint(controls->bottomAnchor().constraintEqualToAnchor(
                                            bottomAnchor(), -transcriptSeparatorViewTopAnchorLayoutConstraintConstant()),
                                        "playerControlsViewBottomAnchorLayoutConstraint", shouldDisplayTranscript_ ? kOff : kOn);
    // The vector shares its constraints with the named members, so a constant or priority set
    // through a member acts on the active constraint.
    std::vector<UXLayoutConstraintRef> made{
        controlsTop_,
        VMNamedConstraint(controls->leadingAnchor().constraintEqualToAnchor(leadingAnchor(), 20),
                          "playerControlsViewLeadingAnchorLayoutConstraint"),
        VMNamedConstraint(controls->trailingAnchor().constraintEqualToAnchor(trailingAnchor(), -16),
                          "playerControlsViewTrailingAnchorLayoutConstraint"),
        separatorTop_,
        controlsBottom_,
    };
    controlsConstraints_ = std::move(made);
    return controlsConstraints_;
}

void VMMessageView::setPlayerControlsViewLayoutConstraints(std::optional<std::vector<UXLayoutConstraintRef>> constraints)
{
    if (constraints == controlsConstraints_) return;
    // The old group is deactivated before it is overwritten, since afterwards the vector that
    // lists it is gone.
    if (controlsConstraints_) UXLayoutConstraint::deactivateConstraints(*controlsConstraints_);
    controlsConstraints_ = std::move(constraints);
    // With the group gone, null members make updateConstraintsConstants and
    // setShouldDisplayTranscript skip these constraints.
    if (!controlsConstraints_) controlsTop_ = controlsBottom_ = separatorTop_ = nullptr;
    if (controlsConstraints_) UXLayoutConstraint::activateConstraints(*controlsConstraints_);
}

void VMMessageView::setPlayerControlsView(std::shared_ptr<VMPlayerControlsView> view)
{
    if (view == playerControlsView_) return;
    if (playerControlsView_ && playerControlsView_->superview()) {
        // Clearing the group makes the getter below build a new one for the new view instead of
        // returning constraints tied to the old one.
        setPlayerControlsViewLayoutConstraints(std::nullopt);
        playerControlsView_->removeFromSuperview();
    }
    playerControlsView_ = std::move(view);
    if (!playerControlsView_) return;
    playerControlsView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    setPriorities(*playerControlsView_, 1000, 250, 750, 1000);
    // The view has to be in the hierarchy before its constraints are activated, as Auto Layout
    // needs a common ancestor for both ends.
    addSubview(playerControlsView_);
    if (const auto& made = playerControlsViewLayoutConstraints()) UXLayoutConstraint::activateConstraints(*made);
}

void VMMessageView::traitCollectionDidChange(const UXTraitCollection& previous)
{
    UXView::traitCollectionDidChange(previous);
    // Other trait changes don't affect the scaled spacings, so they cause no extra pass.
    if (traitCollection().preferredContentSizeCategory != previous.preferredContentSizeCategory) setNeedsUpdateConstraints();
}

void VMMessageView::updateConstraintsConstants()
{
    if (controlsTop_) controlsTop_->setConstant(playerControlsViewTopAnchorLayoutConstraintConstant());
    if (separatorTop_) separatorTop_->setConstant(transcriptSeparatorViewTopAnchorLayoutConstraintConstant());
    headerView_->updateConstraintsConstants();
    transcriptView_->updateConstraintsConstants();
}

void VMMessageView::setShouldDisplayTranscript(bool display)
{
    if (display == shouldDisplayTranscript_) return;
    // Stored even while the constraints don't exist yet: the getter reads it to choose the
    // starting priorities.
    shouldDisplayTranscript_ = display;
    transcriptSeparatorView_->setHidden(!display);
    transcriptView_->setHidden(!display);
    // Lowered before raised, so the two never hold at 999 together.
    auto& lowered = display ? controlsBottom_ : separatorTop_;
    auto& raised = display ? separatorTop_ : controlsBottom_;
    // Both are null until the controls group is built. When a transcript appears, controlsBottom_
    // drops from 999 to 1, then separatorTop_ rises from 1 to 999.
    if (lowered) lowered->setPriority(kOff);
    if (raised) raised->setPriority(kOn);
}

void VMMessageView::setShowsPlayerControlsAnimated(bool shows, bool)
{
    if (shows == showsPlayerControls_) return;
    showsPlayerControls_ = shows;
    // A hidden view keeps its constraints, so the controls' space stays and the transcript doesn't
    // move up.
    if (playerControlsView_) playerControlsView_->setHidden(!shows);
    setNeedsLayout();
    layoutIfNeeded();
}
