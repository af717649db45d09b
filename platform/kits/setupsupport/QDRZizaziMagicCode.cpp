/*
 * Packs a list of strings into one divider-separated code and unpacks it again, using percent
 * escapes to tell divider bytes inside a component from real dividers. Encoder and decoder apply
 * the same size limit. The remaining helpers turn fixed-length hex into bytes, vet a setup name
 * and pass on two device settings.
 */
#include "platform/kits/setupsupport/QDRZizaziMagicCode.h"

#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/device/KQDeviceAnswers.h"

namespace {

// The percent sign is itself escaped, or the decoder would read a literal one as the start of an
// escape.
bool needsEscape(unsigned char c) { return c == '%' || c == QDRZizaziDividerComponent[0] || c < 0x20 || c > 0x7e; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::string> QDRZizaziMagicCodeString(const std::vector<std::string>& components) {
    static const char digits[] = "0123456789ABCDEF";
    std::string code;
    for (size_t i = 0; i < components.size(); ++i) {
        if (i) code += QDRZizaziDividerComponent;
        // Unsigned, so c >> 4 stays within 0 to 15 for bytes from 0x80 up: 0xE9 becomes %E9.
        for (unsigned char c : components[i]) {
            if (needsEscape(c)) {
                code += '%';
                code += digits[c >> 4];
                code += digits[c & 15];
            } else {
                code += static_cast<char>(c);
            }
        }
    }
    // Measured after escaping, which can triple a component's length.
    if (code.size() > QDRZizaziMagicCodeMaxBytes) return std::nullopt;
    return code;
}

std::vector<std::string> QDRZizaziMagicCodeDecoder::componentsOfCode(const std::string& code) {
    if (code.empty() || code.size() > QDRZizaziMagicCodeMaxBytes) return {};
    std::vector<std::string> components(1);
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == QDRZizaziDividerComponent[0]) {
            components.emplace_back();
        } else if (c == '%') {
            // Both digits must lie inside the code. For "%4", i + 2 equals the size of 2, and the
            // whole code is rejected rather than partly decoded.
            if (i + 2 >= code.size()) return {};
            const int high = hexValue(code[i + 1]), low = hexValue(code[i + 2]);
            if (high < 0 || low < 0) return {};
            components.back() += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            components.back() += c;
        }
    }
    return components;
}

std::optional<KQData> QDROOBDataFromHexString(const std::string& hex) {
    // The exact length also guarantees an even count, so hex[i + 1] stays in range.
    if (hex.size() != 2 * QDRZizaziOOBKeyLength) return std::nullopt;
    KQData bytes;
    bytes.reserve(QDRZizaziOOBKeyLength);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = hexValue(hex[i]), low = hexValue(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return bytes;
}

bool QDRZizaziIsUsableSetupName(const std::string& name) {
    // The limit counts bytes, not characters. With separators and dot names refused below, an
    // accepted name is a single path component.
    if (name.empty() || name.size() > 64) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
    return name != "." && name != "..";
}

bool QDRIsInternalInstall() { return KQDeviceAnswers::isInternalInstall(); }

bool QDRLogPerformanceMetrics() { return QDRZizaziPerformanceMonitor::isRecordingMetrics(); }
