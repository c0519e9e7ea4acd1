// Our own VISA through the TS_vi layer: resource names and aliases, message ends, bounded
// reads, time-outs, unread and late answers, lost connections and serial lines.
#include "visa_fixture.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using supply_sim::SupplySimulator;

// A TCP socket bound to a free loopback port.
int BindLoopback(unsigned& port)
{
    // Port 0 in the zeroed address makes the kernel choose a free port, and getsockname then tells
    // which one. The port comes back in network byte order, so ntohs turns it before it is used as
    // a number.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    return fd;
}

// A bound port that nobody listens on: connections to it are refused.
class RefusingPort {
public:
    RefusingPort() : fd_(BindLoopback(port_)) {}
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    // The socket stays open for the life of the object, which keeps the port taken: no other
    // program can bind it and begin to answer there.
    ~RefusingPort() { close(fd_); }
    std::string Port() const { return std::to_string(port_); }

private:
    // Must stand before fd_. Members are initialised in the order of their declaration, so port_
    // is 0 first and BindLoopback then writes the real port. The other way round, the 0 would
    // overwrite it.
    unsigned port_ = 0;
    int fd_;
};

// An instrument that answers with an endless message: bytes without a line feed, as fast
// as they are taken, until the connection goes.
class EndlessTalker {
public:
    EndlessTalker() : listener_(BindLoopback(port_))
    {
        // Listening begins before the constructor returns, so a client may connect at once: the
        // kernel completes the connection even if the thread has not reached accept yet.
        listen(listener_, 1);
        thread_ = std::thread([this] {
            const int client = accept(listener_, nullptr, nullptr);
            const std::string bytes(4096, 'A');
            // MSG_NOSIGNAL makes a send to a closed connection return an error. Without it SIGPIPE
            // would end the whole test program instead of this loop.
            while (client >= 0 && send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL) > 0) {
            }
            if (client >= 0) close(client);
        });
    }
    EndlessTalker(const EndlessTalker&) = delete;
    EndlessTalker& operator=(const EndlessTalker&) = delete;
    ~EndlessTalker()
    {
        // The thread ends when its client has connected and gone again, so a test must close its
        // session before the talker leaves scope, or the join goes on waiting.
        thread_.join();
        close(listener_);
    }
    std::string Resource() const { return "TCPIP0::127.0.0.1::" + std::to_string(port_) + "::SOCKET"; }

private:
    // Declared before listener_ for the same reason as in RefusingPort, and both before thread_,
    // which uses the listener as soon as it starts.
    unsigned port_ = 0;
    int listener_;
    std::thread thread_;
};

class VisaLayerTest : public VisaTest {
protected:
    // Opens the alias target as GPIB0::<primary>; gives the session or VI_NULL.
    ViSession OpenAs(int primary, const std::string& resource)
    {
        // TS_viOpen is given numbers, not a name, so the target is reached through an alias:
        // primary 4 becomes GPIB0::4::0::INSTR, the name the resolver is asked for.
        Alias("GPIB0::" + std::to_string(primary) + "::0::INSTR", resource);
        OpenResourceManager();
        // Starts as a value that is no session, so the check below proves that a failed open
        // writes VI_NULL and does not just leave the variable alone.
        ViSession vi = 12345;
        if (!TS_viOpen(rm_, &vi, 0, primary, 0, error)) {
            EXPECT_EQ(vi, VI_NULL);
        }
        return vi;
    }
};

TEST_F(VisaLayerTest, OurOwnVisaServesWhenNoLibraryHasTheVisaFunctions)
{
    OpenResourceManager();
    EXPECT_EQ(VisaLibraryInUse(), "");
}

