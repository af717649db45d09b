/*
 * Builds and sizes a voicemail account chooser: a message label above a stack of outlined buttons.
 * Setting a different data source, or calling reloadData(), asks that source for the message, the
 * row count and the buttons, then gives the account buttons the width of the widest. A tap runs
 * from the button's action to the view, which turns the sender into an index for its delegate.
 * Source and delegate are held weakly, so their owners must keep them alive.
 */
#include "phone/Voicemail/VMAccountsView.h"

#include <algorithm>
#include <cmath>

#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "platform/kits/telephonyinterface/KJView.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXGraphics.h"

KQ_REGISTER_CLASS(VMAccountButton)
KQ_REGISTER_CLASS(VMAccountsView)
KQ_REGISTER_CLASS(VMAccountsViewDataSource)

namespace {
// The toolkit's "no intrinsic metric".
constexpr double kNoIntrinsicMetric = -1;

double scaledUp(const UXFontRef& font, double value) {
    if (!font || font->fontDescriptor().textStyle.empty()) return value;
    return std::ceil(font->_scaledValueForValue(value));
}

std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}
}  // namespace

// The button.

std::shared_ptr<VMAccountButton> VMAccountButton::accountButton() {
    auto button = initWithFrame({});
    button->_setButtonType(UXButtonType::System);
    return button;
}

std::shared_ptr<VMAccountButton> VMAccountButton::initWithFrame(GRRect frame) {
    auto button = std::shared_ptr<VMAccountButton>(new VMAccountButton());
    button->_initWithFrame(frame);
    button->preferredWidth_ = kMinimumWidth;
    button->commonInit();
    return button;
}

void VMAccountButton::commonInit() {
    // grownPreferredWidth() adds these same insets to the title's width. The two must agree, or
    // the title would get less room than was measured for it.
    setTitleEdgeInsets(contentEdgeInsets());
    setContentHorizontalAlignment(UXControlContentHorizontalAlignment::Center);
    title_ = titleLabel();
    titleLabel()->setFont(KJFonts::shortBodyFont());
    titleLabel()->setTextAlignment(UXTextAlignment::Center);
    setTitleColorForState(UXColor::systemGrayColor(), UXControlState::Normal);
}

double VMAccountButton::grownPreferredWidth() const {
    // Nothing sizes the button before it is laid out here, so its title inside the insets counts as its frame
    // would: a long account description widens the button instead of being cut off.
    const UXEdgeInsets insets = contentEdgeInsets();
    // A title 150 points wide needs 150 + 16 + 16 = 182 and widens the button; one of 100 needs
    // 132, so the minimum of 161 wins. An empty title counts as 0, not as the bare insets.
    const double title =
        !title_->text().value_or("").empty() ? title_->sizeThatFits({0, 0}).width + insets.left + insets.right : 0;
    return std::max({preferredWidth_, frame().size.width, title, kMinimumWidth});
}

// Stores its result, so the width never shrinks from call to call until the setter replaces it.
// _layoutContentSize() goes through the const grownPreferredWidth() instead and leaves the stored
// width alone.
double VMAccountButton::preferredIntrinsicContentSizeWidth() {
    preferredWidth_ = grownPreferredWidth();
    return preferredWidth_;
}

double VMAccountButton::titleLabelFirstBaselineAnchorLayoutConstraintConstant() const {
    return scaledUp(title_->font(), 24);
}

double VMAccountButton::titleLabelLastBaselineAnchorLayoutConstraintConstant() const {
    return scaledUp(title_->font(), 11);
}

// The height is the top-to-first-baseline distance plus the last-baseline-to-bottom distance: 24 +
// 11 = 35 when the font does not scale. Nothing is added for space between baselines, so this is
// the height of a one-line title.
GRSize VMAccountButton::intrinsicSizeForWidth(double width) const {
    return {width, titleLabelFirstBaselineAnchorLayoutConstraintConstant() + titleLabelLastBaselineAnchorLayoutConstraintConstant()};
}

GRSize VMAccountButton::intrinsicContentSize() { return intrinsicSizeForWidth(preferredIntrinsicContentSizeWidth()); }

std::optional<GRSize> VMAccountButton::_layoutContentSize() const { return intrinsicSizeForWidth(grownPreferredWidth()); }

void VMAccountButton::layoutSubviews() {
    // The outline is drawn for an exact size, so it is chosen again on each layout pass. A pass at
    // an unchanged size gets the cached image.
    setBackgroundImageForState(backgroundImageForSizeState(frame().size, UXControlState::Normal), UXControlState::Normal);
    UXButton::layoutSubviews();
}

