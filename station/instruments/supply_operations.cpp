// The operation table, the drivers' readings and the choice of drivers by supply type.
#include "supply_operations.h"

#include "agilent.h"
#include "keithley2306.h"
#include "message_box.h"
#include "settings.h"
#include "supply_discovery.h"

SupplyOperations tsLib{};
double Current_Feedback = 0;
double Sleep_Current = 0;

namespace {

constexpr SupplyOperations kE3631A{SwitchPowerSupply_AgilentE3631A, SetVoltageCurrent_AgilentE3631A,
                                   Read_Current_AgilentE3631A, SwitchPowerSupplyPort2_Agilent66309};
constexpr SupplyOperations kAgilent66309{SwitchPowerSupply_Agilent66309, SetVoltageCurrent_Agilent66309,
                                         Read_Current_Agilent66309, SwitchPowerSupplyPort2_Agilent66309};
constexpr SupplyOperations kAgilent66311{SwitchPowerSupply_Agilent66311, SetVoltageCurrent_Agilent66311,
                                         Read_Current_Agilent66309, SwitchPowerSupplyPort2_Agilent66309};
// The Keithley 2304, 2303 and 2302 are driven as a 2306.
constexpr SupplyOperations kKeithley2306{SwitchPowerSupply_Keithley2306, SetVoltageCurrent_Keithley2306,
                                         Read_Current_Keithley2306, SwitchPowerSupplyPort2_2306};

// By PowerSupply_type, in the order of PowerSupplyModel.
constexpr SupplyOperations kOperationsByType[kSupplyModels] = {
    kE3631A,       // E3631A
    kAgilent66309, // 66319
    kAgilent66309, // 66309
    kAgilent66311, // 66311
    kAgilent66311, // 66312
    kKeithley2306, // MODEL 2306
    kKeithley2306, // MODEL 2304
    kKeithley2306, // MODEL 2303
    kKeithley2306, // MODEL 2302
};

} // namespace

int InstallSupplyOperations(int type)
{
    if (type < 0 || type >= kSupplyModels) return 0;
    tsLib = kOperationsByType[type];
    return 1;
}

int StartUpPowerSupply()
{
    if (CommonConfig.GPIB_control != 1) return 1;
    TS_viOpenRM(&defaultRM, error);
    FixtureResourceControl(0, 1);
    if (!InstallSupplyOperations(PowerSupply_type)) {
        MessagePopup("NOTE", "Unkown powersupply");
        return 0;
    }
    return 1;
}
