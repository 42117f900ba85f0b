#pragma once
#include <array>
#include <cstdint>

// The controller's thirteen registers, in wire order: what each is called,
// its unit, the hint beside its row, how its word becomes a number, and which
// setting button writes it.
namespace zpv {

constexpr int kRegisterCount = 13;

enum RegisterRow : int {
    kRowTemperature = 0,
    kRowHumidity = 1,
    kRowRelays = 2,
    kRowTempUpper = 3,
    kRowTempLower = 4,
    kRowTempHysteresis = 5,
    kRowTempCorrection = 6,
    kRowHumUpper = 7,
    kRowHumLower = 8,
    kRowHumHysteresis = 9,
    kRowHumCorrection = 10,
    kRowMode = 11,
    kRowRate = 12,
};

// How a register's word (0..65534; 65535 reads as 0) becomes its number.
enum class Scaling : std::uint8_t {
    Measured, // hundredths; words above 20000 are negative, word - 65535
    Whole,    // the word itself
    Setting,  // hundredths; words above 32768 are negative, word - 65536
};

struct RegisterInfo {
    const char *name;      // the row's caption and the records' column
    const char *unit;      // "℃", "%RH", "bit/s", or empty
    const char *rangeHint; // what the window shows beside the row, the meaning of its values
    Scaling scaling;
    int writeIndex;        // the setting button (cmdSet index) that writes it; -1: read only
    bool hundredths() const { return scaling != Scaling::Whole; }
};

inline constexpr std::array<RegisterInfo, kRegisterCount> kRegisterMap = {{
    {"温度值", "℃", "", Scaling::Measured, -1},
    {"湿度值", "%RH", "", Scaling::Measured, -1},
    {"继电状态", "", "0-未吸合 1-继电器1吸合 2-继电器2吸合 3-继电器都吸合", Scaling::Whole, -1},
    {"温度上限", "℃", "值范围为：0.10到100.00", Scaling::Setting, 0},
    {"温度下限", "℃", "值范围为：0.10到99.99", Scaling::Setting, 1},
    {"温度回差", "℃", "值范围为：-10.00到10.00", Scaling::Setting, 2},
    {"温度校正", "℃", "值范围为：-10.00到10.00", Scaling::Setting, 3},
    {"湿度上限", "%RH", "值范围为：0.10到100.00", Scaling::Setting, 4},
    {"湿度下限", "%RH", "值范围为：0.10到99.99", Scaling::Setting, 5},
    {"湿度回差", "%RH", "值范围为：-10.00到10.00", Scaling::Setting, 6},
    {"湿度校正", "%RH", "值范围为：-10.00到10.00", Scaling::Setting, 7},
    {"控制模式", "", "1-加热加湿 2-降温除湿", Scaling::Whole, 8},
    {"波特率", "bit/s", "值:2400,4800,9600,19200,38400", Scaling::Whole, 9},
}};

// The register a setting button writes (writeIndex 0..9), -1 for any other index.
constexpr int registerOfWriteIndex(int writeIndex)
{
    for (int k = 0; k < kRegisterCount; ++k)
        if (kRegisterMap[std::size_t(k)].writeIndex == writeIndex && writeIndex >= 0)
            return k;
    return -1;
}

// The register's word as the number its row shows, before rounding to text:
// whole, or in hundredths, with the sign its scaling gives.
std::int32_t signedWord(int row, std::int32_t word);

} // namespace zpv
