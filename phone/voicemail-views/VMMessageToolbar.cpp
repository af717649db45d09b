/*
 * Builds a toolbar's three buttons, lays them out, and turns a tap into a type number for the
 * delegate. commonInit makes the buttons through makeButton, whose closures lead back to
 * handleActionForButtonSenderEvent; there the sender's address is matched against the stored
 * buttons. loadConstraints reads the accessibility setting once and needs all three buttons in
 * place, because it dereferences them unchecked.
 */
#include "phone/voicemail-views/VMMessageToolbar.h"

#include "platform/fs/KQBundle.h"
#include "platform/ui/UXLabel.h"

KQ_REGISTER_CLASS(VMMessageToolbar)

std::shared_ptr<VMMessageToolbar> VMMessageToolbar::init()
{
    // The shared_ptr has to own the toolbar before commonInit runs, because makeButton calls
    // shared_from_this.
    auto toolbar = std::shared_ptr<VMMessageToolbar>(new VMMessageToolbar());
    toolbar->_initWithFrame({});
    return toolbar;
}

std::shared_ptr<UXButton> VMMessageToolbar::makeButton(const char* titleKey)
{
    auto button = UXButton::initWithFrame({});
    button->_setButtonType(UXButtonType::System);
    button->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Captured weakly: the toolbar owns the button and the button holds this closure, so a strong
    // pointer would form a cycle and keep the toolbar alive for good.
    std::weak_ptr<VMMessageToolbar> weak = std::static_pointer_cast<VMMessageToolbar>(shared_from_this());
    button->addActionForControlEvents(
        [weak](UXControl& sender) {
            if (auto self = weak.lock()) self->handleActionForButtonSenderEvent(sender, nullptr);
        },
        UXControlEvents::TouchUpInside);
    auto bundle = KQBundle::mainBundle();
    // With no main bundle the title is an empty string and the button still exists.
    button->setTitleForState(bundle ? bundle->localizedStringForKey(titleKey, {}, "VoicemailUI") : std::string(),
                             UXControlState::Normal);
    return button;
}

void VMMessageToolbar::commonInit()
{
    KJView::commonInit();
    audioRouteButton_ = makeButton("VOICEMAILUI_MESSAGE_TOOLBAR_BUTTON_TITLE_SPEAKER");
    addSubview(audioRouteButton_);
    dialRequestButton_ = makeButton("VOICEMAILUI_MESSAGE_TOOLBAR_BUTTON_TITLE_CALL_BACK");
    addSubview(dialRequestButton_);
    trashButton_ = makeButton("VOICEMAILUI_MESSAGE_TOOLBAR_BUTTON_TITLE_TRASH");
    addSubview(trashButton_);
}

