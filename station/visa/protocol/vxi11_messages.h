// The VXI-11 core channel's messages that our VISA and the supply simulator exchange: the
// arguments and results of create_link, device_write, device_read, device_clear and
// destroy_link, in XDR (the RPC framing is onc_rpc.h's).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace visa::vxi11 {

constexpr std::uint32_t kCoreProgram = 0x0607AF;
constexpr std::uint32_t kCoreVersion = 1;

enum Procedure : std::uint32_t {
    kCreateLink = 10,
    kDeviceWrite = 11,
    kDeviceRead = 12,
    kDeviceClear = 15,
    kDestroyLink = 23,
};

// Operation flags.
constexpr std::uint32_t kWaitLock = 1;
constexpr std::uint32_t kEnd = 8;
constexpr std::uint32_t kTermCharSet = 128;

// Why a device_read ended.
constexpr std::int32_t kReasonRequestCount = 1;
constexpr std::int32_t kReasonTermChar = 2;
constexpr std::int32_t kReasonEnd = 4;

// Device_ErrorCode values.
enum Error : std::uint32_t {
    kNoError = 0,
    kSyntaxError = 1,
    kDeviceNotAccessible = 3,
    kInvalidLink = 4,
    kParameterError = 5,
    kOperationNotSupported = 8,
    kOutOfResources = 9,
    kDeviceLocked = 11,
    kNoLockHeld = 12,
    kIoTimeout = 15,
    kIoError = 17,
    kInvalidAddress = 21,
    kAbort = 23,
};

// The longest device name and data block either side takes.
constexpr std::size_t kLongestDeviceName = 256;
constexpr std::size_t kLongestData = 1u << 20;

struct CreateLinkParms {
    std::int32_t clientId = 0;
    bool lockDevice = false;
    std::uint32_t lockTimeout = 0;
    std::string device;
};

struct CreateLinkResp {
    std::uint32_t error = kNoError;
    std::int32_t link = 0;
    std::uint16_t abortPort = 0;
    std::uint32_t maxRecvSize = 0;
};

struct DeviceWriteParms {
    std::int32_t link = 0;
    std::uint32_t ioTimeout = 0;
    std::uint32_t lockTimeout = 0;
    std::uint32_t flags = 0;
    std::string data;
};

struct DeviceWriteResp {
    std::uint32_t error = kNoError;
    std::uint32_t size = 0;
};

struct DeviceReadParms {
    std::int32_t link = 0;
    std::uint32_t requestSize = 0;
    std::uint32_t ioTimeout = 0;
    std::uint32_t lockTimeout = 0;
    std::uint32_t flags = 0;
    char termChar = 0;
};

struct DeviceReadResp {
    std::uint32_t error = kNoError;
    std::int32_t reason = 0;
    std::string data;
};

// device_clear's arguments (Device_GenericParms).
struct DeviceGenericParms {
    std::int32_t link = 0;
    std::uint32_t flags = 0;
    std::uint32_t lockTimeout = 0;
    std::uint32_t ioTimeout = 0;
};

std::string Encode(const CreateLinkParms& parms);
std::string Encode(const CreateLinkResp& resp);
std::string Encode(const DeviceWriteParms& parms);
std::string Encode(const DeviceWriteResp& resp);
std::string Encode(const DeviceReadParms& parms);
std::string Encode(const DeviceReadResp& resp);
std::string Encode(const DeviceGenericParms& parms);
// destroy_link's argument (the link) and the Device_Error result of clear and destroy_link.
std::string EncodeLink(std::int32_t link);
std::string EncodeError(std::uint32_t error);

// Each gives nullopt for bytes that are not exactly one such message.
std::optional<CreateLinkParms> DecodeCreateLinkParms(std::string_view bytes);
std::optional<CreateLinkResp> DecodeCreateLinkResp(std::string_view bytes);
std::optional<DeviceWriteParms> DecodeDeviceWriteParms(std::string_view bytes);
std::optional<DeviceWriteResp> DecodeDeviceWriteResp(std::string_view bytes);
std::optional<DeviceReadParms> DecodeDeviceReadParms(std::string_view bytes);
std::optional<DeviceReadResp> DecodeDeviceReadResp(std::string_view bytes);
std::optional<DeviceGenericParms> DecodeDeviceGenericParms(std::string_view bytes);
std::optional<std::int32_t> DecodeLink(std::string_view bytes);
std::optional<std::uint32_t> DecodeError(std::string_view bytes);

} // namespace visa::vxi11
