#pragma once

// What the message screen asks of a voicemail about its caller: the
// caller's contact (by the sender's number) and the texts of the header.

#include <optional>
#include <string>
#include <vector>

#include "platform/kits/voicemail/VMVoicemail.h"
#include "platform/stores/contacts/PCContactStore.h"

// None without a store, without a sender or when no contact holds the number.
PCContactRef contactUsingContactStore(const VMVoicemail& message, const PCContactStoreRef& store,
                                      const std::vector<std::string>& keys);
// The keys the full-name formatter needs and the phone numbers.
PCContactRef contactUsingContactStore(const VMVoicemail& message, const PCContactStoreRef& store);
// The contact's full name, else the sender's number in its display form for
// the sender's country (the phone's own when the message names none), as the
// voicemail list shows it.
std::string displayNameUsingContactStore(const VMVoicemail& message, const PCContactStoreRef& store);
// The label of the contact's number that is the sender's; empty without one.
std::string displayLabelUsingContactStore(const VMVoicemail& message, const PCContactStoreRef& store);