void VMMessageToolbar::loadConstraints()
{
    UXButton& speaker = *audioRouteButton_;
    UXButton& callBack = *dialRequestButton_;
    UXButton& trash = *trashButton_;
    // The speaker's leading edge is pinned the same way in both arrangements, so it starts the
    // list.
    std::vector<UXLayoutConstraintRef> made{speaker.leadingAnchor().constraintEqualToAnchor(leadingAnchor())};
    if (!isAccessiblityConstraintsEnabled()) {
        // In the row, call back is centred and the other two are held to its sides. In a 300-point
        // toolbar with a 100-point call back button, call back spans 100 to 200, leaving at most
        // 100 points each for speaker and trash.
        made.insert(made.end(), {
            speaker.trailingAnchor().constraintLessThanOrEqualToAnchor(callBack.leadingAnchor()),
            speaker.centerYAnchor().constraintEqualToAnchor(callBack.centerYAnchor()),
            bottomAnchor().constraintGreaterThanOrEqualToAnchor(speaker.bottomAnchor()),
            speaker.topAnchor().constraintGreaterThanOrEqualToAnchor(topAnchor()),
            callBack.centerXAnchor().constraintEqualToAnchor(centerXAnchor()),
            callBack.centerYAnchor().constraintEqualToAnchor(centerYAnchor()),
            bottomAnchor().constraintGreaterThanOrEqualToAnchor(callBack.bottomAnchor()),
            callBack.topAnchor().constraintGreaterThanOrEqualToAnchor(topAnchor()),
            trash.leadingAnchor().constraintGreaterThanOrEqualToAnchor(callBack.trailingAnchor()),
            trailingAnchor().constraintEqualToAnchor(trash.trailingAnchor()),
            trash.centerYAnchor().constraintEqualToAnchor(callBack.centerYAnchor()),
            bottomAnchor().constraintGreaterThanOrEqualToAnchor(trash.bottomAnchor()),
            trash.topAnchor().constraintGreaterThanOrEqualToAnchor(topAnchor()),
        });
    } else {
        // In the column each top sits at or below the bottom of the button before it, and trash
        // must end inside the toolbar. Three buttons 20 points high therefore need a height of at
        // least 60.
        made.insert(made.end(), {
            speaker.trailingAnchor().constraintLessThanOrEqualToAnchor(trailingAnchor()),
            speaker.topAnchor().constraintGreaterThanOrEqualToAnchor(topAnchor()),
            callBack.leadingAnchor().constraintEqualToAnchor(leadingAnchor()),
            callBack.trailingAnchor().constraintLessThanOrEqualToAnchor(trailingAnchor()),
            callBack.topAnchor().constraintGreaterThanOrEqualToAnchor(speaker.bottomAnchor()),
            trash.leadingAnchor().constraintEqualToAnchor(leadingAnchor()),
            trash.trailingAnchor().constraintLessThanOrEqualToAnchor(trailingAnchor()),
            trash.topAnchor().constraintGreaterThanOrEqualToAnchor(callBack.bottomAnchor()),
            trash.bottomAnchor().constraintLessThanOrEqualToAnchor(bottomAnchor()),
        });
    }
    UXLayoutConstraint::activateConstraints(made);
    layoutConstraints_ = std::move(made);
    KJView::loadConstraints();
}

void VMMessageToolbar::updateFonts()
{
    KJView::updateFonts();
    // The null check matters because the public setters can store an empty pointer.
    for (const auto& button : {audioRouteButton_, dialRequestButton_, trashButton_})
        if (button) button->titleLabel()->setFont(KJFonts::shortBodyFont());
}

void VMMessageToolbar::setButtonTypeEnabled(uint64_t buttonType, bool enabled)
{
    // An unknown type such as 0 or 4 finds no button and changes no visibility. Enabled here means
    // visible: the control's own enabled state is not touched.
    UXButton* button = buttonType == VMMessageToolbarButtonTypeSpeaker    ? audioRouteButton_.get()
                       : buttonType == VMMessageToolbarButtonTypeCallBack ? dialRequestButton_.get()
                       : buttonType == VMMessageToolbarButtonTypeTrash    ? trashButton_.get()
                                                                          : nullptr;
    if (button) button->setHidden(!enabled);
    setNeedsUpdateConstraints();
}

void VMMessageToolbar::handleActionForButtonSenderEvent(UXControl& sender, const UXEvent* event)
{
    (void)event;
    // The locked pointer keeps the delegate alive until the call returns. A missing delegate, or
    // an object of another class, drops the tap.
    auto owner = delegate_.lock();
    auto* delegate = dynamic_cast<VMMessageToolbarDelegate*>(owner.get());
    if (!delegate) return;
    // A tap on trash gives 3; a sender that is none of the stored buttons gives 0, which is not
    // reported.
    uint64_t type = &sender == audioRouteButton_.get()    ? VMMessageToolbarButtonTypeSpeaker
                    : &sender == dialRequestButton_.get() ? VMMessageToolbarButtonTypeCallBack
                    : &sender == trashButton_.get()       ? VMMessageToolbarButtonTypeTrash
                                                          : 0;
    if (type) delegate->messageToolbarHandleActionForButtonType(*this, type);
}
