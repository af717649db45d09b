#pragma once

// The row of three text buttons under an expanded voicemail message:
// speaker (type 1), call back (type 2) and trash (type 3). Taps go to the
// delegate by type. One row, or one column at the accessibility text sizes,
// chosen when the constraints load. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/kits/telephonyinterface/KJView.h"
#include "platform/ui/UXButton.h"

inline constexpr uint64_t VMMessageToolbarButtonTypeSpeaker = 1;
inline constexpr uint64_t VMMessageToolbarButtonTypeCallBack = 2;
inline constexpr uint64_t VMMessageToolbarButtonTypeTrash = 3;

class VMMessageToolbar;

class VMMessageToolbarDelegate {
public:
    virtual ~VMMessageToolbarDelegate() = default;
    virtual void messageToolbarHandleActionForButtonType(VMMessageToolbar& toolbar, uint64_t buttonType)
    {
        (void)toolbar;
        (void)buttonType;
    }
};

class VMMessageToolbar : public KJView {
    KQ_CLASS(VMMessageToolbar, KJView)

public:
    static std::shared_ptr<VMMessageToolbar> init();

    // Only an object that is a VMMessageToolbarDelegate hears taps.
    std::shared_ptr<KQObject> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<KQObject>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<UXButton>& audioRouteButton() const { return audioRouteButton_; }
    void setAudioRouteButton(std::shared_ptr<UXButton> button) { audioRouteButton_ = std::move(button); }
    const std::shared_ptr<UXButton>& dialRequestButton() const { return dialRequestButton_; }
    void setDialRequestButton(std::shared_ptr<UXButton> button) { dialRequestButton_ = std::move(button); }
    const std::shared_ptr<UXButton>& trashButton() const { return trashButton_; }
    void setTrashButton(std::shared_ptr<UXButton> button) { trashButton_ = std::move(button); }

    // Types 1 to 3 hide or show their button (it keeps its constraints);
    // every call asks for a constraints pass.
    void setButtonTypeEnabled(uint64_t buttonType, bool enabled);
    void handleActionForButtonSenderEvent(UXControl& sender, const UXEvent* event);

    void commonInit() override;
    void loadConstraints() override;
    void updateFonts() override;
    // The constraints the one load made, in order.
    const std::vector<UXLayoutConstraintRef>& layoutConstraints() const { return layoutConstraints_; }

protected:
    VMMessageToolbar() = default;

private:
    std::shared_ptr<UXButton> makeButton(const char* titleKey);

    std::weak_ptr<KQObject> delegate_;
    std::shared_ptr<UXButton> audioRouteButton_, dialRequestButton_, trashButton_;
    std::vector<UXLayoutConstraintRef> layoutConstraints_;
};
