// The supply simulator: a SimulatedSupply behind one front end (front_ends.h), served by a
// thread of its own from construction to destruction: a SCPI socket on a loopback TCP port
// (a line feed ends each message), a VXI-11 instrument (with a portmapper of its own, or
// registered with the system's rpcbind), a Prologix-style GPIB controller on a loopback
// TCP port or a pseudo-terminal, or a USBTMC-like device: a pseudo-terminal standing in for
// the kernel driver's /dev/usbtmc<N>, with the sysfs entries that name it, in a folder of
// its own. It keeps every message it receives, line feed included, so tests can compare the
// exact bytes; all of its members may be called from any thread while it serves. Replies
// leave in the order of their queries, a late one holding back those behind it, as an
// instrument answers.
#pragma once

#include "descriptor.h"
#include "front_ends.h"
#include "simulated_supply.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace supply_sim {

enum class SupplyFrontEnd { Socket, Vxi11, PrologixTcp, PrologixPty, UsbtmcPty };

struct SupplySimOptions {
    SupplyFrontEnd frontEnd = SupplyFrontEnd::Socket;
    int gpibAddress = 5;           // behind a Prologix controller, and VXI-11's gpib0,<address>
    bool systemPortmapper = false; // VXI-11: registered with rpcbind rather than a portmapper of its own
    std::string folder;            // of the pseudo-terminal's link and the USBTMC sysfs entries; a new one when empty
    std::string model = "66309D";  // a name of SupplyModels()
    std::optional<std::string> identity; // replaces the model's "*IDN?" reply
    std::uint16_t port = 0;              // of the TCP front ends; 0: a free port, see Port()
    HandsetLoad load;
    std::uint32_t seed = 1; // of the reading noise
    SupplyFault fault = SupplyFault::None;
    std::chrono::milliseconds lateBy{0}; // every reading is answered this much after its query
};

class SupplySimulator : private InstrumentPort {
public:
    // Listens on 127.0.0.1 (or opens its pseudo-terminal) and starts serving. Throws
    // std::invalid_argument for an unknown model, std::system_error when it cannot listen
    // and std::runtime_error when rpcbind refuses its registration.
    explicit SupplySimulator(SupplySimOptions options = {});
    ~SupplySimulator() override;
    SupplySimulator(const SupplySimulator&) = delete;
    SupplySimulator& operator=(const SupplySimulator&) = delete;

    // The TCP port of the front end (the core channel's for VXI-11); 0 for a pseudo-terminal.
    std::uint16_t Port() const { return port_; }
    // The port of its own portmapper (VXI-11 without the system's), else 0.
    std::uint16_t PortmapperPort() const { return portmapperPort_; }
    // The VISA resource to alias a GPIB name to: "TCPIP0::127.0.0.1::<port>::SOCKET",
    // "TCPIP0::127.0.0.1::inst0::INSTR", "PROLOGIX::TCPIP0::127.0.0.1::<port>::<address>",
    // "PROLOGIX::ASRL<link>::<address>" or "USB0::<vendor>::<product>::<serial>::INSTR".
    std::string Resource() const;
    // The folder of the pseudo-terminal's link and the USBTMC sysfs entries.
    const std::string& Folder() const { return folder_; }
    // Where the USBTMC-like device's sysfs entries and device node are.
    std::string UsbtmcSysRoot() const { return folder_ + "/sys"; }
    std::string UsbtmcDevRoot() const { return folder_ + "/dev"; }

    // The messages received so far, oldest first, each with its line feed.
    std::vector<std::string> Commands() const;
    void ClearCommands();
    // Waits until at least count messages have been received since the last clear.
    bool WaitForCommands(std::size_t count, std::chrono::milliseconds timeout) const;

    void SetOffCurrent(double amperes);
    void SetOnCurrent(double amperes);
    void SetFault(SupplyFault fault);
    // Every reading query is then answered with exactly this text; nullopt restores readings.
    void SetReadingReply(std::optional<std::string> reply);
    // The replies holding a reading to the next count queries (to every one while count is
    // negative) leave delay after their query; a delay of 0 answers at once again.
    void SetLateReadings(std::chrono::milliseconds delay, int count = -1);
    // Unreachable, as a supply switched off or unplugged: every connection is closed (before
    // this returns) and every new one at once; a pseudo-terminal is closed, as a USB device
    // unplugged. Reachable again (a new pseudo-terminal behind the same link), it answers as a
    // supply just switched on, its outputs off.
    void SetReachable(bool reachable);
    OutputState Main() const;
    OutputState Second() const;

private:
    std::optional<InstrumentReply> Message(std::string_view message) override;
    std::unique_ptr<FrontEndSession> NewSession() const;
    void OpenTerminal(Descriptor& master);
    std::string LinkPath() const;
    void MakeUsbtmcEntries() const;
    void Serve();
    void Wake(char why);

    SupplySimOptions options_;
    mutable std::mutex mutex_;
    mutable std::condition_variable received_;
    SimulatedSupply supply_;
    std::deque<std::string> commands_; // the newest, up to a bound, for a simulator that runs for days
    std::chrono::milliseconds lateBy_{0};
    int lateCount_ = -1;
    bool reachable_ = true;
    std::uint64_t drops_ = 0;     // asked for by SetReachable(false)
    std::uint64_t dropsDone_ = 0; // carried out by the serving thread
    Descriptor listener_;         // of the TCP front ends
    Descriptor portmapper_;       // of VXI-11's own portmapper
    Descriptor terminal_;         // the pseudo-terminal's master until the serving thread takes it
    Descriptor slave_;            // the pseudo-terminal's other end, held open so that it never hangs up
    std::string folder_;
    bool madeFolder_ = false;
    bool registered_ = false; // with the system's rpcbind
    Descriptor wakeRead_;     // the serving thread is woken through the write end: to stop, or to drop its connections
    Descriptor wakeWrite_;
    std::uint16_t port_ = 0;
    std::uint16_t portmapperPort_ = 0;
    std::thread thread_;
};

} // namespace supply_sim
