// The thin VISA layer all instrument code goes through. Every function returns 1 on
// success and 0 on failure; a VISA call has failed when its status is negative, and the
// function then leaves the VISA description of that status in the error record passed to
// it and returns at once. Commands are written exactly as given: they are sent as the
// argument of "%s", never used as a format. Responses are read up to the instrument's end
// of message into the caller's buffer, cut to its size less one, always terminated.
#pragma once

#include "visa.h"

#include <cstddef>

// The instrument error record: the description of the status of the last failed call.
struct InstrumentError {
    char statusDesc[1024];
};

// The station's error record. It lives in a namespace of its own because the C library
// exports a function named error, which a global object of that name would shadow at link time.
namespace instruments {
extern InstrumentError error;
}
using instruments::error;

int TS_viPrintf(ViSession vi, const char* command, InstrumentError& err);
int TS_viScanf(ViSession vi, char* response, std::size_t responseSize, InstrumentError& err);
int TS_viQueryf(ViSession vi, const char* command, char* response, std::size_t responseSize, InstrumentError& err);

// Chooses the VISA that serves the run (visa_library.h) and opens its default resource manager.
int TS_viOpenRM(ViSession* rm, InstrumentError& err);

// Opens "GPIB<board>::<primary>::<secondary>::INSTR" with no lock and an open time-out of 0.
int TS_viOpen(ViSession rm, ViSession* vi, int board, int primary, int secondary, InstrumentError& err);
int TS_viClose(ViSession vi, InstrumentError& err);

// 1 when a call on the session failed because its connection to the instrument was lost or
// broke (the instrument was switched off, restarted or unplugged), until the session is closed.
int TS_viConnectionLost(ViSession vi);

// Resets the instrument under a time-out of 30 s ("*RST", "*CLS", then "*OPC?" answered),
// then leaves the session's time-out at timeoutMs.
int TS_viReset(ViSession vi, int timeoutMs, InstrumentError& err);
