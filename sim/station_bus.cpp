/*
 * Simulates several controllers sharing one serial line. Each station pairs a register set with a
 * slave that works on it, and a request is offered in turn to each station that still answers. The
 * replies are merged into what the line would carry: nothing, one untouched reply, or a collision.
 * Shared room values plus a station's offset and drift give its readings, refreshed just before a
 * read addressed to it.
 */
#include "sim/station_bus.h"

#include "codec/crc16.h"

#include <algorithm>

namespace zpvsim {

StationBus::StationBus(const std::vector<std::uint8_t> &addresses, unsigned baud)
{
    // Held by pointer so a station stays put as the vector grows; its slave is built over its own
    // registers.
    for (std::uint8_t a : addresses)
        m_stations.push_back(std::make_unique<Station>(baud, a));
}

void StationBus::setClimate(int temperature, int humidity)
{
    m_temperature = temperature;
    m_humidity = humidity;
    for (auto &s : m_stations)
        s->registers.setClimate(temperature + s->offsetT + s->driftPerRead * int(s->reads), humidity + s->offsetH);
}

StationBus::Station *StationBus::find(std::uint8_t address)
{
    for (auto &s : m_stations)
        if (s->slave.address() == address)
            return s.get();
    return nullptr;
}

void StationBus::setOffset(std::uint8_t address, int temperature, int humidity)
{
    if (Station *s = find(address)) {
        s->offsetT = temperature;
        s->offsetH = humidity;
    }
    // Pushes the new offset into the registers at once; an unknown address changes nothing.
    setClimate(m_temperature, m_humidity);
}

void StationBus::setDrift(std::uint8_t address, int perRead)
{
    if (Station *s = find(address))
        s->driftPerRead = perRead;
}

void StationBus::setDeath(std::uint8_t address, unsigned reads)
{
    if (Station *s = find(address))
        s->answersLeft = long(reads);
}

void StationBus::spreadOffsets()
{
    // Steps of 3 hundredths and 7 hundredths, cycling so neighbours differ.
    for (std::size_t i = 1; i < m_stations.size(); ++i) {
        // Station 1 gets +3 and 0, station 2 gets -9 and +28; the pattern repeats after nine.
        m_stations[i]->offsetT = 3 * (int((i * 5) % 9) - 4);
        m_stations[i]->offsetH = 7 * (int((i * 4) % 9) - 4);
    }
    setClimate(m_temperature, m_humidity);
}

SlaveReply StationBus::handle(const zpv::Frame &request)
{
    std::vector<std::vector<std::uint8_t>> replies;
    SlaveReply out;
    // A read of a controller's registers, by its own address.
    const bool read = request[1] == 3 && request[0] != 250;
    for (auto &s : m_stations) {
        // A station with no answers left also ignores writes, so its registers stay as they were.
        if (s->answersLeft == 0)
            continue;
        const bool itsRead = read && request[0] == s->slave.address();
        // Uses the count before this read: with a drift of 5, the first read adds 0 and the third
        // adds 10.
        if (itsRead)
            s->registers.setClimate(m_temperature + s->offsetT + s->driftPerRead * int(s->reads),
                                    m_humidity + s->offsetH);
        SlaveReply r = s->slave.handle(request);
        // A read left unanswered neither advances the drift nor uses up an answer.
        if (itsRead && !r.bytes.empty()) {
            ++s->reads;
            if (s->answersLeft > 0)
                --s->answersLeft;
        }
        if (r.newBaud)
            out.newBaud = r.newBaud;
        if (!r.bytes.empty())
            replies.push_back(std::move(r.bytes));
    }
    if (replies.size() == 1)
        out.bytes = std::move(replies.front());
    else if (replies.size() > 1)
        out.bytes = overlay(replies);
    return out;
}

std::vector<std::uint8_t> StationBus::wouldReply(const zpv::Frame &request) const
{
    // Handling the request changes counters and possibly registers, so it runs on a throwaway bus.
    // A new Station field that affects replies must be copied below too.
    StationBus copy({}, 0);
    copy.m_temperature = m_temperature;
    copy.m_humidity = m_humidity;
    for (const auto &s : m_stations) {
        copy.m_stations.push_back(std::make_unique<Station>(0, s->slave.address()));
        copy.m_stations.back()->registers = s->registers;
        copy.m_stations.back()->offsetT = s->offsetT;
        copy.m_stations.back()->offsetH = s->offsetH;
        copy.m_stations.back()->driftPerRead = s->driftPerRead;
        copy.m_stations.back()->answersLeft = s->answersLeft;
        copy.m_stations.back()->reads = s->reads;
    }
    return copy.handle(request).bytes;
}

std::vector<std::uint8_t> overlay(const std::vector<std::vector<std::uint8_t>> &replies)
{
    std::vector<std::uint8_t> out;
    for (const auto &r : replies) {
        out.resize(std::max(out.size(), r.size()), 0);
        for (std::size_t i = 0; i < r.size(); ++i)
            out[i] |= r[i];
    }
    if (out.size() >= 3) {
        // The CRC travels low byte first; flipping the last byte guarantees a mismatch.
        const std::uint16_t crc = zpv::crc16Modbus(out.data(), out.size() - 2);
        if (out[out.size() - 2] == (crc & 0xFF) && out.back() == (crc >> 8))
            out.back() ^= 0xFF;
    }
    return out;
}

} // namespace zpvsim
