/*
 * Builds one centred text label that fills its view and starts transparent, then shows a name
 * followed by a bold label in it. showNameLabelAnimated remembers the pair it was given and
 * renders it as one attributed string at the current font size. Changing the size replays the
 * remembered pair through that same path. The factory has to run first, because showing, resizing,
 * highlighting and measuring all use the label it creates.
 */
#include "phone/shared/Keypad/PHHandsetDialerNameLabelView.h"

#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLayoutConstraint.h"

std::shared_ptr<PHHandsetDialerNameLabelView> PHHandsetDialerNameLabelView::initWithFrame(GRRect frame) {
    auto view = std::shared_ptr<PHHandsetDialerNameLabelView>(new PHHandsetDialerNameLabelView());
    view->setFrame(frame);
    view->setBackgroundColor(UXColor::clearColor());
    auto label = UXLabel::initWithFrame(GRRect());
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setText("");
    label->setBackgroundColor(UXColor::clearColor());
    label->setOpaque(false);
    label->setTextColor(textColor());
    label->setTextAlignment(UXTextAlignment::Center);
    label->setFont(UXFont::systemFontOfSize(view->fontSize_));
    label->setAlpha(0);
    // Priority 1000 on the horizontal axis keeps layout from squeezing the label narrower than its
    // text.
    label->setContentCompressionResistancePriorityForAxis(1000, 0);
    view->addSubview(label);
    view->label_ = label;
    const std::map<std::string, std::shared_ptr<UXView>> views{{"nameAndLabelLabel", label}};
    for (const char* format : {"|[nameAndLabelLabel]|", "V:|[nameAndLabelLabel]|"})
        UXLayoutConstraint::activateConstraints(UXLayoutConstraint::constraintsWithVisualFormat(format, {}, views));
    return view;
}

UXColorRef PHHandsetDialerNameLabelView::textColor() { return UXColor::whiteColor(); }

void PHHandsetDialerNameLabelView::showNameLabelAnimated(const std::string& name,
                                                        const std::optional<std::string>& label, bool animated) {
    const std::string labelText = label ? " " + *label : "";
    displayedName_ = name;
    displayedLabel_ = labelText;
    auto text = UXMutableAttributedString::initWithString(name + " " + labelText,
                                                          UXTextAttributes::withFont(UXFont::systemFontOfSize(fontSize_)));
    // The range counts UTF-8 bytes, as size() does, so accented names still line up. For "Ada" and
    // "home", labelText is " home": bold starts at byte 4 and covers 5 bytes. With no label the
    // length is 0 and nothing turns bold.
    text->addAttributesUTF8Range(UXTextAttributes::withFont(UXFont::systemFontOfSizeWeight(fontSize_, UXFontWeight::Bold)),
                                 name.size() + 1, labelText.size());
    // The animation blocks capture this shared pointer rather than the view, so the label stays
    // alive until they finish.
    auto shown = label_;
    if (!name.empty()) {
        shown->setAttributedText(text);
        if (animated) UXView::animateWithDuration(kFadeDuration, [shown] { shown->setAlpha(1); });
        else shown->setAlpha(1);
        return;
    }
    // The text is replaced in the completion block, so the old name stays readable while it fades.
    if (animated)
        UXView::animateWithDuration(kFadeDuration, [shown] { shown->setAlpha(0); },
                                    [shown, text](bool) { shown->setAttributedText(text); });
    else shown->setAlpha(0);
}

void PHHandsetDialerNameLabelView::setFontSize(double size) {
    fontSize_ = size;
    // An empty remembered label means none was given. A label given as "" was remembered as one
    // space, and comes back here as "".
    std::optional<std::string> label;
    // The remembered label carries its leading space.
    if (!displayedLabel_.empty()) label = displayedLabel_.substr(1);
    showNameLabelAnimated(displayedName_, label, false);
}

void PHHandsetDialerNameLabelView::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    label_->setTextColor(textColor());
}

GRSize PHHandsetDialerNameLabelView::intrinsicContentSize() const {
    // The huge bounds keep the measured width from being limited. The width follows whatever text
    // the label holds, even while transparent; the height stays 25 at any font size.
    return {label_->sizeThatFits({1e6, 1e6}).width, 25};
}
