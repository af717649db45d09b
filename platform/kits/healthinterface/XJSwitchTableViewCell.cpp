/*
 * Puts a switch in a table row's accessory place and passes its value changes to a weakly held
 * delegate. The switch itself holds the on/off state; the cell keeps no second copy.
 */
#include "platform/kits/healthinterface/XJSwitchTableViewCell.h"

#include "platform/ui/UXLabel.h"

std::shared_ptr<XJSwitchTableViewCell> XJSwitchTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                         std::string reuseIdentifier) {
    // The cell must already be owned by a shared_ptr when _initSwitchCell runs, because that calls
    // shared_from_this().
    std::shared_ptr<XJSwitchTableViewCell> cell(new XJSwitchTableViewCell());
    cell->_initSwitchCell(style, std::move(reuseIdentifier));
    return cell;
}

void XJSwitchTableViewCell::_initSwitchCell(UXTableViewCellStyle style, std::string reuseIdentifier) {
    _initWithStyleReuseIdentifier(style, std::move(reuseIdentifier));
    switch_ = UXSwitch::init();
    setAccessoryView(switch_);
    std::weak_ptr<XJSwitchTableViewCell> weak = std::static_pointer_cast<XJSwitchTableViewCell>(shared_from_this());
    switch_->addActionForControlEvents(
        [weak](UXControl& control) {
            auto self = weak.lock();
            if (!self) return;
            if (auto delegate = self->delegate()) delegate->switchCellValueChanged(*self, static_cast<UXSwitch&>(control).isOn());
        },
        UXControlEvents::ValueChanged);
}

void XJSwitchTableViewCell::setDisplayText(std::string text) {
    // The label gets its copy first, since the next line moves the string away.
    textLabel()->setText(text);
    setText(std::move(text));
}

void XJSwitchTableViewCell::_userSetOn(bool on) {
    switch_->setOnAnimated(on, true);
    // The delegate hears of a change through this event; setOn() sends none.
    switch_->sendActionsForControlEvents(UXControlEvents::ValueChanged);
}
