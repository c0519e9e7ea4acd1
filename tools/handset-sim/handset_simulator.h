// A simulated handset on a pseudo-terminal: a thread answers the diagnostic requests that
// arrive on the pty from a SimHandset, and a symbolic link makes the pty reachable under a
// chosen path, so a station's port pattern can point at it. A connection is one opening of
// the port, counted from the pty's open events. Starts in the constructor and stops in the
// destructor (link removed); every accessor is safe to call from any thread while it runs.
// With an NV file the memory is loaded at start (presets written over it) and saved after
// every change.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "descriptor.h"
#include "sim_handset.h"
#include "sim_items.h"

namespace handset_sim {

struct SimulatorOptions {
    std::string link_path; // empty: <fresh folder in the temporary folder>/ttyDIAG0
    std::string nv_file;   // empty: the memory lives only as long as the simulator
    NvMemory presets;      // items written over the loaded memory
    Identity identity;
    Faults faults;
    bool verbose = false; // one line per request on standard error
};

class HandsetSimulator {
public:
    // Throws std::runtime_error when the pty, the link or the NV file cannot be set up.
    explicit HandsetSimulator(SimulatorOptions options = {});
    ~HandsetSimulator();
    HandsetSimulator(const HandsetSimulator&) = delete;
    HandsetSimulator& operator=(const HandsetSimulator&) = delete;

    // Where the station finds the port: the link, a pattern for it with %d in place of its
    // port number, and that number (for a fresh link ttyDIAG0: pattern ".../ttyDIAG%d" and
    // port 0; for a given link without a trailing number, the link itself cannot take a
    // pattern and PortPattern is empty).
    const std::string& LinkPath() const { return link_path_; }
    const std::string& PortPattern() const { return port_pattern_; }
    int ComPort() const { return com_port_; }
    const std::string& DevicePath() const { return slave_path_; }

    // NV memory. Item: none when never written.
    void SetItem(std::uint16_t item, std::span<const std::uint8_t> data);
    void EraseItem(std::uint16_t item);
    std::optional<ItemData> Item(std::uint16_t item) const;

    // The station's items in their text forms; false when the text does not fit.
    bool SetMeid(std::string_view meid);
    std::optional<std::string> Meid() const;
    bool SetEsn(std::string_view esn);
    void SetSerialNumber(const SerialBytes& sn);
    std::optional<SerialBytes> SerialNumber() const; // none unless both halves are written
    void SetProcessCtrl(const ProcessFlags& flags);
    std::optional<ProcessFlags> ProcessCtrl() const;
    void SetMode(std::uint8_t mode);
    std::optional<std::uint8_t> Mode() const;

    void SetSpc(const std::string& spc);
    void SetModel(const std::string& model);
    void SetSoftwareVersion(const std::string& version);

    // Faults: silent before the nth connection; the next 'times' requests of an item fail;
    // the next 'count' answers carry a wrong CRC; no answers at all; the next 'count'
    // answers are garbage (noise, then a well-framed packet that no reader may take); no
    // answers but an endless stream of bytes without a flag while the port is open; and a
    // handset unplugged as its next request arrives: the pty goes away (the station's port
    // hangs up) with its link, for good.
    void SetAnswerFromConnection(int n);
    void FailItem(std::uint16_t item, int times);
    void CorruptCrc(int count);
    // The next 'count' NV writes of the item are carried out, their answers broken.
    void CorruptWriteAnswers(std::uint16_t item, int count);
    // The next 'count' NV writes of the item are refused and not carried out; reads work.
    void RefuseWrites(std::uint16_t item, int count);
    void SetSilent(bool silent);
    void SendGarbage(int count);
    void SetBabbling(bool babbling);
    void UnplugAtNextRequest();
    bool Unplugged() const;
    // The handset hangs as an NV write of the item arrives: that write is neither carried
    // out nor answered, and no request after it is answered until SetSilent(false). Once.
    void HangAtWrite(std::uint16_t item);
    // Once the next NV write of the item is answered, runs the action on the simulator's
    // thread before it reads another request: a fault that comes between a write and what
    // follows it, wherever the station is then.
    void AfterWriteOf(std::uint16_t item, std::function<void()> action);

    int Connections() const;
    // Waits until at least n connections were seen; false after the timeout.
    bool WaitForConnections(int n, std::chrono::milliseconds timeout) const;

    std::vector<Request> Requests() const;
    void ClearRequests();
    // How many NV requests of the command (read or write) for the item arrived.
    int CountNv(std::uint8_t command, std::uint16_t item) const;

private:
    void Serve();
    void HandleInput();
    void HandleOpenClose();
    void SaveLocked();
    void WriteFrame(const std::vector<std::uint8_t>& frame);
    void Babble();
    void Unplug();

    SimulatorOptions options_;
    std::string link_path_;
    std::string port_pattern_;
    int com_port_ = -1;
    std::string made_dir_; // the fresh folder made for the link, removed at the end
    std::string slave_path_;
    Descriptor master_;
    Descriptor inotify_;
    Descriptor stop_;
    int open_count_ = 0;
    bool babbling_ = false; // copy of the fault for the serving thread
    bool unplugged_ = false;
    diag::FrameDecoder decoder_;

    mutable std::mutex mutex_;
    std::optional<std::uint16_t> after_write_item_;
    std::function<void()> after_write_;
    mutable std::condition_variable changed_;
    SimHandset handset_;
    std::thread thread_;
};

} // namespace handset_sim
