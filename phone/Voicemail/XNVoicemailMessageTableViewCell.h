/*
 * Declares a table row that opens and closes in place, the scroll view around its content, and the
 * two delegate interfaces it reports to. State goes in through plain setters: some values are
 * stored in the cell, others pass straight to the metadata view. Opening and closing runs through
 * one method, setExpandedAnimatedCompletion, which the shorter forms call. Taps arrive through the
 * gesture, activity button and toolbar callbacks, which the cell implements itself. Delegates are
 * told the row by index path, so the cell has to look up its present row when it reports a tap.
 */
#pragma once

// The row of one voicemail message. Collapsed: the unread dot and the
// message metadata. Expanded: the metadata in its long form, then the
// transcript, the player controls and the toolbar (at the accessibility
// sizes: metadata, player, toolbar, transcript), all inside a scroll view
// so a row taller than the list allows scrolls within itself. The list
// sets every text and state; the cell switches its layout by constraint
// priorities and routes taps to its delegate and the table's delegate.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "phone/voicemail-views/VMActivityButtonsView.h"
#include "phone/voicemail-views/VMMessageMetadataView.h"
#include "phone/voicemail-views/VMMessageToolbar.h"
#include "phone/voicemail-views/VMMessageTranscriptView.h"
#include "phone/voicemail-views/VMPlayerControlsView.h"
#include "platform/kits/telephonyviews/KJTableViewCell.h"
#include "platform/ui/UXGestureRecognizer.h"
#include "platform/ui/UXScrollView.h"

class XNVoicemailMessageTableViewCell;

// Every method optional; each gets the cell and its row.
class XNVoicemailMessageTableViewCellDelegate {
public:
    virtual ~XNVoicemailMessageTableViewCellDelegate() = default;
    virtual void tableViewCellActionButtonTappedForRowWithIndexPath(XNVoicemailMessageTableViewCell&, UXIndexPath) {}
    virtual void tableViewCellAudioRouteButtonTappedForRowWithIndexPath(XNVoicemailMessageTableViewCell&, UXIndexPath) {}
    virtual void tableViewCellDialRequestButtonTappedForRowWithIndexPath(XNVoicemailMessageTableViewCell&, UXIndexPath) {}
    virtual void tableViewCellMoveButtonTappedForRowWithIndexPath(XNVoicemailMessageTableViewCell&, UXIndexPath) {}
};

// The table delegate of a voicemail list. Both operations are optional:
// a delegate that implements one also answers true to its `answers…`.
class XNVoicemailMessageTableViewDelegate : public UXTableViewDelegate {
public:
    // Calling an operation cannot show whether it was overridden, because the default body simply
    // does nothing. These answers carry that knowledge, and they start as false so that a delegate
    // which overrides nothing claims nothing.
    virtual bool answersCollapseRowAtIndexPath() const { return false; }
    virtual bool answersExpandRowAtIndexPath() const { return false; }
    virtual void tableViewCollapseRowAtIndexPathAnimated(UXTableView&, UXIndexPath, bool) {}
    virtual void tableViewExpandRowAtIndexPathAnimated(UXTableView&, UXIndexPath, bool) {}
};

class XNVoicemailMessageTableViewCellScrollView : public UXCellContentScrollView {
    KQ_CLASS(XNVoicemailMessageTableViewCellScrollView, UXCellContentScrollView)

public:
    // The constructor is protected, so outside code gets a scroll view from here, owned by a
    // shared_ptr from the start.
    static std::shared_ptr<XNVoicemailMessageTableViewCellScrollView> initWithFrame(GRRect frame);
    // The cell ties its frame's height to its content's: laid out, it measures as tall as what it
    // holds, so the row fits the message's lines.
    std::optional<GRSize> _layoutContentSize() const override;

protected:
    XNVoicemailMessageTableViewCellScrollView() = default;
};

