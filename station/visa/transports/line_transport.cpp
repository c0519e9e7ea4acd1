// See line_transport.h.
#include "line_transport.h"

#include <chrono>

// What pending holds is used before the clock is looked at, so a line that has already arrived is
// returned even after the deadline.
ViStatus ReadLine(VisaStream& stream, std::string& pending, std::string& message, std::size_t most, Deadline deadline)
{
    message.clear();
    for (;;) {
        if (!pending.empty()) {
            const auto end = pending.find('\n');
            const std::size_t taken = end == std::string::npos ? pending.size() : end + 1;
            // Bytes beyond most are taken from pending all the same, so a long line is consumed
            // whole: with most at 15, a line of 5000 leaves 15 in message and nothing behind.
            if (message.size() < most) message.append(pending, 0, std::min(taken, most - message.size()));
            pending.erase(0, taken);
            if (end != std::string::npos) return VI_SUCCESS;
        }
        // An instrument that keeps sending without ending its message is cut off at the deadline.
        if (std::chrono::steady_clock::now() >= deadline) return VI_ERROR_TMO;
        const ViStatus received = stream.Receive(pending, deadline);
        if (received < 0) return received;
    }
}

ViStatus LineTransport::DropUnread(ViUInt32 timeoutMs)
{
    pending_.clear();
    if (lateAnswerUntil_) {
        const Deadline until = *lateAnswerUntil_;
        // Cleared before the wait, so one late answer is waited for once, even if the wait fails.
        lateAnswerUntil_.reset();
        while (std::chrono::steady_clock::now() < until) {
            std::string late;
            const ViStatus received = stream_->Receive(late, until);
            if (received == VI_ERROR_TMO) break;
            if (received < 0) return received;
            // A line feed ends the late answer, and waiting longer would only delay the command.
            // Discard below takes what else has arrived.
            if (late.find('\n') != std::string::npos) break;
        }
    }
    return stream_->Discard(DeadlineAfter(timeoutMs));
}

ViStatus LineTransport::Write(std::string_view message, ViUInt32 timeoutMs)
{
    const ViStatus dropped = DropUnread(timeoutMs);
    if (dropped < 0) return dropped;
    if (!message.empty() && message.back() == '\n') return stream_->Send(message, DeadlineAfter(timeoutMs));
    return stream_->Send(std::string(message) + '\n', DeadlineAfter(timeoutMs));
}

ViStatus LineTransport::Read(std::string& message, std::size_t most, ViUInt32 timeoutMs)
{
    const ViStatus status = ReadLine(*stream_, pending_, message, most, DeadlineAfter(timeoutMs));
    // The extra time counts from the moment the read gave up, not from the start of the read.
    if (status == VI_ERROR_TMO) lateAnswerUntil_ = DeadlineAfter(timeoutMs);
    return status;
}
