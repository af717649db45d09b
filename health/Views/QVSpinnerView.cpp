/*
 * Shows an activity indicator with a message below it. The views are built once in init; after
 * that, the message, start and stop calls merely queue their work on the main queue, so nothing
 * has changed yet when they return. Queued blocks hold weak references and do nothing if the view
 * has gone.
 */
#include "health/Views/QVSpinnerView.h"

#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLayoutConstraint.h"

std::shared_ptr<QVSpinnerView> QVSpinnerView::init() {
    auto view = std::shared_ptr<QVSpinnerView>(new QVSpinnerView());
    view->_setupSubviews();
    return view;
}

void QVSpinnerView::_setupSubviews() {
    spinner_ = UXActivityIndicatorView::initWithFrame({});
    spinner_->setTranslatesAutoresizingMaskIntoConstraints(false);
    spinner_->setActivityIndicatorViewStyle(UXActivityIndicatorViewStyle::Gray);
    // Hidden while stopped.
    spinner_->setHidden(true);
    addSubview(spinner_);
    label_ = UXLabel::initWithFrame({});
    label_->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto descriptor = UXFontDescriptor::preferredFontDescriptorWithTextStyleAddingSymbolicTraitsOptions(UXFontTextStyleTitle2,
                                                                                                      UXFontDescriptorTraitBold, 0);
    label_->setFont(UXFont::fontWithDescriptorSize(descriptor, descriptor.pointSize));
    label_->setTextColor(UXColor::colorWithWhiteAlpha(0.5, 1));
    label_->setText(KQBundle::mainBundle()->localizedStringForKey("CONNECTING", {}, "Quillmere-Localizable"));
    addSubview(label_);
    // The spinner alone is centred and the label hangs from it, so a change of message never
    // shifts the spinner.
    UXLayoutConstraint::activateConstraints({
        spinner_->centerXAnchor().constraintEqualToAnchor(centerXAnchor()),
        spinner_->centerYAnchor().constraintEqualToAnchor(centerYAnchor()),
        label_->centerXAnchor().constraintEqualToAnchor(spinner_->centerXAnchor()),
        label_->firstBaselineAnchor().constraintEqualToAnchor(spinner_->bottomAnchor(), 40),
    });
}

// The text is set whether or not the spinner is running, and it stays until the next message;
// stopping does not bring back the initial text.
void QVSpinnerView::setMessageWhileSpinning(const std::string& message) {
    std::weak_ptr<UXLabel> label = label_;
    // The message is captured as a copy, since the caller's string may be gone when the block
    // runs.
    KQQueue::main()->async([label, message] {
        if (auto strong = label.lock()) strong->setText(message);
    });
}

void QVSpinnerView::startSpinner() {
    std::weak_ptr<QVSpinnerView> view = std::static_pointer_cast<QVSpinnerView>(shared_from_this());
    std::weak_ptr<UXActivityIndicatorView> spinner = spinner_;
    // The main queue runs blocks in order, so a start followed at once by a stop ends up stopped.
    KQQueue::main()->async([view, spinner] {
        auto v = view.lock();
        auto s = spinner.lock();
        if (!v || !s) return;
        s->startAnimating();
        s->setHidden(false);
        v->setHidden(false);
    });
}

void QVSpinnerView::stopSpinner() {
    std::weak_ptr<QVSpinnerView> view = std::static_pointer_cast<QVSpinnerView>(shared_from_this());
    std::weak_ptr<UXActivityIndicatorView> spinner = spinner_;
    KQQueue::main()->async([view, spinner] {
        auto v = view.lock();
        auto s = spinner.lock();
        if (!v || !s) return;
        s->stopAnimating();
        s->setHidden(true);
        // The whole view is hidden, label included, until startSpinner shows it again.
        v->setHidden(true);
    });
}
