// The simulator's pty, link and serving thread. The thread waits on three descriptors: a
// stop event, the inotify watch of the pty's slave side (opens and closes by the station),
// and the master side while the slave is open (a closed slave reports a hang-up without
// end, so the master is left out of the wait then).
#include "handset_simulator.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

#include "nv_file.h"

namespace handset_sim {

namespace {

namespace fs = std::filesystem;

std::runtime_error SystemError(const std::string& what)
{
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// The port pattern of a link whose name ends in its port number ("ttyDIAG0" gives
// "ttyDIAG%d" and 0); an empty pattern otherwise.
std::pair<std::string, int> PatternForLink(const std::string& link)
{
    std::size_t digits = link.size();
    while (digits > 0 && link[digits - 1] >= '0' && link[digits - 1] <= '9') --digits;
    const std::string number = link.substr(digits);
    if (number.empty() || number.size() > 6) return {"", -1};
    std::string pattern;
    for (std::size_t i = 0; i < digits; ++i) {
        if (link[i] == '%') pattern += '%';
        pattern += link[i];
    }
    return {pattern + "%d", std::stoi(number)};
}

// Points the link at the target, replacing an older link in one step. A path that is
// there and is not a link is never replaced.
void PlaceLink(const std::string& link, const std::string& target)
{
    const fs::path path(link);
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (!ec && fs::exists(status) && !fs::is_symlink(status)) {
        throw std::runtime_error(link + " exists and is not a symbolic link; not replacing it");
    }
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    const std::string tmp = link + ".new" + std::to_string(::getpid());
    ::unlink(tmp.c_str());
    if (::symlink(target.c_str(), tmp.c_str()) != 0) throw SystemError("cannot make the link " + tmp);
    if (::rename(tmp.c_str(), link.c_str()) != 0) {
        const auto error = SystemError("cannot place the link " + link);
        ::unlink(tmp.c_str());
        throw error;
    }
}

std::string FreshLinkFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/meid-sim-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) throw SystemError("cannot make a folder for the link");
    return templ;
}

const char* CommandName(std::uint8_t command)
{
    switch (command) {
    case diag::kCmdVersion: return "version";
    case diag::kCmdNvRead: return "NV read";
    case diag::kCmdNvWrite: return "NV write";
    case diag::kCmdSpc: return "SPC";
    case diag::kCmdExtBuildId: return "build id";
    default: return "other";
    }
}

} // namespace

HandsetSimulator::HandsetSimulator(SimulatorOptions options) : options_(std::move(options))
{
    handset_.identity = options_.identity;
    handset_.faults = options_.faults;
    babbling_ = options_.faults.babble;
    if (!options_.nv_file.empty()) {
        if (auto loaded = LoadNvFile(options_.nv_file)) handset_.memory = std::move(*loaded);
    }
    for (const auto& [item, data] : options_.presets) handset_.memory[item] = data;
    if (!options_.nv_file.empty()) SaveNvFile(options_.nv_file, handset_.memory);

    master_ = Descriptor(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!master_.Valid() || ::grantpt(master_.Get()) != 0 || ::unlockpt(master_.Get()) != 0) {
        throw SystemError("cannot open a pseudo-terminal");
    }
    char name[128];
    if (::ptsname_r(master_.Get(), name, sizeof name) != 0) throw SystemError("cannot name the pseudo-terminal");
    slave_path_ = name;
    // Raw on the line from the start, so nothing is ever echoed back to the handset.
    termios tio{};
    if (::tcgetattr(master_.Get(), &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(master_.Get(), TCSANOW, &tio);
    }

    inotify_ = Descriptor(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!inotify_.Valid() || ::inotify_add_watch(inotify_.Get(), slave_path_.c_str(), IN_OPEN | IN_CLOSE) < 0) {
        throw SystemError("cannot watch " + slave_path_);
    }
    stop_ = Descriptor(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!stop_.Valid()) throw SystemError("cannot make the stop event");

    if (options_.link_path.empty()) {
        made_dir_ = FreshLinkFolder();
        link_path_ = made_dir_ + "/ttyDIAG0";
    } else {
        link_path_ = options_.link_path;
    }
    try {
        PlaceLink(link_path_, slave_path_);
    } catch (...) {
        if (!made_dir_.empty()) ::rmdir(made_dir_.c_str());
        throw;
    }
    std::tie(port_pattern_, com_port_) = PatternForLink(link_path_);
    thread_ = std::thread([this] { Serve(); });
}

HandsetSimulator::~HandsetSimulator()
{
    const std::uint64_t one = 1;
    if (::write(stop_.Get(), &one, sizeof one) < 0) std::perror("handset-sim: stop");
    if (thread_.joinable()) thread_.join();
    char target[256];
    const ssize_t n = ::readlink(link_path_.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == slave_path_) ::unlink(link_path_.c_str());
    if (!made_dir_.empty()) ::rmdir(made_dir_.c_str());
}

void HandsetSimulator::Serve()
{
    for (;;) {
        const bool live = open_count_ > 0 && master_.Valid();
        pollfd fds[3] = {
            {stop_.Get(), POLLIN, 0},
            {inotify_.Get(), POLLIN, 0},
            {live ? master_.Get() : -1, static_cast<short>(babbling_ ? POLLIN | POLLOUT : POLLIN), 0},
        };
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            std::perror("handset-sim: poll");
            return;
        }
        if (fds[0].revents != 0) return;
        // Opens and closes first, so that what is read next belongs to the newest
        // connection; nothing is read while no connection is open.
        if (fds[1].revents != 0) HandleOpenClose();
        if ((fds[2].revents & ~POLLOUT) != 0 && open_count_ > 0) HandleInput();
        if ((fds[2].revents & POLLOUT) != 0 && babbling_ && master_.Valid()) Babble();
    }
}

