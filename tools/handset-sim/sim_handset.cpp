// Answers of the simulated handset, request by request.
#include "sim_handset.h"

#include <algorithm>
#include <utility>

namespace handset_sim {

// Takes one request packet through the faults and the handset's memory to the bytes that go back
// on the line. Answer logs each request, answered or not, and lets Respond and RespondNv work out
// the reply; only then does it spoil the result with garbage or a wrong CRC, so a write whose
// answer is spoiled may still have changed the memory. The fault counters count down as they are
// used and are shared by later requests. Connect has to be called before the first request,
// because with no connection counted the default settings stay silent.
std::vector<std::uint8_t> SimHandset::Answer(const diag::Packet& request)
{
    Request seen;
    seen.command = request.empty() ? 0 : request[0];
    seen.connection = connections_;
    const bool nv = !request.empty() && (request[0] == diag::kCmdNvRead || request[0] == diag::kCmdNvWrite);
    // The item number comes low byte first: 97 07 gives 0x0797, which is 1943.
    if (nv && request.size() >= 3) seen.item = static_cast<std::uint16_t>(request[1] | (request[2] << 8));
    // The check for an item comes first, since two empty optionals compare equal and a truncated
    // write would otherwise set off the hang. Setting silent before the test below keeps this same
    // write from being carried out.
    if (seen.command == diag::kCmdNvWrite && seen.item && seen.item == faults.hang_at_write) {
        faults.hang_at_write.reset();
        faults.silent = true;
    }
    // With answer_from_connection at 3, connections 1 and 2 are silent and the third is answered.
    // A silent request never reaches Respond, so it changes no memory and uses up no count.
    const bool silent = faults.silent || faults.babble || faults.vanish ||
                        connections_ < faults.answer_from_connection || request.empty();
    std::optional<diag::Packet> answer;
    if (!silent) answer = Respond(request);
    seen.answered = answer.has_value();
    requests_.push_back(seen);
    if (!answer) return {};
    if (faults.garbage > 0) {
        --faults.garbage;
        return Garbage(request[0]);
    }
    std::uint16_t crc = diag::Crc16X25(*answer);
    // A count for the written item goes before the general one, so a single answer uses up only
    // one of them.
    const auto write = seen.command == diag::kCmdNvWrite && seen.item ? faults.corrupt_write.find(*seen.item)
                                                                      : faults.corrupt_write.end();
    if (write != faults.corrupt_write.end() && write->second > 0) {
        --write->second;
        // XOR with a nonzero value always gives a different CRC; applying it twice would restore
        // the right one, hence the else below.
        crc ^= 0x5A5A;
    } else if (faults.corrupt_crc > 0) {
        --faults.corrupt_crc;
        crc ^= 0x5A5A;
    }
    return diag::EncodeFrame(*answer, crc);
}

// Noise ended by a flag (a frame that fails its CRC), then a well-framed packet of the
// request's command whose body is noise of a length no answer has: it passes the framing
// and must be refused by its reader.
std::vector<std::uint8_t> SimHandset::Garbage(std::uint8_t command)
{
    // The state carries over between calls and starts at a fixed value, so every new handset makes
    // the same noise in the same order.
    const auto next = [this] {
        noise_ = noise_ * 1103515245u + 12345u;
        const auto byte = static_cast<std::uint8_t>(noise_ >> 16);
        // A flag inside the noise would end the frame early, so it is replaced by zero.
        return byte == diag::kFlag ? std::uint8_t{0} : byte;
    };
    std::vector<std::uint8_t> bytes(37);
    for (auto& b : bytes) b = next();
    bytes.push_back(diag::kFlag);
    diag::Packet packet{command};
    for (int i = 0; i < 5; ++i) packet.push_back(next());
    const auto frame = diag::EncodeFrame(packet);
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    return bytes;
}

bool SimHandset::TakeMemoryChanged()
{
    // Reads and clears in one step, so a change is reported once. Code that assigns to memory
    // directly does not set the mark.
    return std::exchange(memory_changed_, false);
}

std::optional<diag::Packet> SimHandset::Respond(const diag::Packet& request)
{
    switch (request[0]) {
    case diag::kCmdVersion: return diag::BuildVersionResponse(identity.model);
    case diag::kCmdExtBuildId:
        return diag::BuildExtBuildIdResponse(
            {identity.hw_version, identity.model_number, identity.sw_version, identity.model});
    case diag::kCmdSpc: {
        const auto code = diag::ParseSpcRequest(request);
        if (!code) return diag::BuildRefusal(diag::kRspBadLength, request);
        return diag::BuildSpcResponse(std::string(code->begin(), code->end()) == identity.spc);
    }
    case diag::kCmdNvRead:
    case diag::kCmdNvWrite: {
        const auto nv = diag::ParseNvPacket(request, request[0]);
        if (!nv) return diag::BuildRefusal(diag::kRspBadLength, request);
        return RespondNv(*nv);
    }
    default: return diag::BuildRefusal(diag::kRspBadCommand, request);
    }
}

diag::Packet SimHandset::RespondNv(const diag::NvPacket& nv)
{
    // Starting from the request means a write's answer carries the written data back, whether it
    // succeeded or failed.
    diag::NvPacket out = nv;
    const auto fault = faults.fail_item.find(nv.item);
    // Comes before the write below, so a failed write leaves the memory as it was. While this
    // count lasts, refuse_write for the same item is not used up.
    if (fault != faults.fail_item.end() && fault->second > 0) {
        --fault->second;
        out.status = diag::kNvStatusFailed;
        if (nv.command == diag::kCmdNvRead) out.data.fill(0);
        return diag::EncodeNvPacket(out);
    }
    if (nv.command == diag::kCmdNvWrite) {
        const auto refused = faults.refuse_write.find(nv.item);
        if (refused != faults.refuse_write.end() && refused->second > 0) {
            --refused->second;
            out.status = diag::kNvStatusFailed;
            return diag::EncodeNvPacket(out);
        }
        memory[nv.item] = nv.data;
        memory_changed_ = true;
        out.status = diag::kNvStatusDone;
        return diag::EncodeNvPacket(out);
    }
    // find rather than operator[], which would create the item and make a later read report it as
    // written.
    const auto it = memory.find(nv.item);
    if (it == memory.end()) {
        out.data.fill(0);
        out.status = diag::kNvStatusNotActive;
    } else {
        out.data = it->second;
        out.status = diag::kNvStatusDone;
    }
    return diag::EncodeNvPacket(out);
}

} // namespace handset_sim
