// The Host header the monitor answers; see request_host.h.
#include "request_host.h"

#include "monitor_options.h"

#include <algorithm>
#include <cctype>

bool HostAnswered(const std::string& listenHost, int port, const std::string& host)
{
    if (!IsLoopback(listenHost)) return true;
    std::string named = host;
    std::transform(named.begin(), named.end(), named.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::string listening = listenHost.find(':') != std::string::npos ? "[" + listenHost + "]" : listenHost;
    const std::string withPort = ":" + std::to_string(port);
    for (const std::string& name :
         {listening, std::string("localhost"), std::string("127.0.0.1"), std::string("[::1]")})
        if (named == name + withPort || (port == 80 && named == name)) return true;
    return false;
}
