#pragma once
#include "codec/request_frame.h"
#include "sim/modbus_slave.h"
#include "sim/registers.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zpvsim {

// The controllers on one line, each with its own registers. Every one hears
// every request; when several answer at once their bytes overlay on the wire
// into a CRC-broken frame, as on a real RS-485 line.
class StationBus {
public:
    StationBus(const std::vector<std::uint8_t> &addresses, unsigned baud);

    void setClimate(int temperature, int humidity);
    // What the line carries back for one good request.
    SlaveReply handle(const zpv::Frame &request);
    // The bytes handle would put on the line, worked out on copies of the
    // controllers: nothing is carried out.
    std::vector<std::uint8_t> wouldReply(const zpv::Frame &request) const;

    std::size_t size() const { return m_stations.size(); }

private:
    struct Station {
        Registers registers;
        ModbusSlave slave;
        explicit Station(unsigned baud, std::uint8_t address) : registers(baud), slave(registers, address) {}
    };
    std::vector<std::unique_ptr<Station>> m_stations;
};

// Replies overlaid bit by bit (a driven 1 wins), padded to the longest; the
// CRC is broken should the overlay happen to make a good one.
std::vector<std::uint8_t> overlay(const std::vector<std::vector<std::uint8_t>> &replies);

} // namespace zpvsim
