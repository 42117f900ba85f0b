#pragma once
#include <string>
#include <vector>

namespace zpv::rack {

// The stations a rack can hold: a read request's own range, without the
// broadcast and the address read's 250.
constexpr int kFirstStation = 1;
constexpr int kLastStation = 247;

enum class ListError {
    None,
    Empty,      // nothing given
    NotNumber,  // an item that is no station or range ("x", "3-", "8-2")
    OutOfRange, // a station outside 1..247
    Twice,      // a station given twice
};

struct StationList {
    std::vector<int> stations; // in the order given
    ListError error = ListError::None;
    std::string item;          // the item at fault, as typed
};

// "1-8, 12, 42": stations and ranges separated by commas (ASCII or full
// width) or blanks.
StationList parseStationList(const std::string &text);

// The list written back compactly, runs as ranges: "1-8, 12, 42".
std::string stationListText(const std::vector<int> &stations);

} // namespace zpv::rack
