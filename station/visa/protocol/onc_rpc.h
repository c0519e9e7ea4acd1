// ONC RPC version 2 messages over TCP: calls and replies with the null authentication,
// and the record marking that frames them on a stream (a four-byte header per fragment:
// the last-fragment bit and a 31-bit length).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace visa {

struct RpcCall {
    std::uint32_t xid = 0;
    std::uint32_t program = 0;
    std::uint32_t version = 0;
    std::uint32_t procedure = 0;
    std::string arguments; // XDR
};

// What became of a call, as its reply says.
enum class RpcOutcome {
    Success,
    ProgramUnavailable,
    ProgramMismatch,
    ProcedureUnavailable,
    GarbageArguments,
    SystemError,
    Denied, // the call was rejected (RPC version or authentication)
};

struct RpcReply {
    std::uint32_t xid = 0;
    RpcOutcome outcome = RpcOutcome::Success;
    std::string results; // XDR, on success
};

// The call message, framed as one record.
std::string EncodeRpcCall(const RpcCall& call);
// A call message (one record's content); nullopt when it is not a well-formed call.
std::optional<RpcCall> DecodeRpcCall(std::string_view message);

// The reply message, framed as one record.
std::string EncodeRpcReply(const RpcReply& reply);
// A reply message (one record's content); nullopt when it is not a well-formed reply.
std::optional<RpcReply> DecodeRpcReply(std::string_view message);

// Collects the records of a stream from the bytes as they arrive.
class RecordReader {
public:
    // A record longer than most bytes makes the stream broken.
    explicit RecordReader(std::size_t most) : most_(most) {}
    void Append(std::string_view bytes) { pending_.append(bytes); }
    // The next whole record, when one has arrived.
    std::optional<std::string> Next();
    // A record too long for its bound arrived: nothing more can be read from the stream.
    bool Broken() const { return broken_; }

private:
    std::size_t most_;
    std::string pending_; // bytes not yet taken into a record
    std::string record_;  // the fragments of the record being collected
    bool broken_ = false;
};

} // namespace visa
