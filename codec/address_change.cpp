/*
 * Parses both address texts, rounds them down and range-checks them; the first failed test sets
 * the refusal and leaves both address bytes 0, so the order of the tests matters.
 */
#include "codec/address_change.h"

#include "codec/number_text.h"

namespace zpv {

AddressChange checkAddressChange(std::string_view oldText, std::string_view newText)
{
    AddressChange out;
    const auto oldNumber = parseNumber(oldText);
    if (!oldNumber) {
        out.refusal = AddressRefusal::OldNotNumeric;
        return out;
    }
    const auto newNumber = parseNumber(newText);
    if (!newNumber) {
        out.refusal = AddressRefusal::NewNotNumeric;
        return out;
    }
    // A new address of 250.9 becomes 250 and passes; 0.5 becomes 0 and is refused.
    const double oldAddress = wholePart(*oldNumber);
    const double newAddress = wholePart(*newNumber);
    if (oldAddress == 0.0 || newAddress == 0.0)
        out.refusal = AddressRefusal::ZeroAddress;
    else if (newAddress > 250.0)
        out.refusal = AddressRefusal::NewAbove250;
    else if (oldAddress < 0.0 || oldAddress > 255.0)
        out.refusal = AddressRefusal::OldOutOfRange;
    else if (newAddress < 0.0)
        out.refusal = AddressRefusal::NewNegative;
    if (out.refusal != AddressRefusal::None)
        return out;
    // The tests leave 1..255 and 1..250, so both casts fit a byte.
    out.oldAddress = static_cast<std::uint8_t>(oldAddress);
    out.newAddress = static_cast<std::uint8_t>(newAddress);
    return out;
}

} // namespace zpv
