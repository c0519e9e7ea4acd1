// The VXI-11 client: the RPC exchange over a stream, the portmapper lookup, the core
// channel's link and its calls. See vxi11_transport.h.
#include "vxi11_transport.h"

#include "onc_rpc.h"
#include "portmapper_messages.h"
#include "visa_stream.h"
#include "vxi11_messages.h"

#include <algorithm>
#include <chrono>

namespace {

namespace vxi11 = visa::vxi11;
namespace portmapper = visa::portmapper;

// The server may take the whole time-out before it answers; its reply gets this much more.
constexpr ViUInt32 kReplyMarginMs = 1000;
// Spent in a destructor, so it is kept short: a dead instrument holds up the closing of its
// session by about half a second at most.
constexpr ViUInt32 kDestroyTimeoutMs = 500;
// The most bytes asked for in one device_read; a longer answer comes in several.
constexpr std::uint32_t kReadChunk = 65536;
// Leaves 4096 bytes beyond the longest data for the RPC header and the other fields of a reply.
constexpr std::size_t kLongestRecord = vxi11::kLongestData + 4096;
constexpr std::int32_t kClientId = 0x4D454944;

// Shared by the whole process and read at each look-up, so a change affects later opens only.
std::uint16_t gPortmapperPort = portmapper::kPort;

// An RPC client on one stream: calls numbered in turn, replies matched by their number.
class RpcChannel {
public:
    explicit RpcChannel(std::unique_ptr<VisaStream> stream) : stream_(std::move(stream)) {}

    // Sends one call and reads until the reply with its number is there or replyBy passes. A good
    // result means only that the RPC worked; the device's own error code is still inside results
    // and is for the caller to decode.
    ViStatus Call(std::uint32_t program, std::uint32_t version, std::uint32_t procedure, std::string arguments,
                  Deadline replyBy, std::string& results)
    {
        const std::uint32_t xid = ++xid_;
        const ViStatus sent =
            stream_->Send(visa::EncodeRpcCall({xid, program, version, procedure, std::move(arguments)}), replyBy);
        if (sent < 0) return sent;
        // Complete records are used up before more bytes are awaited, since one receive may bring
        // several replies or only part of one. What is left over stays in records_ for the next
        // call. For example, if call 7 timed out, call 8 may first find reply 7, skip it and read
        // on.
        for (;;) {
            while (auto record = records_.Next()) {
                const auto reply = visa::DecodeRpcReply(*record);
                if (!reply) return VI_ERROR_IO;
                if (reply->xid != xid) continue; // the late reply of a call that gave up
                // The host answers but does not run this program, which is the same to the
                // operator as no instrument there.
                if (reply->outcome == visa::RpcOutcome::ProgramUnavailable) return VI_ERROR_RSRC_NFOUND;
                if (reply->outcome != visa::RpcOutcome::Success) return VI_ERROR_IO;
                results = reply->results;
                return VI_SUCCESS;
            }
            if (records_.Broken()) return VI_ERROR_IO;
            std::string bytes;
            const ViStatus received = stream_->Receive(bytes, replyBy);
            if (received < 0) return received;
            records_.Append(bytes);
        }
    }

private:
    std::unique_ptr<VisaStream> stream_;
    visa::RecordReader records_{kLongestRecord};
    // Starting from the clock makes it unlikely that two channels opened one after the other use
    // the same numbers. The cut to 32 bits and a later wrap do no harm, as numbers are only
    // compared for equality.
    std::uint32_t xid_ = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
};

// Translates the error a device puts in a reply that itself arrived well; RPC failures already
// come as a ViStatus from Call.
ViStatus DeviceStatus(std::uint32_t error)
{
    switch (error) {
    case vxi11::kNoError: return VI_SUCCESS;
    case vxi11::kIoTimeout: return VI_ERROR_TMO;
    case vxi11::kDeviceLocked: return VI_ERROR_RSRC_LOCKED;
    case vxi11::kInvalidLink: return VI_ERROR_CONN_LOST; // the device forgot the link: restarted
    case vxi11::kDeviceNotAccessible:
    case vxi11::kInvalidAddress: return VI_ERROR_RSRC_NFOUND;
    default: return VI_ERROR_IO;
    }
}

// Sets port only on success. The connection to the portmapper belongs to this function and ends
// with it; the core channel gets a stream of its own.
ViStatus LookUpCorePort(const std::string& host, std::string& port, std::string& cause)
{
    std::unique_ptr<VisaStream> stream;
    const std::string portmapPort = std::to_string(gPortmapperPort);
    const ViStatus connected = VisaStream::ConnectTcp(host, portmapPort, kOpenTimeoutMs, stream, cause);
    if (connected < 0) {
        // Depends on the wording of ConnectTcp's sentence: change the two together. An unknown
        // host keeps its own text, as the port has nothing to do with that.
        if (cause.starts_with("Nothing answers"))
            cause = host + " does not answer on the portmapper's port " + portmapPort + ": no VXI-11 instrument there.";
        return connected;
    }
    RpcChannel portmap(std::move(stream));
    std::string results;
    const ViStatus called =
        portmap.Call(portmapper::kProgram, portmapper::kVersion, portmapper::kGetPort,
                     portmapper::Encode({vxi11::kCoreProgram, vxi11::kCoreVersion, portmapper::kTcp, 0}),
                     DeadlineAfter(kOpenTimeoutMs), results);
    if (called < 0) {
        cause = "The portmapper of " + host + " does not answer.";
        return called == VI_ERROR_TMO ? VI_ERROR_RSRC_NFOUND : called;
    }
    const auto found = portmapper::DecodePort(results);
    if (!found) return VI_ERROR_IO;
    // A portmapper answers port 0 for a program that is not registered, so this is a valid reply
    // and not a broken one.
    if (*found == 0) {
        cause = host + " has no VXI-11 instrument registered with its portmapper.";
        return VI_ERROR_RSRC_NFOUND;
    }
    port = std::to_string(*found);
    return VI_SUCCESS;
}

// One link on one core channel. CreateLink must succeed before Write or Read, as it sets the link
// and the block size that they use. A read that timed out leaves a clear owed, which the next
// Write pays before it sends.
class Vxi11Transport : public VisaTransport {
public:
    explicit Vxi11Transport(std::unique_ptr<VisaStream> stream) : core_(std::move(stream)) {}

