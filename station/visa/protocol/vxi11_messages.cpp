// See vxi11_messages.h.
#include "vxi11_messages.h"

#include "xdr.h"

namespace visa::vxi11 {

namespace {

// Turns the VXI-11 argument and result structs into XDR bytes and back. An encoder chains its
// fields in wire order, and the matching decoder must read them in the same order, because the
// bytes carry no field names or types. Decoders read on without checking each field, since a
// failed XdrReader stays failed; Finished then makes the decision, giving the value only if every
// read succeeded and no bytes are left over.
template <typename T>
std::optional<T> Finished(const XdrReader& reader, T value)
{
    if (!reader.Done()) return std::nullopt;
    return value;
}

} // namespace

std::string Encode(const CreateLinkParms& p)
{
    return XdrWriter().I32(p.clientId).Bool(p.lockDevice).U32(p.lockTimeout).String(p.device).Bytes();
}

std::string Encode(const CreateLinkResp& r)
{
    return XdrWriter().U32(r.error).I32(r.link).U32(r.abortPort).U32(r.maxRecvSize).Bytes();
}

std::string Encode(const DeviceWriteParms& p)
{
    return XdrWriter().I32(p.link).U32(p.ioTimeout).U32(p.lockTimeout).U32(p.flags).Opaque(p.data).Bytes();
}

std::string Encode(const DeviceWriteResp& r)
{
    return XdrWriter().U32(r.error).U32(r.size).Bytes();
}

std::string Encode(const DeviceReadParms& p)
{
    // The terminator travels as a whole 32-bit integer. Going through unsigned char keeps a
    // character such as 0xFF at 255, where a signed char would be widened to -1.
    return XdrWriter()
        .I32(p.link)
        .U32(p.requestSize)
        .U32(p.ioTimeout)
        .U32(p.lockTimeout)
        .U32(p.flags)
        .I32(static_cast<unsigned char>(p.termChar))
        .Bytes();
}

std::string Encode(const DeviceReadResp& r)
{
    return XdrWriter().U32(r.error).I32(r.reason).Opaque(r.data).Bytes();
}

std::string Encode(const DeviceGenericParms& p)
{
    // Here the flags come first and the lock timeout precedes the I/O timeout, unlike in
    // device_write and device_read. All are 32-bit words, so a swapped order would still decode,
    // only with wrong values.
    return XdrWriter().I32(p.link).U32(p.flags).U32(p.lockTimeout).U32(p.ioTimeout).Bytes();
}

std::string EncodeLink(std::int32_t link)
{
    return XdrWriter().I32(link).Bytes();
}

std::string EncodeError(std::uint32_t error)
{
    return XdrWriter().U32(error).Bytes();
}

std::optional<CreateLinkParms> DecodeCreateLinkParms(std::string_view bytes)
{
    XdrReader reader(bytes);
    CreateLinkParms p;
    p.clientId = reader.I32();
    p.lockDevice = reader.Bool();
    p.lockTimeout = reader.U32();
    // A name longer than the bound fails the reader, so the whole message is refused rather than
    // the name cut short.
    p.device = reader.String(kLongestDeviceName);
    return Finished(reader, std::move(p));
}

std::optional<CreateLinkResp> DecodeCreateLinkResp(std::string_view bytes)
{
    XdrReader reader(bytes);
    CreateLinkResp r;
    r.error = reader.U32();
    r.link = reader.I32();
    const std::uint32_t port = reader.U32();
    r.maxRecvSize = reader.U32();
    // The port takes 32 bits on the wire but 16 in the struct. It is checked before narrowing, as
    // 65536 would otherwise become port 0. A port missing from truncated bytes reads as 0, passes
    // here and is refused by Finished.
    if (port > 0xFFFF) return std::nullopt;
    r.abortPort = static_cast<std::uint16_t>(port);
    return Finished(reader, r);
}

std::optional<DeviceWriteParms> DecodeDeviceWriteParms(std::string_view bytes)
{
    XdrReader reader(bytes);
    DeviceWriteParms p;
    p.link = reader.I32();
    p.ioTimeout = reader.U32();
    p.lockTimeout = reader.U32();
    p.flags = reader.U32();
    p.data = reader.Opaque(kLongestData);
    return Finished(reader, std::move(p));
}

std::optional<DeviceWriteResp> DecodeDeviceWriteResp(std::string_view bytes)
{
    XdrReader reader(bytes);
    DeviceWriteResp r;
    r.error = reader.U32();
    r.size = reader.U32();
    return Finished(reader, r);
}

std::optional<DeviceReadParms> DecodeDeviceReadParms(std::string_view bytes)
{
    XdrReader reader(bytes);
    DeviceReadParms p;
    p.link = reader.I32();
    p.requestSize = reader.U32();
    p.ioTimeout = reader.U32();
    p.lockTimeout = reader.U32();
    p.flags = reader.U32();
    // Only the low byte counts; higher bits that a peer sets are dropped and do not make the
    // message invalid.
    p.termChar = static_cast<char>(reader.I32() & 0xFF);
    return Finished(reader, p);
}

std::optional<DeviceReadResp> DecodeDeviceReadResp(std::string_view bytes)
{
    XdrReader reader(bytes);
    DeviceReadResp r;
    r.error = reader.U32();
    r.reason = reader.I32();
    r.data = reader.Opaque(kLongestData);
    return Finished(reader, std::move(r));
}

std::optional<DeviceGenericParms> DecodeDeviceGenericParms(std::string_view bytes)
{
    XdrReader reader(bytes);
    DeviceGenericParms p;
    p.link = reader.I32();
    p.flags = reader.U32();
    p.lockTimeout = reader.U32();
    p.ioTimeout = reader.U32();
    return Finished(reader, p);
}

std::optional<std::int32_t> DecodeLink(std::string_view bytes)
{
    XdrReader reader(bytes);
    // A truncated message reads as link 0, which Finished turns into nullopt, so a caller can tell
    // it from a real link 0.
    const std::int32_t link = reader.I32();
    return Finished(reader, link);
}

std::optional<std::uint32_t> DecodeError(std::string_view bytes)
{
    XdrReader reader(bytes);
    const std::uint32_t error = reader.U32();
    return Finished(reader, error);
}

} // namespace visa::vxi11
