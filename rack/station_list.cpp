/*
 * Turns typed text into a list of station numbers and writes such a list back as compact text.
 * Parsing cuts the text into items, reads each as a number or a range, and stops at the first
 * fault with an empty list, the error and the item. What the writer gives for valid, distinct
 * stations parses back to the same list.
 */
#include "rack/station_list.h"

#include <algorithm>
#include <set>

namespace zpv::rack {

namespace {

// Whole decimal digits only; -1 when not, or beyond any station.
int number(const std::string &s)
{
    // Six digits at most keep stoi from overflowing, and signs are turned away, so -1 can only
    // mean a bad item.
    if (s.empty() || s.size() > 6 || s.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(s);
}

std::vector<std::string> items(std::string text)
{
    // Full-width commas and the ideographic comma separate as the ASCII one does.
    for (const std::string wide : {"，", "、"}) {
        for (std::size_t at; (at = text.find(wide)) != std::string::npos;)
            text.replace(at, wide.size(), ",");
    }
    std::vector<std::string> out;
    std::string cur;
    for (char c : text) {
        if (c == ',' || c == ' ' || c == '\t') {
            if (!cur.empty())
                out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

} // namespace

StationList parseStationList(const std::string &text)
{
    StationList list;
    std::set<int> seen;
    for (const std::string &item : items(text)) {
        const auto dash = item.find('-');
        int from = 0, to = 0;
        if (dash == std::string::npos) {
            from = to = number(item);
        } else {
            from = number(item.substr(0, dash));
            // "3-" leaves an empty second half and "1-2-3" leaves "2-3", so number() refuses both.
            to = number(item.substr(dash + 1));
        }
        if (from < 0 || to < 0 || to < from) {
            list = {{}, ListError::NotNumber, item};
            return list;
        }
        // from <= to holds by now, so testing the two ends covers the whole range and bounds the
        // loop below.
        if (from < kFirstStation || to > kLastStation) {
            list = {{}, ListError::OutOfRange, item};
            return list;
        }
        for (int s = from; s <= to; ++s) {
            if (!seen.insert(s).second) {
                list = {{}, ListError::Twice, std::to_string(s)};
                return list;
            }
            list.stations.push_back(s);
        }
    }
    if (list.stations.empty())
        list.error = ListError::Empty;
    return list;
}

std::string stationListText(const std::vector<int> &stations)
{
    std::string out;
    for (std::size_t i = 0; i < stations.size();) {
        std::size_t j = i;
        while (j + 1 < stations.size() && stations[j + 1] == stations[j] + 1)
            ++j;
        if (!out.empty())
            out += ", ";
        out += std::to_string(stations[i]);
        // A run of two stays a pair: 4, 5 gives "4, 5", while 4, 5, 6 gives "4-6".
        if (j > i)
            out += (j == i + 1 ? ", " : "-") + std::to_string(stations[j]);
        i = j + 1;
    }
    return out;
}

} // namespace zpv::rack
