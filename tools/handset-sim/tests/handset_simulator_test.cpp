// The simulator on its pseudo-terminal: the link it places and removes, connections
// counted from openings of the port, answers over the line, and the NV file kept across
// runs.
#include "handset_simulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "diag_frame.h"
#include "diag_packets.h"
#include "nv_file.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The station's side of the line, as plain as it gets: open, one request, one answer.
std::optional<diag::Packet> Ask(const std::string& port, const diag::Packet& request)
{
    // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal, and
    // O_NONBLOCK keeps a read without data from hanging the test.
    const int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    // Raw mode turns off echo and the translation of line ends and control characters, which would
    // alter binary frames.
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    const auto frame = diag::EncodeFrame(request);
    std::optional<diag::Packet> answer;
    if (::write(fd, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size())) {
        // Lives outside the loop, because one answer may arrive in several reads.
        diag::FrameDecoder decoder;
        // A hundred waits of 20 ms limit a request without an answer to about two seconds; the
        // caller then gets none.
        for (int slices = 0; slices < 100 && !answer; ++slices) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            std::uint8_t buffer[512];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) continue;
            auto packets = decoder.Feed(std::span(buffer, static_cast<std::size_t>(n)));
            if (!packets.empty()) answer = packets.front();
        }
    }
    ::close(fd);
    return answer;
}

TEST(HandsetSimulator, FreshLinkIsAPatternForPortZeroAndGoesWithTheSimulator)
{
    // Kept outside the block so the path can still be checked once the simulator is gone.
    std::string link;
    {
        handset_sim::HandsetSimulator sim;
        link = sim.LinkPath();
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), sim.DevicePath());
        EXPECT_EQ(sim.ComPort(), 0);
        EXPECT_EQ(sim.PortPattern(), fs::path(link).parent_path().string() + "/ttyDIAG%d");
    }
    // symlink_status looks at the link itself. Plain exists would follow it and also report false
    // for a link left behind with its device gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_FALSE(fs::exists(fs::path(link).parent_path()));
}

TEST(HandsetSimulator, GivenLinkReplacesAnOldLinkButNeverAFile)
{
    TempDir dir;
    const fs::path link = dir.path() / "ports" / "ttyDIAG7";
    fs::create_directories(link.parent_path());
    // The target does not exist, so this also covers a dangling link, such as a run that was
    // killed may leave.
    fs::create_symlink("/nowhere", link);
    {
        handset_sim::SimulatorOptions options;
        options.link_path = link.string();
        handset_sim::HandsetSimulator sim(options);
        EXPECT_EQ(fs::read_symlink(link), sim.DevicePath());
        EXPECT_EQ(sim.PortPattern(), (dir.path() / "ports" / "ttyDIAG%d").string());
        // The digits at the end of ttyDIAG7 become the port number, and the pattern has %d in
        // their place.
        EXPECT_EQ(sim.ComPort(), 7);
    }
    // The first simulator has to be gone by now: with its link still there, this would write
    // through it to the device instead of creating a file. The temporary stream closes at the end
    // of the statement, so the text is on file before the next start.
    std::ofstream(link) << "keep";
    handset_sim::SimulatorOptions options;
    options.link_path = link.string();
    EXPECT_THROW(handset_sim::HandsetSimulator sim(options), std::runtime_error);
    EXPECT_FALSE(fs::is_symlink(link));
    std::ifstream in(link);
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "keep");
}

TEST(HandsetSimulator, EveryOpeningOfThePortIsAConnection)
{
    handset_sim::HandsetSimulator sim;
    EXPECT_EQ(sim.Connections(), 0);
    for (int i = 0; i < 3; ++i) {
        const int fd = ::open(sim.LinkPath().c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    // The simulator counts openings on its own side of the line, so the test waits for the third
    // instead of reading the count at once.
    EXPECT_TRUE(sim.WaitForConnections(3, 5s));
    // An exact count, so that an opening counted twice fails as well.
    EXPECT_EQ(sim.Connections(), 3);
}

TEST(HandsetSimulator, AnswersOverTheLineAndLogsTheRequest)
{
    handset_sim::HandsetSimulator sim;
    ASSERT_TRUE(sim.SetMeid("0123456789ABCD"));
    const auto answer = Ask(sim.LinkPath(), diag::BuildNvRequest(diag::kCmdNvRead, 1943, {}));
    // ASSERT, because the lines below dereference the answer.
    ASSERT_TRUE(answer);
    const auto nv = diag::ParseNvPacket(*answer, diag::kCmdNvRead);
    ASSERT_TRUE(nv);
    EXPECT_EQ(nv->status, 0);
    // The item is stored least significant byte first, so byte 0 holds the last pair of the MEID.
    EXPECT_EQ(nv->data[0], 0xCD);
    EXPECT_EQ(sim.CountNv(diag::kCmdNvRead, 1943), 1);
    EXPECT_EQ(sim.Requests().at(0).connection, 1);
    EXPECT_EQ(sim.Meid(), "0123456789ABCD");
}

TEST(HandsetSimulator, NvFileKeepsTheHandsetAcrossRunsUnderItsPresets)
{
    // Declared before the simulators, so it is destroyed after them and the folder outlives their
    // use of the file.
    TempDir dir;
    const std::string file = (dir.path() / "handset.nv").string();
    {
        handset_sim::SimulatorOptions options;
        options.nv_file = file;
        options.presets[453][0] = 1;
        handset_sim::HandsetSimulator sim(options);
        const std::uint8_t flags[1] = {1};
        ASSERT_TRUE(Ask(sim.LinkPath(), diag::BuildNvRequest(diag::kCmdNvWrite, 570, flags)));
        // Read while the simulator is still running, right after the answer: the write has to be
        // on file by the time it is answered, not only at shutdown.
        EXPECT_EQ(handset_sim::LoadNvFile(file)->at(570)[0], 1);
    }
    handset_sim::SimulatorOptions options;
    options.nv_file = file;
    // The file holds 1 for this item from the first run, so reading 0 below shows that the preset
    // wins, while item 570, which has no preset now, comes from the file.
    options.presets[453][0] = 0;
    handset_sim::HandsetSimulator sim(options);
    EXPECT_EQ(sim.Item(570).value()[0], 1);
    EXPECT_EQ(sim.Mode(), 0);
    // The preset is saved without any request having been made. Its line has no data, only the
    // number, and at would throw if the item had been left out.
    EXPECT_EQ(handset_sim::LoadNvFile(file)->at(453)[0], 0);
}

TEST(HandsetSimulator, BadNvFileStopsTheStartAndIsKept)
{
    TempDir dir;
    const std::string file = (dir.path() / "handset.nv").string();
    // The line splits at its first blank, leaving "not hex" as the data, which the parser refuses.
    std::ofstream(file) << "1943 not hex\n";
    handset_sim::SimulatorOptions options;
    options.nv_file = file;
    EXPECT_THROW(handset_sim::HandsetSimulator sim(options), std::runtime_error);
    std::ifstream in(file);
    std::string first;
    std::getline(in, first);
    // A failed start must not overwrite the file, so that its contents can still be repaired by
    // hand.
    EXPECT_EQ(first, "1943 not hex");
}

} // namespace
