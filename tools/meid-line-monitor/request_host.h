// Which requests the monitor answers by the server they name in their Host header. A web
// page of any site can have its visitor's browser ask a name of that site that resolves to
// 127.0.0.1 (DNS rebinding) and read the answer as its own: on a loopback address the
// monitor therefore answers only requests that name that address or localhost. Pure
// functions over text.
#pragma once

#include <string>

// Whether a server listening on listenHost (a numeric address, or localhost) port port
// answers a request whose Host header is host: on a loopback address only when host names
// listenHost, localhost, 127.0.0.1 or [::1] with that port (or none for port 80), in any
// letter case; on any other address always.
bool HostAnswered(const std::string& listenHost, int port, const std::string& host);

// host:port as a URL names it: an IPv6 address in brackets.
std::string HostAndPort(const std::string& host, int port);
