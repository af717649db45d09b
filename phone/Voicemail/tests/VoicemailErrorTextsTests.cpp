#include <gtest/gtest.h>

#include "phone/Voicemail/KQError+VoicemailExtras.h"
#include "phone/Voicemail/tests/VoicemailTabTestSupport.h"
#include "platform/kits/voicemail/VMVoicemail.h"
#include "platform/net/KQURLSession.h"

namespace {

using Texts = std::pair<std::optional<std::string>, std::optional<std::string>>;

Texts textsOf(const KQErrorRef& error) {
    Texts texts{std::string("stale"), std::string("stale")};
    KQErrorVoicemailExtras::displayedErrorTitleMessage(*error, &texts.first, &texts.second);
    return texts;
}

class VoicemailErrorTextsTest : public VoicemailTabTest {};

TEST_F(VoicemailErrorTextsTest, EveryCodeOfTheVoicemailDomain) {
    const std::map<int64_t, std::pair<const char*, const char*>> table = {
        {1000, {"VOICEMAIL_ERROR_TITLE_ERROR", "VOICEMAIL_ERROR_MSG_PARSE_FAIL"}},
        {1004, {"VOICEMAIL_ERROR_TITLE_PASSWORD", "VOICEMAIL_ERROR_MSG_PASSWORD_INVALID_OLD"}},
        {1006, {"VOICEMAIL_ERROR_TITLE_UNAVAILABLE", "VOICEMAIL_ERROR_MSG_NO_SERVICE"}},
        {1007, {"VOICEMAIL_ERROR_TITLE_ERROR", "VOICEMAIL_ERROR_MSG_PARSE_FAIL"}},
        {1008, {"VOICEMAIL_ERROR_TITLE_ERROR", "VOICEMAIL_ERROR_MSG_TRY_AGAIN_LATER"}},
        {1010, {"VOICEMAIL_ERROR_TITLE_ERROR", "VOICEMAIL_ERROR_MSG_FILE_WRITE_ERROR"}},
        {1011, {"VOICEMAIL_ERROR_TITLE_UNAVAILABLE", "VOICEMAIL_ERROR_MSG_CONNECTIVITY"}},
        {1012, {"VOICEMAIL_ERROR_TITLE_ERROR", "VOICEMAIL_ERROR_MSG_PLAYBACK_FAIL"}},
        {1013, {"VOICEMAIL_ERROR_TITLE_ERROR", "VOICEMAIL_ERROR_MSG_TRANSCODE_ERROR"}},
        {1014, {"VOICEMAIL_ERROR_TITLE_UNAVAILABLE", "VOICEMAIL_ERROR_MSG_SERVICE_BUSY"}},
        {1015, {"VOICEMAIL_ERROR_TITLE_UNAVAILABLE", "VOICEMAIL_ERROR_MSG_CONNECT_FAIL"}},
        {1016, {"VOICEMAIL_ERROR_TITLE_ERROR", "VOICEMAIL_ERROR_MSG_TRY_AGAIN_LATER"}},
        {1017, {"VOICEMAIL_ERROR_TITLE_UNAVAILABLE", "VOICEMAIL_ERROR_MSG_TRY_AGAIN_LATER"}},
        {1018, {"VOICEMAIL_ERROR_TITLE_UNAVAILABLE", "VOICEMAIL_ERROR_MSG_COULD_NOT_AUTHORIZE"}},
        {1019, {"VOICEMAIL_ERROR_TITLE_UNAVAILABLE", "VOICEMAIL_ERROR_MSG_MAILBOX_NOT_AVAILABLE"}},
        {1020, {"VOICEMAIL_ERROR_TITLE_UNAVAILABLE", "VOICEMAIL_ERROR_MSG_MAILBOX_LOCKED"}},
        {1023, {"VOICEMAIL_ERROR_TITLE_UNAVAILABLE", "VOICEMAIL_ERROR_MSG_CONNECTIVITY"}},
        {1024, {"VOICEMAIL_ERROR_TITLE_PASSWORD_INVALID", "VOICEMAIL_ERROR_MSG_PASSWORD_INVALID"}},
        {1025, {"VOICEMAIL_ERROR_TITLE_PASSWORD_INVALID", "VOICEMAIL_ERROR_MSG_PASSWORD_SHORT"}},
        {1026, {"VOICEMAIL_ERROR_TITLE_PASSWORD_INVALID", "VOICEMAIL_ERROR_MSG_PASSWORD_LONG"}},
        {1027, {"VOICEMAIL_ERROR_TITLE_PASSWORD", "VOICEMAIL_ERROR_MSG_PASSWORD_AGE"}},
        {1028, {"VOICEMAIL_ERROR_TITLE_PASSWORD_INVALID", "VOICEMAIL_ERROR_MSG_PASSWORD_TRIVIAL"}},
        {1029, {"VOICEMAIL_ERROR_TITLE_PASSWORD", "VOICEMAIL_ERROR_MSG_PASSWORD_CHANGE_FAIL"}},
        {1030, {"VOICEMAIL_ERROR_TITLE_PASSWORD_INVALID", "VOICEMAIL_ERROR_MSG_PASSWORD_SAME"}},
        {1031, {"VOICEMAIL_ERROR_MSG_PASSWORD_CHANGE_FAIL", "VOICEMAIL_ERROR_MSG_PASSWORD_CHANGE_FAIL"}},
        {1032, {"VOICEMAIL_ERROR_TITLE_ERROR", "VOICEMAIL_ERROR_MSG_INVALID_GREETING"}},
        {1033, {"VOICEMAIL_ERROR_TITLE_ERROR", "VOICEMAIL_ERROR_MSG_NO_CUSTOM_GRETING"}},
        {1034, {"GREETING_FETCH_FAILED", "GREETING_FETCH_FAILED_DETAIL"}},
        {1035, {"GREETING_SAVE_FAILED", "GREETING_SAVE_FAILED_DETAIL"}},
        {1036, {"VOICEMAIL_ERROR_TITLE_ERROR", "VOICEMAIL_ERROR_MSG_GREETING_FAIL"}},
    };
    for (int64_t code = 995; code <= 1040; ++code) {
        auto texts = textsOf(KQError::errorWithDomain(VMVoicemailErrorDomain, code));
        if (auto found = table.find(code); found != table.end()) {
            EXPECT_EQ(texts, (Texts{found->second.first, found->second.second})) << code;
        } else if (code != 1021 && code != 1022) {
            EXPECT_EQ(texts, (Texts{})) << code << ": no rule leaves both cleared";
        }
    }
    for (auto [code, message] : {std::pair{1021, "VOICEMAIL_ERROR_MAILBOX_USAGE"}, {1022, "VOICEMAIL_ERROR_MAILBOX_FULL"}}) {
        auto error = KQError::errorWithDomain(VMVoicemailErrorDomain, code, {{KQLocalizedDescriptionKey, "Mailbox 90% full"}});
        EXPECT_EQ(textsOf(error), (Texts{"Mailbox 90% full", message})) << code;
    }
}

TEST_F(VoicemailErrorTextsTest, ActivationDomainThenSecurityBeforeConnectivity) {
    for (int64_t code : {54, 55, 56, 57, 58, 0}) {
        bool notSubscribed = code == 54 || code == 55 || code == 57;
        EXPECT_EQ(textsOf(KQError::errorWithDomain(VMDataConnectionActivationErrorDomain, code)),
                  (Texts{"VOICEMAIL_ERROR_TITLE_UNAVAILABLE", notSubscribed ? "VOICEMAIL_ERROR_MSG_PDP_NOT_SUBSCRIBED"
                                                                            : "VOICEMAIL_ERROR_MSG_PDP_FAILURE"}))
            << code;
    }
    auto both = KQError::errorWithDomain(KQURLErrorDomain, KQURLErrorSecureConnectionFailed);
    ASSERT_TRUE(VMErrorIsSecurityError(*both) && VMErrorIsConnectivityError(*both));
    EXPECT_EQ(textsOf(both), (Texts{"VOICEMAIL_ERROR_TITLE_UNAVAILABLE", "VOICEMAIL_ERROR_MSG_SECURITY"}));
    EXPECT_EQ(textsOf(KQError::errorWithDomain(KQURLErrorDomain, KQURLErrorNotConnectedToInternet)),
              (Texts{"VOICEMAIL_ERROR_TITLE_UNAVAILABLE", "VOICEMAIL_ERROR_MSG_CONNECTIVITY"}));
    EXPECT_EQ(textsOf(KQError::errorWithDomain(KQURLErrorDomain, KQURLErrorBadURL)), (Texts{}));

    std::optional<std::string> title = std::string("kept");
    KQErrorVoicemailExtras::displayedErrorTitleMessage(*both, &title, nullptr);
    EXPECT_EQ(title, "kept") << "a missing output does nothing at all";
}

}  // namespace
