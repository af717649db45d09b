#pragma once

// The contact card preview a hard press opens: its delegate decides, for a
// pressed point of the source view, whether a card shows (0), the press is
// ignored (1) or there is no card (2), and sets the card's contact, message,
// highlighted view and rectangle. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/stores/contacts/PCContact.h"
#include "platform/ui/UXViewController.h"

class PCAvatarCardController;

enum PCAvatarCardPresentationResult : int64_t {
    PCAvatarCardPresentationResultShow = 0,
    PCAvatarCardPresentationResultIgnore = 1,
    PCAvatarCardPresentationResultNoCard = 2,
};

class PCAvatarCardControllerDelegate {
public:
    virtual ~PCAvatarCardControllerDelegate() = default;
    virtual int64_t avatarCardControllerPresentationResultForLocation(PCAvatarCardController& controller, GRPoint location) = 0;
    virtual std::shared_ptr<UXViewController> presentingViewControllerForAvatarCardController(PCAvatarCardController& controller) = 0;
};

class PCAvatarCardController : public KQObject {
    KQ_CLASS(PCAvatarCardController, KQObject)

public:
    static std::shared_ptr<PCAvatarCardController> init();
    static std::vector<std::string> descriptorForRequiredKeys();

    std::shared_ptr<PCAvatarCardControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<PCAvatarCardControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<UXView> sourceView() const { return sourceView_.lock(); }
    void setSourceView(const std::shared_ptr<UXView>& view) { sourceView_ = view; }
    GRRect sourceRect() const { return sourceRect_; }
    void setSourceRect(GRRect rect) { sourceRect_ = rect; }
    std::shared_ptr<UXView> highlightView() const { return highlightView_.lock(); }
    void setHighlightView(const std::shared_ptr<UXView>& view) { highlightView_ = view; }
    const PCContactRef& contact() const { return contact_; }
    void setContact(PCContactRef contact) { contact_ = std::move(contact); }
    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> message) { message_ = std::move(message); }

    // A hard press at a point of the source view: the delegate's answer (2 without a delegate).
    int64_t _pressAtLocation(GRPoint location);

protected:
    PCAvatarCardController() = default;

private:
    std::weak_ptr<PCAvatarCardControllerDelegate> delegate_;
    std::weak_ptr<UXView> sourceView_, highlightView_;
    GRRect sourceRect_{};
    PCContactRef contact_;
    std::optional<std::string> message_;
};
