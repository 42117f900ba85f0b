#pragma once
#include "codec/register_map.h"

#include <array>
#include <cstdint>

namespace zpvsim {

// The controller's thirteen holding registers, in wire order.
enum Register : int {
    kTemperature = 0,      // measured, hundredths of a degree C
    kHumidity = 1,         // measured, hundredths of %RH
    kRelays = 2,           // bit 0 relay 1 engaged, bit 1 relay 2 engaged
    kTempUpper = 3,
    kTempLower = 4,
    kTempHysteresis = 5,
    kTempCorrection = 6,
    kHumUpper = 7,
    kHumLower = 8,
    kHumHysteresis = 9,
    kHumCorrection = 10,
    kMode = 11,            // 1 heating + humidifying, 2 cooling + dehumidifying
    kBaud = 12,
    kRegisterCount = zpv::kRegisterCount,
};

enum class WriteResult { Stored, NotWritable, BadValue };

bool isSupportedBaud(unsigned baud);

// Values as the controller keeps them: settings are the raw 16-bit words the
// master wrote (returned unchanged), the measured rows and the relays are
// derived from the climate and the settings.
class Registers {
public:
    explicit Registers(unsigned baud);

    std::uint16_t value(int reg) const { return m_values[static_cast<std::size_t>(reg)]; }

    // The climate before correction, in hundredths. Re-derives the measured rows
    // and the relays.
    void setClimate(int temperature, int humidity);

    // Registers 3..12 only; the baud register takes only the five rates.
    WriteResult write(int reg, std::uint16_t value);

    unsigned baud() const { return m_values[kBaud]; }

private:
    void update();

    std::array<std::uint16_t, kRegisterCount> m_values{};
    int m_temperature = 2534;
    int m_humidity = 6000;
};

// A signed setting or measurement from its register word: the controller
// stores a negative x as 65535 + x, so words above 32768 are negative.
int decodeSigned(std::uint16_t word);
// The inverse, for a measured value (kept within one word).
std::uint16_t encodeSigned(int value);

} // namespace zpvsim