TEST_F(VisaLayerTest, ResourceNames)
{
    SupplySimulator sim;
    const RefusingPort refusing;
    const std::string port = std::to_string(sim.Port());
    // The VXI-11 case looks for a portmapper on 127.0.0.1. Sending it to the refusing port gives
    // the same result whether or not this machine runs a portmapper of its own.
    SetPortmapperPort(static_cast<std::uint16_t>(std::stoi(refusing.Port()))); // no portmapper answers
    // A failure the status alone does not explain has its cause as its description.
    const struct {
        std::string resource;
        ViStatus status;
        std::string cause = {};
    } cases[] = {
        {"TCPIP0::127.0.0.1::" + port + "::SOCKET", VI_SUCCESS},
        {"tcpip0::127.0.0.1::" + port + "::socket", VI_SUCCESS}, // VISA names ignore case
        {"TCPIP::127.0.0.1::" + port + "::SOCKET", VI_SUCCESS},
        {"TCPIP3::localhost::" + port + "::SOCKET", VI_SUCCESS},
        {"TCPIP0::127.0.0.1::" + refusing.Port() + "::SOCKET", VI_ERROR_RSRC_NFOUND,
         "Nothing answers at 127.0.0.1 port " + refusing.Port() + "."},
        {"TCPIP0::nonexistent.invalid::5025::SOCKET", VI_ERROR_RSRC_NFOUND,
         "The host nonexistent.invalid is not known."},
        {"TCPIP0::127.0.0.1::INSTR", VI_ERROR_RSRC_NFOUND,
         "127.0.0.1 does not answer on the portmapper's port " + refusing.Port() + ": no VXI-11 instrument there."},
        // A SCPI socket is no controller: it never answers the controller's "++ver".
        {"PROLOGIX::TCPIP0::127.0.0.1::" + port + "::5", VI_ERROR_RSRC_NFOUND,
         "No Prologix controller answers on 127.0.0.1 port " + port + "."},
        {"TCPIP0::127.0.0.1::SOCKET", VI_ERROR_INV_RSRC_NAME},
        {"TCPIP0::127.0.0.1::0::SOCKET", VI_ERROR_INV_RSRC_NAME},
        {"TCPIP0::127.0.0.1::65536::SOCKET", VI_ERROR_INV_RSRC_NAME},
        {"TCPIP0::127.0.0.1::50x::SOCKET", VI_ERROR_INV_RSRC_NAME},
        {"TCPIPX::127.0.0.1::" + port + "::SOCKET", VI_ERROR_INV_RSRC_NAME},
        {"TCPIP0::::" + port + "::SOCKET", VI_ERROR_INV_RSRC_NAME},
        {"ASRL0::INSTR", VI_ERROR_INV_RSRC_NAME},
        {"ASRL::INSTR", VI_ERROR_INV_RSRC_NAME},
        {"ASRL/nonexistent/tty::INSTR", VI_ERROR_RSRC_NFOUND,
         "/nonexistent/tty cannot be opened: No such file or directory."},
        {"USB0::0x0957::0x0607::MY1::INSTR", VI_ERROR_RSRC_NFOUND,
         "No USBTMC device 0957:0607 with the serial number MY1 is plugged in (none under /sys/class/usbmisc)."},
        {"VXI0::1::INSTR", VI_ERROR_INV_RSRC_NAME},
        {"GPIB1::3::INSTR", VI_ERROR_RSRC_NFOUND}, // aliases are not followed twice
    };
    // Each case gets its own GPIB address, 1 to 20 for the 20 cases, all within the primary
    // addresses GPIB allows (0 to 30). The opened sessions are left to the closing of rm_ in
    // TearDown.
    int primary = 1;
    for (const auto& c : cases) {
        error = {};
        const ViSession vi = OpenAs(primary++, c.resource);
        EXPECT_EQ(vi != VI_NULL, c.status == VI_SUCCESS) << c.resource;
        if (c.status != VI_SUCCESS) {
            // An empty cause in the table means that the plain text of the status is expected. The
            // resource name is printed with a failure, as the loop would not tell which case it
            // was.
            EXPECT_EQ(error.statusDesc, c.cause.empty() ? StatusText(c.status) : c.cause) << c.resource;
        }
    }
}

TEST_F(VisaLayerTest, GpibNameWithoutAliasFailsSayingSo)
{
    OpenResourceManager();
    ViSession vi = 12345;
    EXPECT_EQ(TS_viOpen(rm_, &vi, 0, 9, 0, error), 0);
    EXPECT_EQ(vi, VI_NULL);
    EXPECT_NE(std::strstr(error.statusDesc, "alias in the \"VISA\" section"), nullptr) << error.statusDesc;
    // vi is VI_NULL after the failed open. A caller that goes on with it gets an error status, not
    // a crash.
    EXPECT_EQ(TS_viPrintf(vi, "*RST\n", error), 0);
    EXPECT_EQ(error.statusDesc, StatusText(VI_ERROR_INV_OBJECT));
}

TEST_F(VisaLayerTest, CommandsAreSentAsTheyAreAndEndWithOneLineFeed)
{
    SupplySimulator sim;
    OpenSlot(sim);
    const struct {
        const char* command;
        const char* wire;
    } cases[] = {
        {"VOLT 3.800000\n", "VOLT 3.800000\n"},
        {"READ?", "READ?\n"},                                       // the end of a message travels as a line feed
        {"DISP:TEXT '100%s %d %%'\n", "DISP:TEXT '100%s %d %%'\n"}, // never a format
    };
    for (const auto& c : cases) {
        ASSERT_EQ(TS_viPrintf(vi_, c.command, error), 1) << error.statusDesc;
        // Sent adds a *OPC? query of its own and takes it off the list again, so exactly one
        // command must remain, compared with its line feed.
        EXPECT_EQ(Sent(sim), std::vector<std::string>{c.wire});
    }
}

