/*
 * Joins the pairing fields into one colon-separated string, escaping each so that it can be split
 * again.
 */
#include "platform/kits/setupsupport/QDRPairingSupport.h"

namespace {

// "a:b" becomes "a%3Ab": the colon is 0x3A, giving digits 3 and A. '%' is escaped too, or a
// literal "%3A" would read as a colon. The unsigned char keeps bytes from 0x80 up out of the
// control range and the digit index within 0 to 15.
std::string escaped(const std::string& value) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if (c == ':' || c == '%' || c < 0x20) {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

std::string QDRPairingCodeStringWithBluetoothDataDeviceName(const std::string& bluetoothData,
                                                            const std::string& deviceName, const std::string& first,
                                                            const std::string& second) {
    // The device name goes before the Bluetooth data, the reverse of the parameters. Four empty
    // values give "1::::".
    return "1:" + escaped(deviceName) + ":" + escaped(bluetoothData) + ":" + escaped(first) + ":" + escaped(second);
}
