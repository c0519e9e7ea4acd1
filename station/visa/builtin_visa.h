// Our own VISA, which serves when no system VISA library is installed. It opens every
// resource name of resource_name.h: SCPI sockets and serial lines, VXI-11 instruments and
// LAN/GPIB gateways, USBTMC instruments and GPIB instruments behind Prologix-style
// controllers, each through its transport (transports/). A GPIB name, and any other name,
// is first looked up as an alias, as VISA installations alias resources; a GPIB name
// without one fails with a status that says so. A write sends one whole message (a line
// feed is added when it ends without one, the way a GPIB write ends with END); every read
// takes one message and waits at most the session's VI_ATTR_TMO_VALUE (2000 ms when
// opened). An answer that came too late is never read as the answer to a later query.
//
// Formatted I/O understands what the station sends: literal text and "%s" to write, and
// "%#t" to read one message into a buffer whose size the ViInt32 argument gives (on return
// it holds the count stored; the rest of a longer message is dropped).
#pragma once

#include "visa.h"

#include <functional>
#include <string>

const VisaFunctions& BuiltinVisa();

// Gives the resource an alias stands for, or an empty text when it has none.
using VisaAliasResolver = std::function<std::string(const std::string& resource)>;

// Installs the alias lookup our own VISA opens resources through (none at start).
void SetVisaAliasResolver(VisaAliasResolver resolver);
