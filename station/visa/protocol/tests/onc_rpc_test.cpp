// RPC framing and the VXI-11 and portmapper messages: the exact bytes of a call that any
// portmapper understands, round trips of the core channel's messages, and the refusal of
// truncated, oversized and foreign bytes.
#include "onc_rpc.h"
#include "portmapper_messages.h"
#include "vxi11_messages.h"
#include "xdr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace visa;

std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (const unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

TEST(OncRpc, GetPortCallHasTheBytesOfTheStandard)
{
    const std::string call =
        EncodeRpcCall({0x01020304, portmapper::kProgram, portmapper::kVersion, portmapper::kGetPort,
                       portmapper::Encode({vxi11::kCoreProgram, vxi11::kCoreVersion, portmapper::kTcp, 0})});
    EXPECT_EQ(Hex(call), "80000038" // last fragment, 56 bytes
                         "01020304"
                         "00000000"
                         "00000002" // xid, call, RPC version 2
                         "000186a0"
                         "00000002"
                         "00000003" // portmapper 2, GETPORT
                         "00000000"
                         "00000000"
                         "00000000"
                         "00000000" // null credentials and verifier
                         "000607af"
                         "00000001"
                         "00000006"
                         "00000000");
}

TEST(OncRpc, RecordsAreCollectedAcrossFragmentsAndChunks)
{
    // A fragment of five bytes that is not the last, then a reply in a fragment of its own.
    std::string stream = XdrWriter().U32(5).Bytes() + "abcde";
    const std::string last = EncodeRpcReply({7, RpcOutcome::Success, XdrWriter().U32(9).Bytes()});
    stream += last;
    RecordReader reader(1000);
    std::optional<std::string> record;
    for (const char c : stream) {
        EXPECT_FALSE(record);
        reader.Append(std::string(1, c));
        record = reader.Next();
    }
    ASSERT_TRUE(record);
    EXPECT_EQ(record->substr(0, 5), "abcde");
    const auto reply = DecodeRpcReply(record->substr(5));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->xid, 7u);
    EXPECT_EQ(reply->outcome, RpcOutcome::Success);
    EXPECT_EQ(portmapper::DecodePort(reply->results), 9);
}

TEST(OncRpc, ARecordBeyondItsBoundBreaksTheStream)
{
    RecordReader reader(16);
    reader.Append(XdrWriter().U32(0x80000000u | 17).Bytes());
    EXPECT_FALSE(reader.Next());
    EXPECT_TRUE(reader.Broken());
}

TEST(OncRpc, RepliesThatAreNoSuccessSayWhat)
{
    for (const RpcOutcome outcome :
         {RpcOutcome::ProgramUnavailable, RpcOutcome::ProgramMismatch, RpcOutcome::ProcedureUnavailable,
          RpcOutcome::GarbageArguments, RpcOutcome::Denied}) {
        const std::string record = EncodeRpcReply({3, outcome, {}});
        const auto reply = DecodeRpcReply(std::string_view(record).substr(4));
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->outcome, outcome);
    }
    EXPECT_FALSE(DecodeRpcReply(XdrWriter().U32(3).U32(0).Bytes())); // a call, not a reply
    EXPECT_FALSE(DecodeRpcReply("\0\0\0\3"));
}

TEST(Vxi11Messages, RoundTripsAndTruncations)
{
    const vxi11::DeviceWriteParms write{5, 2000, 2000, vxi11::kEnd | vxi11::kWaitLock, "MEAS:CURR?\n"};
    const std::string bytes = vxi11::Encode(write);
    EXPECT_EQ(bytes.size() % 4, 0u);
    const auto decoded = vxi11::DecodeDeviceWriteParms(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->data, write.data);
    EXPECT_EQ(decoded->flags, write.flags);
    for (std::size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(vxi11::DecodeDeviceWriteParms(bytes.substr(0, cut))) << cut;
    EXPECT_FALSE(vxi11::DecodeDeviceWriteParms(bytes + std::string(4, '\0')));

    const auto read =
        vxi11::DecodeDeviceReadResp(vxi11::Encode(vxi11::DeviceReadResp{0, vxi11::kReasonEnd, "0.045\n"}));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->reason, vxi11::kReasonEnd);
    EXPECT_EQ(read->data, "0.045\n");

    const auto link = vxi11::DecodeCreateLinkParms(vxi11::Encode(vxi11::CreateLinkParms{9, false, 0, "gpib0,5"}));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->device, "gpib0,5");
    // A length field that claims more than the message holds.
    EXPECT_FALSE(vxi11::DecodeDeviceReadResp(XdrWriter().U32(0).I32(4).U32(0xFFFFFFF0u).Bytes()));
}

} // namespace
