#pragma once

// Whether two phone numbers name the same line, across national and
// international forms: their digits are equal, or the longer ends with the
// shorter and the shorter has at least seven digits (the subscriber part
// with its area code, the country code or trunk prefix left off).

#include "platform/stores/contacts/PCContact.h"

bool PCPhoneNumberIsLike(const PCPhoneNumber& a, const PCPhoneNumber& b);
