// The simulated handset itself, apart from any port: its NV memory, its identity (SPC,
// model, software version), the faults it has been asked to show, and the answer it
// gives to each diagnostic request. Pure and single-threaded; HandsetSimulator serves it
// on a pseudo-terminal and guards it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "diag_packets.h"
#include "nv_items.h"

namespace handset_sim {

using ItemData = std::array<std::uint8_t, diag::kNvDataSize>;
using NvMemory = std::map<std::uint16_t, ItemData>;

struct Identity {
    std::string spc = "000000";
    std::string model = "MEIDSIM";
    std::string sw_version = "SIM_V1.00";
    std::uint32_t hw_version = 0x0100;
    std::uint32_t model_number = 1;
};

struct Faults {
    int answer_from_connection = 1;             // silent on every connection before this one
    std::map<std::uint16_t, int> fail_item;     // item: how many more of its requests fail
    int corrupt_crc = 0;                        // how many more answers carry a wrong CRC
    std::map<std::uint16_t, int> corrupt_write; // item: how many more of its NV writes are
                                                // carried out and answered with a wrong CRC
    std::map<std::uint16_t, int> refuse_write;  // item: how many more of its NV writes are
                                                // refused, not carried out
    bool silent = false;                        // never answers
    int garbage = 0;                            // how many more answers are noise and a nonsense packet
    bool babble = false;                        // answers nothing, streams bytes without a flag instead
    bool vanish = false;                        // the device goes away as the next request arrives
    std::optional<std::uint16_t> hang_at_write; // the handset hangs as an NV write of this item
                                                // arrives: that write is not carried out, and
                                                // silent is set (once)
};

// One request as the handset received it.
struct Request {
    std::uint8_t command = 0;
    std::optional<std::uint16_t> item; // NV requests
    int connection = 0;                // 1 for the first opening of the port
    bool answered = false;
};

class SimHandset {
public:
    NvMemory memory;
    Identity identity;
    Faults faults;

    // The port was opened: a new connection begins.
    void Connect() { ++connections_; }
    int Connections() const { return connections_; }

    // The frame that answers the request packet (empty: no answer). May change the memory
    // (NV writes) and uses up faults.
    std::vector<std::uint8_t> Answer(const diag::Packet& request);

    // True once since the memory last changed through a request.
    bool TakeMemoryChanged();

    const std::vector<Request>& Requests() const { return requests_; }
    void ClearRequests() { requests_.clear(); }

private:
    std::optional<diag::Packet> Respond(const diag::Packet& request);
    diag::Packet RespondNv(const diag::NvPacket& nv);
    std::vector<std::uint8_t> Garbage(std::uint8_t command);

    int connections_ = 0;
    bool memory_changed_ = false;
    std::uint32_t noise_ = 1; // state of the garbage's pseudo-random bytes
    std::vector<Request> requests_;
};

} // namespace handset_sim
