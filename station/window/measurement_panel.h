// The measurement panel of the main window: each current the cycle measures, beside its
// limits from the product's settings and its unit, with a bar from the low limit (empty)
// to the high limit (full), in the colour of its verdict. It stays in view however far the
// result table scrolls.
#pragma once

enum class Measurement { OffCurrent, PowerOnCurrent };

// The limits and units of the settings, no value yet: at start-up, after the settings are
// confirmed, and at the start of each cycle.
void ShowMeasurementLimits();

// A measured value (uA for the off current, mA for the power-on current) and its verdict.
void ShowMeasurement(Measurement measurement, double value, bool passed);
