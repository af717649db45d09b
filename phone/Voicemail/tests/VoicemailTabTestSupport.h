#pragma once

// The Voicemail tab's tests: the phone app's bundle as the main bundle, with
// tables whose every text is its own key (so a test reads which key was
// chosen), and the fake voicemail service over a store under the root.

#include <map>
#include <string>
#include <vector>

#include "phone/voicemail-views/tests/VoicemailViewsTestBundle.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VMTestVoicemailServer.h"

inline std::map<std::string, std::string> identityTable(const std::vector<std::string>& keys) {
    std::map<std::string, std::string> table;
    for (const auto& key : keys) table[key] = key;
    return table;
}

inline const std::vector<std::string>& voicemailTabTextKeys() {
    static const std::vector<std::string> keys = {
        "XNVOICEMAIL_TABLE_VIEW_CELL_TITLE_UNKNOWN", "XNVOICEMAIL_TABLE_VIEW_CELL_SUBTITLE_UNKNOWN",
        "VOICEMAIL_UNAVAILABLE", "CALL_VOICEMAIL", "VOICEMAILUI_TRANSCRIPTION_UNAVAILABLE_VIEW_TITLE",
        "VOICEMAILUI_TRANSCRIPTION_UNAVAILABLE_VIEW_MESSAGE", "VOICEMAIL_ERROR_TITLE_ERROR",
        "VOICEMAIL_ERROR_TITLE_UNAVAILABLE", "VOICEMAIL_ERROR_TITLE_PASSWORD", "VOICEMAIL_ERROR_TITLE_PASSWORD_INVALID",
        "VOICEMAIL_ERROR_MSG_PARSE_FAIL", "VOICEMAIL_ERROR_MSG_PASSWORD_INVALID_OLD", "VOICEMAIL_ERROR_MSG_NO_SERVICE",
        "VOICEMAIL_ERROR_MSG_TRY_AGAIN_LATER", "VOICEMAIL_ERROR_MSG_FILE_WRITE_ERROR", "VOICEMAIL_ERROR_MSG_CONNECTIVITY",
        "VOICEMAIL_ERROR_MSG_PLAYBACK_FAIL", "VOICEMAIL_ERROR_MSG_TRANSCODE_ERROR", "VOICEMAIL_ERROR_MSG_SERVICE_BUSY",
        "VOICEMAIL_ERROR_MSG_CONNECT_FAIL", "VOICEMAIL_ERROR_MSG_COULD_NOT_AUTHORIZE",
        "VOICEMAIL_ERROR_MSG_MAILBOX_NOT_AVAILABLE", "VOICEMAIL_ERROR_MSG_MAILBOX_LOCKED", "VOICEMAIL_ERROR_MAILBOX_USAGE",
        "VOICEMAIL_ERROR_MAILBOX_FULL", "VOICEMAIL_ERROR_MSG_PASSWORD_INVALID", "VOICEMAIL_ERROR_MSG_PASSWORD_SHORT",
        "VOICEMAIL_ERROR_MSG_PASSWORD_LONG", "VOICEMAIL_ERROR_MSG_PASSWORD_AGE", "VOICEMAIL_ERROR_MSG_PASSWORD_TRIVIAL",
        "VOICEMAIL_ERROR_MSG_PASSWORD_CHANGE_FAIL", "VOICEMAIL_ERROR_MSG_PASSWORD_SAME",
        "VOICEMAIL_ERROR_MSG_INVALID_GREETING", "VOICEMAIL_ERROR_MSG_NO_CUSTOM_GRETING", "GREETING_FETCH_FAILED",
        "GREETING_FETCH_FAILED_DETAIL", "GREETING_SAVE_FAILED", "GREETING_SAVE_FAILED_DETAIL",
        "VOICEMAIL_ERROR_MSG_GREETING_FAIL", "VOICEMAIL_ERROR_MSG_PDP_NOT_SUBSCRIBED", "VOICEMAIL_ERROR_MSG_PDP_FAILURE",
        "VOICEMAIL_ERROR_MSG_SECURITY", "GREETING", "SAVE", "DONE", "GREETING_PROMPT", "RETRIEVING_GREETING",
        "SAVING_GREETING", "PLAY", "STOP", "RECORD", "OK", "SETUP_PASSCODE_FIRST_ENTRY_PROMPT",
        "SETUP_PASSCODE_CONFIRM_ENTRY_PROMPT", "SAVING_PASSWORD", "GREETING_SAVE_FAILED_DETAIL",
        "ACCOUNTS_VIEW_MESSAGE_TITLE_SET_UP", "ACCOUNTS_VIEW_BUTTON_TITLE_SET_UP",
        "ACCOUNTS_VIEW_CONTROLLER_NAVIGATION_ITEM_TITLE_VOICEMAIL", "CHANGE_PASSCODE_VIEW_CONTROLLER_PASSCODE_CURRENT",
        "CHANGE_PASSCODE_VIEW_CONTROLLER_PASSCODE_NEW", "CHANGE_PASSCODE_VIEW_CONTROLLER_PASSCODE_NEW_REENTER",
        "CHANGE_PASSCODE_VIEW_CONTROLLER_PASSCODE_SAVING",
    };
    return keys;
}

class VoicemailTabTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        installVoicemailTestBundle(root(), "Callwright.app", "com.orvane.callwright", voicemailTestGeneralStrings(),
                                   voicemailTestUIStrings());
        std::string tables = root() + "/Applications/Callwright.app/en.lang/";
        auto keys = identityTable(voicemailTabTextKeys());
        auto ui = voicemailTestUIStrings();
        ui.insert(keys.begin(), keys.end());
        writeStringsTable(tables + "VoicemailUI.strings", ui);
        keys["UNKNOWN_DURATION"] = "Unknown";
        writeStringsTable(tables + "Voicemail.strings", keys);
        writeStringsTable(tables + "XNVoicemail.strings", keys);
        KQBundle::setMainBundle(KQBundle::bundleWithPath(root() + "/Applications/Callwright.app"));
        server = VMTestVoicemailServer::install();
    }
    void TearDown() override {
        server.reset();
        KQTestEnvironment::TearDown();
        KQBundle::setMainBundle(nullptr);
    }
    static VMStoreRecord record(uint64_t identifier, std::string sender, std::string iso = "us", uint32_t flags = 0) {
        VMStoreRecord r;
        r.identifier = identifier;
        r.flags = flags;
        r.sender = std::move(sender);
        r.senderISOCountryCode = std::move(iso);
        r.date = KQDate::dateWithTimeIntervalSinceReferenceDate(KQTestEnvironment::kStartWallTime - 60.0 * identifier);
        r.duration = 30;
        return r;
    }
    std::shared_ptr<VMTestVoicemailServer> server;
};
