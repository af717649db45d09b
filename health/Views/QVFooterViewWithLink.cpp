/*
 * Builds a table footer whose text view shows a body sentence followed by a link, and decides who
 * handles that link. The initialiser body sets up the base, then the text view, then the
 * constraints, which come last because they read the stored text view. The footer is its own text
 * view's delegate, so each use of a link comes back to it to be opened here or handed back.
 */
#include "health/Views/QVFooterViewWithLink.h"

#include "platform/device/KQSensitiveURLOpener.h"
#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLayoutFitting.h"

std::shared_ptr<QVFooterViewWithLink> QVFooterViewWithLink::initWithReuseIdentifierBodyTextLinkTextLink(
    std::string reuseIdentifier, const std::string& bodyText, const std::string& linkText, const KQURL& link) {
    // A shared_ptr must own the footer before the initialiser body runs, because that body calls
    // shared_from_this() to set the delegate.
    auto footer = std::shared_ptr<QVFooterViewWithLink>(new QVFooterViewWithLink());
    footer->_initWithReuseIdentifierBodyTextLinkTextLink(std::move(reuseIdentifier), bodyText, linkText, link);
    return footer;
}

void QVFooterViewWithLink::_initWithReuseIdentifierBodyTextLinkTextLink(std::string reuseIdentifier,
                                                                        const std::string& bodyText,
                                                                        const std::string& linkText, const KQURL& link) {
    _initWithReuseIdentifier(std::move(reuseIdentifier));
    _setUpFooterTextViewWithBodyTextLinkTextLink(bodyText, linkText, link);
    _setupConstraints();
}

void QVFooterViewWithLink::_setUpFooterTextViewWithBodyTextLinkTextLink(const std::string& bodyText,
                                                                        const std::string& linkText,
                                                                        const KQURL& link) {
    auto footnote = UXFont::preferredFontForTextStyle(UXFontTextStyleFootnote);
    UXTextAttributes body = UXTextAttributes::withFont(footnote);
    body.foregroundColor = UXColor::colorWithWhiteAlpha(0.5, 1);
    auto text = UXMutableAttributedString::initWithString(bodyText + " " + linkText, body);
    UXTextAttributes linkAttributes = UXTextAttributes::withFont(footnote);
    linkAttributes.foregroundColor = XJHealthKeyColor();
    linkAttributes.link = link.absoluteString();
    // The range counts UTF-8 bytes, as size() does, and the 1 steps over the joining space: body
    // "Read" with link "more" gives start 5 and length 4.
    text->addAttributesUTF8Range(linkAttributes, bodyText.size() + 1, linkText.size());

    auto view = UXTextView::initWithFrame({});
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->setAttributedText(text->immutableCopy());
    view->setAdjustsFontForContentSizeCategory(true);
    // With scrolling off, the text view reports its full text height as its intrinsic size, so the
    // footer can take its height from the text.
    view->setScrollEnabled(false);
    view->setUserInteractionEnabled(true);
    view->setDelegate(std::static_pointer_cast<QVFooterViewWithLink>(shared_from_this()));
    view->setEditable(false);
    view->setTextSelectionInteractionEnabled(false);
    view->setDataDetectorTypes(UXDataDetectorTypes::Link);
    view->setBackgroundColor(UXColor::clearColor());
    contentView()->addSubview(view);
    footerTextView_ = std::move(view);
}

void QVFooterViewWithLink::_setupConstraints() {
    auto& text = footerTextView_;
    auto& content = contentView();
    // Trailing and bottom are written from the content view towards the text, so that their
    // spacing is a positive inset. The leading gap is twice the system spacing, those two are one.
    UXLayoutConstraint::activateConstraints({
        text->firstBaselineAnchor().constraintEqualToAnchor(content->layoutMarginsGuide()->topAnchor(), 12),
        UXConstraintWithSystemSpacingAfter(text->leadingAnchor(), UXLayoutRelation::Equal, content->leadingAnchor(), 2),
        UXConstraintWithSystemSpacingAfter(content->trailingAnchor(), UXLayoutRelation::Equal, text->trailingAnchor()),
        UXConstraintWithSystemSpacingAfter(content->bottomAnchor(), UXLayoutRelation::Equal, text->bottomAnchor()),
    });
}

bool QVFooterViewWithLink::textViewShouldInteractWithURLInRangeInteraction(UXTextView&, const KQURL& url, UXRange,
                                                                           UXTextItemInteraction interaction) {
    // True leaves the link to the text view; false tells it to do nothing more, so a link opened
    // below is not handled twice.
    if (url.scheme() != "zizazi") return true;
    if (interaction == UXTextItemInteraction::InvokeDefaultAction)
        KQSensitiveURLOpener::openSensitiveURLWithOptions(url.absoluteString(), {});
    return false;
}
