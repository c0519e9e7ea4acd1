// The command bytes of every operation of the three driver families, the readings taken
// from replies, and the failures of an operation.
#include "supply_fixture.h"

#include "agilent.h"
#include "keithley2304.h"
#include "keithley2306.h"

#include <functional>

namespace {

using supply_sim::SupplySimOptions;
using supply_sim::SupplySimulator;

// Runs the drivers' operations against a simulated supply and compares the messages it received,
// byte for byte, with written-out lists. An Operation pairs one driver call with the messages it
// must cause, and ExpectBytes works through a list of them on one open slot. The later tests feed
// prepared replies, silence or unusable slots to the drivers instead. Results arrive in globals
// (error, Current_Feedback, Sleep_Current), so those tests store a value that cannot be the answer
// first and then check whether it was replaced or kept.
struct Operation {
    const char* name;
    std::function<int()> call;
    // The complete list in sending order, so a message too many, a missing one or a swapped pair
    // fails the comparison.
    std::vector<std::string> sent;
};

class DriverTest : public SupplyTest {
protected:
    // One simulator serves the whole list, so instrument state left by one operation is still
    // there for the next. Sent hands over the messages gathered since its last call, which is why
    // it must run after each operation: a skipped call would add those messages to the next
    // operation's list.
    void ExpectBytes(const char* model, const std::vector<Operation>& operations)
    {
        SupplySimulator sim(Options(model));
        OpenSlot(sim);
        for (const auto& op : operations) {
            EXPECT_EQ(op.call(), 1) << op.name << ": " << error.statusDesc;
            EXPECT_EQ(Sent(sim), op.sent) << op.name;
        }
        // An operation that succeeds must not stop the operator with a message box.
        EXPECT_TRUE(messages_.empty());
    }
};

// The operations of three Agilent models go to one simulated 66309D, since only the bytes matter
// here. State 2 shows where the functions differ: the main and charger switches take it as off,
// while port 2 takes it as on. "port 2 off" is given 3.8 and 1.0 but sends neither.
TEST_F(DriverTest, AgilentCommandBytes)
{
    ExpectBytes(
        "66309D",
        {
            {"66309 switch on", [] { return SwitchPowerSupply_Agilent66309(0, 1, error); }, {"OUTPUT ON\n"}},
            {"66309 switch, state 2", [] { return SwitchPowerSupply_Agilent66309(0, 2, error); }, {"OUTPUT OFF\n"}},
            {"66309 set",
             [] { return SetVoltageCurrent_Agilent66309(0, 3.8, 2.0, error); },
             {"VOLT 3.800000\n", "CURR 2.000000\n"}},
            {"66309 set, other numbers",
             [] { return SetVoltageCurrent_Agilent66309(0, -0.25, 1234.5, error); },
             {"VOLT -0.250000\n", "CURR 1234.500000\n"}},
            {"66311 switch on", [] { return SwitchPowerSupply_Agilent66311(0, 1, error); }, {"OUTP ON\n"}},
            {"66311 switch off", [] { return SwitchPowerSupply_Agilent66311(0, 0, error); }, {"OUTP OFF\n"}},
            {"66311 set",
             [] { return SetVoltageCurrent_Agilent66311(0, 4.2, 0.5, error); },
             {"VOLT 4.200000\n", "CURR 0.500000\n"}},
            {"E3631A switch on", [] { return SwitchPowerSupply_AgilentE3631A(0, 1, error); }, {"OUTP ON\n"}},
            {"E3631A switch, state 2", [] { return SwitchPowerSupply_AgilentE3631A(0, 2, error); }, {"OUTP OFF\n"}},
            {"E3631A set",
             [] { return SetVoltageCurrent_AgilentE3631A(0, 3.8, 2.0, error); },
             {"INST P6V\n", "VOLT 3.800000\n", "CURR 2.000000\n"}},
            {"charger on", [] { return SwitchChgPowerSupply_Agilent66309(0, 1, error); }, {"OUTP2 ON\n"}},
            {"charger, state 2", [] { return SwitchChgPowerSupply_Agilent66309(0, 2, error); }, {"OUTP2 OFF\n"}},
            {"charger set",
             [] { return SetChgVoltageCurrent_Agilent66309(0, 5.0, 0.8, error); },
             {"VOLT2 5.000000\n", "CURR2 0.800000\n"}},
            {"uncouple",
             [] { return SetUncouplePowerSupply_Agilent66309(0, 1, error); },
             {"INST:COUP:OUTP:STAT NONE\n"}},
            {"couple", [] { return SetUncouplePowerSupply_Agilent66309(0, 0, error); }, {"INST:COUP:OUTP:STAT ALL\n"}},
            {"port 2 off",
             [] { return SwitchPowerSupplyPort2_Agilent66309(0, 0, 3.8, 1.0, error); },
             {"OUTP2:STAT 0\n"}},
            // The current goes to the main output's limit.
            {"port 2, state 2",
             [] { return SwitchPowerSupplyPort2_Agilent66309(0, 2, 3.8, 0.5, error); },
             {"VOLT2 3.800000\n", "CURR 0.500000\n", "OUTP2:STAT 1\n"}},
            {"66309 read current", [] { return Read_Current_Agilent66309(0, error); }, {"MEAS:CURR?\n"}},
            {"E3631A read current", [] { return Read_Current_AgilentE3631A(0, error); }, {"MEAS:CURR?\n"}},
            {"setting",
             [] { return PowerSupplySetting(0, 3.8, 2.0, error); },
             {"OUTPUT OFF\n", "VOLT 3.800000\n", "CURR 2.000000\n", "OUTPUT ON\n"}},
        });
}

// The list follows the order of use on channel 2: the set-up ends by selecting 'LINT', READ2? then
// fetches the sleep current, and voltage mode leaves 'LINT' again. Channel 2 has its own SENS2,
// SOUR2 and OUTP2 commands, so a driver that dropped the 2 would act on channel 1 and fail here.
TEST_F(DriverTest, Keithley2306CommandBytes)
{
    double volts = -1;
    // "SENS:AVER 5;*OPC" is one message holding two commands, so it stays one entry in the list.
    const std::vector<std::string> channel1Voltmeter{"SENS:FUNC 'DVM'\n", "SENS:NPLC 3\n", "SENS:AVER 5;*OPC\n",
                                                     "READ?\n"};
    ExpectBytes(
        "2306",
        {
            {"switch on", [] { return SwitchPowerSupply_Keithley2306(0, 1, error); }, {"OUTP:STAT 1\n"}},
            {"switch, state 2", [] { return SwitchPowerSupply_Keithley2306(0, 2, error); }, {"OUTP:STAT 0\n"}},
            {"set",
             [] { return SetVoltageCurrent_Keithley2306(0, 3.8, 2.0, error); },
             {"VOLT 3.800000\n", "CURR:LIMIT 2.000000\n"}},
            {"charger on", [] { return SwitchChgPowerSupply_Keithley2306(0, 1, error); }, {"OUTP2:STAT 1\n"}},
            {"charger off", [] { return SwitchChgPowerSupply_Keithley2306(0, 0, error); }, {"OUTP2:STAT 0\n"}},
            {"charger set",
             [] { return SetChgVoltageCurrent_Keithley2306(0, 5.0, 0.8, error); },
             {"SOUR2:VOLT 5.000000\n", "SOUR2:CURR:LIMIT 0.800000\n"}},
            {"port 2 off", [] { return SwitchPowerSupplyPort2_2306(0, 0, 3.8, 1.0, error); }, {"OUTP2:STAT 0\n"}},
            {"port 2, state 2",
             [] { return SwitchPowerSupplyPort2_2306(0, 2, 3.8, 0.5, error); },
             {"SOUR2:VOLT 3.800000\n", "SOUR2:CURR:LIMIT 0.500000\n", "OUTP2:STAT 1\n"}},
            {"read current",
             [] { return Read_Current_Keithley2306(0, error); },
             {"SENS:FUNC 'CURR'\n", "SENS:NPLC 3\n", "SENS:AVER 5;*OPC\n", "MEAS:CURR?\n"}},
            {"sleep-current set-up",
             [] { return SetPowerSupply_LINT_Keithley2306(0, error); },
             {"DISP:CHAN 2\n", "SOUR2:VOLT 3.8\n", "SOUR2:CURR 2\n", "OUTP2:STAT 1\n", "SENS2:FUNC 'VOLT'\n",
              "SENS2:LINT:TIME 5\n", "SENS2:LINT:TEDG NEITHER\n", "SENS2:FUNC 'LINT'\n"}},
            // "READ2?" is handed over without a line feed; its end travels as one.
            {"sleep-current read", [] { return Read_LINT_Current_Keithley2306(0, error); }, {"READ2?\n"}},
            {"voltage mode", [] { return SetPowerSupply_VOLT_Keithley2306(0, error); }, {"SENS2:FUNC 'VOLT'\n"}},
            {"voltmeter 1", [&] { return DVM_Keithley2306(0, 1, &volts, error); }, channel1Voltmeter},
            {"voltmeter 2",
             [&] { return DVM_Keithley2306(0, 2, &volts, error); },
             {"SENS2:FUNC 'DVM'\n", "SENS2:NPLC 3\n", "SENS2:AVER 5;*OPC\n", "READ2?\n"}},
            {"setting",
             [] { return PowerSupplySetting_Keithley2306(0, 3.8, 2.0, error); },
             {"OUTP:STAT 0\n", "VOLT 3.800000\n", "CURR:LIMIT 2.000000\n", "OUTP:STAT 1\n"}},
        });
}

// The set command differs from the 2306's in one place: the current goes out as CURR, not
// CURR:LIMIT. Sharing one command table between the two drivers would break one of these tests.
TEST_F(DriverTest, Keithley2304CommandBytes)
{
    // The lambda keeps a reference to this variable, which is valid because ExpectBytes makes its
    // calls before it returns.
    double volts = -1;
    ExpectBytes("2304A",
                {
                    {"switch on", [] { return SwitchPowerSupply_Keithley2304(0, 1, error); }, {"OUTP:STAT 1\n"}},
                    {"switch, state 2", [] { return SwitchPowerSupply_Keithley2304(0, 2, error); }, {"OUTP:STAT 0\n"}},
                    {"set",
                     [] { return SetVoltageCurrent_Keithley2304(0, 3.8, 2.0, error); },
                     {"VOLT 3.800000\n", "CURR 2.000000\n"}},
                    {"voltmeter 1",
                     [&] { return DVM_Keithley2304(0, 1, &volts, error); },
                     {"SENS:FUNC 'DVM'\n", "SENS:NPLC 3\n", "SENS:AVER 5;*OPC\n", "READ?\n"}},
                    {"setting",
                     [] { return PowerSupplySetting_Keithley2304(0, 3.8, 2.0, error); },
                     {"OUTP:STAT 0\n", "VOLT 3.800000\n", "CURR 2.000000\n", "OUTP:STAT 1\n"}},
                });
}

// 1e120 printed with six decimals needs well over 99 characters. What remains is "VOLT " and the
// first 94 digits, 5 + 94 = 99, and the line feed added at the end of the message makes 100. The
// operation still returns 1, so cutting is not reported as a failure.
TEST_F(DriverTest, CommandIsCutToNinetyNineCharacters)
{
    SupplySimulator sim;
    OpenSlot(sim);
    ASSERT_EQ(SetVoltageCurrent_Agilent66309(0, 1e120, 0, error), 1) << error.statusDesc;
    const auto sent = Sent(sim);
    ASSERT_EQ(sent.size(), 2u);
    // The number's end and the line feed are cut off; the message's end adds a line feed.
    EXPECT_EQ(sent[0].size(), 100u);
    // Searching from index 5, just after "VOLT ", the first character that is no digit is the line
    // feed at index 99. The decimal point was therefore cut off as well.
    EXPECT_EQ(sent[0].find_first_not_of("0123456789", 5), 99u) << sent[0];
    EXPECT_EQ(sent[0].rfind("VOLT ", 0), 0u) << sent[0];
    EXPECT_EQ(sent[1], "CURR 0.000000\n");
}

// The slot is open and the instrument would answer, so the 0 can only come from the channel check.
// The 2304 has one voltmeter channel and the 2306 has two, so 2 is refused by the first and 3 by
// the second; 0 covers the lower end, as channels count from 1.
TEST_F(DriverTest, VoltmeterChannelOutOfRangeSendsNothing)
{
    SupplySimulator sim(Options("2306"));
    OpenSlot(sim);
    double volts = 7.5;
    const struct {
        const char* name;
        std::function<int()> call;
    } refused[] = {
        {"2304 channel 2", [&] { return DVM_Keithley2304(0, 2, &volts, error); }},
        {"2304 channel 0", [&] { return DVM_Keithley2304(0, 0, &volts, error); }},
        {"2306 channel 3", [&] { return DVM_Keithley2306(0, 3, &volts, error); }},
    };
    for (const auto& r : refused) {
        // Emptied before each call, so that the comparison proves exactly one message per refused
        // call.
        messages_.clear();
        EXPECT_EQ(r.call(), 0) << r.name;
        EXPECT_EQ(
            messages_,
            std::vector<std::string>{"PowerSupply DVM Operation Error / The Channel is out of range when use DVM!"})
            << r.name;
        EXPECT_TRUE(Sent(sim).empty()) << r.name;
    }
    // Checked once after the three calls: had one of them written through the pointer, 7.5 would
    // be gone.
    EXPECT_EQ(volts, 7.5);
}

// Replies are in amperes and Current_Feedback is in milliamperes, so 0.0123 becomes 12.3. The
// number ends at the first character that cannot belong to it: "1.5,2.5" gives 1.5, hence 1500.
// With 31 blanks in front, the 7 is the 32nd character and is still read.
TEST_F(DriverTest, ReadingsFromReplies)
{
    SupplySimulator sim;
    OpenSlot(sim);
    const struct {
        std::string reply;
        double milliamperes;
    } cases[] = {
        {"0.0123\n", 12.3},
        {"+1.23000E-02\n", 12.3},
        {"  -4.5E-3\n", -4.5},
        {"1.5,2.5\n", 1500},
        {std::string(31, ' ') + "7\n", 7000},
        {"0.002" + std::string(400, ' ') + "\n", 2}, // longer than the reply buffer
    };
    for (const auto& c : cases) {
        sim.SetReadingReply(c.reply);
        // No case expects -99, so a call that returned 1 without storing anything would be
        // noticed.
        Current_Feedback = -99;
        ASSERT_EQ(Read_Current_Agilent66309(0, error), 1) << c.reply << error.statusDesc;
        EXPECT_DOUBLE_EQ(Current_Feedback, c.milliamperes) << c.reply;
    }
    // Nothing of the long reply is left behind for the next one.
    sim.SetReadingReply(std::nullopt);
    // With the prepared reply withdrawn, the simulator answers from its own load again, which
    // needs the output on and set. It gives 0.00005 A, stored as 0.05 mA. Blanks left over from
    // the 400 above would be taken as this reply and fail the reading.
    ASSERT_EQ(SwitchPowerSupply_Agilent66309(0, 1, error), 1);
    ASSERT_EQ(SetVoltageCurrent_Agilent66309(0, 3.8, 2.0, error), 1);
    ASSERT_EQ(Read_Current_Agilent66309(0, error), 1);
    EXPECT_DOUBLE_EQ(Current_Feedback, 0.05);
}

// "nan" and "inf" are refused although the C library's number parser accepts them, and so are a
// sign without digits and 1E999, which is beyond the range of a double. With 32 blanks the 7 is
// the 33rd character, one past the part that is searched.
TEST_F(DriverTest, ReplyWithoutANumberFailsTheReading)
{
    SupplySimulator sim(Options("2306"));
    OpenSlot(sim);
    const std::string replies[] = {
        "OVERLOAD\n", "\n",  "nan\n",
        "inf\n",      "+\n", std::string(32, ' ') + "7\n", // only the first 32 characters hold the number
        "1E999\n",                                         // out of range
    };
    for (const auto& reply : replies) {
        sim.SetReadingReply(reply);
        Current_Feedback = 7.5;
        // Cleared so that the text found below must come from this reply and not from the one
        // before.
        error = {};
        EXPECT_EQ(Read_Current_Keithley2306(0, error), 0) << reply;
        EXPECT_EQ(Current_Feedback, 7.5) << reply;
        EXPECT_NE(std::string(error.statusDesc).find("The reply to MEAS:CURR? is not a number"), std::string::npos)
            << error.statusDesc;
    }
    sim.SetReadingReply("OVER\x01\xffLOAD\r\n");
    Sleep_Current = 3.9;
    EXPECT_EQ(Read_LINT_Current_Keithley2306(0, error), 0);
    EXPECT_EQ(Sleep_Current, 3.9);
    EXPECT_STREQ(error.statusDesc, "The reply to READ2? is not a number: \"OVER??LOAD\"");
}

// Both readings are fetched with READ2?, but their factors differ: the sleep current is multiplied
// by 1000, 0.0039 A to 3.9 mA, while the voltmeter's 3.81 is stored as it came.
TEST_F(DriverTest, SleepCurrentAndVoltmeterReadings)
{
    SupplySimulator sim(Options("2306"));
    OpenSlot(sim);
    sim.SetReadingReply("0.0039\n");
    Sleep_Current = -1;
    ASSERT_EQ(Read_LINT_Current_Keithley2306(0, error), 1) << error.statusDesc;
    EXPECT_DOUBLE_EQ(Sleep_Current, 3.9);
    sim.SetReadingReply("3.81\n");
    double volts = -1;
    ASSERT_EQ(DVM_Keithley2306(0, 2, &volts, error), 1) << error.statusDesc;
    EXPECT_DOUBLE_EQ(volts, 3.81); // volts, unscaled
}

TEST_F(DriverTest, SilentInstrumentFailsTheReadAndKeepsTheLastReading)
{
    SupplySimulator sim(Options("2306"));
    OpenSlot(sim, 200);
    // Set once the slot is open, so that it is the reading, not the opening, that gets no reply.
    sim.SetFault(supply_sim::SupplyFault::Silent);
    Current_Feedback = 7.5;
    EXPECT_EQ(Read_Current_Keithley2306(0, error), 0);
    EXPECT_EQ(error.statusDesc, StatusText(VI_ERROR_TMO));
    EXPECT_EQ(Current_Feedback, 7.5);
    // Three set-up messages and the query make four. The wait has to come before
    // Commands().back(), because the simulator may still be taking in the last message when the
    // driver has already given up.
    EXPECT_TRUE(sim.WaitForCommands(4, std::chrono::seconds(5)));
    EXPECT_EQ(sim.Commands().back(), "MEAS:CURR?\n"); // the set-up went out, the query failed
}

// A slot without an open session and a slot outside the table must fail alike, with the same VISA
// status. kSupplySlots is the first index past the table and -1 lies just before it; using either
// to index viPowerSupply would read foreign memory.
TEST_F(DriverTest, SlotThatDidNotOpenFailsAtTheFirstCommand)
{
    const struct {
        const char* name;
        std::function<int()> call;
    } operations[] = {
        {"set", [] { return SetVoltageCurrent_AgilentE3631A(0, 3.8, 2.0, error); }},
        {"read", [] { return Read_Current_Keithley2306(0, error); }},
        {"port 2", [] { return SwitchPowerSupplyPort2_2306(0, 1, 3.8, 0.5, error); }},
        {"slot beyond the table", [] { return SwitchPowerSupply_Keithley2306(kSupplySlots, 1, error); }},
        {"negative slot", [] { return SwitchPowerSupply_Keithley2306(-1, 1, error); }},
    };
    // Only the resource manager is opened. VISA is running, and the status comes from the missing
    // instrument handle.
    OpenResourceManager();
    Current_Feedback = 7.5;
    for (const auto& op : operations) {
        error = {};
        EXPECT_EQ(op.call(), 0) << op.name;
        EXPECT_EQ(error.statusDesc, StatusText(VI_ERROR_INV_OBJECT)) << op.name;
    }
    // The reading fails at its first set-up command, so the previous value stays.
    EXPECT_EQ(Current_Feedback, 7.5);
}

} // namespace
