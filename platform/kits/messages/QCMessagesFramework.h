#pragma once

// What the messages framework and its quick-replies framework offer the
// companion panes: the framework's bundle (its texts, installed from
// Chat.library), the phone messages app's identity, and the canned-replies
// page of a category.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs/KQBundle.h"
#include "platform/settingskit/XTListController.h"

inline constexpr const char QCFrameworkBundlePath[] = "/System/Share/PrivateLibraries/Chat.library";
// The phone messages app; its preferences domain has the same name.
inline constexpr const char QCMessagesApplicationBundleIdentifier[] = "com.orvane.MobileChat";
// The messages framework's own preferences of the user, on every host.
inline constexpr const char QCMessagesUserDomain[] = "com.orvane.velmora";

// The framework's bundle; nil when it is not installed.
std::shared_ptr<KQBundle> QCFrameworkBundle();
// A text of the framework's own string table (the key when missing).
std::string QCFrameworkLocalizedString(const std::string& key);

// The quick-replies page of one category: one row per reply of the category
// ("CANNED_REPLY_<category>_<n>" of the framework's texts, n from 1, until one is missing).
class QRCannedRepliesViewController : public XTListController {
    KQ_CLASS(QRCannedRepliesViewController, XTListController)

public:
    static std::shared_ptr<QRCannedRepliesViewController> init();
    virtual int64_t category() const { return 0; }
    std::vector<XTSpecifierRef> specifiers() override;

protected:
    QRCannedRepliesViewController() = default;
    void _initCannedRepliesViewController();
};

// Message compose: whether this device can send text messages. Yes unless
// the test face says otherwise.
class QCMessageComposeViewController {
public:
    static bool canSendText();
};

namespace QCMessagesTesting {
void setCanSendText(bool canSend);
}
