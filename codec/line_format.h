#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How characters go on the serial line, the controller's speeds, and the time
// bytes and the silence between frames take on it.
namespace zpv {

// The controller's five line speeds, in the order the baud lists show them.
constexpr std::array<int, 5> kRates = {2400, 4800, 9600, 19200, 38400};

// Whether rate is one of the five.
bool isControllerRate(double rate);

enum class Parity : std::uint8_t { None, Even, Odd };

struct LineFormat {
    int rate = 9600;
    Parity parity = Parity::None;
    int dataBits = 8; // 7 or 8
    int stopBits = 1; // 1 or 2

    // Start bit, data bits, parity bit, stop bits.
    int bitsPerChar() const { return 1 + dataBits + (parity == Parity::None ? 0 : 1) + stopBits; }
    bool operator==(const LineFormat &o) const
    {
        return rate == o.rate && parity == o.parity && dataBits == o.dataBits && stopBits == o.stopBits;
    }
    bool operator!=(const LineFormat &o) const { return !(*this == o); }
};

// The controller's own format at `rate`: no parity, eight data bits, one stop bit.
constexpr LineFormat controllerFormat(int rate) { return LineFormat{rate, Parity::None, 8, 1}; }

// The settings text, "9600,N,8,1", as the serial control and saved files hold it.
std::string lineFormatText(const LineFormat &f);

// Reads a settings text: four comma-separated fields, blanks around each
// allowed; a rate of 1..7 digits within 50..4000000, parity N, E or O in
// either case, 7 or 8 data bits, 1 or 2 stop bits. Anything else: empty.
std::optional<LineFormat> parseLineFormat(std::string_view text);

// Milliseconds `chars` characters hold the line (0 at a rate of 0 or less).
double lineTimeMs(double chars, const LineFormat &f);

// The silence that has to separate two frames: 3.5 characters.
constexpr double kFrameGapChars = 3.5;

// That silence in whole milliseconds, rounded up, never less than 2.
int frameGapMs(const LineFormat &f);

} // namespace zpv
