#pragma once

// A name with its bold label, one line, centred, faded in when a name is
// shown and out when it is cleared. Defined for keypad screens; no screen
// places it yet. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/UXControls.h"
#include "platform/ui/UXLabel.h"

class PHHandsetDialerNameLabelView : public UXControl {
    KQ_CLASS(PHHandsetDialerNameLabelView, UXControl)

public:
    static constexpr double kDefaultFontSize = 11;
    static constexpr double kFadeDuration = 0.2;

    static std::shared_ptr<PHHandsetDialerNameLabelView> initWithFrame(GRRect frame);

    // An empty name fades the label out; it keeps its old text while invisible
    // unless the fade was animated.
    void showNameLabelAnimated(const std::string& name, const std::optional<std::string>& label, bool animated);
    double fontSize() const { return fontSize_; }
    // Shows the remembered name and label again in the new size, without animation.
    void setFontSize(double size);
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }
    static UXColorRef textColor();
    GRSize intrinsicContentSize() const;

    const std::shared_ptr<UXLabel>& nameAndLabelLabel() const { return label_; }
    const std::string& displayedName() const { return displayedName_; }
    const std::string& displayedLabel() const { return displayedLabel_; }

protected:
    PHHandsetDialerNameLabelView() = default;

private:
    std::shared_ptr<UXLabel> label_;
    double fontSize_ = kDefaultFontSize;
    std::string displayedName_, displayedLabel_;
    bool highlighted_ = false;
};
