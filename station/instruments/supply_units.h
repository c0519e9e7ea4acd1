// The supply's operating values, each with its unit, and the changes between the units the
// station's currents are kept in. The supply is set in volts and amperes; the drivers read
// currents into milliamperes (Current_Feedback, Sleep_Current), and the product's
// off-current limits are whole microamperes.
#pragma once

// The handset's battery, as the supply stands in for it.
constexpr double kBatteryVolts = 3.8;
// The main output's current limit while the handset is powered up.
constexpr double kPowerUpLimitAmperes = 2.0;
// The second output at power-up: no voltage on the power key, the press's current limit.
constexpr double kKeyReleasedVolts = 0.0;
// The current limit while the second output presses the power key, and once the handset
// is on and its power-on current is measured (also what the second output's switching off
// passes, not sent).
constexpr double kKeyPressLimitAmperes = 0.5;
constexpr double kPowerOnLimitAmperes = 1.0;

constexpr double kMilliamperesPerAmpere = 1000;
constexpr double kMicroamperesPerMilliampere = 1000;

constexpr double MilliamperesFromMicroamperes(double microamperes)
{
    return microamperes / kMicroamperesPerMilliampere;
}

constexpr double MicroamperesFromMilliamperes(double milliamperes)
{
    return milliamperes * kMicroamperesPerMilliampere;
}
