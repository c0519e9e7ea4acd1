// Handset operations on NV items and the raw build-identifier request. Keeps the cycle's
// connection and the request and response buffers of the build-identifier request.
#include "nv_operations.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "diag_packets.h"
#include "link_idle.h"
#include "meid.h"
#include "meid_text.h"
#include "nv_items.h"

QLIB_HANDLE MobileHandle = 0;

namespace {

constexpr std::uint8_t kBuildIdRequest = 124;
constexpr std::uint16_t kBuildIdResponseSize = 140;
constexpr std::uint32_t kBuildIdTimeoutMs = 1000;
constexpr std::chrono::milliseconds kBuildIdRetryWait{500};

// Status before an attempt: no answer yet, neither done nor never written.
constexpr std::uint16_t kNoStatus = 0xFFFF;

std::uint8_t m_ReqPacket[1];
std::uint8_t m_RspPacket[kBuildIdResponseSize];

using Item = diag::NvItem;

using ItemBytes = std::array<std::uint8_t, diag::kNvMaxItemLength>;

enum class NvResult { kDone, kNeverWritten, kFailed };

enum class OnNeverWritten { kRetry, kStop };

// The attempt loop of a read: the item's bytes land in 'out' only after a success.
NvResult ReadItem(QLIB_HANDLE handle, Item item, ItemBytes& out, int attempts,
                  OnNeverWritten never = OnNeverWritten::kRetry)
{
    for (int i = 0; i < attempts; ++i) {
        ItemBytes data{};
        std::uint16_t status = kNoStatus;
        const std::uint8_t ok = QLIB_DIAG_NV_READ_F(handle, item.number, data.data(), item.length, &status);
        if (never == OnNeverWritten::kStop && status == diag::kNvStatusNotActive) return NvResult::kNeverWritten;
        if (ok == 1 && status == diag::kNvStatusDone) {
            out = data;
            return NvResult::kDone;
        }
    }
    return NvResult::kFailed;
}

int WriteItem(QLIB_HANDLE handle, Item item, const ItemBytes& data, int attempts)
{
    for (int i = 0; i < attempts; ++i) {
        std::uint16_t status = kNoStatus;
        if (QLIB_DIAG_NV_WRITE_F(handle, item.number, data.data(), item.length, &status) == 1 &&
            status == diag::kNvStatusDone) {
            return 1;
        }
    }
    return 0;
}

// The byte of the two hexadecimal characters at 'at'; the caller has checked them.
std::uint8_t HexByte(const char* text, int at)
{
    return static_cast<std::uint8_t>(HexValue(text[at]) * 16 + HexValue(text[at + 1]));
}

// Reverses 'count' hexadecimal digit pairs of the text into bytes, the last pair first.
void PairsToBytesLsbFirst(const char* text, int count, ItemBytes& out)
{
    for (int k = 0; k < count; ++k) out[static_cast<std::size_t>(k)] = HexByte(text, 2 * (count - 1 - k));
}

// The first 'count' bytes, the last first, as upper-case hexadecimal text.
void BytesToTextMsbFirst(const ItemBytes& bytes, int count, char* out)
{
    for (int k = 0; k < count; ++k)
        std::snprintf(out + 2 * k, 3, "%02X", bytes[static_cast<std::size_t>(count - 1 - k)]);
}

void CopyTextOut(const std::string& text, char* out)
{
    const std::size_t n = std::min<std::size_t>(text.size(), kVerModelTextSize - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

} // namespace

int GetVer_Model(QLIB_HANDLE handle, char* softwareVersion, char* model, int attempts)
{
    if (softwareVersion == nullptr || model == nullptr) return 0;
    for (int i = 0; i < attempts; ++i) {
        if (i > 0) diag::IdleWait(kBuildIdRetryWait);
        m_ReqPacket[0] = kBuildIdRequest;
        std::uint16_t length = kBuildIdResponseSize;
        if (QLIB_SendSync(handle, 1, m_ReqPacket, &length, m_RspPacket, kBuildIdTimeoutMs) != 1) continue;
        const auto texts = diag::ParseBuildIdTexts(std::span<const std::uint8_t>(m_RspPacket, length));
        CopyTextOut(texts.sw_version, softwareVersion);
        CopyTextOut(texts.model, model);
        return 1;
    }
    return 0;
}

int WriteSN(QLIB_HANDLE handle, const unsigned char* sn, int attempts)
{
    if (sn == nullptr) return 0;
    ItemBytes half{};
    std::copy_n(sn, diag::kNvMaxItemLength, half.begin());
    if (WriteItem(handle, diag::kNvSnFirst, half, attempts) != 1) return 0;
    std::copy_n(sn + diag::kNvMaxItemLength, diag::kNvMaxItemLength, half.begin());
    return WriteItem(handle, diag::kNvSnSecond, half, attempts);
}

int ReadSN(QLIB_HANDLE handle, unsigned char* sn, int attempts)
{
    if (sn == nullptr) return 0;
    ItemBytes first{};
    ItemBytes second{};
    if (ReadItem(handle, diag::kNvSnFirst, first, attempts) != NvResult::kDone) return 0;
    if (ReadItem(handle, diag::kNvSnSecond, second, attempts) != NvResult::kDone) return 0;
    std::copy(first.begin(), first.end(), sn);
    std::copy(second.begin(), second.end(), sn + diag::kNvMaxItemLength);
    return 1;
}

int ReadNV_MAX_MIN(QLIB_HANDLE handle, unsigned char* first, unsigned char* second, int attempts)
{
    if (first == nullptr || second == nullptr) return 0;
    ItemBytes data{};
    if (ReadItem(handle, diag::kNvMaxMin, data, attempts) != NvResult::kDone) return 0;
    *first = data[1];
    *second = data[0];
    return 1;
}

int ReadProcessCtrl(QLIB_HANDLE handle, unsigned char* flags, int attempts)
{
    if (flags == nullptr) return 0;
    ItemBytes data{};
    if (ReadItem(handle, diag::kNvProcessCtrl, data, attempts) != NvResult::kDone) return 0;
    std::copy(data.begin(), data.end(), flags);
    return 1;
}

int WriteProcessCtrl(QLIB_HANDLE handle, const unsigned char* flags, int attempts)
{
    if (flags == nullptr) return 0;
    ItemBytes data{};
    std::copy_n(flags, diag::kNvMaxItemLength, data.begin());
    return WriteItem(handle, diag::kNvProcessCtrl, data, attempts);
}

int Write_VBAT_ADC_Value(QLIB_HANDLE handle, int first, int second, int attempts)
{
    ItemBytes data{};
    data[0] = static_cast<std::uint8_t>(second & 0xFF);
    data[1] = static_cast<std::uint8_t>(first & 0xFF);
    return WriteItem(handle, diag::kNvVbatAdc, data, attempts);
}

int Write_NV_FTM_Mode(QLIB_HANDLE handle, unsigned char mode, int attempts)
{
    ItemBytes data{};
    data[0] = mode;
    return WriteItem(handle, diag::kNvMode, data, attempts);
}

int Read_NV_FTM_Mode(QLIB_HANDLE handle, unsigned char* mode, int attempts)
{
    if (mode == nullptr) return 0;
    *mode = 255;
    ItemBytes data{};
    if (ReadItem(handle, diag::kNvMode, data, attempts) != NvResult::kDone) return 0;
    *mode = data[0];
    return 1;
}

int Read_MEID(QLIB_HANDLE handle, char* meid, int attempts)
{
    if (meid == nullptr) return 0;
    ItemBytes data{};
    switch (ReadItem(handle, diag::kNvMeid, data, attempts, OnNeverWritten::kStop)) {
    case NvResult::kNeverWritten: std::memcpy(meid, kEmptyMeid, sizeof kEmptyMeid); return 1;
    case NvResult::kDone: BytesToTextMsbFirst(data, 7, meid); return 1;
    case NvResult::kFailed: break;
    }
    return 0;
}

int WriteMEID(QLIB_HANDLE handle, const char* meid, int attempts)
{
    if (meid == nullptr || VerifyMEID(meid) != 0) return 0;
    ItemBytes data{};
    PairsToBytesLsbFirst(meid, 7, data);
    return WriteItem(handle, diag::kNvMeid, data, attempts);
}

int ReadESN(QLIB_HANDLE handle, char* esn, int attempts)
{
    if (esn == nullptr) return 0;
    ItemBytes data{};
    switch (ReadItem(handle, diag::kNvEsn, data, attempts, OnNeverWritten::kStop)) {
    case NvResult::kNeverWritten: return 5;
    case NvResult::kDone: BytesToTextMsbFirst(data, 4, esn); return 1;
    case NvResult::kFailed: break;
    }
    return 0;
}

int WriteESN(QLIB_HANDLE handle, const char* esn, int attempts)
{
    if (esn == nullptr) return 0;
    for (int i = 0; i < 8; ++i) {
        if (!IsHexDigit(esn[i])) return 0; // stops at a terminator too: nothing past it is read
    }
    ItemBytes data{};
    PairsToBytesLsbFirst(esn, 4, data);
    return WriteItem(handle, diag::kNvEsn, data, attempts);
}

int BackUpdata(QLIB_HANDLE handle, int attempts)
{
    return WriteItem(handle, diag::kNvBackup, ItemBytes{}, attempts);
}