void HandsetSimulator::HandleInput()
{
    std::uint8_t buffer[1024];
    for (;;) {
        const ssize_t n = ::read(master_.Get(), buffer, sizeof buffer);
        if (n <= 0) return; // nothing more now, or the slave side is closed
        for (const diag::Packet& request : decoder_.Feed(std::span(buffer, static_cast<std::size_t>(n)))) {
            std::vector<std::uint8_t> frame;
            bool vanish = false;
            std::function<void()> after;
            {
                std::lock_guard lock(mutex_);
                frame = handset_.Answer(request);
                const Request& seen = handset_.Requests().back();
                if (after_write_ && seen.command == diag::kCmdNvWrite && seen.item == after_write_item_) {
                    after = std::exchange(after_write_, {});
                    after_write_item_.reset();
                }
                babbling_ = handset_.faults.babble;
                vanish = handset_.faults.vanish;
                if (handset_.TakeMemoryChanged()) SaveLocked();
                if (options_.verbose) {
                    const Request& r = handset_.Requests().back();
                    std::fprintf(stderr, "handset-sim: connection %d: %s", r.connection, CommandName(r.command));
                    if (r.item) std::fprintf(stderr, " item %u", static_cast<unsigned>(*r.item));
                    std::fprintf(stderr, "%s\n", r.answered ? "" : " (no answer)");
                }
            }
            changed_.notify_all();
            if (vanish) {
                Unplug();
                return;
            }
            WriteFrame(frame);
            if (after) after();
        }
    }
}

void HandsetSimulator::Babble()
{
    // Every byte but the flag, so no frame ever ends.
    std::uint8_t bytes[256];
    for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<std::uint8_t>(i % diag::kFlag);
    while (::write(master_.Get(), bytes, sizeof bytes) > 0) {
    }
}

void HandsetSimulator::Unplug()
{
    master_ = Descriptor();
    char target[256];
    const ssize_t n = ::readlink(link_path_.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == slave_path_) ::unlink(link_path_.c_str());
    {
        std::lock_guard lock(mutex_);
        unplugged_ = true;
    }
    changed_.notify_all();
}

void HandsetSimulator::HandleOpenClose()
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(inotify_.Get(), buffer, sizeof buffer);
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_OPEN) {
                ++open_count_;
                decoder_.Reset();
                {
                    std::lock_guard lock(mutex_);
                    handset_.Connect();
                    if (options_.verbose)
                        std::fprintf(stderr, "handset-sim: connection %d opened\n", handset_.Connections());
                }
                changed_.notify_all();
            }
            if ((event->mask & IN_CLOSE) && open_count_ > 0) --open_count_;
        }
    }
}

void HandsetSimulator::WriteFrame(const std::vector<std::uint8_t>& frame)
{
    std::size_t done = 0;
    for (int waits = 0; done < frame.size() && waits < 10;) {
        const ssize_t n = ::write(master_.Get(), frame.data() + done, frame.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return;
        pollfd p{master_.Get(), POLLOUT, 0};
        ::poll(&p, 1, 20);
        ++waits;
    }
}

void HandsetSimulator::SaveLocked()
{
    if (options_.nv_file.empty()) return;
    try {
        SaveNvFile(options_.nv_file, handset_.memory);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "handset-sim: %s\n", e.what());
    }
}

void HandsetSimulator::SetItem(std::uint16_t item, std::span<const std::uint8_t> data)
{
    ItemData bytes{};
    std::copy_n(data.begin(), std::min(data.size(), bytes.size()), bytes.begin());
    std::lock_guard lock(mutex_);
    handset_.memory[item] = bytes;
    SaveLocked();
}

void HandsetSimulator::EraseItem(std::uint16_t item)
{
    std::lock_guard lock(mutex_);
    handset_.memory.erase(item);
    SaveLocked();
}

std::optional<ItemData> HandsetSimulator::Item(std::uint16_t item) const
{
    std::lock_guard lock(mutex_);
    const auto it = handset_.memory.find(item);
    if (it == handset_.memory.end()) return std::nullopt;
    return it->second;
}

bool HandsetSimulator::SetMeid(std::string_view meid)
{
    const auto item = MeidItem(meid);
    if (!item) return false;
    SetItem(diag::kNvMeid.number, *item);
    return true;
}

