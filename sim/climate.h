#pragma once

namespace zpvsim {

// The room around the sensor, in hundredths, before the controller's correction.
struct Climate {
    int temperature;
    int humidity;
};

// The fixed room of --steady, so replies are byte-exact in tests.
constexpr Climate kSteadyClimate{2534, 6000};

// A slow, smooth drift around 25 C and 60 %RH, seconds after the start. A
// function of time alone, so a run can be replayed.
Climate driftingClimate(double seconds);

} // namespace zpvsim
