#include "companion/shell/ZEBPillButton.h"

#include "platform/settingskit/XKTPillButton.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"

void ZEBSetTitlePillButtonWidth(UXButton& button, const std::string& title, double width) {
    UXImageRef pill = XKTPillButtonImageForWidth(width);
    button.setBackgroundImageForState(pill, UXControlState::Normal);
    button.setTitleForState(title, UXControlState::Normal);
    const auto& label = button.titleLabel();
    label->setAdjustsFontSizeToFitWidth(true);
    label->setTextAlignment(UXTextAlignment::Center);
    button.setTitleEdgeInsets({0, 4, 0, 4});
    label->setFont(UXFont::systemFontOfSizeWeight(XKTScreenValueGetRelevantValue({15, 16, 16, 16, 16}), UXFontWeight::Medium));
    const GRRect frame = button.frame();
    button.setFrame({frame.origin, pill ? pill->size() : GRSize{}});
}
