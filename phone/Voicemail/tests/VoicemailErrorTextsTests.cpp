/*
 * Pins down the title and message shown for an error, by its domain and code. The tests build an
 * error, pass it through textsOf() and compare the pair of texts; an empty pair means that no text
 * applies. The voicemail domain is checked code by code, then come the activation domain and the
 * URL errors, where the order of the rules matters.
 */
#include <gtest/gtest.h>

#include "phone/Voicemail/KQError+VoicemailExtras.h"
#include "phone/Voicemail/tests/VoicemailTabTestSupport.h"
#include "platform/kits/voicemail/VMVoicemail.h"
#include "platform/net/KQURLSession.h"

namespace {

using Texts = std::pair<std::optional<std::string>, std::optional<std::string>>;

Texts textsOf(const KQErrorRef& error) {
    // Both outputs start with a text, so a call that leaves them alone can be told from one that
    // clears them. Were they empty at the start, the checks for unknown codes would pass either
    // way.
    Texts texts{std::string("stale"), std::string("stale")};
    KQErrorVoicemailExtras::displayedErrorTitleMessage(*error, &texts.first, &texts.second);
    return texts;
}

class VoicemailErrorTextsTest : public VoicemailTabTest {};

TEST_F(VoicemailErrorTextsTest, EveryCodeOfTheVoicemailDomain) {
    // Most titles are shared between codes, so a row is told apart mainly by its message. 1031 has
    // the same sentence in both places.
    const std::map<int64_t, std::pair<const char*, const char*>> table = {
        {1000, {"Voicemail Error", "The voicemail server sent an answer that could not be read."}},
        {1004, {"Password Error", "The current voicemail password is not correct."}},
        {1006, {"Voicemail Unavailable", "Voicemail service is not available."}},
        {1007, {"Voicemail Error", "The voicemail server sent an answer that could not be read."}},
        {1008, {"Voicemail Error", "Please try again later."}},
        {1010, {"Voicemail Error", "The voicemail could not be saved."}},
        {1011, {"Voicemail Unavailable", "Voicemail cannot be reached without a data connection."}},
        {1012, {"Voicemail Error", "The voicemail could not be played."}},
        {1013, {"Voicemail Error", "The recording could not be converted."}},
        {1014, {"Voicemail Unavailable", "The voicemail service is busy."}},
        {1015, {"Voicemail Unavailable", "Could not connect to the voicemail server."}},
        {1016, {"Voicemail Error", "Please try again later."}},
        {1017, {"Voicemail Unavailable", "Please try again later."}},
        {1018, {"Voicemail Unavailable", "The voicemail server did not accept the login."}},
        {1019, {"Voicemail Unavailable", "The mailbox is not available."}},
        {1020, {"Voicemail Unavailable", "The mailbox is locked."}},
        {1023, {"Voicemail Unavailable", "Voicemail cannot be reached without a data connection."}},
        {1024, {"Invalid Password", "The password is not valid."}},
        {1025, {"Invalid Password", "The password is too short."}},
        {1026, {"Invalid Password", "The password is too long."}},
        {1027, {"Password Error", "The password was changed too recently."}},
        {1028, {"Invalid Password", "The password is too simple."}},
        {1029, {"Password Error", "The password could not be changed."}},
        {1030, {"Invalid Password", "The new password is the same as the old one."}},
        {1031, {"The password could not be changed.", "The password could not be changed."}},
        {1032, {"Voicemail Error", "The greeting is not valid."}},
        {1033, {"Voicemail Error", "There is no custom greeting."}},
        {1034, {"Greeting Unavailable", "The greeting could not be retrieved."}},
        {1035, {"Greeting Not Saved", "The greeting could not be saved."}},
        {1036, {"Voicemail Error", "The greeting could not be changed."}},
    };
    // The range runs past both ends of the table, 1000 and 1036, and through its gaps such as 1001
    // or 1009, so a code that gains a text without a row here fails.
    for (int64_t code = 995; code <= 1040; ++code) {
        auto texts = textsOf(KQError::errorWithDomain(VMVoicemailErrorDomain, code));
        if (auto found = table.find(code); found != table.end()) {
            EXPECT_EQ(texts, (Texts{found->second.first, found->second.second})) << code;
        } else if (code != 1021 && code != 1022) {
            EXPECT_EQ(texts, (Texts{})) << code << ": no rule leaves both cleared";
        }
    }
    for (auto [code, message] : {std::pair{1021, "Your mailbox is almost full."}, {1022, "Your mailbox is full."}}) {
        // The title must be the description carried by the error, while the message is fixed by
        // the code: the same description goes with "almost full" for 1021 and "full" for 1022.
        auto error = KQError::errorWithDomain(VMVoicemailErrorDomain, code, {{KQLocalizedDescriptionKey, "Mailbox 90% full"}});
        EXPECT_EQ(textsOf(error), (Texts{"Mailbox 90% full", message})) << code;
    }
}

TEST_F(VoicemailErrorTextsTest, ActivationDomainThenSecurityBeforeConnectivity) {
    for (int64_t code : {54, 55, 56, 57, 58, 0}) {
        // 54, 55 and 57 mean that the plan lacks the connection. The others, 0 included, get the
        // general message, so unlike the voicemail domain this one is not left without a text for
        // them.
        bool notSubscribed = code == 54 || code == 55 || code == 57;
        EXPECT_EQ(textsOf(KQError::errorWithDomain(VMDataConnectionActivationErrorDomain, code)),
                  (Texts{"Voicemail Unavailable", notSubscribed ? "Your plan does not include a data connection for voicemail."
                                                                            : "The data connection for voicemail could not be made."}))
            << code;
    }
    auto both = KQError::errorWithDomain(KQURLErrorDomain, KQURLErrorSecureConnectionFailed);
    // The order of the rules shows only with an error that fits both, so this is made certain
    // first. The security text must then win over the connectivity text.
    ASSERT_TRUE(VMErrorIsSecurityError(*both) && VMErrorIsConnectivityError(*both));
    EXPECT_EQ(textsOf(both), (Texts{"Voicemail Unavailable", "A secure connection to the voicemail server could not be made."}));
    EXPECT_EQ(textsOf(KQError::errorWithDomain(KQURLErrorDomain, KQURLErrorNotConnectedToInternet)),
              (Texts{"Voicemail Unavailable", "Voicemail cannot be reached without a data connection."}));
    // A URL error that fits neither rule leaves both texts cleared.
    EXPECT_EQ(textsOf(KQError::errorWithDomain(KQURLErrorDomain, KQURLErrorBadURL)), (Texts{}));

    // This error does have a title, as shown above, so "kept" proves that the call wrote nothing
    // once the message output was null, not even to the output it was given.
    std::optional<std::string> title = std::string("kept");
    KQErrorVoicemailExtras::displayedErrorTitleMessage(*both, &title, nullptr);
    EXPECT_EQ(title, "kept") << "a missing output does nothing at all";
}

}  // namespace
