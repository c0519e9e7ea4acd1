// The simulator as a client on its socket sees it: message framing and record, the
// families' command sets, the error queue, the handset's draw, noise and faults.
#include "supply_simulator.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <charconv>
#include <set>
#include <string>
#include <vector>

namespace {

using supply_sim::SupplyFault;
using supply_sim::SupplySimOptions;
using supply_sim::SupplySimulator;

// A plain SCPI client whose reads give up after two seconds.
class Client {
public:
    // The simulator must already be serving on a TCP front end, since the port is read from it
    // here; a failed connect is recorded without ending the test.
    explicit Client(const SupplySimulator& sim) : fd_(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(sim.Port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        // With this limit recv gives up after 2 s, so a supply that stays silent yields an empty
        // line instead of hanging the test.
        timeval limit{2, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    }
    // Each client owns its descriptor, so a copy would close it a second time.
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    ~Client() { close(fd_); }

    void Send(const std::string& bytes)
    {
        // MSG_NOSIGNAL turns a send on a closed connection into a failed expectation; otherwise
        // SIGPIPE could end the whole test program.
        EXPECT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }

    // One reply line with its line feed; empty when none came.
    std::string Line()
    {
        std::string line;
        char c = 0;
        // Reading byte by byte leaves whatever follows the line feed in the socket for the next
        // call. A timeout or a closed connection ends the loop too, returning what had come so
        // far, without a line feed.
        while (recv(fd_, &c, 1, 0) == 1) {
            line += c;
            if (c == '\n') break;
        }
        return line;
    }

    std::string Query(const std::string& query)
    {
        Send(query);
        return Line();
    }

    double Reading(const std::string& query)
    {
        const std::string line = Query(query);
        // Stays -1 when no number could be parsed, as after an empty reply, so a missing reading
        // can't pass for the 0 of an output that is off.
        double value = -1;
        // std::from_chars takes no leading plus sign, so the one in a reply such as "+0.00000E+00"
        // is skipped first.
        std::from_chars(line.data() + (line[0] == '+' ? 1 : 0), line.data() + line.size(), value);
        return value;
    }

private:
    int fd_;
};

SupplySimOptions Model(const char* model)
{
    // The other options keep their defaults: a socket front end on a free port.
    SupplySimOptions options;
    options.model = model;
    return options;
}

TEST(SupplySimulator, AnswersTheIdentityOfEachModel)
{
    for (const auto& model : supply_sim::SupplyModels()) {
        SupplySimulator sim(Model(model.name));
        Client client(sim);
        EXPECT_EQ(client.Query("*IDN?\n"), std::string(model.identity) + "\n") << model.name;
    }
}

TEST(SupplySimulator, RecordsEachMessageOnceHoweverItArrives)
{
    SupplySimulator sim;
    Client client(sim);
    // The sends cut two messages in the middle: "VOLT 3.8" is completed by "00000\n", and "*OPC"
    // by the query's "?\n". Three messages must come out of it.
    client.Send("VOLT 3.8");
    client.Send("00000\nCURR 2.0\n*OPC");
    // Waiting for this reply ensures that the two messages ahead of it have arrived before the
    // record and the outputs are checked.
    EXPECT_EQ(client.Query("?\n"), "1\n");
    EXPECT_EQ(sim.Commands(), (std::vector<std::string>{"VOLT 3.800000\n", "CURR 2.0\n", "*OPC?\n"}));
    EXPECT_DOUBLE_EQ(sim.Main().voltage, 3.8);
    EXPECT_DOUBLE_EQ(sim.Main().currentLimit, 2.0);
}

TEST(SupplySimulator, EachFamilyTakesItsOwnCommandsOnly)
{
    const struct {
        const char* model;
        const char* command;
        bool known;
    } cases[] = {
        {"66309D", "OUTPUT ON\n", true},        {"66309D", "VOLT2 3.8\n", true},  {"66309D", "CURR:LIMIT 1\n", false},
        {"E3631A", "INST P6V\n", true},         {"66311B", "READ?\n", false},     {"2306", "CURR:LIMIT 1\n", true},
        {"2306", "SOUR2:CURR:LIMIT 1\n", true}, {"2302", "OUTP2:STAT 1\n", true}, {"2304A", "CURR 1\n", true},
        {"2306", "OUTPUT ON\n", false},         {"2306", "VOLT abc\n", false},    {"2306", "OUTP:STAT 2\n", false},
    };
    for (const auto& c : cases) {
        SupplySimulator sim(Model(c.model));
        Client client(sim);
        client.Send(c.command);
        const std::string error = client.Query("SYST:ERR?\n");
        EXPECT_EQ(error == "0,\"No error\"\n", c.known) << c.model << " " << c.command << error;
        if (!c.known) {
            // The first query took the error out of the queue, so an empty queue now shows that
            // the refused command left exactly one.
            EXPECT_EQ(client.Query("SYST:ERR?\n"), "0,\"No error\"\n") << c.model << " " << c.command;
        }
    }
}

TEST(SupplySimulator, HandsetDrawsByItsOutputs)
{
    SupplySimulator sim(Model("2306"));
    sim.SetOffCurrent(20e-6);
    sim.SetOnCurrent(0.06);
    Client client(sim);
    client.Send("VOLT 3.8\nSOUR2:VOLT 3.8\n");
    EXPECT_EQ(client.Reading("MEAS:CURR?\n"), 0); // the main output is off
    client.Send("OUTP:STAT 1\n");
    EXPECT_DOUBLE_EQ(client.Reading("MEAS:CURR?\n"), 20e-6); // the second one too
    client.Send("OUTP2:STAT 1\n");
    EXPECT_DOUBLE_EQ(client.Reading("MEAS:CURR?\n"), 0.06);
    // A second output that is on but set to 0 V counts as off for the handset, which falls back
    // from 0.06 A to 20e-6 A.
    client.Send("SOUR2:VOLT 0.0\n");
    EXPECT_DOUBLE_EQ(client.Reading("MEAS:CURR?\n"), 20e-6);
    client.Send("*RST\n");
    EXPECT_EQ(client.Reading("MEAS:CURR?\n"), 0);
}

TEST(SupplySimulator, NoiseStaysWithinItsBoundsAndFollowsItsSeed)
{
    std::vector<std::vector<double>> runs;
    for (int run = 0; run < 2; ++run) {
        SupplySimOptions options = Model("66309D");
        options.load.noise = 0.1;
        options.seed = 7;
        SupplySimulator sim(options);
        Client client(sim);
        client.Send("VOLT 3.8\nOUTPUT ON\n");
        runs.emplace_back();
        for (int i = 0; i < 50; ++i) runs.back().push_back(client.Reading("MEAS:CURR?\n"));
    }
    EXPECT_EQ(runs[0], runs[1]);
    for (double reading : runs[0]) {
        // The bounds are 50e-6 A less and plus the noise of 0.1: 45e-6 to 55e-6.
        EXPECT_GE(reading, 45e-6);
        EXPECT_LE(reading, 55e-6);
    }
    // A constant reading would pass the checks above, so at least two different values are
    // required.
    EXPECT_GT(std::set<double>(runs[0].begin(), runs[0].end()).size(), 1u);
}

TEST(SupplySimulator, Faults)
{
    SupplySimulator sim;
    Client client(sim);
    sim.SetFault(SupplyFault::NotANumber);
    EXPECT_EQ(client.Query("MEAS:CURR?\n"), "OVERLOAD\n");
    EXPECT_EQ(client.Query("*OPC?\n"), "1\n"); // only the readings
    sim.SetFault(SupplyFault::Silent);
    client.Send("*IDN?\n");
    // The three are the two queries above and "*IDN?". Clearing the fault before the last had
    // arrived could let it be answered after all.
    EXPECT_TRUE(sim.WaitForCommands(3, std::chrono::seconds(2)));
    sim.SetFault(SupplyFault::None);
    // A reply to "*IDN?" would be the first line read here and fail the comparison.
    EXPECT_EQ(client.Query("*OPC?\n"), "1\n"); // nothing was answered in between
}

TEST(SupplySimulator, LateReadingHoldsBackTheRepliesBehindIt)
{
    SupplySimulator sim;
    Client client(sim);
    sim.SetLateReadings(std::chrono::milliseconds(300), 1);
    // Taken before the send, so the measured time can't come out shorter than the delay.
    const auto asked = std::chrono::steady_clock::now();
    client.Send("MEAS:CURR?\n*OPC?\n");
    EXPECT_EQ(client.Line(), "+0.00000E+00\n");
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(300));
    EXPECT_EQ(client.Line(), "1\n"); // in order, behind the late one
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Query("MEAS:CURR?\n"), "+0.00000E+00\n"); // only the one reading was late
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(300));
}

TEST(SupplySimulator, UnreachableSupplyDropsItsConnectionsAndComesBackSwitchedOn)
{
    SupplySimulator sim;
    Client before(sim);
    before.Send("VOLT 3.8\nOUTP ON\n");
    // The reply shows that both commands before it were handled, so the output's state can be
    // checked.
    EXPECT_EQ(before.Query("*OPC?\n"), "1\n");
    EXPECT_TRUE(sim.Main().on);
    sim.SetReachable(false);
    EXPECT_EQ(before.Query("*OPC?\n"), ""); // closed
    Client during(sim);
    EXPECT_EQ(during.Query("*OPC?\n"), "");
    sim.SetReachable(true);
    EXPECT_FALSE(sim.Main().on);
    Client after(sim);
    EXPECT_EQ(after.Query("*OPC?\n"), "1\n");
}

} // namespace
