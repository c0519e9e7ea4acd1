// The choice of transport by the kind of resource. See visa_transport.h.
#include "visa_transport.h"

#include "line_transport.h"
#include "prologix_transport.h"
#include "usbtmc_transport.h"
#include "vxi11_transport.h"

namespace {

// Visitor for std::visit with one overload per kind of resource; a kind without a matching
// overload does not compile. It holds references to the caller's outputs and lives for that one
// call.
struct Opener {
    std::unique_ptr<VisaTransport>& transport;
    std::string& cause;

    // Wraps an opened stream in a line transport. A failed open leaves transport untouched and
    // passes its status on.
    ViStatus Line(ViStatus opened, std::unique_ptr<VisaStream>& stream) const
    {
        if (opened >= 0) transport = std::make_unique<LineTransport>(std::move(stream));
        return opened;
    }
    ViStatus operator()(const visa::SocketResource& r) const
    {
        std::unique_ptr<VisaStream> stream;
        // The stream goes in by reference, so the order in which the two arguments are evaluated
        // does not matter: it is filled before the body of Line runs.
        return Line(VisaStream::ConnectTcp(r.host, r.port, kOpenTimeoutMs, stream, cause), stream);
    }
    ViStatus operator()(const visa::SerialResource& r) const
    {
        std::unique_ptr<VisaStream> stream;
        return Line(VisaStream::OpenSerial(r.device, stream, cause), stream);
    }
    ViStatus operator()(const visa::Vxi11Resource& r) const { return OpenVxi11(r, transport, cause); }
    ViStatus operator()(const visa::UsbtmcResource& r) const { return OpenUsbtmc(r, transport, cause); }
    ViStatus operator()(const visa::PrologixResource& r) const { return OpenPrologix(r, transport, cause); }
    // A GPIB board of its own is reached only through an alias.
    ViStatus operator()(const visa::GpibResource&) const { return VI_ERROR_RSRC_NFOUND; }
};

} // namespace

ViStatus OpenTransport(const visa::Resource& resource, std::unique_ptr<VisaTransport>& transport, std::string& cause)
{
    return std::visit(Opener{transport, cause}, resource);
}