    ~Vxi11Transport() override
    {
        // No link was created, so there is nothing to give back.
        if (link_ < 0) return;
        std::string results;
        // Runs while core_ still has its stream. The status is dropped because a destructor has
        // nobody to report it to.
        core_.Call(vxi11::kCoreProgram, vxi11::kCoreVersion, vxi11::kDestroyLink, vxi11::EncodeLink(link_),
                   DeadlineAfter(kDestroyTimeoutMs), results);
    }

    ViStatus CreateLink(const std::string& host, const std::string& device, std::string& cause)
    {
        std::string results;
        // The device may wait 2000 ms for the link, and its reply is awaited for 3000 ms, so its
        // own refusal can still arrive.
        const ViStatus called =
            core_.Call(vxi11::kCoreProgram, vxi11::kCoreVersion, vxi11::kCreateLink,
                       vxi11::Encode(vxi11::CreateLinkParms{kClientId, false, kOpenTimeoutMs, device}),
                       DeadlineAfter(kOpenTimeoutMs + kReplyMarginMs), results);
        if (called < 0) {
            cause = host + " did not answer the VXI-11 link request.";
            return called == VI_ERROR_TMO ? VI_ERROR_RSRC_NFOUND : called;
        }
        const auto created = vxi11::DecodeCreateLinkResp(results);
        if (!created) return VI_ERROR_IO;
        if (created->error != vxi11::kNoError) {
            cause = host + " refused a link to the device " + device + " (VXI-11 error " +
                    std::to_string(created->error) + ").";
            return DeviceStatus(created->error);
        }
        link_ = created->link;
        // A server that names no size takes what the standard's smallest buffer holds.
        maxRecvSize_ =
            created->maxRecvSize == 0 ? 1024 : std::min<std::uint32_t>(created->maxRecvSize, vxi11::kLongestData);
        return VI_SUCCESS;
    }

    // Sends the message in blocks no larger than the device accepts. With a limit of 1024, a
    // message of 2500 bytes goes as 1024, 1024 and 452, and only the last carries END.
    ViStatus Write(std::string_view message, ViUInt32 timeoutMs) override
    {
        const Deadline deadline = DeadlineAfter(timeoutMs);
        if (clearOwed_) {
            const ViStatus cleared = Clear(deadline);
            // The message is not sent and the clear stays owed, so the next write tries it again
            // before anything else.
            if (cleared < 0) return cleared;
            clearOwed_ = false;
        }
        // The test stands at the end so that an empty message still makes one call, with END set.
        do {
            const std::string_view block = message.substr(0, maxRecvSize_);
            const bool last = block.size() == message.size();
            std::string results;
            const ViStatus called = CallUntil(vxi11::kDeviceWrite,
                                              vxi11::Encode(vxi11::DeviceWriteParms{
                                                  link_, Left(deadline), Left(deadline),
                                                  vxi11::kWaitLock | (last ? vxi11::kEnd : 0u), std::string(block)}),
                                              deadline, results);
            if (called < 0) return called;
            const auto written = vxi11::DecodeDeviceWriteResp(results);
            // A size beyond the block cannot be true, and remove_prefix must not be given more
            // than the message holds.
            if (!written || written->size > block.size()) return VI_ERROR_IO;
            if (written->error != vxi11::kNoError) return DeviceStatus(written->error);
            // A device that takes nothing and reports no error would keep this loop going forever.
            if (written->size == 0 && !block.empty()) return VI_ERROR_IO;
            // Moves on by what the device took, not by what was offered; the rest of a final block
            // goes out again, marked END once more.
            message.remove_prefix(written->size);
        } while (!message.empty());
        return VI_SUCCESS;
    }

