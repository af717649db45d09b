#pragma once

// A main bundle for the voicemail views' tests, with its own "General" and
// "VoicemailUI" tables (and "Voicemail", whose unknown duration reads
// "Unknown") so the expected texts are known.

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "platform/fs/KQBundle.h"
#include "platform/testing/KQTestEnvironment.h"

inline void writeStringsTable(const std::string& path, const std::map<std::string, std::string>& entries)
{
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n", f);
    for (const auto& [key, value] : entries)
        std::fprintf(f, "<key>%s</key><string>%s</string>\n", key.c_str(), value.c_str());
    std::fputs("</dict></plist>\n", f);
    std::fclose(f);
}

// The phone app's own English tables in "<bundle>/en.lang", so a test sees
// the words a person reads.
inline void installCallwrightStringTables(const std::string& bundle)
{
    std::filesystem::create_directories(bundle + "/en.lang");
    for (const auto& entry : std::filesystem::directory_iterator(KQ_TEST_CALLWRIGHT_RESOURCES "/en.lang"))
        std::filesystem::copy_file(entry.path(), bundle + "/en.lang/" + entry.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
}

// The bundle at "<root>/Applications/<name>" with the identifier and tables.
inline void installVoicemailTestBundle(const std::string& root, const std::string& name, const std::string& identifier,
                                       const std::map<std::string, std::string>& general,
                                       const std::map<std::string, std::string>& voicemailUI)
{
    std::string folder = root + "/Applications/" + name;
    std::filesystem::create_directories(folder + "/en.lang");
    FILE* f = std::fopen((folder + "/" + KQBundleManifestName).c_str(), "w");
    std::fprintf(f,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                 "<key>KQBundleIdentifier</key><string>%s</string>"
                 "<key>KQDevelopmentRegion</key><string>en</string></dict></plist>\n",
                 identifier.c_str());
    std::fclose(f);
    writeStringsTable(folder + "/en.lang/General.strings", general);
    writeStringsTable(folder + "/en.lang/VoicemailUI.strings", voicemailUI);
    writeStringsTable(folder + "/en.lang/Voicemail.strings", {{"UNKNOWN_DURATION", "Unknown"}});
    KQBundle::setMainBundle(KQBundle::bundleWithPath(folder));
}

inline const std::map<std::string, std::string>& voicemailTestGeneralStrings()
{
    static const std::map<std::string, std::string> strings = {
        {"VOICEMAIL_TRANSCRIPTION_QUOTE_PREFIX", "\u201C"},
        {"VOICEMAIL_TRANSCRIPTION_QUOTE_SUFFIX", "\u201D"},
        {"VOICEMAIL_TRANSCRIPTION_LOW_CONFIDENCE_WORD_REPLACEMENT", "[?]"},
        {"VOICEMAIL_TRANSCRIPTION_LOW_CONFIDENCE_WORD_REPLACEMENT_CHARACTER", "_"},
    };
    return strings;
}

inline const std::map<std::string, std::string>& voicemailTestUIStrings()
{
    static const std::map<std::string, std::string> strings = {
        {"VOICEMAILUI_MESSAGE_TOOLBAR_BUTTON_TITLE_SPEAKER", "Speaker"},
        {"VOICEMAILUI_MESSAGE_TOOLBAR_BUTTON_TITLE_CALL_BACK", "Call Back"},
        {"VOICEMAILUI_MESSAGE_TOOLBAR_BUTTON_TITLE_TRASH", "Delete"},
        {"VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_TITLE", "Transcription"},
        {"VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_TITLE_CONFIDENCE_LOW", "Transcription (low confidence)"},
        {"VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_MESSAGE_TRANSCRIBING", "Transcribing…"},
        {"VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_MESSAGE_TRANSCRIBE_ERROR", "Transcription unavailable"},
        {"VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_MESSAGE_CONFIDENCE_NONE", "Unable to transcribe"},
        {"VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_FEEDBACK_CONFIDENCE_NONE", "Report feedback"},
        {"VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_FEEDBACK_WITH_OPTIONS_%_OR_%", "Was this %@ or %@?"},
        {"VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_FEEDBACK_OPTION_POSITIVE", "useful"},
        {"VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_FEEDBACK_OPTION_NEGATIVE", "not useful"},
        {"VOICEMAILUI_MESSAGE_TRANSCRIPT_VIEW_FEEDBACK_REPORTED", "Thanks"},
    };
    return strings;
}

class VoicemailViewsTest : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        installVoicemailTestBundle(root(), "Callwright.app", "com.orvane.callwright", voicemailTestGeneralStrings(),
                                   voicemailTestUIStrings());
    }
    void TearDown() override
    {
        KQTestEnvironment::TearDown();
        KQBundle::setMainBundle(nullptr);
    }
};