TEST_F(VisaLayerTest, ReplyLongerThanTheBufferIsCutAndTheRestDropped)
{
    SupplySimulator sim;
    OpenSlot(sim);
    sim.SetReadingReply(std::string(5000, '7') + "\n");
    char small[16];
    // Filled with x so that a missing end of string would show. Of the 5000 sevens 15 fit, and the
    // 16th byte is the terminating zero.
    std::memset(small, 'x', sizeof small);
    ASSERT_EQ(TS_viQueryf(vi_, "MEAS:CURR?\n", small, sizeof small, error), 1) << error.statusDesc;
    EXPECT_EQ(std::string(small), std::string(15, '7'));
    char reply[16];
    // A second query shows that the other 4985 sevens and their line feed are gone. Had they been
    // kept, they would be read here in place of 1.
    ASSERT_EQ(TS_viQueryf(vi_, "*OPC?\n", reply, sizeof reply, error), 1) << error.statusDesc;
    EXPECT_STREQ(reply, "1\n");
}

TEST_F(VisaLayerTest, EndlessReplyIsCutOffAtTheTimeout)
{
    EndlessTalker talker;
    const ViSession vi = OpenAs(4, talker.Resource());
    ASSERT_NE(vi, VI_NULL) << error.statusDesc;
    // Bytes keep arriving here, so a time-out that started afresh with each piece received would
    // never run out. The 200 ms must hold for the whole message.
    ASSERT_GE(BuiltinVisa().viSetAttribute(vi, VI_ATTR_TMO_VALUE, 200), 0);
    char reply[64];
    EXPECT_EQ(TS_viQueryf(vi, "*IDN?\n", reply, sizeof reply, error), 0);
    EXPECT_EQ(error.statusDesc, StatusText(VI_ERROR_TMO));
    // The session is in a local variable, and TearDown runs after the talker's destructor. Without
    // this close the connection would still be open when the destructor joins the thread.
    EXPECT_EQ(TS_viClose(vi, error), 1); // ends the talker
}

TEST_F(VisaLayerTest, SilentInstrumentTimesOutWithTheStatusText)
{
    SupplySimulator sim;
    OpenSlot(sim, 200);
    sim.SetFault(supply_sim::SupplyFault::Silent);
    // Holds text beforehand to prove that a failed query empties the buffer, so that an old answer
    // is not read as a new one.
    char reply[64] = "untouched";
    EXPECT_EQ(TS_viQueryf(vi_, "*IDN?\n", reply, sizeof reply, error), 0);
    EXPECT_EQ(error.statusDesc, StatusText(VI_ERROR_TMO));
    EXPECT_STREQ(reply, "");
}

TEST_F(VisaLayerTest, AnswerNobodyReadIsDroppedBeforeTheNextCommand)
{
    SupplySimulator sim;
    OpenSlot(sim);
    ASSERT_EQ(TS_viPrintf(vi_, "*IDN?\n", error), 1) << error.statusDesc;
    // Both waits are needed: the first shows that the simulator has taken the query, the second
    // gives its answer time to travel back. Without them the next command could go out before
    // there is an answer to drop.
    ASSERT_TRUE(sim.WaitForCommands(1, std::chrono::seconds(2)));
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the identity is on its way back
    char reply[128];
    ASSERT_EQ(TS_viQueryf(vi_, "*OPC?\n", reply, sizeof reply, error), 1) << error.statusDesc;
    EXPECT_STREQ(reply, "1\n");
}

TEST_F(VisaLayerTest, LateAnswerFailsItsQueryAndIsNeverTakenForTheNext)
{
    SupplySimulator sim;
    OpenSlot(sim, 200);
    sim.SetReadingReply("0.001\n");
    // The query gives up after about 200 ms and the answer comes at about 300 ms. The next write
    // may wait for it until about 400 ms, so it meets the late answer and drops it before it
    // sends.
    sim.SetLateReadings(std::chrono::milliseconds(300), 1);
    char reply[64];
    EXPECT_EQ(TS_viQueryf(vi_, "MEAS:CURR?\n", reply, sizeof reply, error), 0);
    EXPECT_EQ(error.statusDesc, StatusText(VI_ERROR_TMO));
    // Asked at once, before the late answer has come: it must not pass for this one's.
    sim.SetReadingReply("0.002\n");
    ASSERT_EQ(TS_viQueryf(vi_, "MEAS:CURR?\n", reply, sizeof reply, error), 1) << error.statusDesc;
    EXPECT_STREQ(reply, "0.002\n");
    // If the answers had slipped by one, this query would receive a reading that was still on its
    // way instead of 1.
    ASSERT_EQ(TS_viQueryf(vi_, "*OPC?\n", reply, sizeof reply, error), 1) << error.statusDesc;
    EXPECT_STREQ(reply, "1\n");
}

