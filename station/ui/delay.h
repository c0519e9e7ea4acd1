// Waits that keep the window painting and answering while the station waits on a handset
// or an instrument.
#pragma once

// Waits the given seconds, processing the window's events meanwhile.
void Delay(double seconds);

// Lets the window draw and handle the events that are waiting.
void ProcessSystemEvents();

// Lets the window draw and run its timers only: the operator's input stays queued until
// the event loop takes it, for waits inside an exchange that must not be re-entered.
void ProcessDrawEvents();
