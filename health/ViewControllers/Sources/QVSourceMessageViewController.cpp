/*
 * Builds a page around one label whose text depends on the style number and whose font follows the
 * reader's text size. initWithStyle makes the label and subscribes to text size changes before the
 * view is loaded; viewDidLoad then places the label and fills in the text. The observer tokens
 * live as long as the page and are removed in its destructor.
 */
#include "health/ViewControllers/Sources/QVSourceMessageViewController.h"

#include "health/Utilities/QVUtilities.h"
#include "platform/fs/KQBundle.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXLayoutConstraint.h"

KQ_REGISTER_CLASS(QVSourceMessageViewController)

std::shared_ptr<QVSourceMessageViewController> QVSourceMessageViewController::initWithStyle(int64_t style) {
    std::shared_ptr<QVSourceMessageViewController> page(new QVSourceMessageViewController());
    page->style_ = style;
    page->label_ = UXLabel::initWithFrame(GRRect{});
    page->label_->setTranslatesAutoresizingMaskIntoConstraints(false);
    page->label_->setTextColor(UXColor::colorWithWhiteAlpha(0.5, 0.6));
    page->label_->setNumberOfLines(0);
    page->label_->setTextAlignment(UXTextAlignment::Center);
    page->_updateFont();
    // The observer gets a weak pointer, so the subscription does not keep the page alive.
    std::weak_ptr<QVSourceMessageViewController> weak = page;
    page->observers_.push_back(KQNotificationCenter::defaultCenter().addObserver<QVSourceMessageViewController>(
        weak, UXContentSizeCategoryDidChangeNotification, nullptr, KQQueue::main(), [](QVSourceMessageViewController& self, const KQNotification&) {
            self._updateFont();
            // The text size can change before the view is loaded; the font is updated all the same
            // and only the layout request is skipped.
            if (self.isViewLoaded()) self.view()->setNeedsLayout();
        }));
    return page;
}

QVSourceMessageViewController::~QVSourceMessageViewController() {
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

std::string QVSourceMessageViewController::messageForStyle(int64_t style) {
    switch (style) {
        case 1: return QVLocalizedString("SOURCES_APP_NOT_INSTALLED");
        case 2: return QVLocalizedString("SOURCES_WATCH_PAIRED");
        case 3: return QVLocalizedString(KQBundle::modelSpecificLocalizedStringKeyForKey("SOURCES_WATCH_UNPAIRED"));
        case 4: return QVLocalizedString(KQBundle::modelSpecificLocalizedStringKeyForKey("SOURCES_LOCAL_DEVICE"));
        default: return {};
    }
}

void QVSourceMessageViewController::_updateFont() {
    // The base size is 24 points, scaled by the body style to the text size the reader chose.
    const auto body = UXFont::preferredFontForTextStyle(UXFontTextStyleBody);
    label_->setFont(UXFont::systemFontOfSize(body->_scaledValueForValue(24)));
}

void QVSourceMessageViewController::viewDidLoad() {
    XJViewController::viewDidLoad();
    auto& root = *view();
    root.setBackgroundColor(UXColor::colorWithWhiteAlpha(0.9, 1.0));
    root.addSubview(label_);
    // The label's top sits at 0.6 of the root's centre height, so a view 800 points tall puts it
    // at 240. The width leaves 30 points on either side: 315 on a view 375 wide.
    UXLayoutConstraint::activateConstraints({
        label_->centerXAnchor().constraintEqualToAnchor(root.centerXAnchor()),
        label_->topAnchor().constraintEqualToAnchorMultiplier(root.centerYAnchor(), 0.6),
        // Fixed at load: the label keeps this width when the view is resized later.
        label_->widthAnchor().constraintEqualToConstant(root.frame().size.width - 60),
    });
    label_->setText(messageForStyle(style_));
}
