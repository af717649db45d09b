#pragma once

// A compose field of recipients: a label, the recipients as atoms, the text
// being typed and an add button. It tells its delegate of typing, of a
// finished address, of recipients added and removed (through the field,
// whoever asked), of its add button and of its size. Main thread.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/compose/MXComposeRecipient.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXView.h"

class MXComposeRecipientView;

class MXComposeRecipientViewDelegate {
public:
    virtual ~MXComposeRecipientViewDelegate() = default;
    virtual void composeRecipientViewTextDidChange(MXComposeRecipientView& view, const std::string& text) = 0;
    virtual void composeRecipientViewDidFinishEnteringAddress(MXComposeRecipientView& view, const std::string& address) = 0;
    virtual void composeRecipientViewDidAddRecipient(MXComposeRecipientView& view, const MXComposeRecipientRef& recipient) = 0;
    virtual void composeRecipientViewDidRemoveRecipient(MXComposeRecipientView& view, const MXComposeRecipientRef& recipient) = 0;
    virtual void composeRecipientViewRequestAddRecipient(MXComposeRecipientView& view) = 0;
    virtual void composeRecipientViewDidFinishPickingRecipient(MXComposeRecipientView& view) = 0;
    // The header's new height (the field grows with its lines of atoms).
    virtual void composeHeaderViewDidChangeSize(MXComposeRecipientView& view, GRSize size) = 0;
};

class MXComposeRecipientView : public UXView {
    KQ_CLASS(MXComposeRecipientView, UXView)

public:
    static constexpr double kPreferredHeight = 44;
    static constexpr double kAtomLineHeight = 30;
    static std::shared_ptr<MXComposeRecipientView> initWithFrame(GRRect frame);
    static double preferredHeight() { return kPreferredHeight; }

    std::shared_ptr<MXComposeRecipientViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MXComposeRecipientViewDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::string& label() const { return label_; }
    void setLabel(std::string label) { label_ = std::move(label); }
    bool isEditable() const { return editable_; }
    void setEditable(bool editable) { editable_ = editable; }
    bool showsAddButton() const { return showsAddButton_; }
    void setShowsAddButton(bool shows) { showsAddButton_ = shows; }
    bool showsSeparator() const { return showsSeparator_; }
    void setShowsSeparator(bool shows) { showsSeparator_ = shows; }
    void setAddresses(std::vector<std::string> addresses);

    const std::vector<MXComposeRecipientRef>& recipients() const { return recipients_; }
    // The recipients' addresses, in order.
    std::vector<std::string> uncommentedAddresses() const;
    // Added or removed through the field: the delegate hears of it, and the height follows.
    void addRecipient(const MXComposeRecipientRef& recipient);
    void removeRecipient(const MXComposeRecipientRef& recipient);
    // The text being typed; setting it tells nobody.
    const std::string& text() const { return text_; }
    void clearText() { text_.clear(); }
    // An atom's tint (none: the default).
    void setAtomTintColorForRecipient(UXColorRef color, const MXComposeRecipientRef& recipient);
    UXColorRef atomTintColorForRecipient(const MXComposeRecipientRef& recipient) const;
    void reflowRecipients();
    // The text view that takes the keyboard.
    const std::shared_ptr<UXTextField>& textView() const { return textView_; }

    // What the user does, for tests and sessions: typing (the delegate hears the text),
    // return (a finished address), the add button, a pick ending.
    void _typeText(const std::string& text);
    void _finishEnteringAddress();
    void _tapAddButton();
    void _finishPicking();

protected:
    MXComposeRecipientView() = default;

private:
    void sizeChanged();

    std::weak_ptr<MXComposeRecipientViewDelegate> delegate_;
    std::string label_, text_;
    bool editable_ = true, showsAddButton_ = false, showsSeparator_ = false;
    std::vector<MXComposeRecipientRef> recipients_;
    std::map<const MXComposeRecipient*, UXColorRef> tints_;
    std::shared_ptr<UXTextField> textView_;
};
