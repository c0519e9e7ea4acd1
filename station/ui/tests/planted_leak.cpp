// A leak planted in code of the station's kind under the window's event loop: a timer
// callback that fires inside one of the station's waits, started from a deferred call as a
// cycle is, drops a block of 4242 bytes. The sanitized build must report it with this file
// and fail the run (planted_leak_check.cmake checks that it does).
#include "delay.h"
#include "panel.h"

#include <QTimer>

#include <cstdlib>

namespace {

void PlantLeak()
{
    char* volatile block = static_cast<char*>(std::malloc(4242));
    block[0] = 1;
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!StartUserInterface(argc, argv)) return 2;
    PostDeferredCall([] {
        QTimer::singleShot(0, [] { PlantLeak(); });
        Delay(0.05);
        QuitUserInterface(0);
    });
    const int result = RunUserInterface();
    CloseUserInterface();
    return result;
}
