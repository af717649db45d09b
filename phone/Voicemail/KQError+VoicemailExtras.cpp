/*
 * Turns an error into a title and a message for display. The error's domain picks the branch: a
 * table lookup by code for the voicemail domain, a test of three codes for the data connection
 * domain, and otherwise the security test, then the connectivity test. Keys chosen on the way go
 * through VMVoicemailText, except that some titles come from the error itself. Both outputs end up
 * set together or both stay cleared.
 */
#include "phone/Voicemail/KQError+VoicemailExtras.h"
#include "phone/Voicemail/VMVoicemailText.h"

#include <map>
#include <utility>

#include "platform/kits/voicemail/VMVoicemail.h"

namespace {
// These are keys, not display texts; they become text only in VMVoicemailText.
constexpr const char* kUnavailable = "VOICEMAIL_ERROR_TITLE_UNAVAILABLE";
constexpr const char* kError = "VOICEMAIL_ERROR_TITLE_ERROR";
constexpr const char* kPassword = "VOICEMAIL_ERROR_TITLE_PASSWORD";
constexpr const char* kPasswordInvalid = "VOICEMAIL_ERROR_TITLE_PASSWORD_INVALID";
// The title of these codes is the error's own description.
constexpr const char* kOwnDescription = "";

// Title and message keys by code of the client's domain; codes not listed give no texts.
const std::map<int64_t, std::pair<const char*, const char*>>& voicemailDomainTexts() {
    // Built on the first call and then shared, so the returned reference stays valid for later
    // calls.
    static const std::map<int64_t, std::pair<const char*, const char*>> texts = {
        {1000, {kError, "VOICEMAIL_ERROR_MSG_PARSE_FAIL"}},
        {1004, {kPassword, "VOICEMAIL_ERROR_MSG_PASSWORD_INVALID_OLD"}},
        {1006, {kUnavailable, "VOICEMAIL_ERROR_MSG_NO_SERVICE"}},
        {1007, {kError, "VOICEMAIL_ERROR_MSG_PARSE_FAIL"}},
        {1008, {kError, "VOICEMAIL_ERROR_MSG_TRY_AGAIN_LATER"}},
        {1010, {kError, "VOICEMAIL_ERROR_MSG_FILE_WRITE_ERROR"}},
        {1011, {kUnavailable, "VOICEMAIL_ERROR_MSG_CONNECTIVITY"}},
        {1012, {kError, "VOICEMAIL_ERROR_MSG_PLAYBACK_FAIL"}},
        {1013, {kError, "VOICEMAIL_ERROR_MSG_TRANSCODE_ERROR"}},
        {1014, {kUnavailable, "VOICEMAIL_ERROR_MSG_SERVICE_BUSY"}},
        {1015, {kUnavailable, "VOICEMAIL_ERROR_MSG_CONNECT_FAIL"}},
        {1016, {kError, "VOICEMAIL_ERROR_MSG_TRY_AGAIN_LATER"}},
        {1017, {kUnavailable, "VOICEMAIL_ERROR_MSG_TRY_AGAIN_LATER"}},
        {1018, {kUnavailable, "VOICEMAIL_ERROR_MSG_COULD_NOT_AUTHORIZE"}},
        {1019, {kUnavailable, "VOICEMAIL_ERROR_MSG_MAILBOX_NOT_AVAILABLE"}},
        {1020, {kUnavailable, "VOICEMAIL_ERROR_MSG_MAILBOX_LOCKED"}},
        {1021, {kOwnDescription, "VOICEMAIL_ERROR_MAILBOX_USAGE"}},
        {1022, {kOwnDescription, "VOICEMAIL_ERROR_MAILBOX_FULL"}},
        {1023, {kUnavailable, "VOICEMAIL_ERROR_MSG_CONNECTIVITY"}},
        {1024, {kPasswordInvalid, "VOICEMAIL_ERROR_MSG_PASSWORD_INVALID"}},
        {1025, {kPasswordInvalid, "VOICEMAIL_ERROR_MSG_PASSWORD_SHORT"}},
        {1026, {kPasswordInvalid, "VOICEMAIL_ERROR_MSG_PASSWORD_LONG"}},
        {1027, {kPassword, "VOICEMAIL_ERROR_MSG_PASSWORD_AGE"}},
        {1028, {kPasswordInvalid, "VOICEMAIL_ERROR_MSG_PASSWORD_TRIVIAL"}},
        {1029, {kPassword, "VOICEMAIL_ERROR_MSG_PASSWORD_CHANGE_FAIL"}},
        {1030, {kPasswordInvalid, "VOICEMAIL_ERROR_MSG_PASSWORD_SAME"}},
        // The message key serves as the title too.
        {1031, {"VOICEMAIL_ERROR_MSG_PASSWORD_CHANGE_FAIL", "VOICEMAIL_ERROR_MSG_PASSWORD_CHANGE_FAIL"}},
        {1032, {kError, "VOICEMAIL_ERROR_MSG_INVALID_GREETING"}},
        {1033, {kError, "VOICEMAIL_ERROR_MSG_NO_CUSTOM_GRETING"}},
        {1034, {"GREETING_FETCH_FAILED", "GREETING_FETCH_FAILED_DETAIL"}},
        {1035, {"GREETING_SAVE_FAILED", "GREETING_SAVE_FAILED_DETAIL"}},
        {1036, {kError, "VOICEMAIL_ERROR_MSG_GREETING_FAIL"}},
    };
    return texts;
}

}  // namespace

namespace KQErrorVoicemailExtras {

void displayedErrorTitleMessage(const KQError& error, std::optional<std::string>* title,
                                std::optional<std::string>* message) {
    if (!title || !message) return;
    *title = std::nullopt;
    *message = std::nullopt;
    // Writes both outputs, so no branch that uses it can leave a title without a message.
    auto set = [&](const char* titleKey, const char* messageKey) {
        *title = VMVoicemailText(titleKey);
        *message = VMVoicemailText(messageKey);
    };
    if (error.domain() == VMVoicemailErrorDomain) {
        const auto& texts = voicemailDomainTexts();
        auto found = texts.find(error.code());
        // An unlisted code such as 1005 or 1009 ends here with both outputs cleared; the security
        // and connectivity tests below are not tried for this domain.
        if (found == texts.end()) return;
        auto [titleKey, messageKey] = found->second;
        // Compares pointers, not characters, so a table entry must use the constant itself; a
        // separately written literal need not match. Code 1022, for example, takes the error's
        // description as title and the text of VOICEMAIL_ERROR_MAILBOX_FULL as message.
        if (titleKey == kOwnDescription) {
            *title = error.localizedDescription();
            *message = VMVoicemailText(messageKey);
        } else {
            set(titleKey, messageKey);
        }
    } else if (error.domain() == VMDataConnectionActivationErrorDomain) {
        // Only the message depends on the code: 55 gives the not-subscribed message, 56 the
        // failure message. Every code of this domain therefore gets texts.
        bool notSubscribed = error.code() == 54 || error.code() == 55 || error.code() == 57;
        set(kUnavailable, notSubscribed ? "VOICEMAIL_ERROR_MSG_PDP_NOT_SUBSCRIBED" : "VOICEMAIL_ERROR_MSG_PDP_FAILURE");
    } else if (VMErrorIsSecurityError(error)) {
        set(kUnavailable, "VOICEMAIL_ERROR_MSG_SECURITY");
    } else if (VMErrorIsConnectivityError(error)) {
        set(kUnavailable, "VOICEMAIL_ERROR_MSG_CONNECTIVITY");
    }
}

}  // namespace KQErrorVoicemailExtras
