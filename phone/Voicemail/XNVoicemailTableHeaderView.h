/*
 * Splits the header band into a base that owns two labels and their stored constraints, and two
 * subclasses that refine it by overriding virtual steps. Loading the views, loading the
 * constraints, setting their constants and setting the fonts are separate steps, and the constants
 * come from small methods, so a subclass can change one distance without replacing the rest. The
 * offline form overrides all four steps and two distances; the transcription form overrides only
 * the loading of views. The mailbox row stands outside this hierarchy and extends the single-line
 * cell instead.
 */
#pragma once

// What a voicemail list shows besides its message rows: the grey header
// band with a centred title and wrapping message, its two forms (the
// voicemail service is offline, with a Call Voicemail button; transcription
// is unavailable), and the row that opens a sub-list (Deleted, Blocked)
// with its message count. Distances from baselines are scaled by the kit's
// fonts for the text size and rounded up. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "phone/shared/PHTableViewCell.h"
#include "platform/kits/telephonyinterface/KJView.h"
#include "platform/ui/LYContainerViews.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"

class XNVoicemailTableHeaderView : public KJView {
    KQ_CLASS(XNVoicemailTableHeaderView, KJView)

public:
    static std::shared_ptr<XNVoicemailTableHeaderView> init();
    // Not available: raises the unrecognised-selector error.
    [[noreturn]] static std::shared_ptr<XNVoicemailTableHeaderView> initWithCoder();

    std::shared_ptr<UXLabel> titleLabel, messageLabel;
    UXLayoutConstraintRef titleLabelCenterXAnchorLayoutConstraint, titleLabelFirstBaselineLayoutConstraint,
        titleLabelLastBaselineLayoutConstraint, titleLabelLeadingLayoutConstraint, titleLabelTrailingLayoutConstraint,
        messageLabelCenterXAnchorLayoutConstraint, messageLabelFirstBaselineLayoutConstraint,
        messageLabelLastBaselineLayoutConstraint, messageLabelLeadingLayoutConstraint,
        messageLabelTrailingLayoutConstraint;

    // Only these two distances are virtual, and the offline form overrides both. The message
    // distances and the side insets below are not: a subclass that declared one of them again
    // would not change what the base's own code gets when it calls it.
    virtual double titleLabelFirstBaselineLayoutConstraintConstant() const;
    virtual double titleLabelLastBaselineLayoutConstraintConstant() const;
    double messageLabelFirstBaselineLayoutConstraintConstant() const;
    double messageLabelLastBaselineLayoutConstraintConstant() const;
    // Both side insets are positive numbers, so whoever applies the trailing one has to supply the
    // direction. In a band 320 wide the title has 320 - 16 - 16 = 288 left to wrap in.
    double titleLabelLeadingLayoutConstraintConstant() const { return 16; }
    double titleLabelTrailingLayoutConstraintConstant() const { return 16; }
    double messageLabelLeadingLayoutConstraintConstant() const { return 16; }
    double messageLabelTrailingLayoutConstraintConstant() const { return 16; }

    void commonInit() override;
    virtual void loadView();
    void loadConstraints() override;
    void updateConstraintsConstants() override;
    void updateFonts() override;
    // Each label wraps within the width less its leading and trailing insets.
    void updateLabels();
    void layoutSubviews() override;

protected:
    XNVoicemailTableHeaderView() = default;
};

class XNVoicemailConnectionUnavailableView : public XNVoicemailTableHeaderView {
    KQ_CLASS(XNVoicemailConnectionUnavailableView, XNVoicemailTableHeaderView)

public:
    using Completion = std::function<void(bool finished)>;
    static constexpr double kAnimationDuration = 0.3;
    static std::shared_ptr<XNVoicemailConnectionUnavailableView> init();

    std::shared_ptr<UXButton> button;
    UXLayoutConstraintRef buttonCenterXLayoutConstraint, buttonLeadingLayoutConstraint, buttonTrailingLayoutConstraint,
        buttonTitleLabelFirstBaselineLayoutConstraint, buttonTitleLabelLastBaselineLayoutConstraint;

    double titleLabelFirstBaselineLayoutConstraintConstant() const override;
    double titleLabelLastBaselineLayoutConstraintConstant() const override;
    double buttonTitleLabelFirstBaselineLayoutConstraintConstant() const;
    double buttonTitleLabelLastBaselineLayoutConstraintConstant() const;

    // Reads the button itself, with no separate flag to keep in step, so button must already have
    // been created when this is called.
    bool isButtonHidden() const { return button->isHidden(); }
    // The shorter forms forward to the longest: setButtonHidden(true) becomes (true, false), then
    // (true, false, {}). The completion may therefore be an empty function, which must be tested
    // before it is called, since calling an empty std::function throws.
    void setButtonHidden(bool hidden) { setButtonHiddenAnimated(hidden, false); }
    void setButtonHiddenAnimated(bool hidden, bool animated) { setButtonHiddenAnimatedCompletion(hidden, animated, {}); }
    // The current state does nothing and never completes.
    void setButtonHiddenAnimatedCompletion(bool hidden, bool animated, Completion completion);

    void loadView() override;
    void loadConstraints() override;
    void updateConstraintsConstants() override;
    void updateFonts() override;

protected:
    XNVoicemailConnectionUnavailableView() = default;

private:
    double scaledByTitleFont(double value) const;
};

class XNVoicemailTranscriptionUnavailableView : public XNVoicemailTableHeaderView {
    KQ_CLASS(XNVoicemailTranscriptionUnavailableView, XNVoicemailTableHeaderView)

public:
    static std::shared_ptr<XNVoicemailTranscriptionUnavailableView> init();
    void loadView() override;

protected:
    XNVoicemailTranscriptionUnavailableView() = default;
};

class XNVoicemailMailboxTableViewCell : public PHSingleLineTableViewCell {
    KQ_CLASS(XNVoicemailMailboxTableViewCell, PHSingleLineTableViewCell)

public:
    static std::shared_ptr<XNVoicemailMailboxTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                        std::string reuseIdentifier);
    static std::string reuseIdentifier() { return "XNVoicemailMailboxTableViewCellReuseIdentifier"; }
    // How far the count stays from the chevron.
    static constexpr double kTextToAccessorySpacing = 8;
    // The same 34 for each text size, so the category is ignored here. The two virtual methods
    // below can be reached through the base cell, while these static forms need no cell.
    static double titleLabelLeadingAnchorLayoutConstraintConstantForContentCategorySize(const std::string&) { return 34; }
    static UXEdgeInsets separatorInsetForContentSizeCategory(const std::string& category);
    double titleLabelLeadingAnchorLayoutConstraintConstantForCategory(const std::string& category) const override;
    UXEdgeInsets separatorInsetForCategory(const std::string& category) const override;

    // Returns a reference to the cell's own pointer, which is null until the stack view has been
    // assigned.
    const std::shared_ptr<LYContainerStackView>& stackView() const { return stackView_; }
    void commonInit();
    void updateFontsAndLayoutMetrics() override;
    void tintColorDidChange() override;
    void layoutSubviews() override;

protected:
    XNVoicemailMailboxTableViewCell() = default;
    std::shared_ptr<UXView> loadRootViewAndContentViews() override;

private:
    std::shared_ptr<LYContainerStackView> stackView_;
};