std::optional<std::string> HandsetSimulator::Meid() const
{
    const auto item = Item(diag::kNvMeid.number);
    if (!item) return std::nullopt;
    return MeidText(*item);
}

bool HandsetSimulator::SetEsn(std::string_view esn)
{
    const auto item = EsnItem(esn);
    if (!item) return false;
    SetItem(diag::kNvEsn.number, *item);
    return true;
}

void HandsetSimulator::SetSerialNumber(const SerialBytes& sn)
{
    SetItem(diag::kNvSnFirst.number, std::span(sn).first(8));
    SetItem(diag::kNvSnSecond.number, std::span(sn).subspan(8));
}

std::optional<SerialBytes> HandsetSimulator::SerialNumber() const
{
    const auto first = Item(diag::kNvSnFirst.number);
    const auto second = Item(diag::kNvSnSecond.number);
    if (!first || !second) return std::nullopt;
    SerialBytes sn{};
    std::copy_n(first->begin(), 8, sn.begin());
    std::copy_n(second->begin(), 8, sn.begin() + 8);
    return sn;
}

void HandsetSimulator::SetProcessCtrl(const ProcessFlags& flags)
{
    SetItem(diag::kNvProcessCtrl.number, flags);
}

std::optional<ProcessFlags> HandsetSimulator::ProcessCtrl() const
{
    const auto item = Item(diag::kNvProcessCtrl.number);
    if (!item) return std::nullopt;
    ProcessFlags flags{};
    std::copy_n(item->begin(), flags.size(), flags.begin());
    return flags;
}

void HandsetSimulator::SetMode(std::uint8_t mode)
{
    SetItem(diag::kNvMode.number, std::span(&mode, 1));
}

std::optional<std::uint8_t> HandsetSimulator::Mode() const
{
    const auto item = Item(diag::kNvMode.number);
    if (!item) return std::nullopt;
    return (*item)[0];
}

void HandsetSimulator::SetSpc(const std::string& spc)
{
    std::lock_guard lock(mutex_);
    handset_.identity.spc = spc;
}

void HandsetSimulator::SetModel(const std::string& model)
{
    std::lock_guard lock(mutex_);
    handset_.identity.model = model;
}

void HandsetSimulator::SetSoftwareVersion(const std::string& version)
{
    std::lock_guard lock(mutex_);
    handset_.identity.sw_version = version;
}

void HandsetSimulator::SetAnswerFromConnection(int n)
{
    std::lock_guard lock(mutex_);
    handset_.faults.answer_from_connection = n;
}

void HandsetSimulator::FailItem(std::uint16_t item, int times)
{
    std::lock_guard lock(mutex_);
    handset_.faults.fail_item[item] = times;
}

void HandsetSimulator::CorruptCrc(int count)
{
    std::lock_guard lock(mutex_);
    handset_.faults.corrupt_crc = count;
}

void HandsetSimulator::SetSilent(bool silent)
{
    std::lock_guard lock(mutex_);
    handset_.faults.silent = silent;
}

void HandsetSimulator::CorruptWriteAnswers(std::uint16_t item, int count)
{
    std::lock_guard lock(mutex_);
    handset_.faults.corrupt_write[item] = count;
}

void HandsetSimulator::RefuseWrites(std::uint16_t item, int count)
{
    std::lock_guard lock(mutex_);
    handset_.faults.refuse_write[item] = count;
}

void HandsetSimulator::SendGarbage(int count)
{
    std::lock_guard lock(mutex_);
    handset_.faults.garbage = count;
}

void HandsetSimulator::SetBabbling(bool babbling)
{
    std::lock_guard lock(mutex_);
    handset_.faults.babble = babbling;
}

void HandsetSimulator::HangAtWrite(std::uint16_t item)
{
    std::lock_guard lock(mutex_);
    handset_.faults.hang_at_write = item;
}

void HandsetSimulator::AfterWriteOf(std::uint16_t item, std::function<void()> action)
{
    std::lock_guard lock(mutex_);
    after_write_item_ = item;
    after_write_ = std::move(action);
}

void HandsetSimulator::UnplugAtNextRequest()
{
    std::lock_guard lock(mutex_);
    handset_.faults.vanish = true;
}

bool HandsetSimulator::Unplugged() const
{
    std::lock_guard lock(mutex_);
    return unplugged_;
}

int HandsetSimulator::Connections() const
{
    std::lock_guard lock(mutex_);
    return handset_.Connections();
}

bool HandsetSimulator::WaitForConnections(int n, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return handset_.Connections() >= n; });
}

std::vector<Request> HandsetSimulator::Requests() const
{
    std::lock_guard lock(mutex_);
    return handset_.Requests();
}

void HandsetSimulator::ClearRequests()
{
    std::lock_guard lock(mutex_);
    handset_.ClearRequests();
}

int HandsetSimulator::CountNv(std::uint8_t command, std::uint16_t item) const
{
    std::lock_guard lock(mutex_);
    const auto& requests = handset_.Requests();
    return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                          [&](const Request& r) { return r.command == command && r.item == item; }));
}

} // namespace handset_sim
