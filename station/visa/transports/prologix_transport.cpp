// See prologix_transport.h.
#include "prologix_transport.h"

#include "line_transport.h"
#include "prologix_commands.h"

namespace {

namespace prologix = visa::prologix;

// Used for the version in SetUp and for the lines in Resync alike. Both must be cut at the same
// length, or a longer version would never compare equal.
constexpr std::size_t kLongestVersion = 200;

class PrologixTransport : public VisaTransport {
public:
    explicit PrologixTransport(std::unique_ptr<VisaStream> stream) : stream_(std::move(stream)) {}

    // Must succeed before the first Write or Read, as it fills version_, which Resync compares
    // with. Old input is discarded first so that it is not taken for the version, and one deadline
    // covers all the steps. An answer of a lone line feed has size 1 and does not count as a
    // version.
    ViStatus SetUp(const visa::PrologixResource& resource)
    {
        const Deadline deadline = DeadlineAfter(kOpenTimeoutMs);
        ViStatus status = stream_->Discard(deadline);
        if (status >= 0)
            status = stream_->Send(prologix::SetupCommands() +
                                       prologix::AddressCommand(resource.primary, resource.secondary) +
                                       prologix::VersionCommand(),
                                   deadline);
        if (status >= 0) status = ReadLine(*stream_, pending_, version_, kLongestVersion, deadline);
        // Nothing answers there, or not as a controller does.
        if (status == VI_ERROR_TMO || (status >= 0 && version_.size() < 2)) return VI_ERROR_RSRC_NFOUND;
        return status;
    }

    ViStatus Write(std::string_view message, ViUInt32 timeoutMs) override
    {
        const Deadline deadline = DeadlineAfter(timeoutMs);
        if (resyncOwed_) {
            const ViStatus synced = Resync(deadline);
            if (synced < 0) return synced;
            // Cleared only after Resync has succeeded. If it fails, the message is not sent and
            // the next write tries again.
            resyncOwed_ = false;
        }
        return stream_->Send(prologix::WriteCommand(message), deadline);
    }

    ViStatus Read(std::string& message, std::size_t most, ViUInt32 timeoutMs) override
    {
        const Deadline deadline = DeadlineAfter(timeoutMs);
        ViStatus status = stream_->Send(prologix::ReadCommand(), deadline);
        if (status >= 0) status = ReadLine(*stream_, pending_, message, most, deadline);
        // A time-out leaves an answer that may still come. Other failures do not ask for a resync.
        if (status == VI_ERROR_TMO) resyncOwed_ = true;
        return status;
    }

private:
    ViStatus Resync(Deadline deadline)
    {
        const ViStatus sent = stream_->Send(prologix::ClearCommand() + prologix::VersionCommand(), deadline);
        if (sent < 0) return sent;
        std::string line;
        // With a late 0.001 ahead of the version, the first pass reads and drops 0.001 and the
        // second finds the version. If the version does not come, ReadLine ends the loop with its
        // time-out.
        do {
            const ViStatus read = ReadLine(*stream_, pending_, line, kLongestVersion, deadline);
            if (read < 0) return read;
        } while (line != version_);
        return VI_SUCCESS;
    }

    std::unique_ptr<VisaStream> stream_;
    std::string pending_;
    std::string version_; // the controller's answer to "++ver", line feed included
    bool resyncOwed_ = false;
};

} // namespace

ViStatus OpenPrologix(const visa::PrologixResource& resource, std::unique_ptr<VisaTransport>& transport,
                      std::string& cause)
{
    std::unique_ptr<VisaStream> stream;
    const auto* serial = std::get_if<visa::SerialResource>(&resource.controller);
    const auto* socket = std::get_if<visa::SocketResource>(&resource.controller);
    // The controller is either a serial line or a socket, so socket is used only where serial is
    // null.
    const ViStatus opened = serial != nullptr
                                ? VisaStream::OpenSerial(serial->device, stream, cause)
                                : VisaStream::ConnectTcp(socket->host, socket->port, kOpenTimeoutMs, stream, cause);
    if (opened < 0) return opened;
    auto controller = std::make_unique<PrologixTransport>(std::move(stream));
    const ViStatus set = controller->SetUp(resource);
    if (set < 0) {
        cause = "No Prologix controller answers on " +
                (serial != nullptr ? serial->device : socket->host + " port " + socket->port) + ".";
        return set;
    }
    // Handed over only when the controller has answered, so on failure the caller's transport is
    // unchanged.
    transport = std::move(controller);
    return VI_SUCCESS;
}