// Owns its subviews through shared pointers and holds its delegate weakly. It inherits the three
// callback interfaces so that it can be set as the delegate of its own recognizer, buttons and
// toolbar; those callbacks then have the cell's state at hand.
class XNVoicemailMessageTableViewCell : public KJTableViewCell,
                                        public UXGestureRecognizerDelegate,
                                        public VMActivityButtonsViewDelegate,
                                        public VMMessageToolbarDelegate {
    KQ_CLASS(XNVoicemailMessageTableViewCell, KJTableViewCell)

public:
    using Completion = std::function<void(bool finished)>;
    using Text = VMMessageMetadataView::Text;
    static constexpr double kAnimationDuration = 0.3;

    static std::shared_ptr<XNVoicemailMessageTableViewCell> initWithStyleReuseIdentifier(UXTableViewCellStyle style,
                                                                                        std::string reuseIdentifier);
    // One string for the whole class: registering and dequeuing must use the same identifier, so
    // take it from here and do not spell it out again.
    static std::string reuseIdentifier() { return "XNVoicemailMessageTableViewCellReuseIdentifier"; }

    // The category parameter is unnamed because it is ignored: this distance and the two below it
    // are the same at every text size. A caller can still pass the category as it does to
    // separatorInsetForContentSizeCategory.
    static double unreadIndicatorImageViewLeadingLayoutConstraintConstantForContentSizeCategory(const std::string&) { return 11; }
    static double unreadIndicatorImageViewWidthLayoutConstraintConstantForContentSizeCategory(const std::string&) { return 12; }
    static double metadataViewLeadingLayoutConstraintConstantForContentSizeCategory(const std::string&) { return 11; }
    static UXEdgeInsets separatorInsetForContentSizeCategory(const std::string& category);
    double unreadIndicatorImageViewLeadingLayoutConstraintConstant() const;
    double unreadIndicatorImageViewWidthLayoutConstraintConstant() const;
    double metadataViewLeadingLayoutConstraintConstant() const;
    double unreadIndicatorImageViewTopLayoutConstraintConstant() const;
    // Fixed at 16 for this and the next two margins, whatever the text size, so they need no
    // recalculation when the category changes.
    double metadataViewTrailingLayoutConstraintConstant() const { return 16; }
    double playerControlsViewRightLayoutConstraintConstant() const { return 16; }
    double toolbarLeadingLayoutConstraintConstant() const { return 16; }
    double playerControlsViewTimelineSliderTopLayoutConstraintConstant() const;

    bool isExpanded() const { return expanded_; }
    // Goes to setExpandedAnimated with false, and from there to setExpandedAnimatedCompletion with
    // an empty completion. Both short forms therefore hand over an empty std::function, which must
    // be tested before it is called, since calling one throws std::bad_function_call.
    void setExpanded(bool expanded) { setExpandedAnimated(expanded, false); }
    void setExpandedAnimated(bool expanded, bool animated) { setExpandedAnimatedCompletion(expanded, animated, {}); }
    // The current state returns at once and never completes; a new one completes once, with the row's animation.
    void setExpandedAnimatedCompletion(bool expanded, bool animated, Completion completion);
    // Not the getter of a stored flag: no field stands behind it, whereas showsTranscriptionView
    // returns what the list last set. Use this one to decide on layout and the other to read the
    // setting back.
    bool shouldShowTranscriptView() const;

    bool showsPlayerControls() const { return showsPlayerControls_; }
    // Stores the flag and does nothing else. No subview or constraint is touched by the call, and
    // the same holds for setShowsTranscriptionView.
    void setShowsPlayerControls(bool shows) { showsPlayerControls_ = shows; }
    bool showsTranscriptionView() const { return showsTranscriptionView_; }
    void setShowsTranscriptionView(bool shows) { showsTranscriptionView_ = shows; }
    const Text& localizedTranscriptionMessage() const { return localizedTranscriptionMessage_; }
    // Kept in the cell, unlike the title, subtitle, duration and date, which live in the metadata
    // view. The text is taken by value and moved, so a caller passing a temporary pays for no
    // extra copy.
    void setLocalizedTranscriptionMessage(Text text) { localizedTranscriptionMessage_ = std::move(text); }
    const Text& localizedSenderIdentityTitle() const { return localizedSenderIdentityTitle_; }
    void setLocalizedSenderIdentityTitle(const Text& title);

    // Read from and written to the metadata view.
    Text localizedTitle() const { return metadataView_->localizedTitle(); }
    // This and the following accessors use metadataView_ without a null test, so they may be
    // called only after the metadata view has been created.
    void setLocalizedTitle(const Text& text) { metadataView_->setLocalizedTitle(text); }
    Text localizedSubtitle() const { return metadataView_->localizedSubtitle(); }
    void setLocalizedSubtitle(const Text& text) { metadataView_->setLocalizedSubtitle(text); }
    Text localizedDuration() const { return metadataView_->localizedDuration(); }
    void setLocalizedDuration(const Text& text) { metadataView_->setLocalizedDuration(text); }
    Text localizedDate() const { return metadataView_->localizedDate(); }
    void setLocalizedDate(const Text& text) { metadataView_->setLocalizedDate(text); }
    // Returns a reference to a member of the metadata view. Copy the pointer if the label is
    // needed for longer than that view lives.
    const std::shared_ptr<UXDateLabel>& dateLabel() const { return metadataView_->dateLabel; }

    // Gives a strong reference for the length of the call, or null when no delegate was set or the
    // delegate has gone. Test it before use.
    std::shared_ptr<XNVoicemailMessageTableViewCellDelegate> delegate() const { return delegate_.lock(); }
    // Stored as a weak pointer, so the cell does not keep its delegate alive and the two cannot
    // form an ownership cycle. Somebody else has to own the delegate.
    void setDelegate(const std::shared_ptr<XNVoicemailMessageTableViewCellDelegate>& delegate) { delegate_ = delegate; }
    // These accessors return the pointers by const reference: a caller may change the view behind
    // one but cannot replace the view itself.
    const std::shared_ptr<UXImageView>& unreadIndicatorImageView() const { return unreadIndicatorImageView_; }
    const std::shared_ptr<VMMessageMetadataView>& metadataView() const { return metadataView_; }
    const std::shared_ptr<VMPlayerControlsView>& playerControlsView() const { return playerControlsView_; }
    const std::shared_ptr<VMMessageToolbar>& toolbar() const { return toolbar_; }
    const std::shared_ptr<VMMessageTranscriptView>& transcriptView() const { return transcriptView_; }
    const std::shared_ptr<XNVoicemailMessageTableViewCellScrollView>& containerScrollView() const { return containerScrollView_; }
    const std::shared_ptr<UXTapGestureRecognizer>& metadataViewTapGestureRecognizer() const { return metadataTap_; }

    // Content view height at most this constant (10000 until the list sets it).
    UXLayoutConstraintRef maximumHeightConstraint;
    // These 25 are the ones layoutConstraintSlots names; maximumHeightConstraint is declared apart
    // and is not among them. Adding or moving a name here means changing that method too. The
    // pointers it returns point into the cell, so they must not outlive it.
    UXLayoutConstraintRef containerTopLayoutConstraint, containerBottomLayoutConstraint, containerLeadingLayoutConstraint,
        containerTrailingLayoutConstraint, containerHeightLayoutConstraint, metadataViewBottomLayoutConstraint,
        metadataViewLeadingLayoutConstraint, metadataViewTopLayoutConstraint, metadataViewTrailingLayoutConstraint,
        playerControlsViewLeftLayoutConstraint, playerControlsViewTopLayoutConstraint,
        playerControlsViewRightLayoutConstraint, playerControlsViewTimelineSliderTopLayoutConstraint,
        toolbarBottomLayoutConstraint, toolbarLeadingLayoutConstraint, toolbarTopLayoutConstraint,
        toolbarTrailingLayoutConstraint, transcriptViewBottomLayoutConstraint, transcriptViewLeadingLayoutConstraint,
        transcriptViewTopLayoutConstraint, transcriptViewTrailingLayoutConstraint,
        unreadIndicatorImageViewHeightLayoutConstraint, unreadIndicatorImageViewLeadingLayoutConstraint,
        unreadIndicatorImageViewTopLayoutConstraint, unreadIndicatorImageViewWidthLayoutConstraint;
    // The 25 slots by name, in declaration order.
    std::vector<std::pair<std::string, UXLayoutConstraintRef*>> layoutConstraintSlots();

    void commonInit() override;
    void loadContentView() override;
    void loadConstraints() override;
    void unloadConstraints() override;
    void updateConstraintsConstants() override;
    void setEditingAnimated(bool editing, bool animated) override;
    void willTransitionToState(uint64_t state) override;

    // Asked before a recognizer gets a touch. Returning false keeps the touch from that
    // recognizer, while the view under the finger can still receive it.
    bool gestureRecognizerShouldReceiveTouch(const UXGestureRecognizer& recognizer, const UXTouch& touch) const override;
    void handleMetadataViewTapGesture(UXGestureRecognizer& recognizer);
    void activityButtonsViewHandleActionForButtonTypeEvent(VMActivityButtonsView& view, uint64_t buttonType,
                                                           const UXEvent* event) override;
    void messageToolbarHandleActionForButtonType(VMMessageToolbar& toolbar, uint64_t buttonType) override;

protected:
    XNVoicemailMessageTableViewCell() = default;

private:
    // Empty when the cell has no row to name. The delegate methods take a plain UXIndexPath, so
    // the value must be checked before a tap is passed on.
    std::optional<UXIndexPath> indexPath() const;

    // A new cell starts collapsed with both optional parts off. Since cells are reused, these
    // flags keep their last values until they are set again.
    bool expanded_ = false;
    bool showsPlayerControls_ = false;
    bool showsTranscriptionView_ = false;
    Text localizedTranscriptionMessage_;
    Text localizedSenderIdentityTitle_;
    // Weak on purpose; delegate() locks it on each use, so a destroyed delegate reads as null and
    // not as a dangling pointer.
    std::weak_ptr<XNVoicemailMessageTableViewCellDelegate> delegate_;
    std::shared_ptr<UXImageView> unreadIndicatorImageView_;
    std::shared_ptr<VMMessageMetadataView> metadataView_;
    std::shared_ptr<VMPlayerControlsView> playerControlsView_;
    std::shared_ptr<VMMessageToolbar> toolbar_;
    std::shared_ptr<VMMessageTranscriptView> transcriptView_;
    std::shared_ptr<XNVoicemailMessageTableViewCellScrollView> containerScrollView_;
    std::shared_ptr<UXTapGestureRecognizer> metadataTap_;
};
