#pragma once

// Buttons: a control with an image per state that sends touch-up-inside
// when a touch that went down on it ends inside it. Actions per event come
// from UXControl; a target is held weakly by the action that names it.

#include <map>
#include <optional>
#include <string>
#include <memory>

#include "platform/ui/UXControls.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXLayoutConstraint.h"

class UXLabel;

enum class UXControlState : uint64_t { Normal = 0, Highlighted = 1 << 0, Disabled = 1 << 1, Selected = 1 << 2 };

// Custom and system buttons draw what they are given; the contact-add button is the circular plus and
// the dark info button the circled letter (both 22 × 22).
enum class UXButtonType : int64_t { Custom = 0, System = 1, InfoDark = 4, ContactAdd = 5 };

class UXButton : public UXControl {
    KQ_CLASS(UXButton, UXControl)

public:
    // A custom button: its title white unless a colour is set for its state (or on its title label).
    static std::shared_ptr<UXButton> initWithFrame(GRRect frame);
    // A button of `type` with no frame yet: a system one draws its title and template image in its tint.
    static std::shared_ptr<UXButton> buttonWithType(UXButtonType type);
    // How strongly the button invites a press (negative: more); its look is the button's own.
    double charge() const { return charge_; }
    void setCharge(double charge) { charge_ = charge; }

    // Runs `action` on `target` for the events while the target lives.
    template <class T>
    void addTargetActionForControlEvents(const std::shared_ptr<T>& target, void (T::*action)(UXControl&),
                                         UXControlEvents events)
    {
        std::weak_ptr<T> weak = target;
        addActionForControlEvents(
            [weak, action](UXControl& sender) {
                if (auto strong = weak.lock()) ((*strong).*action)(sender);
            },
            events);
    }

    // The image of a state, falling back to the normal state's.
    UXImageRef imageForState(UXControlState state) const;
    void setImageForState(UXImageRef image, UXControlState state);
    bool isHighlighted() const { return highlighted_; }
    // Touches going down and ending come through here, so subclasses can follow the highlight.
    virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
    // The state the button shows: highlighted while held, disabled, selected.
    UXControlState state() const;
    // The image of the current state.
    UXImageRef currentImage() const { return imageForState(state()); }
    // Whether the image darkens while the button is held (data only).
    bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool adjusts) { adjustsImageWhenHighlighted_ = adjusts; }
    // Where the image and the title go in a content rectangle: the image at its
    // size and the title label at its fitting size, each centred.
    virtual GRRect imageRectForContentRect(GRRect contentRect) const;
    virtual GRRect titleRectForContentRect(GRRect contentRect) const;
    UXButtonType buttonType() const { return type_; }
    void _setButtonType(UXButtonType type) { type_ = type; }
    // The size that shows the current image and the title side by side, the title within `size`'s width and
    // inside the title insets; a button with neither keeps its size.
    GRSize sizeThatFits(GRSize size) const override;
    // Constrained, a button with a title or an image is as large as it fits; its baselines are its title's.
    std::optional<GRSize> _layoutContentSize() const override;
    // A title on more than one line is as tall as it wraps at that width.
    std::optional<double> _layoutContentHeightAtWidth(double width) const override;
    Baselines _baselinesBelowTopAtHeight(double height) const override;

    // Title and background image per state, falling back to the normal state's.
    std::optional<std::string> titleForState(UXControlState state) const;
    void setTitleForState(std::optional<std::string> title, UXControlState state);
    // Data only, falling back to the normal state's.
    UXColorRef titleColorForState(UXControlState state) const;
    void setTitleColorForState(UXColorRef color, UXControlState state) { titleColors_[state] = std::move(color); }
    UXImageRef backgroundImageForState(UXControlState state) const;
    void setBackgroundImageForState(UXImageRef image, UXControlState state);
    // The view that shows the image (made on first use, showing the current image then).
    const std::shared_ptr<UXImageView>& imageView();
    // The label that shows the title (made on first use; its text follows the normal title).
    const std::shared_ptr<UXLabel>& titleLabel();
    UXEdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(UXEdgeInsets insets) { titleInsets_ = insets; }

    // Pictures: the background image, image and title of the current state (a
    // system button's in its tint, dimmed while held, greyed while disabled);
    // the title label and image view are drawn here, not by themselves.
    void _drawAppearanceInContext(UXGraphicsContext& context) override;
    bool _drawsSubviewItself(const UXView& subview) const override;
    // Where the picture draws the title, in the button's coordinates: the title label's frame when it
    // lies inside the bounds, else the title's rectangle of the content inside the title insets.
    GRRect _titleRectForPicture();

    void touchesBeganWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesEndedWithEvent(const UXTouchSet& touches, const UXEvent* event) override;
    void touchesCancelledWithEvent(const UXTouchSet& touches, const UXEvent* event) override;

protected:
    UXButton() = default;

private:
    // A title label with text.
    bool _showsTitle() const;
    // A button of a kind that draws its own 22-point glyph (add, info).
    bool _drawsGlyph() const;
    double charge_ = 0;
    std::map<UXControlState, UXImageRef> images_;
    std::map<UXControlState, UXImageRef> backgrounds_;
    std::map<UXControlState, std::string> titles_;
    std::map<UXControlState, UXColorRef> titleColors_;
    std::shared_ptr<UXLabel> titleLabel_;
    std::shared_ptr<UXImageView> imageView_;
    UXEdgeInsets titleInsets_;
    bool highlighted_ = false, adjustsImageWhenHighlighted_ = true;
    UXButtonType type_ = UXButtonType::Custom;
};
