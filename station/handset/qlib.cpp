// The ten diagnostic-library calls over the serial port. Keeps the table of live
// connections (each with its port, its frame decoder and its factory-test values), the
// port pattern, and the exchange: discard stale input, send one frame, and take the first
// packet that answers the request before the deadline.
#include "qlib.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "diag_frame.h"
#include "diag_packets.h"
#include "link_idle.h"
#include "port_pattern.h"
#include "serial_port.h"

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds kExchangeTimeout = 1000ms;
// A handset on the link answers a version request within milliseconds; one that has not
// answered by then is not there, and the cycle's reconnections need not wait out a second.
constexpr std::chrono::milliseconds kVersionTimeout = 300ms;
constexpr const char* kDefaultPattern = "/dev/ttyUSB%d";

struct Connection {
    diag::SerialPort port;
    diag::FrameDecoder decoder;
    // Command code and mode id of this connection's factory-test requests.
    std::int16_t command_code = diag::kCmdSubsystemDispatch;
    std::int16_t mode_id = 0;
    bool busy = false;
    bool dropped = false; // disconnected while busy: closed once the call returns
};

std::map<QLIB_HANDLE, std::unique_ptr<Connection>> g_connections;
QLIB_HANDLE g_last_handle = 0;
std::string g_pattern = kDefaultPattern;
bool g_pattern_valid = true;

// Marks a connection busy for the one call that holds it; holds none when the connection is
// unknown, busy or dropped. A connection dropped meanwhile is closed when the call ends.
class BusyConnection {
public:
    explicit BusyConnection(QLIB_HANDLE handle) : handle_(handle)
    {
        const auto it = g_connections.find(handle);
        if (it == g_connections.end() || it->second->busy || it->second->dropped) return;
        conn_ = it->second.get();
        conn_->busy = true;
    }
    ~BusyConnection()
    {
        if (conn_ == nullptr) return;
        conn_->busy = false;
        if (conn_->dropped) g_connections.erase(handle_);
    }
    BusyConnection(const BusyConnection&) = delete;
    BusyConnection& operator=(const BusyConnection&) = delete;

    Connection* operator->() const { return conn_; }
    Connection& operator*() const { return *conn_; }
    explicit operator bool() const { return conn_ != nullptr; }

private:
    QLIB_HANDLE handle_;
    Connection* conn_ = nullptr;
};

enum class Outcome { kAnswer, kRefused, kNoAnswer };

Outcome Exchange(Connection& c, std::span<const std::uint8_t> request, std::chrono::milliseconds timeout,
                 diag::Packet& answer)
{
    const auto deadline = diag::Clock::now() + timeout;
    c.port.DiscardInput();
    c.decoder.Reset();
    // A leading flag ends whatever partial frame the handset may still hold.
    std::vector<std::uint8_t> frame{diag::kFlag};
    const auto body = diag::EncodeFrame(request);
    frame.insert(frame.end(), body.begin(), body.end());
    // After a slice of waiting that brought nothing the station's idle hook runs, and at
    // least once a slice while unrelated packets keep coming; a disconnect made there
    // ends the wait.
    auto idled = diag::Clock::now();
    const diag::SliceCallback between = [&c, &idled] {
        diag::RunIdleHook();
        idled = diag::Clock::now();
        return !c.dropped;
    };
    if (c.port.Write(frame, deadline, between) != diag::PortStatus::kOk) {
        return Outcome::kNoAnswer;
    }
    std::array<std::uint8_t, 512> buffer{};
    while (!c.dropped && diag::Clock::now() < deadline) {
        std::size_t got = 0;
        if (c.port.Read(buffer, got, deadline, between) != diag::PortStatus::kOk) return Outcome::kNoAnswer;
        for (diag::Packet& packet : c.decoder.Feed(std::span(buffer).first(got))) {
            switch (diag::MatchReply(request, packet)) {
            case diag::Reply::kAnswer: answer = std::move(packet); return Outcome::kAnswer;
            case diag::Reply::kRefused: return Outcome::kRefused;
            case diag::Reply::kUnrelated: break;
            }
        }
        if (diag::Clock::now() - idled >= diag::kWaitSlice && !between()) return Outcome::kNoAnswer;
    }
    return Outcome::kNoAnswer;
}

// The answer to the request within the timeout, or none.
std::optional<diag::Packet> Ask(Connection& c, const diag::Packet& request,
                                std::chrono::milliseconds timeout = kExchangeTimeout)
{
    diag::Packet answer;
    if (Exchange(c, request, timeout, answer) != Outcome::kAnswer) return std::nullopt;
    return answer;
}

std::uint8_t NvExchange(QLIB_HANDLE handle, std::uint8_t command, std::uint16_t item, std::uint8_t* read_into,
                        const std::uint8_t* write_from, int length, std::uint16_t* status)
{
    if (length < 0 || static_cast<std::size_t>(length) > diag::kNvDataSize || status == nullptr) return 0;
    BusyConnection c(handle);
    if (!c) return 0;
    const std::size_t n = static_cast<std::size_t>(length);
    const std::span<const std::uint8_t> payload =
        write_from ? std::span(write_from, n) : std::span<const std::uint8_t>();
    const auto request = diag::BuildNvRequest(command, item, payload);
    const auto answer = Ask(*c, request);
    if (!answer) return 0;
    const auto nv = diag::ParseNvPacket(*answer, command);
    if (!nv) return 0;
    if (read_into != nullptr) std::copy_n(nv->data.begin(), n, read_into);
    *status = nv->status;
    return 1;
}

