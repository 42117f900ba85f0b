#include "sim/station_bus.h"

#include "codec/crc16.h"

#include <algorithm>

namespace zpvsim {

StationBus::StationBus(const std::vector<std::uint8_t> &addresses, unsigned baud)
{
    for (std::uint8_t a : addresses)
        m_stations.push_back(std::make_unique<Station>(baud, a));
}

void StationBus::setClimate(int temperature, int humidity)
{
    for (auto &s : m_stations)
        s->registers.setClimate(temperature, humidity);
}

SlaveReply StationBus::handle(const zpv::Frame &request)
{
    std::vector<std::vector<std::uint8_t>> replies;
    SlaveReply out;
    for (auto &s : m_stations) {
        SlaveReply r = s->slave.handle(request);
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
    StationBus copy({}, 0);
    for (const auto &s : m_stations) {
        copy.m_stations.push_back(std::make_unique<Station>(0, s->slave.address()));
        copy.m_stations.back()->registers = s->registers;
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
        const std::uint16_t crc = zpv::crc16Modbus(out.data(), out.size() - 2);
        if (out[out.size() - 2] == (crc & 0xFF) && out.back() == (crc >> 8))
            out.back() ^= 0xFF;
    }
    return out;
}

} // namespace zpvsim
