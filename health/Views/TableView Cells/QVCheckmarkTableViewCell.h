/*
 * Declares a check row that keeps no on/off flag of its own: the button's selected state is the
 * value, which setOn writes, isOn reads and clickToggle flips.
 */
#pragma once

// A check button and a label. Only a tap tells the delegate; setOn does not.

#include <memory>
#include <string>

#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXTableView.h"

class QVCheckmarkTableViewCell;

class QVCheckmarkTableViewCellDelegate {
public:
    virtual ~QVCheckmarkTableViewCellDelegate() = default;
    // Called after the flip, so value is the new state.
    virtual void checkmarkCellValueChanged(QVCheckmarkTableViewCell& cell, bool value) = 0;
};

class QVCheckmarkTableViewCell : public UXTableViewCell {
    KQ_CLASS(QVCheckmarkTableViewCell, UXTableViewCell)

public:
    static std::string reuseIdentifier() { return "QVCheckmarkTableViewCellIdentifier"; }
    static std::shared_ptr<QVCheckmarkTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                  std::string reuseIdentifier);

    void setDisplayText(const std::string& text) { displayLabel_->setText(text); }
    bool isOn() const { return button_->isSelected(); }
    void setOn(bool on) { button_->setSelected(on); }
    // Flips the control it is given; isOn follows only when that is the cell's own button, as it
    // is for a tap.
    void clickToggle(UXControl& button);

    std::shared_ptr<QVCheckmarkTableViewCellDelegate> delegate() const { return delegate_.lock(); }
    // Held weakly, so the caller must keep the delegate alive. Once it is gone, delegate() returns
    // null and taps go unreported.
    void setDelegate(std::weak_ptr<QVCheckmarkTableViewCellDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<UXLabel>& displayLabel() const { return displayLabel_; }
    const std::shared_ptr<UXButton>& button() const { return button_; }

protected:
    QVCheckmarkTableViewCell() = default;
    void _setupUI();

private:
    std::shared_ptr<UXLabel> displayLabel_;
    std::shared_ptr<UXButton> button_;
    std::weak_ptr<QVCheckmarkTableViewCellDelegate> delegate_;
};
