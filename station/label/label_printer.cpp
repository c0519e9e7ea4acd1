// CUPS jobs are made in three steps (create the job, send the one document, close it) so
// that the document's format can be chosen per queue. A "file:" destination is opened
// without waiting, so a pipe without a reader is refused rather than waited for.
#include "label_printer.h"

#include "descriptor.h"
#include "durable_file.h"
#include "settings.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

constexpr std::string_view kFilePrefix = "file:";
// What CUPS reports as the model of a queue without a driver: it passes jobs on untouched.
constexpr const char* kRawQueueModel = "Local Raw Printer";

struct DestDeleter {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};

bool PrintToFile(std::string_view label, std::string path)
{
    if (path.empty()) return false;
    if (path.front() != '/') path = ProjectDir + "/" + path;
    Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0644));
    if (fd.Get() < 0) return false;
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) < 0) return false;
    return WriteWhole(fd.Get(), label) == 0 && fd.Close();
}

bool PrintThroughCups(std::string_view label, const std::string& queue)
{
    const std::unique_ptr<cups_dest_t, DestDeleter> dest(
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.empty() ? nullptr : queue.c_str(), nullptr));
    if (!dest) return false;
    const char* model = cupsGetOption("printer-make-and-model", dest->num_options, dest->options);
    const bool raw = model != nullptr && std::strcmp(model, kRawQueueModel) == 0;

    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, dest->name, "MEID label", 0, nullptr);
    if (job == 0) return false;
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, dest->name, job, "print.txt", raw ? CUPS_FORMAT_RAW : CUPS_FORMAT_TEXT,
                          1) != HTTP_STATUS_CONTINUE) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, dest->name, job, 0);
        return false;
    }
    const bool sent = cupsWriteRequestData(CUPS_HTTP_DEFAULT, label.data(), label.size()) == HTTP_STATUS_CONTINUE;
    const bool closed = cupsFinishDocument(CUPS_HTTP_DEFAULT, dest->name) <= IPP_STATUS_OK_CONFLICTING;
    if (sent && closed) return true;
    cupsCancelJob2(CUPS_HTTP_DEFAULT, dest->name, job, 0);
    return false;
}

} // namespace

bool PrintOnLabelPrinter(std::string_view label, const std::string& destination)
{
    if (destination.starts_with(kFilePrefix)) return PrintToFile(label, destination.substr(kFilePrefix.size()));
    return PrintThroughCups(label, destination);
}
