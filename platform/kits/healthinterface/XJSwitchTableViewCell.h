#pragma once

// A table row with a text and a switch in place of the accessory; turning the
// switch tells the cell's delegate the new value. Main thread.

#include <memory>
#include <string>

#include "platform/ui/UXControls.h"
#include "platform/ui/UXTableView.h"

class XJSwitchTableViewCell;

class XJSwitchTableViewCellDelegate {
public:
    virtual ~XJSwitchTableViewCellDelegate() = default;
    virtual void switchCellValueChanged(XJSwitchTableViewCell& cell, bool value) = 0;
};

class XJSwitchTableViewCell : public UXTableViewCell {
    KQ_CLASS(XJSwitchTableViewCell, UXTableViewCell)
public:
    static std::shared_ptr<XJSwitchTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style, std::string reuseIdentifier);

    const std::string& displayText() const { return text(); }
    void setDisplayText(std::string text);
    const std::shared_ptr<UXSwitch>& switchControl() const { return switch_; }
    bool isOn() const { return switch_->isOn(); }
    // Sets the switch without telling the delegate.
    void setOn(bool on) { switch_->setOnAnimated(on, false); }
    // Held weakly.
    void setDelegate(const std::shared_ptr<XJSwitchTableViewCellDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<XJSwitchTableViewCellDelegate> delegate() const { return delegate_.lock(); }
    // The user turns the switch.
    void _userSetOn(bool on);

protected:
    XJSwitchTableViewCell() = default;
    void _initSwitchCell(UXTableViewCellStyle style, std::string reuseIdentifier);

private:
    std::shared_ptr<UXSwitch> switch_;
    std::weak_ptr<XJSwitchTableViewCellDelegate> delegate_;
};
