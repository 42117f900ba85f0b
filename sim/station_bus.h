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

    // The room every controller stands in; each reads it with its own
    // offset and drift.
    void setClimate(int temperature, int humidity);
    // Controller `address` reads its room this much off (hundredths).
    void setOffset(std::uint8_t address, int temperature, int humidity);
    // Controller `address` reads `perRead` hundredths of a degree more at
    // each read of its registers than at the one before.
    void setDrift(std::uint8_t address, int perRead);
    // Controller `address` answers `reads` reads of its registers, then
    // nothing at all.
    void setDeath(std::uint8_t address, unsigned reads);
    // A small offset of its own for every controller after the first, so a
    // rack's readings differ as real sensors do (within ±0.12 ℃, ±0.3 %RH).
    void spreadOffsets();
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
        int offsetT = 0, offsetH = 0;
        int driftPerRead = 0;
        long answersLeft = -1; // reads still answered; -1: no end
        unsigned reads = 0;    // reads of its registers answered
        explicit Station(unsigned baud, std::uint8_t address) : registers(baud), slave(registers, address) {}
    };
    Station *find(std::uint8_t address);
    int m_temperature = 2534, m_humidity = 6000;
    std::vector<std::unique_ptr<Station>> m_stations;
};

// Replies overlaid bit by bit (a driven 1 wins), padded to the longest; the
// CRC is broken should the overlay happen to make a good one.
std::vector<std::uint8_t> overlay(const std::vector<std::vector<std::uint8_t>> &replies);

} // namespace zpvsim