void CopyText(const std::string& text, char* out)
{
    const std::size_t n = std::min<std::size_t>(text.size(), kQlibBuildTextSize - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

} // namespace

QLIB_HANDLE QLIB_ConnectServer(int ComPort)
{
    if (!g_pattern_valid) return 0;
    const auto path = diag::ExpandPortPattern(g_pattern, ComPort);
    if (!path) return 0;
    auto conn = std::make_unique<Connection>();
    if (!conn->port.Open(*path)) return 0;
    do {
        ++g_last_handle;
    } while (g_last_handle == 0 || g_connections.contains(g_last_handle));
    g_connections.emplace(g_last_handle, std::move(conn));
    return g_last_handle;
}

std::uint8_t QLIB_FTM_SET_COMMAND_CODE(QLIB_HANDLE handle, std::int16_t commandCode)
{
    BusyConnection c(handle);
    if (!c) return 0;
    c->command_code = commandCode;
    return 1;
}

std::uint8_t QLIB_IsPhoneConnected(QLIB_HANDLE handle)
{
    BusyConnection c(handle);
    if (!c) return 0;
    return Ask(*c, diag::BuildVersionRequest(), kVersionTimeout) ? 1 : 0;
}

std::uint8_t QLIB_FTM_SET_MODE_ID(QLIB_HANDLE handle, std::int16_t modeId)
{
    BusyConnection c(handle);
    if (!c) return 0;
    c->mode_id = modeId;
    return 1;
}

std::uint8_t QLIB_DIAG_EXT_BUILD_ID_F(QLIB_HANDLE handle, std::uint32_t* piMSM_HW_Version, std::uint32_t* piMobModel,
                                      char* softwareVersion, char* modelName)
{
    if (!piMSM_HW_Version || !piMobModel || !softwareVersion || !modelName) return 0;
    BusyConnection c(handle);
    if (!c) return 0;
    const auto answer = Ask(*c, diag::BuildExtBuildIdRequest());
    if (!answer) return 0;
    const auto id = diag::ParseExtBuildIdResponse(*answer);
    if (!id) return 0;
    *piMSM_HW_Version = id->hw_version;
    *piMobModel = id->model_number;
    CopyText(id->sw_version, softwareVersion);
    CopyText(id->model, modelName);
    return 1;
}

std::uint8_t QLIB_DIAG_NV_READ_F(QLIB_HANDLE handle, std::uint16_t item, std::uint8_t* data, int length,
                                 std::uint16_t* status)
{
    if (length > 0 && data == nullptr) return 0;
    return NvExchange(handle, diag::kCmdNvRead, item, data, nullptr, length, status);
}

std::uint8_t QLIB_DIAG_SPC_F(QLIB_HANDLE handle, const char* spc, std::uint8_t* result)
{
    if (spc == nullptr || result == nullptr) return 0;
    std::array<char, diag::kSpcLength> code{};
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (spc[i] == '\0') return 0; // shorter than six: nothing past its end is read
        code[i] = spc[i];
    }
    BusyConnection c(handle);
    if (!c) return 0;
    const auto answer = Ask(*c, diag::BuildSpcRequest(code));
    if (!answer) return 0;
    const auto accepted = diag::ParseSpcResponse(*answer);
    if (!accepted) return 0;
    *result = *accepted;
    return 1;
}

std::uint8_t QLIB_DIAG_NV_WRITE_F(QLIB_HANDLE handle, std::uint16_t item, const std::uint8_t* data, int length,
                                  std::uint16_t* status)
{
    if (length > 0 && data == nullptr) return 0;
    return NvExchange(handle, diag::kCmdNvWrite, item, nullptr, data, length, status);
}

std::uint8_t QLIB_SendSync(QLIB_HANDLE handle, int requestLength, const std::uint8_t* request,
                           std::uint16_t* responseLength, std::uint8_t* response, std::uint32_t timeoutMs)
{
    if (request == nullptr || responseLength == nullptr || requestLength < 1 ||
        static_cast<std::size_t>(requestLength) > diag::kMaxPacketSize) {
        return 0;
    }
    if (*responseLength > 0 && response == nullptr) return 0;
    BusyConnection c(handle);
    if (!c) return 0;
    diag::Packet answer;
    const std::span<const std::uint8_t> req(request, static_cast<std::size_t>(requestLength));
    if (Exchange(*c, req, std::chrono::milliseconds(timeoutMs), answer) != Outcome::kAnswer) return 0;
    const std::size_t n = std::min<std::size_t>(answer.size(), *responseLength);
    std::copy_n(answer.begin(), n, response);
    *responseLength = static_cast<std::uint16_t>(n);
    return 1;
}

void QLIB_DisconnectServer(QLIB_HANDLE handle)
{
    const auto it = g_connections.find(handle);
    if (it == g_connections.end()) return;
    if (it->second->busy) {
        it->second->dropped = true;
        return;
    }
    g_connections.erase(it);
}

int QLIB_SetDiagPortPattern(const char* pattern)
{
    const std::string wanted = (pattern == nullptr || *pattern == '\0') ? kDefaultPattern : pattern;
    g_pattern_valid = diag::IsPortPatternValid(wanted);
    if (!g_pattern_valid) return 0;
    g_pattern = wanted;
    return 1;
}

void QLIB_SetIdleHook(void (*hook)())
{
    diag::SetIdleHook(hook);
}
