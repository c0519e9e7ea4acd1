// The VISA interface as the station uses it: the types, status codes and attribute of
// the public VISA standard that the instrument layer needs, and the table of the eight
// VISA functions it calls. The table is filled either from a system VISA library or from
// our own VISA (builtin_visa.h); nothing here belongs to one of them.
#pragma once

#include <cstdint>
#include <type_traits>

#if defined(_WIN32) && !defined(_WIN64)
#define MEID_VI_FUNC __stdcall // 32-bit Windows VISA uses stdcall for its fixed-argument calls
#else
#define MEID_VI_FUNC
#endif

using ViInt32 = std::int32_t;
using ViUInt32 = std::uint32_t;
using ViStatus = ViInt32;
using ViObject = ViUInt32;
using ViSession = ViObject;
using ViPSession = ViSession*;
using ViAttr = ViUInt32;
using ViAccessMode = ViUInt32;
using ViChar = char;
using ViConstString = const char*;
using ViConstRsrc = const char*;
// 64-bit VISA libraries pass attribute values as 64-bit integers.
using ViAttrState = std::conditional_t<sizeof(void*) == 8, std::uint64_t, std::uint32_t>;

constexpr ViSession VI_NULL = 0;
constexpr ViAccessMode VI_NO_LOCK = 0;

// Completion and error codes; a status is an error when it is negative.
constexpr ViStatus VI_SUCCESS = 0;
constexpr ViStatus VI_WARN_UNKNOWN_STATUS = 0x3FFF0085;
constexpr ViStatus VI_ERROR_INV_OBJECT = static_cast<ViStatus>(0xBFFF000Eu);
constexpr ViStatus VI_ERROR_RSRC_LOCKED = static_cast<ViStatus>(0xBFFF000Fu);
constexpr ViStatus VI_ERROR_RSRC_NFOUND = static_cast<ViStatus>(0xBFFF0011u);
constexpr ViStatus VI_ERROR_INV_RSRC_NAME = static_cast<ViStatus>(0xBFFF0012u);
constexpr ViStatus VI_ERROR_INV_ACC_MODE = static_cast<ViStatus>(0xBFFF0013u);
constexpr ViStatus VI_ERROR_TMO = static_cast<ViStatus>(0xBFFF0015u);
constexpr ViStatus VI_ERROR_NSUP_ATTR = static_cast<ViStatus>(0xBFFF001Du);
constexpr ViStatus VI_ERROR_IO = static_cast<ViStatus>(0xBFFF003Eu);
constexpr ViStatus VI_ERROR_NSUP_FMT = static_cast<ViStatus>(0xBFFF0041u);
constexpr ViStatus VI_ERROR_CONN_LOST = static_cast<ViStatus>(0xBFFF00A6u);

constexpr ViAttr VI_ATTR_TMO_VALUE = 0x3FFF001A;

// viStatusDesc writes at least this many characters' worth of room.
constexpr int kViStatusDescSize = 256;

// The eight VISA functions, with the signatures of the VISA standard.
struct VisaFunctions {
    ViStatus(MEID_VI_FUNC* viOpenDefaultRM)(ViPSession vi);
    ViStatus(MEID_VI_FUNC* viOpen)(ViSession sesn, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout,
                                   ViPSession vi);
    ViStatus(MEID_VI_FUNC* viClose)(ViObject vi);
    ViStatus(MEID_VI_FUNC* viSetAttribute)(ViObject vi, ViAttr attribute, ViAttrState value);
    ViStatus (*viPrintf)(ViSession vi, ViConstString writeFmt, ...);
    ViStatus (*viScanf)(ViSession vi, ViConstString readFmt, ...);
    ViStatus (*viQueryf)(ViSession vi, ViConstString writeFmt, ViConstString readFmt, ...);
    ViStatus(MEID_VI_FUNC* viStatusDesc)(ViObject vi, ViStatus status, ViChar desc[]);
};