KQCache<std::string, UXImageRef>& VMAccountButton::imageCache() {
    static KQCache<std::string, UXImageRef> cache;
    return cache;
}

std::string VMAccountButton::backgroundImageNameForSizeState(GRSize size, UXControlState state) {
    return KQFormat("<%@ backgroundImage, size=%@, state=%@>", std::string("VMAccountButton"),
                    '{' + number(size.width) + ", " + number(size.height) + '}',
                    std::to_string(static_cast<uint64_t>(state)));
}

UXImageRef VMAccountButton::backgroundImageForSizeState(GRSize size, UXControlState state) {
    std::string key = backgroundImageNameForSizeState(size, state);
    if (auto cached = imageCache().objectForKey(key)) return cached;
    UXGraphicsBeginImageContextWithOptions(size, false, 0);
    if (auto* context = UXGraphicsGetCurrentContext()) {
        // A one-point line centred on the rectangle inset by half a point.
        GRRect outer{0, 0, size.width, size.height};
        // For 161 by 35 the hole is 159 by 33 at (1, 1). Its radius of 7 is the outer 8 less the
        // one-point line, which keeps the line even round the corners. The max stops a side under
        // 2 points from going negative.
        GRRect inner{1, 1, std::max(0.0, size.width - 2), std::max(0.0, size.height - 2)};
        context->setFillColor(UXColor::systemGrayColor());
        context->fillPathWithHoleEvenOdd(UXBezierPath::bezierPathWithRoundedRectCornerRadius(outer, 8),
                                         UXBezierPath::bezierPathWithRoundedRectCornerRadius(inner, 7));
    }
    auto image = UXGraphicsGetImageFromCurrentImageContext();
    UXGraphicsEndImageContext();
    // A failed drawing is not cached, so the next call tries again.
    if (image) imageCache().setObjectForKey(image, key);
    return image;
}

// The view.

std::shared_ptr<VMAccountsView> VMAccountsView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<VMAccountsView>(new VMAccountsView());
    view->_initWithFrame(frame);
    view->commonInit();
    return view;
}

void VMAccountsView::commonInit() {
    buttons_.clear();
    messageLabel_ = UXLabel::initWithFrame({});
    messageLabel_->setFont(KJFonts::shortSubheadlineFont());
    messageLabel_->setLineBreakMode(UXLineBreakMode::ByWordWrapping);
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setTextAlignment(UXTextAlignment::Center);
    messageLabel_->setTextColor(UXColor::systemGrayColor());
    messageLabel_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(messageLabel_);
    buttonStackView_ = UXStackView::initWithArrangedSubviews({});
    buttonStackView_->setAxis(UXLayoutConstraintAxis::Vertical);
    buttonStackView_->setAlignment(UXStackViewAlignment::Center);
    buttonStackView_->setDistribution(UXStackViewDistribution::EqualCentering);
    buttonStackView_->setSpacing(9);
    buttonStackView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(buttonStackView_);
    // This comes last: the constants are scaled from the label's font, and the constraints tie
    // together views that must already share a hierarchy.
    loadConstraints();
}

double VMAccountsView::messageLabelFirstBaselineAnchorLayoutConstraintConstant() const {
    return scaledUp(messageLabel_->font(), 48);
}

double VMAccountsView::messageLabelLastBaselineAnchorLayoutConstraintConstant() const {
    return scaledUp(messageLabel_->font(), 24);
}

void VMAccountsView::loadConstraints() {
    auto& label = messageLabel_;
    auto& stack = buttonStackView_;
    auto centred = stack->centerYAnchor().constraintEqualToAnchor(centerYAnchor());
    // Centring gives way to the required constraints: a long message, whose first baseline must
    // stay at least 48 points (before scaling) below the top, pushes the stack below the middle.
    centred->setPriority(250);
    constraints_ = {
        label->centerXAnchor().constraintEqualToAnchor(centerXAnchor()),
        label->leadingAnchor().constraintGreaterThanOrEqualToAnchor(leadingAnchor(), 70),
        trailingAnchor().constraintGreaterThanOrEqualToAnchor(label->trailingAnchor(), 70),
        label->firstBaselineAnchor().constraintGreaterThanOrEqualToAnchor(
            topAnchor(), messageLabelFirstBaselineAnchorLayoutConstraintConstant()),
        stack->topAnchor().constraintEqualToAnchor(label->lastBaselineAnchor(),
                                                   messageLabelLastBaselineAnchorLayoutConstraintConstant()),
        stack->centerXAnchor().constraintEqualToAnchor(centerXAnchor()),
        stack->leadingAnchor().constraintGreaterThanOrEqualToAnchor(leadingAnchor()),
        trailingAnchor().constraintGreaterThanOrEqualToAnchor(stack->trailingAnchor()),
        centred,
        bottomAnchor().constraintGreaterThanOrEqualToAnchor(stack->bottomAnchor()),
    };
    UXLayoutConstraint::activateConstraints(constraints_);
}

