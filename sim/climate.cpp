#include "sim/climate.h"

#include <cmath>

namespace zpvsim {

Climate driftingClimate(double seconds)
{
    constexpr double kTwoPi = 6.283185307179586;
    // Periods of minutes and unrelated to each other, so the two rows do not
    // move in lockstep; amplitudes stay inside the default limits.
    const double t = 2500.0 + 150.0 * std::sin(kTwoPi * seconds / 240.0)
                   + 20.0 * std::sin(kTwoPi * seconds / 37.0);
    const double h = 6000.0 + 400.0 * std::sin(kTwoPi * seconds / 420.0 + 1.0)
                   + 30.0 * std::sin(kTwoPi * seconds / 53.0);
    return Climate{static_cast<int>(std::lround(t)), static_cast<int>(std::lround(h))};
}

} // namespace zpvsim
