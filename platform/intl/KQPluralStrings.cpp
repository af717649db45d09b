/*
 * Turns a plural table entry into text in two passes: the first replaces each plural placeholder
 * with the variant chosen by its argument's count, the second formats the resulting string with
 * all the arguments. Because variants are spliced in before formatting, a variant's number
 * specifier is first given an explicit argument index. The category comes from ICU's rules for the
 * current locale's language. Plain integers and byte counts go straight to the platform's own
 * formatters.
 */
#include "platform/intl/KQPluralStrings.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>

#include <cctype>
#include <cmath>
#include <memory>

#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQByteCountFormatter.h"
#include "platform/intl/KQDecimalNumber.h"
#include "platform/intl/KQLocale.h"
#include "platform/intl/KQNumberFormatter.h"

namespace {

// The argument index a variant's number specifier reads is made explicit, so
// the variant may sit anywhere in the format.
std::string numberSpecifierAt(const std::string& variant, size_t argumentNumber) {
    // Only the first specifier is numbered, and a "%%" pair is stepped over: "100%% of %d" with
    // argument 2 becomes "100%% of %2$d". A variant without a specifier, such as "no songs", comes
    // back unchanged.
    for (size_t i = 0; i + 1 < variant.size(); ++i) {
        if (variant[i] != '%') continue;
        if (variant[i + 1] == '%') {
            ++i;
            continue;
        }
        return variant.substr(0, i + 1) + std::to_string(argumentNumber) + "$" + variant.substr(i + 1);
    }
    return variant;
}

// Anything that is neither a number nor a string counts as 0 and so takes the category of zero,
// which is "other" in English.
int64_t countOf(const KQValue& value) {
    if (value.isNumber()) return value.integerValue();
    if (value.isString()) return KQValue(value.stringValue()).integerValue();
    return 0;
}

}  // namespace

std::string KQPluralCategoryForCount(int64_t count) {
    UErrorCode status = U_ZERO_ERROR;
    // Only the language code reaches ICU, so the locale's region plays no part in the choice.
    icu::Locale locale(KQLocale::currentLocale()->languageCode().c_str());
    std::unique_ptr<icu::PluralRules> rules(icu::PluralRules::forLocale(locale, status));
    if (U_FAILURE(status) || !rules) return "other";
    std::string out;
    rules->select(static_cast<double>(count)).toUTF8String(out);
    return out.empty() ? std::string("other") : out;
}

std::string KQFormatWithArguments(const std::string& format, const std::vector<KQValue>& arguments) {
    std::vector<KQFormatArg> list;
    list.reserve(arguments.size());
    for (const auto& argument : arguments) list.emplace_back(argument);
    return kq::detail::formatArgs(format, list);
}

std::string KQLocalizedPluralString(const std::shared_ptr<KQBundle>& bundle, const std::string& key,
                                    const std::string& table, const std::vector<KQValue>& arguments) {
    if (!bundle) return {};
    auto path = bundle->pathForResource(table, "strings");
    auto entries = path ? KQBundle::dictionaryWithContentsOfFile(*path) : std::nullopt;
    KQValue entry = entries ? entries->get(key) : KQValue();
    // A plain string entry has no plural rules and is formatted directly; any other kind of entry
    // gives the empty string.
    if (!entry.isDictionary()) return entry.isString() ? KQFormatWithArguments(entry.stringValue(), arguments) : std::string();
    const KQDictionary rule = entry.dictionaryValue();
    std::string format = rule.get("KQStringLocalizedFormatKey").stringValue();
    std::string out;
    size_t nextArgument = 1;
    // With a first argument of 3 in English, "%#@songs@ (%2$@)" and the variant "%d songs" leave
    // "%1$d songs (%2$@)" in out.
    for (size_t i = 0; i < format.size();) {
        size_t start = format.find('%', i);
        if (start == std::string::npos) {
            out += format.substr(i);
            break;
        }
        out += format.substr(i, start - i);
        size_t j = start + 1;
        size_t explicitNumber = 0;
        while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j]))) explicitNumber = explicitNumber * 10 + (format[j++] - '0');
        // Digits are an argument number only when "$" follows. In "%5d" they are a width, so the
        // check for a placeholder goes back to just after the "%".
        bool positional = explicitNumber > 0 && j < format.size() && format[j] == '$';
        size_t afterNumber = positional ? j + 1 : start + 1;
        if (format.compare(afterNumber, 2, "#@") == 0) {
            size_t end = format.find('@', afterNumber + 2);
            // A placeholder without its closing "@" ends the expansion; the rest of the format is
            // copied as it stands.
            if (end == std::string::npos) {
                out += format.substr(start);
                break;
            }
            std::string name = format.substr(afterNumber + 2, end - afterNumber - 2);
            // A numbered placeholder leaves nextArgument alone, so it does not shift the
            // unnumbered ones after it.
            size_t argumentNumber = positional ? explicitNumber : nextArgument++;
            KQValue argument = argumentNumber <= arguments.size() ? arguments[argumentNumber - 1] : KQValue();
            KQDictionary variants = rule.get(name).dictionaryValue();
            KQValue variant = variants.get(KQPluralCategoryForCount(countOf(argument)));
            if (!variant.isString()) variant = variants.get("other");
            out += numberSpecifierAt(variant.stringValue(), argumentNumber);
            i = end + 1;
            continue;
        }
        // An ordinary specifier: keep it, and count it when it takes the next argument.
        if (format.compare(start, 2, "%%") == 0) {
            // Both signs are kept because this text is read as a format once more at the end.
            out += "%%";
            i = start + 2;
            continue;
        }
        // Counting ordinary specifiers keeps later placeholders aligned: in "%@ has %#@songs@" the
        // placeholder reads argument 2.
        if (!positional) ++nextArgument;
        out += '%';
        // Only the "%" is consumed here; the next round copies the rest of the specifier as
        // ordinary text.
        i = start + 1;
    }
    return KQFormatWithArguments(out, arguments);
}

std::string KQLocalizedInteger(int64_t value) {
    auto formatter = KQNumberFormatter::init();
    formatter->setNumberStyle(KQNumberFormatterStyle::None);
    auto text = formatter->stringFromNumber(KQDecimalNumber::fromInteger(value));
    return text ? *text : std::to_string(value);
}

std::string YPFSSizeStrings(float byteCount) {
    // The negated test also catches NaN, which compares false with everything, so it shows as 0
    // just as a negative count does.
    if (!(byteCount > 0)) return KQByteCountFormatter::stringFromByteCount(0);
    return KQByteCountFormatter::stringFromByteCount(static_cast<uint64_t>(std::llround(static_cast<double>(byteCount))));
}