void VMAccountsView::setDataSource(const std::shared_ptr<VMAccountsViewDataSourceProtocol>& dataSource) {
    // The comparison needs the old source, so it precedes the assignment; reloadData() reads the
    // new one, so it follows. A source already destroyed compares as null.
    bool differs = dataSource != dataSource_.lock();
    dataSource_ = dataSource;
    if (differs) reloadData();
}

void VMAccountsView::reloadData() {
    auto source = dataSource_.lock();
    messageLabel_->setText(source ? source->titleForAccountsView(*this) : std::nullopt);
    uint64_t rows = source ? source->numberOfRowsForAccountsView(*this) : 0;
    // Removing a view changes the stack's arranged list, so the loop walks a copy.
    for (auto arranged : std::vector<std::shared_ptr<UXView>>(buttonStackView_->arrangedSubviews())) {
        arranged->removeFromSuperview();
        if (auto button = std::dynamic_pointer_cast<UXButton>(arranged); button && kq::as<VMAccountButton>(button))
            buttons_.erase(std::remove(buttons_.begin(), buttons_.end(), button), buttons_.end());
    }
    double widest = kNoIntrinsicMetric;
    // The view owns the button and the button owns the action, so a strong capture would be a
    // cycle keeping both alive.
    std::weak_ptr<VMAccountsView> weak = std::static_pointer_cast<VMAccountsView>(shared_from_this());
    for (uint64_t i = 0; i < rows; ++i) {
        auto button = source->accountsViewButtonForRowAtIndex(*this, i);
        if (!button) continue;
        button->addActionForControlEvents(
            [weak](UXControl& sender) {
                if (auto view = weak.lock()) view->handleActionForButtonSenderEvent(sender);
            },
            UXControlEvents::TouchUpInside);
        if (i < buttons_.size()) buttons_[i] = button;
        else buttons_.push_back(button);
        buttonStackView_->addArrangedSubview(button);
        if (auto account = kq::as<VMAccountButton>(button)) widest = std::max(widest, account->preferredIntrinsicContentSizeWidth());
    }
    // A second pass is needed because the widest is known only once the buttons are measured: 161,
    // 182 and 170 all become 182. The starting -1 loses to any account button, which measures at
    // least 161.
    for (auto& button : buttons_)
        if (auto account = kq::as<VMAccountButton>(button)) account->setPreferredIntrinsicContentSizeWidth(widest);
}

std::shared_ptr<UXButton> VMAccountsView::buttonAtIndex(uint64_t index) const {
    return index < buttons_.size() ? buttons_[index] : nullptr;
}

// Finds the row by the sender's address, so the action need not carry an index. A sender that is
// not in buttons_ is ignored.
void VMAccountsView::handleActionForButtonSenderEvent(UXControl& sender) {
    for (uint64_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i].get() != &sender) continue;
        if (auto delegate = delegate_.lock()) delegate->accountsViewButtonTappedForRowWithIndex(*this, i);
        return;
    }
}

// The plain data source.

std::shared_ptr<VMAccountsViewDataSource> VMAccountsViewDataSource::initWithAccounts(std::vector<VMAccountRef> accounts) {
    auto source = std::shared_ptr<VMAccountsViewDataSource>(new VMAccountsViewDataSource());
    source->accounts_ = std::move(accounts);
    return source;
}

std::shared_ptr<VMAccountsViewDataSource> VMAccountsViewDataSource::init() {
    KQDoesNotRecognizeSelector("VMAccountsViewDataSource", "init");
}

std::shared_ptr<UXButton> VMAccountsViewDataSource::accountsViewButtonForRowAtIndex(VMAccountsView&, uint64_t index) {
    auto button = VMAccountButton::accountButton();
    // An index past the end still gives a button, only untitled. The title is set before returning
    // because the view measures the button during the same reload.
    if (auto account = accountAtIndex(index)) button->setTitleForState(account->accountDescription(), UXControlState::Normal);
    return button;
}
