// The Host header the monitor answers; see request_host.h.
#include "request_host.h"

#include "monitor_options.h"

#include <algorithm>
#include <cctype>

bool HostAnswered(const std::string& listenHost, int port, const std::string& host)
{
    if (!IsLoopback(listenHost)) return true;
    std::string named = host;
    // The character passes through unsigned char because tolower is undefined for negative values,
    // which bytes above 127 can be.
    std::transform(named.begin(), named.end(), named.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const std::string& name :
         {listenHost, std::string("localhost"), std::string("127.0.0.1"), std::string("::1")}) {
        const std::string full = HostAndPort(name, port);
        // Clients leave out port 80, the default of http. Cutting at the last colon removes only
        // the port: "[::1]:80" becomes "[::1]".
        if (named == full || (port == 80 && named == full.substr(0, full.rfind(':')))) return true;
    }
    return false;
}

std::string HostAndPort(const std::string& host, int port)
{
    return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
}
