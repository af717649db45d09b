/*
 * Expands a format string in one pass, taking each argument as its conversion is met, and hands
 * the finished line to the log category. The media conversions are matched first; anything else is
 * collected up to its conversion letter and given to snprintf one directive at a time. The helper
 * gets the argument list by reference, so both functions advance the same position, and arguments
 * must come in the order and with the types that the format names.
 */
#include "platform/media/KZLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/media/KZHALTypes.h"

namespace {

// Appends one printf `directive` (e.g. "%.2lf") taking its argument from `args`.
void appendConversion(std::string& out, const std::string& directive, va_list& args) {
    char text[512];
    const char conversion = directive.back();
    // "ll" is looked for first because "%lld" also contains a single 'l'. The width picked here
    // decides how much va_arg consumes, so a wrong one would misread the arguments that follow.
    const bool longLong = directive.find("ll") != std::string::npos;
    const bool isLong = !longLong && directive.find('l') != std::string::npos;
    int n = 0;
    switch (conversion) {
        case 'd':
        case 'i':
            if (longLong) n = std::snprintf(text, sizeof text, directive.c_str(), va_arg(args, long long));
            else if (isLong) n = std::snprintf(text, sizeof text, directive.c_str(), va_arg(args, long));
            else n = std::snprintf(text, sizeof text, directive.c_str(), va_arg(args, int));
            break;
        case 'u':
        case 'x':
        case 'X':
            if (longLong) n = std::snprintf(text, sizeof text, directive.c_str(), va_arg(args, unsigned long long));
            else if (isLong) n = std::snprintf(text, sizeof text, directive.c_str(), va_arg(args, unsigned long));
            else n = std::snprintf(text, sizeof text, directive.c_str(), va_arg(args, unsigned));
            break;
        case 'f':
        case 'e':
        case 'g':
            n = std::snprintf(text, sizeof text, directive.c_str(), va_arg(args, double));
            break;
        case 's': {
            const char* s = va_arg(args, const char*);
            n = std::snprintf(text, sizeof text, directive.c_str(), s ? s : "(null)");
            break;
        }
        case 'p':
            n = std::snprintf(text, sizeof text, "%p", va_arg(args, void*));
            break;
        default:
            out += directive;
            return;
    }
    // snprintf returns the length it wanted, not the length it stored: a 600-character string
    // yields n = 600, but only the 511 characters in the buffer are appended.
    if (n > 0) out.append(text, std::min<size_t>(size_t(n), sizeof text - 1));
}

}  // namespace

void KZLogWrite(KQLogCategory& category, int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        ++p;
        if (*p == '%') {
            out += '%';
        } else if (*p == '@') {
            out += KZCopyDescriptionText(va_arg(args, KZTypeRef));
        } else if (*p == 'C') {
            const uint32_t code = va_arg(args, uint32_t);
            const char c[5] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code), 0};
            // skip
            out.append(c, 4);
        } else if (std::strncmp(p, "{streamformat}", 14) == 0) {
            const auto* d = va_arg(args, const KZStreamBasicDescription*);
            out += d ? KZStreamBasicDescriptionText(*d) : "(null)";
            // Leaves p on the closing brace, the last of the 14 characters; the loop's own ++p
            // then steps past it.
            p += 13;
        } else if (std::strncmp(p, "{ptr}", 5) == 0) {
            char text[32];
            std::snprintf(text, sizeof text, "%p", va_arg(args, void*));
            out += text;
            p += 4;
        } else {
            std::string directive = "%";
            while (*p && !std::strchr("diuxXfegsp", *p)) directive += *p++;
            // The format ended inside a directive, as in "50%". The unfinished part is dropped,
            // and leaving the loop here keeps its ++p from stepping over the terminator.
            if (!*p) break;
            directive += *p;
            appendConversion(out, directive, args);
        }
    }
    va_end(args);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    KQLogCategoryEmit(category, level, out);
}