    ViStatus Read(std::string& message, std::size_t most, ViUInt32 timeoutMs) override
    {
        const Deadline deadline = DeadlineAfter(timeoutMs);
        message.clear();
        for (;;) {
            std::string results;
            ViStatus status = CallUntil(vxi11::kDeviceRead,
                                        vxi11::Encode(vxi11::DeviceReadParms{link_, kReadChunk, Left(deadline),
                                                                             Left(deadline), vxi11::kWaitLock, 0}),
                                        deadline, results);
            // Three layers are checked in turn: the call, the form of its reply, then the device's
            // error. The reply is decoded only if the call succeeded, and read is used below only
            // when all three are good.
            const auto read = status < 0 ? std::nullopt : vxi11::DecodeDeviceReadResp(results);
            if (status >= 0 && !read) status = VI_ERROR_IO;
            if (status >= 0) status = DeviceStatus(read->error);
            if (status < 0) {
                // Both the device's own time-out and a missing reply end here. The answer may
                // still come, so the next write must clear it away.
                if (status == VI_ERROR_TMO) clearOwed_ = true;
                return status;
            }
            // Reading goes on after the limit is reached, so that the tail does not turn up in the
            // next read. With most at 100 and blocks of 60 and 70 bytes, 60 and then 40 are kept
            // and 30 dropped.
            if (message.size() < most)
                message.append(read->data, 0, std::min(read->data.size(), most - message.size()));
            // With neither reason set, the message goes on and another block is asked for.
            if ((read->reason & (vxi11::kReasonEnd | vxi11::kReasonTermChar)) != 0) return VI_SUCCESS;
            // Blocks kept coming but no end came in time; message keeps the part that was read.
            if (std::chrono::steady_clock::now() >= deadline) {
                clearOwed_ = true;
                return VI_ERROR_TMO;
            }
        }
    }

private:
    // Rounds up, so a fraction of a millisecond is not sent as 0, and stops at 0, since a negative
    // rest would turn into a huge unsigned time-out: -5 would become 4294967291.
    static ViUInt32 Left(Deadline deadline)
    {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return static_cast<ViUInt32>(std::max<long long>(left.count(), 0));
    }

    // The device is told the time to the deadline, while its reply may come 1000 ms after it.
    // Without this margin our side would give up just as the device reports its own time-out or
    // lock error.
    ViStatus CallUntil(std::uint32_t procedure, std::string arguments, Deadline deadline, std::string& results)
    {
        return core_.Call(vxi11::kCoreProgram, vxi11::kCoreVersion, procedure, std::move(arguments),
                          deadline + std::chrono::milliseconds(kReplyMarginMs), results);
    }

    // Shares the deadline of the write that calls it, so the time it takes is missing for the
    // message.
    ViStatus Clear(Deadline deadline)
    {
        std::string results;
        const ViStatus called =
            CallUntil(vxi11::kDeviceClear,
                      vxi11::Encode(vxi11::DeviceGenericParms{link_, vxi11::kWaitLock, Left(deadline), Left(deadline)}),
                      deadline, results);
        if (called < 0) return called;
        const auto error = vxi11::DecodeError(results);
        return error ? DeviceStatus(*error) : VI_ERROR_IO;
    }

    RpcChannel core_;
    // Negative means no link, which the destructor tests.
    std::int32_t link_ = -1;
    std::uint32_t maxRecvSize_ = 1024;
    bool clearOwed_ = false;
};

} // namespace

void SetPortmapperPort(std::uint16_t port)
{
    gPortmapperPort = port;
}

// Look-up, connection and link follow in this order, each needing the one before, and transport is
// set only when all have worked.
ViStatus OpenVxi11(const visa::Vxi11Resource& resource, std::unique_ptr<VisaTransport>& transport, std::string& cause)
{
    std::string port;
    const ViStatus found = LookUpCorePort(resource.host, port, cause);
    if (found < 0) return found;
    std::unique_ptr<VisaStream> stream;
    const ViStatus connected = VisaStream::ConnectTcp(resource.host, port, kOpenTimeoutMs, stream, cause);
    if (connected < 0) return connected;
    auto vxi11 = std::make_unique<Vxi11Transport>(std::move(stream));
    const ViStatus linked = vxi11->CreateLink(resource.host, resource.device, cause);
    // Dropping the object here closes the stream; its link is still -1, so the destructor sends no
    // call.
    if (linked < 0) return linked;
    transport = std::move(vxi11);
    return VI_SUCCESS;
}
