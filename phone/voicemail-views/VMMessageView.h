#pragma once

// The content of the message screen, top to bottom: header, player
// controls, a thin separator and the transcript. The separator and the
// transcript show only with a transcript; without one the controls close the
// view. Spacings that follow the text size are rewritten at each constraints
// pass after the first. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "phone/voicemail-views/VMMessageHeaderView.h"
#include "phone/voicemail-views/VMMessageTranscriptView.h"
#include "phone/voicemail-views/VMPlayerControlsView.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXView.h"

class VMMessageView : public UXView {
    KQ_CLASS(VMMessageView, UXView)

public:
    static std::shared_ptr<VMMessageView> init() { return initWithFrame({}); }
    static std::shared_ptr<VMMessageView> initWithFrame(GRRect frame);
    static bool requiresConstraintBasedLayout() { return true; }

    const std::shared_ptr<VMMessageHeaderView>& headerView() const { return headerView_; }
    const std::shared_ptr<VMPlayerControlsView>& playerControlsView() const { return playerControlsView_; }
    // The very view held changes nothing; none leaves no controls and no controls constraints.
    void setPlayerControlsView(std::shared_ptr<VMPlayerControlsView> view);
    const std::shared_ptr<UXView>& transcriptSeparatorView() const { return transcriptSeparatorView_; }
    const std::shared_ptr<VMMessageTranscriptView>& transcriptView() const { return transcriptView_; }

    // Built on first use from the current controls view, not activated by the getter.
    const std::optional<std::vector<UXLayoutConstraintRef>>& playerControlsViewLayoutConstraints();
    void setPlayerControlsViewLayoutConstraints(std::optional<std::vector<UXLayoutConstraintRef>> constraints);
    const UXLayoutConstraintRef& playerControlsViewTopAnchorLayoutConstraint() const { return controlsTop_; }
    const UXLayoutConstraintRef& playerControlsViewBottomAnchorLayoutConstraint() const { return controlsBottom_; }
    const UXLayoutConstraintRef& transcriptSeparatorViewTopAnchorLayoutConstraint() const { return separatorTop_; }

    bool shouldDisplayTranscript() const { return shouldDisplayTranscript_; }
    void setShouldDisplayTranscript(bool display);
    bool showsPlayerControls() const { return showsPlayerControls_; }
    void setShowsPlayerControls(bool shows) { setShowsPlayerControlsAnimated(shows, false); }
    void setShowsPlayerControlsAnimated(bool shows, bool animated);

    std::optional<std::string> localizedHeadline() const { return headerView_->localizedHeadline(); }
    void setLocalizedHeadline(const VMMessageHeaderView::Text& text) { headerView_->setLocalizedHeadline(text); }
    std::optional<std::string> localizedSubheadline() const { return headerView_->localizedSubheadline(); }
    void setLocalizedSubheadline(const VMMessageHeaderView::Text& text) { headerView_->setLocalizedSubheadline(text); }
    std::optional<std::string> localizedDate() const { return headerView_->localizedDate(); }
    void setLocalizedDate(const VMMessageHeaderView::Text& text) { headerView_->setLocalizedDate(text); }

    double playerControlsViewTopAnchorLayoutConstraintConstant() const;
    double transcriptSeparatorViewTopAnchorLayoutConstraintConstant() const;

    void commonInit();
    void loadSubviews();
    void loadSubviewsLayoutConstraints();
    void updateConstraints() override;
    void updateConstraintsConstants();
    // A new text size asks for the constraints pass that rescales the spacings.
    void traitCollectionDidChange(const UXTraitCollection& previous) override;

    bool subviewsLoaded = false;
    bool subviewsLayoutConstraintsLoaded = false;

protected:
    VMMessageView() = default;

private:
    std::shared_ptr<VMMessageHeaderView> headerView_;
    std::shared_ptr<VMPlayerControlsView> playerControlsView_;
    std::shared_ptr<UXView> transcriptSeparatorView_;
    std::shared_ptr<VMMessageTranscriptView> transcriptView_;
    std::optional<std::vector<UXLayoutConstraintRef>> controlsConstraints_;
    UXLayoutConstraintRef controlsTop_, controlsBottom_, separatorTop_;
    bool shouldDisplayTranscript_ = false;
    bool showsPlayerControls_ = false;
};
