// The verdict display of the main window: its whole box in the colour of the verdict, so
// that it reads from a metre away, PASS white on green, FAIL white on red, "Testing" and the
// ready state on a neutral field. With VerdictHoldSeconds above 0 a verdict gives way to
// the ready state after so many seconds; otherwise it stays until the next start.
#pragma once

enum class VerdictState { Ready, Connecting, Testing, Pass, Fail };

// Text and field colours as 0xRRGGBB.
struct VerdictColors {
    int text;
    int field;
};

VerdictColors ColorsOf(VerdictState state);

// Shows the state on the main panel's verdict display. A PASS or FAIL shown is followed by
// the ready hint in the status line; it gives way to the ready state after
// VerdictHoldSeconds when that is above 0 and nothing else has been shown meanwhile.
void ShowVerdict(VerdictState state);

// The state shown last.
VerdictState ShownVerdict();

// Puts the display's state back as at program start.
void ResetVerdictDisplay();
