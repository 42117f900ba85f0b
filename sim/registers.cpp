/*
 * Keeps the controller's register words and works out the measured rows and relay states from
 * them. Settings are stored as raw words, and the constructor, setClimate() and write() each
 * finish with update(), so a reader finds derived rows that match the current climate and
 * settings. The relay word is both a result and the memory for the next update, which is what
 * makes the dead band work.
 */
#include "sim/registers.h"

#include "codec/line_format.h"

#include <algorithm>

namespace zpvsim {

namespace {

constexpr std::uint16_t kRelay1 = 1;
constexpr std::uint16_t kRelay2 = 2;

// One relay with a dead band: engaged past `on`, released past `off`, and
// otherwise left as it was, so it does not chatter at the limit.
bool relayAfter(bool engaged, bool pastOn, bool pastOff)
{
    // With a lower limit of 2000 and a hysteresis of 100, heating starts below 2000 and stops
    // above 2100; at 2050 the relay keeps its state.
    if (pastOn)
        return true;
    if (pastOff)
        return false;
    return engaged;
}

} // namespace

bool isSupportedBaud(unsigned baud)
{
    return zpv::isControllerRate(baud);
}

int decodeSigned(std::uint16_t word)
{
    // 65534 gives -1 and 65520 gives -15. The offset is 65535, not the 65536 of two's complement,
    // so a plain cast to a signed type would be off by one.
    return word > 32768 ? int(word) - 65535 : int(word);
}

std::uint16_t encodeSigned(int value)
{
    // The tool reads measured words above 20000 as negative: keep within that.
    value = std::clamp(value, -15000, 20000);
    // -15 becomes 65520, and the lower clamp -15000 becomes 50535, which decodeSigned() turns back
    // into -15000.
    return static_cast<std::uint16_t>(value < 0 ? 65535 + value : value);
}

Registers::Registers(unsigned baud)
{
    m_values[kTempUpper] = 3000;
    m_values[kTempLower] = 2000;
    m_values[kTempHysteresis] = 100;
    m_values[kTempCorrection] = 0;
    m_values[kHumUpper] = 7000;
    m_values[kHumLower] = 5000;
    m_values[kHumHysteresis] = 200;
    m_values[kHumCorrection] = 0;
    m_values[kMode] = 1;
    m_values[kBaud] = static_cast<std::uint16_t>(baud);
    update();
}

void Registers::setClimate(int temperature, int humidity)
{
    m_temperature = temperature;
    m_humidity = humidity;
    update();
}

WriteResult Registers::write(int reg, std::uint16_t value)
{
    if (reg < kTempUpper || reg >= kRegisterCount)
        return WriteResult::NotWritable;
    if (reg == kBaud && !isSupportedBaud(value))
        return WriteResult::BadValue;
    // The comparison needs the old mode, so it has to come before the store. Writing the same mode
    // again leaves the relays as they are.
    if (reg == kMode && value != m_values[kMode])
        m_values[kRelays] = 0; // a new mode starts from released relays
    m_values[static_cast<std::size_t>(reg)] = value;
    update();
    return WriteResult::Stored;
}

void Registers::update()
{
    const int t = m_temperature + decodeSigned(m_values[kTempCorrection]);
    const int h = m_humidity + decodeSigned(m_values[kHumCorrection]);
    m_values[kTemperature] = encodeSigned(t);
    m_values[kHumidity] = encodeSigned(h);
    // Decoded back from the stored words, so the relays act on the corrected and clamped values
    // that a master reads, not on the raw climate.
    const int tShown = decodeSigned(m_values[kTemperature]);
    const int hShown = decodeSigned(m_values[kHumidity]);

    const int tUpper = decodeSigned(m_values[kTempUpper]);
    const int tLower = decodeSigned(m_values[kTempLower]);
    const int tHyst = decodeSigned(m_values[kTempHysteresis]);
    const int hUpper = decodeSigned(m_values[kHumUpper]);
    const int hLower = decodeSigned(m_values[kHumLower]);
    const int hHyst = decodeSigned(m_values[kHumHysteresis]);

    // The previous states matter only inside the dead band, where relayAfter() returns them
    // unchanged.
    bool r1 = m_values[kRelays] & kRelay1;
    bool r2 = m_values[kRelays] & kRelay2;
    switch (m_values[kMode]) {
    case 1: // relay 1 heats, relay 2 humidifies
        r1 = relayAfter(r1, tShown < tLower, tShown > tLower + tHyst);
        r2 = relayAfter(r2, hShown < hLower, hShown > hLower + hHyst);
        break;
    case 2: // relay 1 cools, relay 2 dehumidifies
        r1 = relayAfter(r1, tShown > tUpper, tShown < tUpper - tHyst);
        r2 = relayAfter(r2, hShown > hUpper, hShown < hUpper - hHyst);
        break;
    default: // no control mode: nothing runs
        r1 = r2 = false;
        break;
    }
    m_values[kRelays] = static_cast<std::uint16_t>((r1 ? kRelay1 : 0) | (r2 ? kRelay2 : 0));
}

} // namespace zpvsim
