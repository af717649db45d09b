#pragma once

// The share sheet: the items to share, in order (text, images, URLs, as
// values), the built-in services it leaves out, and one completion with the
// service the person chose, or none when they cancelled. Nothing is sent
// anywhere here: the test face completes or cancels the sheet.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXViewController.h"

// One thing handed to the sheet: a text, an image or a file (by URL), with
// the subject a mail of it takes.
struct UXActivityItem {
    std::optional<std::string> text{};
    UXImageRef image{};
    std::optional<std::string> fileURL{};
    std::optional<std::string> subject{};
};

class UXActivityViewController : public UXViewController {
    KQ_CLASS(UXActivityViewController, UXViewController)

public:
    // Extra services are the app's own; none here takes any yet, so they are not kept.
    static std::shared_ptr<UXActivityViewController> initWithActivityItemsApplicationActivities(std::vector<UXActivityItem> items);

    const std::vector<UXActivityItem>& activityItems() const { return items_; }
    const std::vector<std::string>& excludedActivityTypes() const { return excluded_; }
    void setExcludedActivityTypes(std::vector<std::string> types) { excluded_ = std::move(types); }
    // Activity type (none: cancelled), whether it completed, the items it returned, an error; runs once.
    using CompletionWithItemsHandler = std::function<void(const std::optional<std::string>& activityType, bool completed)>;
    void setCompletionWithItemsHandler(CompletionWithItemsHandler handler) { completion_ = std::move(handler); }

    // Test face: the person picked `activityType` (refused, false, for an
    // excluded one) or cancelled; the sheet dismisses itself and the
    // completion runs. False once it has completed already.
    bool _completeWithActivityType(const std::string& activityType);
    bool _cancel();
    bool isFinished() const { return finished_; }

protected:
    UXActivityViewController() = default;

private:
    bool finish(const std::optional<std::string>& activityType);
    std::vector<UXActivityItem> items_;
    std::vector<std::string> excluded_;
    CompletionWithItemsHandler completion_;
    bool finished_ = false;
};
