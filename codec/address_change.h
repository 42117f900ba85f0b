#pragma once
#include <cstdint>
#include <string_view>

namespace zpv {

// The address change's tests, in the order they are made.
enum class AddressRefusal {
    None,
    OldNotNumeric,
    NewNotNumeric,
    ZeroAddress,   // either address rounds down to 0
    NewAbove250,
    OldOutOfRange, // rounds down below 0 or above 255: does not fit the byte
    NewNegative,
};

struct AddressChange {
    AddressRefusal refusal = AddressRefusal::None;
    std::uint8_t oldAddress = 0;
    std::uint8_t newAddress = 0;
};

// Both texts rounded down to whole numbers. 250 is a valid new address; the old
// one has no upper test of its own beyond fitting a byte.
AddressChange checkAddressChange(std::string_view oldText, std::string_view newText);

} // namespace zpv
