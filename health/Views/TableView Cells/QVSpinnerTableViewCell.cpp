/*
 * Builds a row from views that setupSubviews makes once and setupConstraints ties together; the
 * first setWaitingReason adds the label and changes the layout inside the container. The container
 * itself stays centred in the content view in both layouts, so only what it holds is rearranged.
 * One mutex guards the three view pointers, and the getters hand out copies, so the methods work
 * on their own shared pointers. It covers the pointers alone, not the state of the views.
 */
#include "health/Views/TableView Cells/QVSpinnerTableViewCell.h"

#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXLayoutFitting.h"


std::shared_ptr<QVSpinnerTableViewCell> QVSpinnerTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                            std::string reuseIdentifier) {
    auto cell = std::shared_ptr<QVSpinnerTableViewCell>(new QVSpinnerTableViewCell());
    cell->_initWithStyleReuseIdentifierSpinner(style, std::move(reuseIdentifier));
    return cell;
}

void QVSpinnerTableViewCell::_initWithStyleReuseIdentifierSpinner(UXTableViewCellStyle style, std::string reuseIdentifier) {
    _initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    setSelectionStyle(UXTableViewCellSelectionStyle::None);
    // Subviews come first: setupConstraints reads them back through the getters and would get null
    // pointers before this call.
    setupSubviews();
    setupConstraints();
}

void QVSpinnerTableViewCell::setupSubviews() {
    auto container = UXView::initWithFrame({});
    container->setTranslatesAutoresizingMaskIntoConstraints(false);
    contentView()->addSubview(container);
    auto spinner = UXActivityIndicatorView::initWithFrame({});
    spinner->setTranslatesAutoresizingMaskIntoConstraints(false);
    spinner->setActivityIndicatorViewStyle(UXActivityIndicatorViewStyle::Gray);
    container->addSubview(spinner);
    spinner->startAnimating();
    // Locked only for the two assignments. The getters take the same mutex, which is not
    // recursive, so none of them may be called below this line.
    std::lock_guard lock(mutex_);
    contentContainerView_ = container;
    spinner_ = spinner;
}

void QVSpinnerTableViewCell::setupConstraints() {
    auto container = contentContainerView();
    auto spinner = this->spinner();
    auto& content = contentView();
    auto minimumHeight = content->heightAnchor().constraintGreaterThanOrEqualToConstant(XJTableViewDefaultRowHeight);
    // An optional priority lets this least height give way to required constraints instead of
    // conflicting with them.
    minimumHeight->setPriority(250);
    // The spinner is tied to the container by its centre alone; setWaitingReason later takes those
    // two constraints down and keeps the ones to the content view.
    UXLayoutConstraint::activateConstraints({
        minimumHeight,
        container->centerXAnchor().constraintEqualToAnchor(content->centerXAnchor()),
        container->centerYAnchor().constraintEqualToAnchor(content->centerYAnchor()),
        container->leadingAnchor().constraintGreaterThanOrEqualToAnchor(content->leadingAnchor(), UXLayoutStandardSpacing),
        content->trailingAnchor().constraintGreaterThanOrEqualToAnchor(container->trailingAnchor(), UXLayoutStandardSpacing),
        container->topAnchor().constraintGreaterThanOrEqualToAnchor(content->topAnchor(), UXLayoutStandardSpacing),
        content->bottomAnchor().constraintGreaterThanOrEqualToAnchor(container->bottomAnchor(), UXLayoutStandardSpacing),
        spinner->centerXAnchor().constraintEqualToAnchor(container->centerXAnchor()),
        spinner->centerYAnchor().constraintEqualToAnchor(container->centerYAnchor()),
    });
}

void QVSpinnerTableViewCell::setWaitingReason(const std::string& reason) {
    auto label = waitingReasonLabel();
    if (!label) {
        auto container = contentContainerView();
        auto spinner = this->spinner();
        // The centred layout gives way to text left, spinner right.
        std::vector<UXLayoutConstraintRef> held;
        // Matches are gathered first and deactivated after the loop, so the list is not changed
        // while it is walked. A constraint without a second anchor counts as having no second
        // item.
        for (const auto& c : container->constraints()) {
            auto first = c->firstAnchor().item();
            auto second = c->secondAnchor() ? c->secondAnchor()->item() : nullptr;
            if (first.get() == container.get() || second.get() == container.get()) {
                // Constraints to the content view place the container and must stay. So spinner
                // centre to container centre is collected, while container centre to content
                // centre is passed over.
                if (first.get() == contentView().get() || second.get() == contentView().get()) continue;
                held.push_back(c);
            }
        }
        // The old centring has to go first: a spinner centred in the container and also ending at
        // its trailing edge would be as wide as the container, leaving no room for the label and
        // the spacing.
        UXLayoutConstraint::deactivateConstraints(held);
        label = UXLabel::initWithFrame({});
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        label->setNumberOfLines(0);
        label->setTextColor(UXColor::colorWithWhiteAlpha(2.0 / 3.0, 1));
        container->addSubview(label);
        // The label's top and bottom give the container its height, and the chain of label,
        // spacing and spinner gives its width. Long text wraps once the container reaches its
        // least distance from the content's edges.
        UXLayoutConstraint::activateConstraints({
            spinner->centerYAnchor().constraintEqualToAnchor(container->centerYAnchor()),
            label->centerYAnchor().constraintEqualToAnchor(container->centerYAnchor()),
            label->topAnchor().constraintEqualToAnchor(container->topAnchor()),
            label->bottomAnchor().constraintEqualToAnchor(container->bottomAnchor()),
            label->leadingAnchor().constraintEqualToAnchor(container->leadingAnchor()),
            spinner->leadingAnchor().constraintEqualToAnchor(label->trailingAnchor(), UXLayoutStandardSpacing),
            spinner->trailingAnchor().constraintEqualToAnchor(container->trailingAnchor()),
        });
        // The label is published only when it is in place and constrained. The lock ends with this
        // block, before the text is set.
        std::lock_guard lock(mutex_);
        waitingReasonLabel_ = label;
    }
    label->setText(reason);
}

// Empty until the first reason, as no label exists before it; from then on the label's own text is
// the only record.
std::optional<std::string> QVSpinnerTableViewCell::waitingReason() const {
    auto label = waitingReasonLabel();
    return label ? label->text() : std::nullopt;
}

void QVSpinnerTableViewCell::prepareForReuse() {
    UXTableViewCell::prepareForReuse();
    // Turns the spinner again in case it was stopped through spinner(). The label and its layout
    // are not undone here.
    spinner()->startAnimating();
}

// The copy keeps the view alive for the caller after the lock is released.
std::shared_ptr<UXView> QVSpinnerTableViewCell::contentContainerView() const {
    std::lock_guard lock(mutex_);
    return contentContainerView_;
}

std::shared_ptr<UXActivityIndicatorView> QVSpinnerTableViewCell::spinner() const {
    std::lock_guard lock(mutex_);
    return spinner_;
}

// Null until the first reason, which is how setWaitingReason knows that the layout still has to be
// changed.
std::shared_ptr<UXLabel> QVSpinnerTableViewCell::waitingReasonLabel() const {
    std::lock_guard lock(mutex_);
    return waitingReasonLabel_;
}
