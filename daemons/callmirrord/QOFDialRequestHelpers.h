#pragma once

// The call model's dial-request helpers: whether a dial needs a prompt
// first, two values kept with a request, its log line, and the title and
// subtitle of its handle for display.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/stores/telephony/WXDialRequest.h"

class QOFDialRequestDisplayDetails : public KQObject {
    KQ_CLASS(QOFDialRequestDisplayDetails, KQObject)

public:
    // Title and subtitle from the contact with the handle; without a handle
    // the "UNKNOWN" text and no subtitle.
    static std::shared_ptr<QOFDialRequestDisplayDetails> initWithHandle(WXHandleRef handle);
    std::string description() const override;
    const WXHandleRef& handle() const { return handle_; }
    const std::optional<std::string>& title() const { return title_; }
    const std::optional<std::string>& subTitle() const { return subTitle_; }

protected:
    QOFDialRequestDisplayDetails() = default;

private:
    WXHandleRef handle_;
    std::optional<std::string> title_, subTitle_;
};

// WXDialRequest(VeskaPhone)
std::shared_ptr<QOFDialRequestDisplayDetails> qof_displayDetails(const WXDialRequest& request);
bool qof_needsPrompt(WXDialRequest& request);
// May choose the TTY type of the request (see the source).
bool qof_needsRTTDisambiguationPrompt(WXDialRequest& request);
void qof_logWithReason(const WXDialRequest& request, const std::string& reason, bool indented);
std::vector<std::string> qof_disambiguationDestinations(const WXDialRequest& request);
void setQof_disambiguationDestinations(const WXDialRequest& request, std::vector<std::string> destinations);
std::optional<std::string> qof_errorAlertMessage(const WXDialRequest& request);
void setQof_errorAlertMessage(const WXDialRequest& request, std::optional<std::string> message);

// 0 no preferred TTY transport, 1 one without relay support, 2 one with relay support.
int QOFTTYTransportState();
