// The default values of the parameter sets, per model, as a parameter file would carry them.
// Column order: M7Q-B, M7Q-A, M7Q-D, M7Q-E, M7Q-F, M7Q-G, M7Q-H, M7Q-C. The texts stand as the
// drive's documentation gives them, irregular spellings included.
#include <iterator>

#include "tamrix/catalogue/default_tables.h"

namespace tamrix {
namespace {

// UserSerialDefaults
constexpr DefaultEntry kUserSerialDefaults[] = {
    {1, "ARF0", {"194.300000", "194.300000", "194.300000", "194.300000", "194.300000", "194.300000", "194.300000", "194.300000"}},
    {2, "ARF1", {"971.600000", "971.600000", "971.600000", "971.600000", "971.600000", "971.600000", "971.600000", "971.600000"}},
    {3, "AuxFBType", {"Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B"}},
    {4, "BatFDis", {"Disable", "Disable", "Disable", "Disable", "Disable", "Disable", "Disable", "Disable"}},
    {5, "CmdF0", {"1457.400000", "1457.400000", "1457.400000", "1457.400000", "1457.400000", "1457.400000", "1457.400000", "1457.400000"}},
    {6, "CmdGain", {"0.900000", "0.450000", "1.800000", "0.900000", "3.000000", "4.800000", "9.600000", "1.800000"}},
    {7, "CmdInNullEnb", {"Disable", "Disable", "Disable", "Disable", "Disable", "Disable", "Disable", "Disable"}},
    {8, "CmdOffset", {"0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000"}},
    {9, "CmdSrc", {"Analog_Input", "Analog_Input", "Analog_Input", "Analog_Input", "Analog_Input", "Analog_Input", "Analog_Input", "Analog_Input"}},
    {10, "Command", {"0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000"}},
    {11, "CommMode", {"SetupS2-2", "SetupS2-2", "SetupS2-2", "SetupS2-2", "SetupS2-2", "SetupS2-2", "SetupS2-2", "SetupS2-2"}},
    {12, "CommOff", {"0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000"}},
    {13, "DInp1Pol", {"Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal"}},
    {14, "DInp2Pol", {"Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal"}},
    {15, "DInp3Pol", {"Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal"}},
    {16, "DInp4Pol", {"Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal"}},
    {17, "DM1Map", {"VelFB_2288_RPM/V", "VelFB_2288_RPM/V", "VelFB_2288_RPM/V", "VelFB_2288_RPM/V", "VelFB_2288_RPM/V", "VelFB_2288_RPM/V", "VelFB_2288_RPM/V", "VelFB_2288_RPM/V"}},
    {18, "DM2Map", {"IFB_7.627_Arms/V", "IFB_3.813_Arms/V", "IFB_15.25_Arms/V", "IFB_7.627_Arms/V", "IFB_25.42_Arms/V", "IFB_40.68_Arms/V", "IFB_81.35_Arms/V", "IFB_15.25_Arms/V"}},
    {19, "DPoles", {"6", "6", "6", "6", "6", "6", "6", "6"}},
    {20, "EncOut", {"500", "500", "500", "500", "500", "500", "500", "500"}},
    {21, "EncOutPPR", {"32768", "32768", "32768", "32768", "32768", "32768", "32768", "32768"}},
    {22, "EncOutZOffset", {"0", "0", "0", "0", "0", "0", "0", "0"}},
    {23, "EnInhibitCCW", {"On", "On", "On", "On", "On", "On", "On", "On"}},
    {24, "EnInhibitCW", {"On", "On", "On", "On", "On", "On", "On", "On"}},
    {25, "FltDiag", {"Off", "Off", "Off", "Off", "Off", "Off", "Off", "Off"}},
    {26, "FltRstMode", {"Level", "Level", "Level", "Level", "Level", "Level", "Level", "Level"}},
    {27, "GearIn", {"5000", "5000", "5000", "5000", "5000", "5000", "5000", "5000"}},
    {28, "GearOut", {"256", "256", "256", "256", "256", "256", "256", "256"}},
    {29, "HSInp1Pol", {"Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal"}},
    {30, "I2TF0", {"0.000324", "0.000324", "0.000324", "0.000324", "0.000324", "0.000324", "0.000324", "0.000324"}},
    {31, "I2TTrip", {"3.010000", "1.500000", "6.000000", "3.000000", "12.020000", "24.080000", "48.160000", "6.020000"}},
    {32, "ILmtMinus", {"100", "100", "100", "100", "100", "100", "100", "100"}},
    {33, "ILmtPlus", {"100", "100", "100", "100", "100", "100", "100", "100"}},
    {34, "ITMode", {"IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive"}},
    {35, "Kip", {"48.416000", "96.832000", "6.052000", "12.104000", "14.525000", "9.080000", "4.54000", "24.207900"}},
    {36, "Kpp", {"6.070000", "6.070000", "6.070000", "6.070000", "6.070000", "6.072000", "6.072000", "6.072000"}},
    {37, "Kvff", {"0", "0", "0", "0", "0", "0", "0", "0"}},
    {38, "Kvi", {"4.909000", "4.909000", "4.909000", "4.909000", "4.909000", "4.940000", "4.940000", "4.940000"}},
    {39, "Kvp", {"0.031800", "0.015900", "0.063600", "0.031800", "0.106000", "0.170000", "0.339000", "0.063600"}},
    {40, "OpMode", {"SetupS2-1", "SetupS2-1", "SetupS2-1", "SetupS2-1", "SetupS2-1", "SetupS2-1", "SetupS2-1", "SetupS2-1"}},
    {41, "PosCmdSrc", {"Step-Dir", "Step-Dir", "Step-Dir", "Step-Dir", "Step-Dir", "Step-Dir", "Step-Dir", "Step-Dir"}},
    {42, "PosErrorMax", {"128", "128", "128", "128", "128", "128", "128", "128"}},
    {43, "SelQRVParam", {"QRV", "QRV", "QRV", "QRV", "QRV", "QRV", "QRV", "QRV"}},
    {44, "QRVSpan", {"Span", "Span", "Span", "Span", "Span", "Span", "Span", "Span"}},
};
static_assert(std::size(kUserSerialDefaults) == 44);

// UserSerialDefaults4
constexpr DefaultEntry kUserSerialDefaults4[] = {
    {1, "ARF0", {"194.300000", "194.300000", "194.300000", "194.300000", "194.300000", "194.300000", "194.300000", "194.300000"}},
    {2, "ARF1", {"971.600000", "971.600000", "971.600000", "971.600000", "971.600000", "971.600000", "971.600000", "971.600000"}},
    {3, "AuxFBType", {"Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B"}},
    {4, "BatFDis", {"Disable", "Disable", "Disable", "Disable", "Disable", "Disable", "Disable", "Disable"}},
    {5, "CmdF0", {"1457.400000", "1457.400000", "1457.400000", "1457.400000", "1457.400000", "1457.400000", "1457.400000", "1457.400000"}},
    {6, "CmdGain", {"0.900000", "0.450000", "1.800000", "0.900000", "3.000000", "4.800000", "9.600000", "1.800000"}},
    {7, "CmdInNullEnb", {"Disable", "Disable", "Disable", "Disable", "Disable", "Disable", "Disable", "Disable"}},
    {8, "CmdOffset", {"0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000"}},
    {9, "CmdSrc", {"Analog_Input", "Analog_Input", "Analog_Input", "Analog_Input", "Analog_Input", "Analog_Input", "Analog_Input", "Analog_Input"}},
    {10, "Command", {"0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000"}},
    {11, "CommMode", {"SetupS2-2", "SetupS2-2", "SetupS2-2", "SetupS2-2", "SetupS2-2", "SetupS2-2", "SetupS2-2", "SetupS2-2"}},
    {12, "CommOff", {"0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000"}},
    {13, "DInp1Pol", {"Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal"}},
    {14, "DInp2Pol", {"Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal"}},
    {15, "DInp3Pol", {"Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal"}},
    {16, "DInp4Pol", {"Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal"}},
    {17, "DM1Map", {"VelFB_2288_RPM/V", "VelFB_2288_RPM/V", "VelFB_2288_RPM/V", "VelFB_2288_RPM/V", "VelFB_2288_RPM/V", "VelFB_2288_RPM/V", "VelFB_2288_RPM/V", "VelFB_2288_RPM/V"}},
    {18, "DM2Map", {"IFB_7.627_Arms/V", "IFB_3.813_Arms/V", "IFB_15.25_Arms/V", "IFB_7.627_Arms/V", "IFB_25.42_Arms/V", "IFB_40.68_Arms/V", "IFB_81.35_Arms/V", "IFB_15.25_Arms/V"}},
    {19, "DPoles", {"6", "6", "6", "6", "6", "6", "6", "6"}},
    {20, "EncOut", {"500", "500", "500", "500", "500", "500", "500", "500"}},
    {21, "EncOutPPR", {"32768", "32768", "32768", "32768", "32768", "32768", "32768", "32768"}},
    {22, "EncOutZOffset", {"0", "0", "0", "0", "0", "0", "0", "0"}},
    {23, "EnInhibitCCW", {"On", "On", "On", "On", "On", "On", "On", "On"}},
    {24, "EnInhibitCW", {"On", "On", "On", "On", "On", "On", "On", "On"}},
    {25, "FltDiag", {"Off", "Off", "Off", "Off", "Off", "Off", "Off", "Off"}},
    {26, "FltRstMode", {"Level", "Level", "Level", "Level", "Level", "Level", "Level", "Level"}},
    {27, "GearIn", {"5000", "5000", "5000", "5000", "5000", "5000", "5000", "5000"}},
    {28, "GearOut", {"256", "256", "256", "256", "256", "256", "256", "256"}},
    {29, "HSInp1Pol", {"Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal"}},
    {30, "I2TF0", {"0.000324", "0.000324", "0.000324", "0.000324", "0.000324", "0.000324", "0.000324", "0.000324"}},
    {31, "I2TTrip", {"3.010000", "1.500000", "6.000000", "3.000000", "12.020000", "24.080000", "48.160000", "6.020000"}},
    {32, "ILmtMinus", {"100", "100", "100", "100", "100", "100", "100", "100"}},
    {33, "ILmtPlus", {"100", "100", "100", "100", "100", "100", "100", "100"}},
    {34, "ITMode", {"IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive"}},
    {35, "Kip", {"48.416000", "96.832000", "6.052000", "12.104000", "14.525000", "9.080000", "4.54000", "24.207900"}},
    {36, "Kpp", {"6.070000", "6.070000", "6.070000", "6.070000", "6.070000", "6.072000", "6.072000", "6.072000"}},
    {37, "Kvff", {"0", "0", "0", "0", "0", "0", "0", "0"}},
    {38, "Kvi", {"4.909000", "4.909000", "4.909000", "4.909000", "4.909000", "4.940000", "4.940000", "4.940000"}},
    {39, "Kvp", {"0.031800", "0.015900", "0.063600", "0.031800", "0.106000", "0.170000", "0.339000", "0.063600"}},
    {40, "OpMode", {"SetupS2-1", "SetupS2-1", "SetupS2-1", "SetupS2-1", "SetupS2-1", "SetupS2-1", "SetupS2-1", "SetupS2-1"}},
    {41, "PosCmdSrc", {"Step-Dir", "Step-Dir", "Step-Dir", "Step-Dir", "Step-Dir", "Step-Dir", "Step-Dir", "Step-Dir"}},
    {42, "PosErrorMax", {"128", "128", "128", "128", "128", "128", "128", "128"}},
    {43, "SelQRVParam", {"QRV", "QRV", "QRV", "QRV", "QRV", "QRV", "QRV", "QRV"}},
    {44, "QRVSpan", {"Span", "Span", "Span", "Span", "Span", "Span", "Span", "Span"}},
    {45, "FbType", {"QRV", "QRV", "QRV", "QRV", "QRV", "QRV", "QRV", "QRV"}},
    {46, "FilterType", {"ARfx", "ARfx", "ARfx", "ARfx", "ARfx", "ARfx", "ARfx", "ARfx"}},
};
static_assert(std::size(kUserSerialDefaults4) == 46);

// UserNetworkDefaults
constexpr DefaultEntry kUserNetworkDefaults[] = {
    {1, "ARF0", {"194.300000", "194.300000", "194.300000", "194.300000", "194.300000", "194.300000", "194.300000", "194.300000"}},
    {2, "ARF1", {"971.600000", "971.600000", "971.600000", "971.600000", "971.600000", "971.600000", "971.600000", "971.600000"}},
    {3, "AuxFBComAng", {"0", "0", "0", "0", "0", "0", "0", "0"}},
    {4, "AuxFBDivisor", {"16777216", "16777216", "16777216", "16777216", "16777216", "16777216", "16777216", "16777216"}},
    {5, "AuxFBType", {"Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B"}},
    {6, "BatFDis", {"Disable", "Disable", "Disable", "Disable", "Disable", "Disable", "Disable", "Disable"}},
    {7, "CmdF0", {"1457.400000", "1457.400000", "1457.400000", "1457.400000", "1457.400000", "1457.400000", "1457.400000", "1457.400000"}},
    {8, "CmdGain", {"0.900000", "0.450000", "1.800000", "0.900000", "3.000000", "4.800000", "9.600000", "1.800000"}},
    {9, "CmdInNullEnb", {"Disable", "Disable", "Disable", "Disable", "Disable", "Disable", "Disable", "Disable"}},
    {10, "CmdOffset", {"0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000"}},
    {11, "CmdSrc", {"Command_Variable", "Command_Variable", "Command_Variable", "Command_Variable", "Command_Variable", "Command_Variable", "Command_Variable", "Command_Variable"}},
    {12, "Command", {"0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000"}},
    {13, "CommMode", {"SetupS2-2", "SetupS2-2", "SetupS2-2", "SetupS2-2", "SetupS2-2", "SetupS2-2", "SetupS2-2", "SetupS2-2"}},
    {14, "CommOff", {"0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000"}},
    {15, "DInp1Pol", {"Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal"}},
    {16, "DInp2Pol", {"Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal"}},
    {17, "DInp3Pol", {"Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal"}},
    {18, "DInp4Pol", {"Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal"}},
    {19, "DM1Map", {"VelFB_2288_RPM/V", "VelFB_2288_RPM/V", "VelFB_2288_RPM/V", "VelFB_2288_RPM/V", "VelFB_2288_RPM/V", "VelFB_2288_RPM/V", "VelFB_2288_RPM/V", "VelFB_2288_RPM/V"}},
    {20, "DM2Map", {"IFB_7.627_Arms/V", "IFB_3.813_Arms/V", "IFB_15.25_Arms/V", "IFB_7.627_Arms/V", "IFB_25.42_Arms/V", "IFB_40.68_Arms/V", "IFB_81.35_Arms/V", "IFB_15.25_Arms/V"}},
    {21, "DPoles", {"6", "6", "6", "6", "6", "6", "6", "6"}},
    {22, "EncOut", {"500", "500", "500", "500", "500", "500", "500", "500"}},
    {23, "EncOutPPR", {"32768", "32768", "32768", "32768", "32768", "32768", "32768", "32768"}},
    {24, "EncOutZOffset", {"0", "0", "0", "0", "0", "0", "0", "0"}},
    {25, "EnDatDistMT", {"0", "0", "0", "0", "0", "0", "0", "0"}},
    {26, "EnDatPPR", {"0", "0", "0", "0", "0", "0", "0", "0"}},
    {27, "EnInhibitCCW", {"On", "On", "On", "On", "On", "On", "On", "On"}},
    {28, "EnInhibitCW", {"On", "On", "On", "On", "On", "On", "On", "On"}},
    {29, "FBSrc", {"Base_Unit_Feedback", "Base_Unit_Feedback", "Base_Unit_Feedback", "Base_Unit_Feedback", "Base_Unit_Feedback", "Base_Unit_Feedback", "Base_Unit_Feedback", "Base_Unit_Feedback"}},
    {30, "FltDiag", {"Off", "Off", "Off", "Off", "Off", "Off", "Off", "Off"}},
    {31, "FltRstMode", {"Level", "Level", "Level", "Level", "Level", "Level", "Level", "Level"}},
    {32, "HSInp1Pol", {"Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal"}},
    {33, "I2TF0", {"0.000324", "0.000324", "0.000324", "0.000324", "0.000324", "0.000324", "0.000324", "0.000324"}},
    {34, "I2TTrip", {"3.010000", "1.500000", "6.000000", "3.000000", "12.02000", "24.08000", "48.16000", "6.0200000"}},
    {35, "ILmtMinus", {"100", "100", "100", "100", "100", "100", "100", "100"}},
    {36, "ILmtPlus", {"100", "100", "100", "100", "100", "100", "100", "100"}},
    {37, "ITMode", {"IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive"}},
    {38, "Kip", {"48.416000", "96.832000", "6.052000", "12.104000", "14.525000", "9.080000", "4.54000", "24.207900"}},
    {39, "Kpp", {"6.070000", "6.070000", "6.070000", "6.070000", "6.070000", "6.072000", "6.072000", "6.072000"}},
    {40, "Kvff", {"0", "0", "0", "0", "0", "0", "0", "0"}},
    {41, "Kvi", {"4.909000", "4.909000", "4.909000", "4.909000", "4.909000", "4.909000", "4.909000", "4.909000"}},
    {42, "Kvp", {"0.031800", "0.015900", "0.063600", "0.031800", "0.106000", "0.170000", "0.339000", "0.063600"}},
    {43, "OpMode", {"SetupS2-1", "SetupS2-1", "SetupS2-1", "SetupS2-1", "SetupS2-1", "SetupS2-1", "SetupS2-1", "SetupS2-1"}},
    {44, "PosCmdSrc", {"Step-Dir", "Step-Dir", "Step-Dir", "Step-Dir", "Step-Dir", "Step-Dir", "Step-Dir", "Step-Dir"}},
    {45, "PosErrorMax", {"128", "128", "128", "128", "128", "128", "128", "128"}},
    {46, "SelQRVParam", {"QRV", "QRV", "QRV", "QRV", "QRV", "QRV", "QRV", "QRV"}},
    {47, "QRVSpan", {"Span", "Span", "Span", "Span", "Span", "Span", "Span", "Span"}},
};
static_assert(std::size(kUserNetworkDefaults) == 47);

// UserNetworkDefaults4
constexpr DefaultEntry kUserNetworkDefaults4[] = {
    {1, "ARF0", {"194.300000", "194.300000", "194.300000", "194.300000", "194.300000", "194.300000", "194.300000", "194.300000"}},
    {2, "ARF1", {"971.600000", "971.600000", "971.600000", "971.600000", "971.600000", "971.600000", "971.600000", "971.600000"}},
    {3, "AuxFBComAng", {"0", "0", "0", "0", "0", "0", "0", "0"}},
    {4, "AuxFBDivisor", {"16777216", "16777216", "16777216", "16777216", "16777216", "16777216", "16777216", "16777216"}},
    {5, "AuxFBType", {"Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B", "Incremental_A_Quad_B"}},
    {6, "BatFDis", {"Disable", "Disable", "Disable", "Disable", "Disable", "Disable", "Disable", "Disable"}},
    {7, "CmdF0", {"1457.400000", "1457.400000", "1457.400000", "1457.400000", "1457.400000", "1457.400000", "1457.400000", "1457.400000"}},
    {8, "CmdGain", {"0.900000", "0.450000", "1.800000", "0.900000", "3.000000", "4.800000", "9.600000", "1.800000"}},
    {9, "CmdInNullEnb", {"Disable", "Disable", "Disable", "Disable", "Disable", "Disable", "Disable", "Disable"}},
    {10, "CmdOffset", {"0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000"}},
    {11, "CmdSrc", {"Command_Variable", "Command_Variable", "Command_Variable", "Command_Variable", "Command_Variable", "Command_Variable", "Command_Variable", "Command_Variable"}},
    {12, "Command", {"0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000"}},
    {13, "CommMode", {"SetupS2-2", "SetupS2-2", "SetupS2-2", "SetupS2-2", "SetupS2-2", "SetupS2-2", "SetupS2-2", "SetupS2-2"}},
    {14, "CommOff", {"0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000"}},
    {15, "DInp1Pol", {"Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal"}},
    {16, "DInp2Pol", {"Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal"}},
    {17, "DInp3Pol", {"Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal"}},
    {18, "DInp4Pol", {"Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal"}},
    {19, "DM1Map", {"VelFB_2288_RPM/V", "VelFB_2288_RPM/V", "VelFB_2288_RPM/V", "VelFB_2288_RPM/V", "VelFB_2288_RPM/V", "VelFB_2288_RPM/V", "VelFB_2288_RPM/V", "VelFB_2288_RPM/V"}},
    {20, "DM2Map", {"IFB_7.627_Arms/V", "IFB_3.813_Arms/V", "IFB_15.25_Arms/V", "IFB_7.627_Arms/V", "IFB_25.42_Arms/V", "IFB_40.68_Arms/V", "IFB_81.35_Arms/V", "IFB_15.25_Arms/V"}},
    {21, "DPoles", {"6", "6", "6", "6", "6", "6", "6", "6"}},
    {22, "EncOut", {"500", "500", "500", "500", "500", "500", "500", "500"}},
    {23, "EncOutPPR", {"32768", "32768", "32768", "32768", "32768", "32768", "32768", "32768"}},
    {24, "EncOutZOffset", {"0", "0", "0", "0", "0", "0", "0", "0"}},
    {25, "EnDatDistMT", {"0", "0", "0", "0", "0", "0", "0", "0"}},
    {26, "EnDatPPR", {"0", "0", "0", "0", "0", "0", "0", "0"}},
    {27, "EnInhibitCCW", {"On", "On", "On", "On", "On", "On", "On", "On"}},
    {28, "EnInhibitCW", {"On", "On", "On", "On", "On", "On", "On", "On"}},
    {29, "FBSrc", {"Base_Unit_Feedback", "Base_Unit_Feedback", "Base_Unit_Feedback", "Base_Unit_Feedback", "Base_Unit_Feedback", "Base_Unit_Feedback", "Base_Unit_Feedback", "Base_Unit_Feedback"}},
    {30, "FltDiag", {"Off", "Off", "Off", "Off", "Off", "Off", "Off", "Off"}},
    {31, "FltRstMode", {"Level", "Level", "Level", "Level", "Level", "Level", "Level", "Level"}},
    {32, "HSInp1Pol", {"Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal"}},
    {33, "I2TF0", {"0.000324", "0.000324", "0.000324", "0.000324", "0.000324", "0.000324", "0.000324", "0.000324"}},
    {34, "I2TTrip", {"3.010000", "1.500000", "6.000000", "3.000000", "12.02000", "24.08000", "48.16000", "6.0200000"}},
    {35, "ILmtMinus", {"100", "100", "100", "100", "100", "100", "100", "100"}},
    {36, "ILmtPlus", {"100", "100", "100", "100", "100", "100", "100", "100"}},
    {37, "ITMode", {"IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive", "IT_trip_faults_drive"}},
    {38, "Kip", {"48.416000", "96.832000", "6.052000", "12.104000", "14.525000", "9.080000", "4.54000", "24.207900"}},
    {39, "Kpp", {"6.070000", "6.070000", "6.070000", "6.070000", "6.070000", "6.072000", "6.072000", "6.072000"}},
    {40, "Kvff", {"0", "0", "0", "0", "0", "0", "0", "0"}},
    {41, "Kvi", {"4.909000", "4.909000", "4.909000", "4.909000", "4.909000", "4.909000", "4.909000", "4.909000"}},
    {42, "Kvp", {"0.031800", "0.015900", "0.063600", "0.031800", "0.106000", "0.170000", "0.339000", "0.063600"}},
    {43, "OpMode", {"SetupS2-1", "SetupS2-1", "SetupS2-1", "SetupS2-1", "SetupS2-1", "SetupS2-1", "SetupS2-1", "SetupS2-1"}},
    {44, "PosCmdSrc", {"Step-Dir", "Step-Dir", "Step-Dir", "Step-Dir", "Step-Dir", "Step-Dir", "Step-Dir", "Step-Dir"}},
    {45, "PosErrorMax", {"128", "128", "128", "128", "128", "128", "128", "128"}},
    {46, "SelQRVParam", {"QRV", "QRV", "QRV", "QRV", "QRV", "QRV", "QRV", "QRV"}},
    {47, "QRVSpan", {"Span", "Span", "Span", "Span", "Span", "Span", "Span", "Span"}},
    {48, "FbType", {"QRV", "QRV", "QRV", "QRV", "QRV", "QRV", "QRV", "QRV"}},
    {49, "FilterType", {"ARfx", "ARfx", "ARfx", "ARfx", "ARfx", "ARfx", "ARfx", "ARfx"}},
};
static_assert(std::size(kUserNetworkDefaults4) == 49);

// MfgSerialDefaults
constexpr DefaultEntry kMfgSerialDefaults[] = {
    {1, "DeadBand", {"2.200000", "2.200000", "1.000000", "1.000000", "3.500000", "2.500000", "2.500000", "3.500000"}},
    {2, "EMUFunc", {"DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut"}},
    {3, "HstSet", {"80.000000", "80.000000", "76.000000", "76.000000", "75.600000", "94.800000", "94.800000", "78.500000"}},
    {4, "IdCmd", {"0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000"}},
    {5, "ITF0", {"0.047400", "0.047400", "0.047400", "0.047400", "0.047400", "0.047400", "0.047400", "0.047400"}},
    {6, "MTempLimit", {"2270.000000", "2270.000000", "2270.000000", "2270.000000", "2270.000000", "2270.000000", "2270.000000", "2270.000000"}},
    {7, "MTempLimitPol", {"Plus", "Plus", "Plus", "Plus", "Plus", "Plus", "Plus", "Plus"}},
    {8, "FBSrc", {"Base_Unit_Feedback", "Base_Unit_Feedback", "Base_Unit_Feedback", "Base_Unit_Feedback", "Base_Unit_Feedback", "Base_Unit_Feedback", "Base_Unit_Feedback", "Base_Unit_Feedback"}},
    {9, "PWMFreq", {"10.420000", "10.420000", "15.630000", "15.630000", "8.220000", "8.22000", "8.220000", "8.220000"}},
    {10, "QRVDiag", {"Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal"}},
    {11, "VBusOV", {"407.000000", "407.000000", "91.000000", "91.000000", "407.000000", "407.000000", "407.000000", "407.000000"}},
    {12, "VBusRG", {"396.600000", "396.600000", "91.000000", "91.000000", "396.600000", "396.600000", "396.600000", "396.600000"}},
    {13, "VBusUV", {"-7.400000", "-7.400000", "17.100000", "17.100000", "150.000000", "150.000000", "150.000000", "-7.400000"}},
};
static_assert(std::size(kMfgSerialDefaults) == 13);

// MfgSerialDefaults4
constexpr DefaultEntry kMfgSerialDefaults4[] = {
    {1, "DeadBand", {"1.500000", "1.500000", "1.000000", "1.000000", "2.200000", "2.500000", "2.500000", "1.500000"}},
    {2, "EMUFunc", {"DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut"}},
    {3, "HstSet", {"80.000000", "80.000000", "76.000000", "76.000000", "75.600000", "94.800000", "94.800000", "78.500000"}},
    {4, "IdCmd", {"0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000"}},
    {5, "ITF0", {"0.047400", "0.047400", "0.047400", "0.047400", "0.047400", "0.047400", "0.047400", "0.047400"}},
    {6, "MTempLimit", {"2270.000000", "2270.000000", "2270.000000", "2270.000000", "2270.000000", "2270.000000", "2270.000000", "2270.000000"}},
    {7, "MTempLimitPol", {"Plus", "Plus", "Plus", "Plus", "Plus", "Plus", "Plus", "Plus"}},
    {8, "FBSrc", {"Base_Unit_Feedback", "Base_Unit_Feedback", "Base_Unit_Feedback", "Base_Unit_Feedback", "Base_Unit_Feedback", "Base_Unit_Feedback", "Base_Unit_Feedback", "Base_Unit_Feedback"}},
    {9, "PWMFreq", {"10.420000", "10.420000", "15.630000", "15.630000", "10.420000", "8.22000", "8.220000", "10.420000"}},
    {10, "QRVDiag", {"Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal"}},
    {11, "VBusOV", {"407.000000", "407.000000", "91.000000", "91.000000", "407.000000", "407.000000", "407.000000", "407.000000"}},
    {12, "VBusRG", {"396.600000", "396.600000", "91.000000", "91.000000", "396.600000", "396.600000", "396.600000", "396.600000"}},
    {13, "VBusUV", {"-7.400000", "-7.400000", "17.100000", "17.100000", "150.000000", "150.000000", "150.000000", "-7.400000"}},
};
static_assert(std::size(kMfgSerialDefaults4) == 13);

// MfgNetworkDefaults
constexpr DefaultEntry kMfgNetworkDefaults[] = {
    {1, "DeadBand", {"2.200000", "2.200000", "1.000000", "1.000000", "3.500000", "2.500000", "2.500000", "3.500000"}},
    {2, "EMUFunc", {"DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut"}},
    {3, "HstSet", {"80.000000", "80.000000", "76.000000", "76.000000", "75.600000", "94.800000", "94.800000", "78.500000"}},
    {4, "IdCmd", {"0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000"}},
    {5, "ITF0", {"0.047400", "0.047400", "0.047400", "0.047400", "0.047400", "0.047400", "0.047400", "0.047400"}},
    {6, "MTempLimit", {"2270.000000", "2270.000000", "2270.000000", "2270.000000", "2270.000000", "2270.000000", "2270.000000", "2270.000000"}},
    {7, "MTempLimitPol", {"Plus", "Plus", "Plus", "Plus", "Plus", "Plus", "Plus", "Plus"}},
    {8, "PWMFreq", {"10.420000", "10.420000", "15.630000", "15.630000", "8.220000", "8.220000", "8.220000", "8.220000"}},
    {9, "QRVDiag", {"Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal"}},
    {10, "VBusOV", {"407.000000", "407.000000", "91.000000", "91.000000", "407.000000", "407.000000", "407.000000", "407.000000"}},
    {11, "VBusRG", {"396.600000", "396.600000", "91.000000", "91.000000", "396.600000", "396.600000", "396.600000", "396.600000"}},
    {12, "VBusUV", {"-7.400000", "-7.400000", "17.100000", "17.100000", "150.000000", "150.000000", "150.000000", "-7.400000"}},
};
static_assert(std::size(kMfgNetworkDefaults) == 12);

// MfgNetworkDefaults4
constexpr DefaultEntry kMfgNetworkDefaults4[] = {
    {1, "DeadBand", {"1.500000", "1.500000", "1.000000", "1.000000", "2.200000", "2.500000", "2.500000", "1.500000"}},
    {2, "EMUFunc", {"DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut", "DirAOutDirBOut"}},
    {3, "HstSet", {"80.000000", "80.000000", "76.000000", "76.000000", "75.600000", "94.800000", "94.800000", "78.500000"}},
    {4, "IdCmd", {"0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000", "0.000000"}},
    {5, "ITF0", {"0.047400", "0.047400", "0.047400", "0.047400", "0.047400", "0.047400", "0.047400", "0.047400"}},
    {6, "MTempLimit", {"2270.000000", "2270.000000", "2270.000000", "2270.000000", "2270.000000", "2270.000000", "2270.000000", "2270.000000"}},
    {7, "MTempLimitPol", {"Plus", "Plus", "Plus", "Plus", "Plus", "Plus", "Plus", "Plus"}},
    {8, "PWMFreq", {"10.420000", "10.420000", "15.630000", "15.630000", "10.420000", "8.22000", "8.220000", "10.420000"}},
    {9, "QRVDiag", {"Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal", "Normal"}},
    {10, "VBusOV", {"407.000000", "407.000000", "91.000000", "91.000000", "407.000000", "407.000000", "407.000000", "407.000000"}},
    {11, "VBusRG", {"396.600000", "396.600000", "91.000000", "91.000000", "396.600000", "396.600000", "396.600000", "396.600000"}},
    {12, "VBusUV", {"-7.400000", "-7.400000", "17.100000", "17.100000", "150.000000", "150.000000", "150.000000", "-7.400000"}},
};
static_assert(std::size(kMfgNetworkDefaults4) == 12);

}  // namespace

#define TAMRIX_DEFAULT_TABLE(name)                   \
  const DefaultTable& name() {                       \
    static const DefaultTable table{#name, k##name}; \
    return table;                                    \
  }

TAMRIX_DEFAULT_TABLE(UserSerialDefaults)
TAMRIX_DEFAULT_TABLE(UserSerialDefaults4)
TAMRIX_DEFAULT_TABLE(UserNetworkDefaults)
TAMRIX_DEFAULT_TABLE(UserNetworkDefaults4)
TAMRIX_DEFAULT_TABLE(MfgSerialDefaults)
TAMRIX_DEFAULT_TABLE(MfgSerialDefaults4)
TAMRIX_DEFAULT_TABLE(MfgNetworkDefaults)
TAMRIX_DEFAULT_TABLE(MfgNetworkDefaults4)

#undef TAMRIX_DEFAULT_TABLE

int DefaultColumnOf(int32_t model) {
  for (int column = 0; column < kDefaultModelColumns; ++column) {
    if (kDefaultColumnModels[static_cast<size_t>(column)] == model) return column;
  }
  return -1;
}

}  // namespace tamrix
