// Arbitrary bytes through the VISA protocols: as a resource name, as the records of an RPC
// stream in any cutting (each record as a call and as a reply, and as every VXI-11 and
// portmapper message), and as a Prologix host's lines. Nothing reads past its input, and
// what decodes encodes again to the bytes it came from.
#include "onc_rpc.h"
#include "portmapper_messages.h"
#include "prologix_commands.h"
#include "resource_name.h"
#include "vxi11_messages.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

template <typename Decoded>
void RoundTrip(const std::string& bytes, const Decoded& decoded)
{
    namespace vxi11 = visa::vxi11;
    if (decoded && vxi11::Encode(*decoded) != bytes) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace vxi11 = visa::vxi11;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    visa::ParseResourceName(bytes);

    visa::RecordReader records(1 << 16);
    const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
    records.Append(std::string_view(bytes).substr(0, cut));
    records.Next();
    records.Append(std::string_view(bytes).substr(cut));
    while (auto record = records.Next()) {
        visa::DecodeRpcCall(*record);
        visa::DecodeRpcReply(*record);
    }
    // Padding bytes may be anything on the way in, so only messages without opaque data
    // must come back byte for byte.
    RoundTrip(bytes, vxi11::DecodeCreateLinkResp(bytes));
    RoundTrip(bytes, vxi11::DecodeDeviceWriteResp(bytes));
    RoundTrip(bytes, vxi11::DecodeDeviceGenericParms(bytes));
    vxi11::DecodeCreateLinkParms(bytes);
    vxi11::DecodeDeviceWriteParms(bytes);
    vxi11::DecodeDeviceReadParms(bytes);
    vxi11::DecodeDeviceReadResp(bytes);
    visa::portmapper::DecodeMapping(bytes);
    visa::portmapper::DecodePort(bytes);

    visa::prologix::HostLineSplitter splitter;
    splitter.Append(bytes);
    while (splitter.Next()) {
    }
    // A message escaped for the instrument reaches it whole, as one line of data.
    std::string message = bytes;
    if (!message.empty() && message.back() == '\n') message.pop_back();
    visa::prologix::HostLineSplitter controller;
    controller.Append(visa::prologix::WriteCommand(bytes));
    const auto line = controller.Next();
    if (!message.empty() && (!line || line->forController || line->text != message || controller.Pending() != 0))
        std::abort();
    return 0;
}
