#pragma once

// The choice of a voicemail account: a centred message above a vertical
// stack of one button per account, every button as wide as the widest (at
// least 161 points), each outlined by a rounded image shared per size and
// state. The screens that embed it are its data source and delegate.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQCache.h"
#include "platform/kits/voicemail/VMVoicemail.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXPageViewController.h"
#include "platform/ui/UXView.h"

class VMAccountsView;

class VMAccountsViewDataSourceProtocol {
public:
    virtual ~VMAccountsViewDataSourceProtocol() = default;
    virtual uint64_t numberOfRowsForAccountsView(VMAccountsView& view) = 0;
    virtual std::shared_ptr<UXButton> accountsViewButtonForRowAtIndex(VMAccountsView& view, uint64_t index) = 0;
    // Optional: none gives an empty message.
    virtual std::optional<std::string> titleForAccountsView(VMAccountsView&) { return std::nullopt; }
};

class VMAccountsViewDelegate {
public:
    virtual ~VMAccountsViewDelegate() = default;
    virtual void accountsViewButtonTappedForRowWithIndex(VMAccountsView&, uint64_t) {}
};

class VMAccountButton : public UXButton {
    KQ_CLASS(VMAccountButton, UXButton)

public:
    static constexpr double kMinimumWidth = 161;
    static std::shared_ptr<VMAccountButton> accountButton();
    static std::shared_ptr<VMAccountButton> initWithFrame(GRRect frame);

    // Grows to the frame's width, and to the title's inside the insets, and never below 161.
    double preferredIntrinsicContentSizeWidth();
    void setPreferredIntrinsicContentSizeWidth(double width) { preferredWidth_ = width; }
    GRSize intrinsicContentSize();
    double titleLabelFirstBaselineAnchorLayoutConstraintConstant() const;
    double titleLabelLastBaselineAnchorLayoutConstraintConstant() const;
    // 16 points left and right; the title is laid out inside them (the toolkit's title insets).
    UXEdgeInsets contentEdgeInsets() const { return {0, 16, 0, 16}; }
    // What the layout asks of the button: its intrinsic size.
    std::optional<GRSize> _layoutContentSize() const override;
    void layoutSubviews() override;

    static std::string backgroundImageNameForSizeState(GRSize size, UXControlState state);
    // Drawn once per size and state: a 0.5-point inset outline with corners of 7.5, in system grey.
    static UXImageRef backgroundImageForSizeState(GRSize size, UXControlState state);
    static KQCache<std::string, UXImageRef>& imageCache();

protected:
    VMAccountButton() = default;
    void commonInit();

private:
    // The preferred width as it would grow now (frame, title), without storing it.
    double grownPreferredWidth() const;
    GRSize intrinsicSizeForWidth(double width) const;
    double preferredWidth_ = kMinimumWidth;
    // The title label, made at creation.
    std::shared_ptr<UXLabel> title_;
};

class VMAccountsView : public UXView {
    KQ_CLASS(VMAccountsView, UXView)

public:
    static std::shared_ptr<VMAccountsView> init() { return initWithFrame({}); }
    static std::shared_ptr<VMAccountsView> initWithFrame(GRRect frame);

    std::shared_ptr<VMAccountsViewDataSourceProtocol> dataSource() const { return dataSource_.lock(); }
    // Reloads only for a data source other than the one held.
    void setDataSource(const std::shared_ptr<VMAccountsViewDataSourceProtocol>& dataSource);
    std::shared_ptr<VMAccountsViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<VMAccountsViewDelegate>& delegate) { delegate_ = delegate; }

    const std::shared_ptr<UXLabel>& messageLabel() const { return messageLabel_; }
    const std::vector<std::shared_ptr<UXButton>>& buttons() const { return buttons_; }
    const std::shared_ptr<UXStackView>& buttonStackView() const { return buttonStackView_; }
    const std::vector<UXLayoutConstraintRef>& layoutConstraints() const { return constraints_; }

    void reloadData();
    std::shared_ptr<UXButton> buttonAtIndex(uint64_t index) const;
    void handleActionForButtonSenderEvent(UXControl& sender);
    double messageLabelFirstBaselineAnchorLayoutConstraintConstant() const;
    double messageLabelLastBaselineAnchorLayoutConstraintConstant() const;

protected:
    VMAccountsView() = default;
    void commonInit();
    void loadConstraints();

private:
    std::weak_ptr<VMAccountsViewDataSourceProtocol> dataSource_;
    std::weak_ptr<VMAccountsViewDelegate> delegate_;
    std::shared_ptr<UXLabel> messageLabel_;
    std::vector<std::shared_ptr<UXButton>> buttons_;
    std::shared_ptr<UXStackView> buttonStackView_;
    std::vector<UXLayoutConstraintRef> constraints_;
};

// A plain list of accounts as the view's data source: one button per account, titled with its description.
class VMAccountsViewDataSource : public KQObject, public VMAccountsViewDataSourceProtocol {
    KQ_CLASS(VMAccountsViewDataSource, KQObject)

public:
    static std::shared_ptr<VMAccountsViewDataSource> initWithAccounts(std::vector<VMAccountRef> accounts);
    // Not available: raises the unrecognised-selector error.
    [[noreturn]] static std::shared_ptr<VMAccountsViewDataSource> init();
    const std::vector<VMAccountRef>& accounts() const { return accounts_; }
    VMAccountRef accountAtIndex(uint64_t index) const { return index < accounts_.size() ? accounts_[index] : nullptr; }
    uint64_t numberOfRowsForAccountsView(VMAccountsView&) override { return accounts_.size(); }
    std::shared_ptr<UXButton> accountsViewButtonForRowAtIndex(VMAccountsView& view, uint64_t index) override;

protected:
    VMAccountsViewDataSource() = default;

private:
    std::vector<VMAccountRef> accounts_;
};