TEST_F(VisaLayerTest, InstrumentThatHangsUpFailsTheCallWithoutEndingTheStation)
{
    // Held by pointer so that the simulator, and its end of the connection, can go in the middle
    // of the test while vi_ stays open.
    auto sim = std::make_unique<SupplySimulator>();
    OpenSlot(*sim, 200);
    sim.reset();
    char reply[64];
    EXPECT_EQ(TS_viQueryf(vi_, "*IDN?\n", reply, sizeof reply, error), 0);
    EXPECT_EQ(error.statusDesc, StatusText(VI_ERROR_CONN_LOST));
    // Writes into the closed connection fail with a status, never with a signal.
    int written = 0;
    while (written < 100 && TS_viPrintf(vi_, "OUTP OFF\n", error) == 1) ++written;
    // TCP may still accept a write or more after the other side has closed, because the refusal
    // comes back later. So early successes are allowed, but one of the 100 writes must fail.
    EXPECT_LT(written, 100);
}

TEST_F(VisaLayerTest, ClosingTheResourceManagerClosesItsSessions)
{
    SupplySimulator sim;
    OpenSlot(sim);
    ASSERT_EQ(TS_viClose(rm_, error), 1);
    // Already closed, so TearDown must not close it again. vi_ keeps its old number on purpose:
    // the next call shows that the number no longer names a session.
    rm_ = VI_NULL;
    EXPECT_EQ(TS_viPrintf(vi_, "OUTP OFF\n", error), 0);
    EXPECT_EQ(error.statusDesc, StatusText(VI_ERROR_INV_OBJECT));
}

TEST_F(VisaLayerTest, SerialLine)
{
    // A pseudo-terminal stands in for the serial line: the test plays the instrument on the master
    // side, and the VISA opens the other side by its path. /dev/pts/3, for example, is opened as
    // ASRL/dev/pts/3::INSTR. O_NOCTTY keeps it from becoming the controlling terminal of the test.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string device = ptsname(master);
    const ViSession vi = OpenAs(7, "ASRL" + device + "::INSTR");
    ASSERT_NE(vi, VI_NULL) << error.statusDesc;
    ASSERT_GE(BuiltinVisa().viSetAttribute(vi, VI_ATTR_TMO_VALUE, 2000), 0);

    // An answer nobody read is dropped when the next command goes out.
    ASSERT_EQ(write(master, "STALE\n", 6), 6);
    ASSERT_EQ(TS_viPrintf(vi, "*IDN?\n", error), 1) << error.statusDesc;
    char sent[16] = {};
    std::size_t got = 0;
    while (got < 6) {
        // A read may give fewer than the 6 bytes of the command, hence the loop. One byte of sent
        // is left out of the count so that the text stays terminated.
        const ssize_t n = read(master, sent + got, sizeof sent - 1 - got);
        ASSERT_GT(n, 0);
        got += static_cast<std::size_t>(n);
    }
    // An exact match also shows that the line is in raw mode: a terminal that echoes would have
    // sent STALE back, and output processing would have turned the line feed into two characters.
    EXPECT_STREQ(sent, "*IDN?\n");

    const char identity[] = "HP,E3631A,0,2.1\nNEXT\n";
    // Both lines, 21 bytes, go out in one write. The first read must stop after its 16 bytes and
    // leave NEXT for the second, though they may have arrived together.
    ASSERT_EQ(write(master, identity, sizeof identity - 1), static_cast<ssize_t>(sizeof identity - 1));
    char reply[64];
    ASSERT_EQ(TS_viScanf(vi, reply, sizeof reply, error), 1) << error.statusDesc;
    EXPECT_STREQ(reply, "HP,E3631A,0,2.1\n");
    ASSERT_EQ(TS_viScanf(vi, reply, sizeof reply, error), 1) << error.statusDesc;
    EXPECT_STREQ(reply, "NEXT\n");
    close(master);
}

} // namespace
