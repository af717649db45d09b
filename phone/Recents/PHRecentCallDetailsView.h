#pragma once

// The occurrence list of a recent call's details page: the date of the
// newest call, then one row per call with its time, status, duration and
// data usage, and a link to its real-time-text transcript where one exists.
// The date, time and number formatters are shared and rebuilt after a
// locale or time-zone change. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/telephony/QYRecentCall.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

inline constexpr const char PHRecentCallDetailsViewFormattersDidChangeNotification[] =
    "PHRecentCallDetailsViewFormattersDidChangeNotification";

// What a row asks about its call's transcript. A conversation is opaque here.
class PHRecentCallDetailsItemViewDelegate {
public:
    virtual ~PHRecentCallDetailsItemViewDelegate() = default;
    virtual std::shared_ptr<KQObject> rttConversationForUUID(const std::string& uuid) = 0;
    virtual void presentConversationForUUID(const std::string& uuid) = 0;
    // 1 a direct TTY call, anything else a relay call.
    virtual int64_t recentCallTTYType() = 0;
};
// The list asks its own delegate the same three things.
using PHRecentCallDetailsViewDelegate = PHRecentCallDetailsItemViewDelegate;

class PHRecentCallDetailsItemView : public UXView {
    KQ_CLASS(PHRecentCallDetailsItemView, UXView)

public:
    static std::shared_ptr<PHRecentCallDetailsItemView> initWithFrameCallUUIDAndDelegate(
        GRRect frame, std::optional<std::string> callUUID, std::weak_ptr<PHRecentCallDetailsItemViewDelegate> delegate);

    const std::shared_ptr<UXLabel>& timeLabel() const { return timeLabel_; }
    const std::shared_ptr<UXLabel>& statusLabel() const { return statusLabel_; }
    const std::shared_ptr<UXLabel>& durationAndDataLabel() const { return durationAndDataLabel_; }
    const std::shared_ptr<UXImageView>& ttyIndicatorImageView() const { return ttyIndicatorImageView_; }
    const std::shared_ptr<UXImageView>& ttyDetailDisclosureImageView() const { return ttyDetailDisclosureImageView_; }
    const std::optional<std::string>& callUUID() const { return callUUID_; }
    void handleTTYTranscriptAction();
    // No width; the status line, plus the duration's when the row links a transcript.
    double intrinsicContentHeight() const;

    static UXImageRef sharedTTYDirectImage();
    static UXImageRef sharedTTYRelayImage();
    static UXImageRef sharedDetailDisclosureImage();

protected:
    PHRecentCallDetailsItemView() = default;

private:
    std::shared_ptr<UXLabel> timeLabel_, statusLabel_, durationAndDataLabel_;
    std::shared_ptr<UXImageView> ttyIndicatorImageView_, ttyDetailDisclosureImageView_;
    std::weak_ptr<PHRecentCallDetailsItemViewDelegate> delegate_;
    std::optional<std::string> callUUID_;
};

class PHRecentCallDetailsView : public UXView, public PHRecentCallDetailsItemViewDelegate {
    KQ_CLASS(PHRecentCallDetailsView, UXView)

public:
    static std::shared_ptr<PHRecentCallDetailsView> init();
    ~PHRecentCallDetailsView() override;

    const QYRecentCallRef& recentCall() const { return recentCall_; }
    // A different call loads its rows.
    void setRecentCall(const QYRecentCallRef& call);
    void setDelegate(std::weak_ptr<PHRecentCallDetailsViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // Newest first; a call without its own list is its one occurrence.
    virtual std::vector<KQDictionary> callOccurrences() const;
    void loadSubviews();
    const std::vector<std::shared_ptr<PHRecentCallDetailsItemView>>& summaries() const { return summaries_; }
    const std::shared_ptr<UXLabel>& dateLabel() const { return dateLabel_; }
    double intrinsicContentHeight() const { return intrinsicContentHeight_; }
    GRSize sizeThatFits(GRSize size) const override { return {size.width, intrinsicContentHeight_}; }

    // Whole seconds as words ("%@_SECOND" … "%@_HOURS"); none for under a second.
    static std::optional<std::string> stringForTimeInterval(double seconds);
    static std::string stringForDataUsage(int64_t bytes);
    static constexpr double kRowHeight = 30;
    static constexpr double kRowHeightWithDataUsage = 44;

    std::shared_ptr<KQObject> rttConversationForUUID(const std::string& uuid) override;
    void presentConversationForUUID(const std::string& uuid) override;
    int64_t recentCallTTYType() override;

protected:
    PHRecentCallDetailsView() = default;
    void _initDetailsView();

private:
    QYRecentCallRef recentCall_;
    std::weak_ptr<PHRecentCallDetailsViewDelegate> delegate_;
    std::vector<std::shared_ptr<PHRecentCallDetailsItemView>> summaries_;
    std::shared_ptr<UXLabel> dateLabel_;
    double intrinsicContentHeight_ = 0;
    KQObserverToken formattersObserver_;
};
