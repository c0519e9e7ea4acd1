// The template is read whole, but never more than the label buffer holds, and only from
// a regular file: a device or a pipe in its place is refused instead of waited on.
#include "create_label.h"

#include "delay.h"
#include "descriptor.h"
#include "durable_file.h"
#include "label_fill.h"
#include "label_printer.h"
#include "language.h"
#include "settings.h"
#include "system_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

LabelDate Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// The template's bytes; false when it cannot be opened or read, is no regular file, or
// holds kLabelBufferSize bytes or more.
bool ReadTemplate(const std::string& path, std::string& bytes)
{
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    std::vector<char> buffer(kLabelBufferSize);
    std::size_t total = 0;
    while (total < buffer.size()) {
        const ssize_t n = ::read(fd.Get(), buffer.data() + total, buffer.size() - total);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        total += static_cast<std::size_t>(n);
    }
    if (total >= kLabelBufferSize) return false;
    bytes.assign(buffer.data(), total);
    return true;
}

} // namespace

std::string LabelTemplatePath(const std::string& product)
{
    return ProjectDir + "/config/" + product + "/label_" + product + ".txt";
}

std::string PrintFilePath()
{
    return ProjectDir + "/Result/print.txt";
}

int CreateLabel(LabelRecord record)
{
    const LabelDate today = Today();
    const std::string product(record.ProjectName, strnlen(record.ProjectName, sizeof record.ProjectName));
    const std::string templatePath = LabelTemplatePath(product);

    std::string templ;
    std::string label;
    if (!IsPlainName(product) || !ReadTemplate(templatePath, templ) ||
        FillLabel(templ, record, today, label) != LabelFillResult::kFilled) {
        ShowBox<Box::LabelTemplateError>(templatePath);
        return 0;
    }

    Descriptor file(::open(PrintFilePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0644));
    const bool written = file.Get() >= 0 && WriteWhole(file.Get(), label) == 0;
    if (written) Delay(1.0);
    if (!written || !file.Close()) {
        ShowBox<Box::LabelPrintFileError>(templatePath);
        return 0;
    }

    if (!PrintOnLabelPrinter(label, SystemConfigValue("Common", "LabelPrinter").value_or(""))) {
        ShowBox<Box::LabelPrinterError>();
        return 0;
    }
    return 1;
}
