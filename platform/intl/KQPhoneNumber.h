#pragma once

// Phone numbers (libphonenumber): validity for a country, display and
// as-you-type formatting, stripping, digit folding and likeness. Countries
// are ISO 3166 codes in either case ("us", "GB"); an empty country means the
// current locale's country ("US" when it has none).
//
// One normalisation serves every caller: the dialable characters of a text
// are its digits (any script, folded to ASCII), "+", "*", "#", "," and ";".
// Everything else (spaces, punctuation, direction marks, letters) is
// formatting or not visibly allowed and is dropped.

#include <cstdint>
#include <optional>
#include <string>

// The text's dialable characters (see above); none when there are none.
std::optional<std::string> _PNCreateStringByStrippingFormattingAndNotVisiblyAllowable(const std::string& text);
// Digits of any script become "0"–"9"; every other character stays as it is.
std::string KDCreateASCIINumericStringFromString(const std::string& text);

bool TNIsValidPhoneNumberForCountry(const std::string& number, const std::string& country);

// The display form: a valid number in the national form of `country`, or in
// the international form when it starts with "+" and belongs elsewhere; any
// other dialable text is formatted as it would be while typed. None when the
// text holds nothing dialable. `options` and `flags` are accepted for callers
// that pass them; every value formats the same way.
std::optional<std::string> TNCreateFormattedStringWithCountry(const std::string& number, const std::string& country,
                                                              int options = 0, int flags = 0);

// As-you-type formatting of `text` with the cursor at UTF-8 byte `cursor`.
// Answers the formatted text and, in `newCursor`, the byte index in it of the
// last dialable character before the cursor (-1 when none precedes it), so
// the caller puts its cursor at newCursor + 1. None when the text is to be
// left alone: nothing dialable, or a pause character in it. `previous` is
// the caller's previous suggestion, accepted and not needed.
std::optional<std::string> _PNCopyFormattedNumberSuggestionForDigitsWithCountry(const std::string& text, int64_t cursor,
                                                                                const std::string& previous,
                                                                                int64_t* newCursor,
                                                                                const std::string& country);

// The text with its last dialable character removed, formatted again; empty
// when nothing dialable is left.
std::string UXFormattedPhoneStringByRemovingFromEnd(const std::string& text);
// Display forms for the current locale's country or a given one; the text
// unchanged when it holds nothing dialable.
std::string UXFormattedPhoneNumberFromString(const std::string& text);
std::string UXFormattedPhoneNumberFromStringWithCountry(const std::string& text, const std::string& country);

// Whether two numbers name the same line: the same digits, or the same
// national number with one side lacking the country code (read in
// `country`), or one being the other's local tail of at least seven digits.
bool KQPhoneNumberIsLike(const std::string& a, const std::string& b, const std::string& country = "");

// The international form ("+441632960983") of a number valid in `country`;
// none when it is not valid there.
std::optional<std::string> KQPhoneNumberE164(const std::string& number, const std::string& country);

// The dialling prefix of a number valid in `country`: "+", its country
// calling code and its area code ("+1202" for 202 555 0100 in "us"); none
// when the number is not valid there or its country has no area codes.
std::optional<std::string> KQPhoneNumberDialingPrefix(const std::string& number, const std::string& country);
// A local number (no "+", not valid in `country` on its own) completed by a
// dialling prefix, in the international form, when that makes a valid number;
// none otherwise.
std::optional<std::string> KQPhoneNumberWithDialingPrefix(const std::string& number, const std::string& prefix,
                                                          const std::string& country);

// A destination without its formatting: an e-mail address (it holds "@")
// trimmed of white space, anything else its dialable characters; empty when
// nothing is left.
std::string KQStrippedDestination(const std::string& destination);
