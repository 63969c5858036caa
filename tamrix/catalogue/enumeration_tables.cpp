// The enumeration tables: the plain enumerations, the operating mode and the monitor outputs.
// The monitor-output texts are put together at compile time from fixed pieces and each model's
// scale numbers, so that a model's numbers are written once.
#include "tamrix/catalogue/enumeration_tables.h"

namespace tamrix {
namespace {

constexpr size_t Length(const char* text) {
  size_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

constexpr bool Equal(const char* a, const char* b) {
  size_t i = 0;
  for (; a[i] != '\0' && a[i] == b[i]; ++i) {
  }
  return a[i] == b[i];
}

// `entries` choices with indices 0, 1, 2, ... in order, every text present, no display text longer
// than the longest the front end is promised, then the terminator and nothing after it.
constexpr bool IsWellFormedList(const EnumerationEntry* list, size_t size, size_t entries) {
  if (size != entries + 1 || !IsEndOfList(list[entries])) return false;
  for (size_t i = 0; i < entries; ++i) {
    const EnumerationEntry& entry = list[i];
    if (entry.index != static_cast<int32_t>(i)) return false;
    if (entry.fileText == nullptr || entry.displayText == nullptr) return false;
    if (Length(entry.fileText) == 0 || Length(entry.displayText) > kMaxDisplayText) return false;
  }
  return true;
}

template <size_t N>
constexpr bool IsWellFormedList(const EnumerationEntry (&list)[N], size_t entries) {
  return IsWellFormedList(list, N, entries);
}

// ---- Plain enumerations ------------------------------------------------------------------------
// Written index, value, file text, display text. File texts are the display texts with blanks
// turned into "_", except where the drive's files have always carried another token.

// clang-format off
constexpr EnumerationEntry kBatFDis[] = {
    {0, 0, "Enable", "Enable"},
    {1, 1, "Disable", "Disable"},
    kEndOfList,
};
static_assert(IsWellFormedList(kBatFDis, 2));

constexpr EnumerationEntry kCmdSrc[] = {
    {0, 0, "Analog_Input", "Analog Input"},
    {1, 1, "PWM_Input", "PWM Input"},
    {2, 2, "Command_Variable", "Command Variable"},
    kEndOfList,
};
static_assert(IsWellFormedList(kCmdSrc, 3));

constexpr EnumerationEntry kCommMode[] = {
    {0, 0, "SetupS2-2", "SetupS2-2"},
    {1, 1, "QRV", "QRV"},
    {2, 2, "6-Step", "6-Step"},
    {3, 3, "Brush", "Brush"},
    kEndOfList,
};
static_assert(IsWellFormedList(kCommMode, 4));

constexpr EnumerationEntry kDInp1Pol[] = {
    {0, 0, "Normal", "Normal"},
    {1, 1, "Invert", "Invert"},
    kEndOfList,
};
static_assert(IsWellFormedList(kDInp1Pol, 2));

constexpr EnumerationEntry kDInp2Pol[] = {
    {0, 0, "Normal", "Normal"},
    {1, 1, "Invert", "Invert"},
    kEndOfList,
};
static_assert(IsWellFormedList(kDInp2Pol, 2));

constexpr EnumerationEntry kDInp3Pol[] = {
    {0, 0, "Normal", "Normal"},
    {1, 1, "Invert", "Invert"},
    kEndOfList,
};
static_assert(IsWellFormedList(kDInp3Pol, 2));

constexpr EnumerationEntry kDInp4Pol[] = {
    {0, 0, "Normal", "Normal"},
    {1, 1, "Invert", "Invert"},
    kEndOfList,
};
static_assert(IsWellFormedList(kDInp4Pol, 2));

// Encoder-emulation line counts. The last choice stands for a programmable count (EncOutPPR);
// drives that cannot program it show and file it as "32768".
constexpr EnumerationEntry kEncOut[] = {
    {0, 10, "125", "125"},
    {1, 11, "128", "128"},
    {2, 0, "500", "500"},
    {3, 1, "512", "512"},
    {4, 2, "1000", "1000"},
    {5, 3, "1024", "1024"},
    {6, 4, "2000", "2000"},
    {7, 5, "2048", "2048"},
    {8, 15, "2500", "2500"},
    {9, 6, "4096", "4096"},
    {10, 7, "5000", "5000"},
    {11, 8, "8192", "8192"},
    {12, 9, "10000", "10000"},
    {13, 12, "16384", "16384"},
    {14, 13, "20000", "20000"},
    {15, 14, "Programmable_(32768)", "Programmable (32768)"},
    kEndOfList,
};
static_assert(IsWellFormedList(kEncOut, 16));

constexpr EnumerationEntry kEnInhibitCW[] = {
    {0, 0, "Off", "Off"},
    {1, 1, "On", "On"},
    kEndOfList,
};
static_assert(IsWellFormedList(kEnInhibitCW, 2));

constexpr EnumerationEntry kEnInhibitCCW[] = {
    {0, 0, "Off", "Off"},
    {1, 1, "On", "On"},
    kEndOfList,
};
static_assert(IsWellFormedList(kEnInhibitCCW, 2));

constexpr EnumerationEntry kFltDiag[] = {
    {0, 0, "Off", "Off"},
    {1, 1, "Diagnostic_blink_code", "Diagnostic blink code"},
    kEndOfList,
};
static_assert(IsWellFormedList(kFltDiag, 2));

// Current limits in percent of the drive's rating, in four steps: logic older than version 3.
constexpr EnumerationEntry kILmtMinus[] = {
    {0, 0, "0", "0"},
    {1, 1, "33", "33"},
    {2, 2, "67", "67"},
    {3, 3, "100", "100"},
    kEndOfList,
};
static_assert(IsWellFormedList(kILmtMinus, 4));

constexpr EnumerationEntry kILmtPlus[] = {
    {0, 0, "0", "0"},
    {1, 1, "33", "33"},
    {2, 2, "67", "67"},
    {3, 3, "100", "100"},
    kEndOfList,
};
static_assert(IsWellFormedList(kILmtPlus, 4));

constexpr EnumerationEntry kITMode[] = {
    {0, 0, "IT_trip_faults_drive", "IT trip faults drive"},
    {1, 1, "IT_trip_clamps_current_limits_to_IFIdBack",
     "IT trip clamps current limits to IFIdBack"},
    kEndOfList,
};
static_assert(IsWellFormedList(kITMode, 2));

// Motor poles: the drive holds the pole-pair count.
constexpr EnumerationEntry kDPoles[] = {
    {0, 0, "0", "0"},
    {1, 1, "2", "2"},
    {2, 2, "4", "4"},
    {3, 3, "6", "6"},
    {4, 4, "8", "8"},
    {5, 5, "10", "10"},
    {6, 6, "12", "12"},
    {7, 7, "14", "14"},
    {8, 8, "16", "16"},
    {9, 9, "18", "18"},
    {10, 10, "20", "20"},
    {11, 11, "22", "22"},
    {12, 12, "24", "24"},
    {13, 13, "26", "26"},
    {14, 14, "28", "28"},
    {15, 15, "30", "30"},
    {16, 16, "32", "32"},
    {17, 17, "34", "34"},
    {18, 18, "36", "36"},
    {19, 19, "38", "38"},
    {20, 20, "40", "40"},
    {21, 21, "42", "42"},
    {22, 22, "44", "44"},
    {23, 23, "46", "46"},
    {24, 24, "48", "48"},
    {25, 25, "50", "50"},
    {26, 26, "52", "52"},
    {27, 27, "54", "54"},
    {28, 28, "56", "56"},
    {29, 29, "58", "58"},
    {30, 30, "60", "60"},
    {31, 31, "62", "62"},
    kEndOfList,
};
static_assert(IsWellFormedList(kDPoles, 32));

constexpr EnumerationEntry kSelQRVParam[] = {
    {0, 0, "Drive", "Drive"},
    {1, 1, "QRV", "QRV"},
    kEndOfList,
};
static_assert(IsWellFormedList(kSelQRVParam, 2));

constexpr EnumerationEntry kQRVSpan[] = {
    {0, 0, "No_Span", "No Span"},
    {1, 1, "Span", "Span"},
    kEndOfList,
};
static_assert(IsWellFormedList(kQRVSpan, 2));

constexpr EnumerationEntry kPosCmdSrc[] = {
    {0, 0, "AQuadB", "AQuadB"},
    {1, 1, "Step-Dir", "Step-Dir"},
    kEndOfList,
};
static_assert(IsWellFormedList(kPosCmdSrc, 2));

constexpr EnumerationEntry kFltRstMode[] = {
    {0, 0, "Edge", "Edge"},
    {1, 1, "Level", "Level"},
    kEndOfList,
};
static_assert(IsWellFormedList(kFltRstMode, 2));

constexpr EnumerationEntry kFbType[] = {
    {0, 15, "QRV", "QRV"},
    {1, 14, "BiSS_B", "BiSS B"},
    {2, 13, "BiSS_C", "BiSS C"},
    {3, 12, "EnDat_2.2", "EnDat 2.2"},
    {4, 11, "Tamagawa", "Tamagawa"},
    kEndOfList,
};
static_assert(IsWellFormedList(kFbType, 5));

constexpr EnumerationEntry kFilterType[] = {
    {0, 3, "ARfx", "ARfx"},
    {1, 2, "BIQuad", "BiQuad"},
    kEndOfList,
};
static_assert(IsWellFormedList(kFilterType, 2));

constexpr EnumerationEntry kDriveOK[] = {
    {0, 0, "Fault", "Fault"},
    {1, 1, "No_Fault", "No Fault"},
    kEndOfList,
};
static_assert(IsWellFormedList(kDriveOK, 2));

constexpr EnumerationEntry kDInp1[] = {
    {0, 0, "On", "On"},
    {1, 1, "Off", "Off"},
    kEndOfList,
};
static_assert(IsWellFormedList(kDInp1, 2));

constexpr EnumerationEntry kDInp1_EnbHWInp[] = {
    {0, 0, "On", "On"},
    {1, 1, "Off", "Off"},
    kEndOfList,
};
static_assert(IsWellFormedList(kDInp1_EnbHWInp, 2));

constexpr EnumerationEntry kEnabled[] = {
    {0, 0, "Off", "Off"},
    {1, 1, "On", "On"},
    kEndOfList,
};
static_assert(IsWellFormedList(kEnabled, 2));

constexpr EnumerationEntry kEnbHWInp[] = {
    {0, 0, "On", "On"},
    {1, 1, "Off", "Off"},
    kEndOfList,
};
static_assert(IsWellFormedList(kEnbHWInp, 2));

constexpr EnumerationEntry kEMUAI[] = {
    {0, 0, "CH_A_Out-_More_Positive", "CH_A_Out- More Positive"},
    {1, 1, "CH_A_Out+_More_Positive", "CH_A_Out+ More Positive"},
    kEndOfList,
};
static_assert(IsWellFormedList(kEMUAI, 2));

constexpr EnumerationEntry kEMUBI[] = {
    {0, 0, "CH_B_Out-_More_Positive", "CH_B_Out- More Positive"},
    {1, 1, "CH_B_Out+_More_Positive", "CH_B_Out+ More Positive"},
    kEndOfList,
};
static_assert(IsWellFormedList(kEMUBI, 2));

// Extended faults. From 17 on, the same faults once more ("More": another one came after the
// first); most of these are filed with the first one's token.
constexpr EnumerationEntry kExtFaults[] = {
    {0, 0, "No_Extended_Fault", "No Extended Fault"},
    {1, 1, "QRV_UART_Parity_Error", "QRV UART Parity Error"},
    {2, 2, "QRV_UART_Overrun_Error", "QRV UART Overrun Error"},
    {3, 3, "QRV_UART_Framing_Error", "QRV UART Framing Error"},
    {4, 4, "QRV_Frame_Timeout", "QRV Frame Timeout"},
    {5, 5, "QRV_Transfer_Incomplete", "QRV Transfer Incomplete"},
    {6, 6, "QRV_CRC_Error", "QRV CRC Error"},
    {7, 7, "QRV_Motor_Data_Timeout", "QRV Motor Data Timeout"},
    {8, 8, "Drive_Over_Temperature", "Drive Over Temperature"},
    {9, 9, "Drive_Under_Temperature", "Drive Under Temperature"},
    {10, 10, "Drive_Peak_Current_Overload", "Drive Peak Current Overload"},
    {11, 11, "Drive_Output_Over_Current", "Drive Output Over Current"},
    {12, 12, "Option_Card_Present_Timeout", "Option Card Present Timeout"},
    {13, 13, "Option_Card_Watch_Dog_Timeout", "Option Card Watch Dog Timeout"},
    {14, 14, "Position_Step_Size_Overflow", "Position Step Size Overflow"},
    {15, 15, "PosErr_Overflow", "PosErr Overflow"},
    {16, 16, "AuxFB_Fault", "AuxFB Fault"},
    {17, 17, "QRV_UART_Overrun_Error", "QRV UART Overrun Error, More"},
    {18, 18, "QRV_UART_Framing_Error", "QRV UART Framing Error, More"},
    {19, 19, "QRV_Frame_Timeout", "QRV Frame Timeout, More"},
    {20, 20, "QRV_Transfer_Incomplete", "QRV Transfer Incomplete, More"},
    {21, 21, "CRC_Error", "QRV CRC Error, More"},
    {22, 22, "QRV_Motor_Data_Timeout", "QRV Motor Data Timeout, More"},
    {23, 23, "Drive_Over_Temp", "Drive Over Temp, More"},
    {24, 24, "Drive_Under_Temp", "Drive Under Temp, More"},
    {25, 25, "Drive_Short_Circuit", "Drive Short Circuit, More"},
    {26, 26, "Drive_Output_Over_Current", "Drive Output Over Current, More"},
    {27, 27, "Option_Card_Read_Timeout", "Option Card Read Timeout, More"},
    {28, 28, "Watch_Dog_Timeout", "Watch Dog Timeout, More"},
    {29, 29, "StepSize_Overflow", "StepSize Overflow, More"},
    {30, 30, "PosErr_Overflow", "PosErr Overflow, More"},
    kEndOfList,
};
static_assert(IsWellFormedList(kExtFaults, 31));

// Drive faults. Logic from version 4 on reports a regeneration short or hardware over-temperature
// under code 8 too. Code 19 has always been filed with its blanks.
constexpr EnumerationEntry kFaultCode[] = {
    {0, 0, "No_Fault", "No Fault"},
    {1, 1, "Motor_Over_Temp", "Motor Over Temp"},
    {2, 2, "Drive_Over/Under_Temp", "Drive Over/Under Temp"},
    {3, 3, "Drive_I*t_Too_High", "Drive I*t Too High"},
    {4, 4, "Motor_I*I*t_Too_High", "Motor I*I*t Too High"},
    {5, 5, "Optional_Battery_Low", "Optional Battery Low"},
    {6, 6, "Bus_Over_Voltage", "Bus Over Voltage"},
    {7, 7, "Bus_Under_Voltage", "Bus Under Voltage"},
    {8, 8, "Motor_l-l_or_l-n_Short", "Motor l-l or l-n Short"},
    {9, 9, "Output_Over_Current", "Output Over Current"},
    {10, 10, "Hall_Fault", "Hall Fault"},
    {11, 11, "QRV_Configuration_Error", "QRV Configuration Error"},
    {12, 12, "J3_FB_+5V_Short_Circuit*", "J3 FB +5V Short Circuit*"},
    {13, 13, "QRV_Motor_Data_Error", "QRV Motor Data Error"},
    {14, 14, "QRV_Sensor_Failure", "QRV Sensor Failure"},
    {15, 15, "QRV_UART_Error", "QRV UART Error"},
    {16, 16, "QRV_Comm_Error", "QRV Comm Error"},
    {17, 17, "Option_Card_Watch_Dog_Timeout", "Option Card Watch Dog Timeout"},
    {18, 18, "PosErr_Too_Large", "PosErr Too Large"},
    {19, 19, "Option Card Fault", "Option Card Fault"},
    kEndOfList,
};
static_assert(IsWellFormedList(kFaultCode, 20));

constexpr EnumerationEntry kFoldBack[] = {
    {0, 0, "Not_In_Fold_Back", "Not In Fold Back"},
    {1, 1, "Fold_Back", "Fold Back"},
    kEndOfList,
};
static_assert(IsWellFormedList(kFoldBack, 2));

constexpr EnumerationEntry kHSInp1[] = {
    {0, 0, "Active", "Active"},
    {1, 1, "Inactive", "Inactive"},
    kEndOfList,
};
static_assert(IsWellFormedList(kHSInp1, 2));

constexpr EnumerationEntry kHSInp1Pol[] = {
    {0, 0, "Normal", "Normal"},
    {1, 1, "Invert", "Invert"},
    kEndOfList,
};
static_assert(IsWellFormedList(kHSInp1Pol, 2));

constexpr EnumerationEntry kDInp2[] = {
    {0, 0, "Active", "Active"},
    {1, 1, "Inactive", "Inactive"},
    kEndOfList,
};
static_assert(IsWellFormedList(kDInp2, 2));

constexpr EnumerationEntry kDInp2_InhibitCW[] = {
    {0, 0, "Active", "Active"},
    {1, 1, "Inactive", "Inactive"},
    kEndOfList,
};
static_assert(IsWellFormedList(kDInp2_InhibitCW, 2));

constexpr EnumerationEntry kInhibitCW[] = {
    {0, 0, "Active", "Active"},
    {1, 1, "Inactive", "Inactive"},
    kEndOfList,
};
static_assert(IsWellFormedList(kInhibitCW, 2));

constexpr EnumerationEntry kDInp3[] = {
    {0, 0, "Active", "Active"},
    {1, 1, "Inactive", "Inactive"},
    kEndOfList,
};
static_assert(IsWellFormedList(kDInp3, 2));

constexpr EnumerationEntry kDInp3_InhibitCCW[] = {
    {0, 0, "Active", "Active"},
    {1, 1, "Inactive", "Inactive"},
    kEndOfList,
};
static_assert(IsWellFormedList(kDInp3_InhibitCCW, 2));

constexpr EnumerationEntry kInhibitCCW[] = {
    {0, 0, "Active", "Active"},
    {1, 1, "Inactive", "Inactive"},
    kEndOfList,
};
static_assert(IsWellFormedList(kInhibitCCW, 2));

// Models by power stage. The texts of the 90 Vdc models and of M7Q-G and M7Q-H have two blanks
// before the currents; their file tokens have one underscore.
constexpr EnumerationEntry kModel[] = {
    {0, 30, "M7Q-A_240Vac_1.5/4.5Arms", "M7Q-A 240Vac 1.5/4.5Arms"},
    {1, 31, "M7Q-B_240Vac_3/9Arms", "M7Q-B 240Vac 3/9Arms"},
    {2, 28, "M7Q-C_240Vac_6/18Arms", "M7Q-C 240Vac 6/18Arms"},
    {3, 15, "M7Q-D_90Vdc_6/18Arms", "M7Q-D 90Vdc  6/18Arms"},
    {4, 14, "M7Q-E_90Vdc_3/9Arms", "M7Q-E 90Vdc  3/9Arms"},
    {5, 29, "M7Q-F_240Vac_12/30Arms", "M7Q-F 240Vac 12/30Arms"},
    {6, 27, "M7Q-G_240Vac_24/48Arms", "M7Q-G 240Vac  24/48Arms"},
    {7, 26, "M7Q-H_240Vac_48/96Arms", "M7Q-H 240Vac  48/96Arms"},
    kEndOfList,
};
static_assert(IsWellFormedList(kModel, 8));

constexpr EnumerationEntry kDInp4[] = {
    {0, 0, "Active", "Active"},
    {1, 1, "Inactive", "Inactive"},
    kEndOfList,
};
static_assert(IsWellFormedList(kDInp4, 2));

constexpr EnumerationEntry kDInp4_MSInp1[] = {
    {0, 0, "Active", "Active"},
    {1, 1, "Inactive", "Inactive"},
    kEndOfList,
};
static_assert(IsWellFormedList(kDInp4_MSInp1, 2));

constexpr EnumerationEntry kMSInp1[] = {
    {0, 0, "Active", "Active"},
    {1, 1, "Inactive", "Inactive"},
    kEndOfList,
};
static_assert(IsWellFormedList(kMSInp1, 2));

constexpr EnumerationEntry kPWMLo[] = {
    {0, 0, "Base_PWM_Frequency", "Base PWM Frequency"},
    {1, 1, "Half_Base_PWM_Frequency", "Half Base PWM Frequency"},
    kEndOfList,
};
static_assert(IsWellFormedList(kPWMLo, 2));

// Extended faults of the QRV feedback device: two fault bits, the other codes show no fault.
constexpr EnumerationEntry kQRVExtFaults[] = {
    {0, 0, "No_Fault", "No Fault"},
    {1, 1, "QRV_Sensor_Error", "QRV Sensor Error"},
    {2, 2, "No_Fault", "No Fault"},
    {3, 3, "QRV_Multi-turn_Fault", "QRV Multi-turn Fault"},
    {4, 4, "No_Fault", "No Fault"},
    {5, 5, "No_Fault", "No Fault"},
    {6, 6, "No_Fault", "No Fault"},
    {7, 7, "No_Fault", "No Fault"},
    kEndOfList,
};
static_assert(IsWellFormedList(kQRVExtFaults, 8));

constexpr EnumerationEntry kSetupS2_1[] = {
    {0, 0, "Velocity", "Velocity"},
    {1, 1, "Torque/Current", "Torque/Current"},
    kEndOfList,
};
static_assert(IsWellFormedList(kSetupS2_1, 2));

constexpr EnumerationEntry kSetupS2_2[] = {
    {0, 0, "6-Step", "6-Step"},
    {1, 1, "QRV", "QRV"},
    kEndOfList,
};
static_assert(IsWellFormedList(kSetupS2_2, 2));

constexpr EnumerationEntry kSixStep[] = {
    {0, 0, "Drive_in_QRV_Mode", "Drive in QRV Mode"},
    {1, 1, "Drive_in_6-Step_Mode", "Drive in 6-Step Mode"},
    kEndOfList,
};
static_assert(IsWellFormedList(kSixStep, 2));

// Software fault clear; "Not Clear" has always been filed with its blank.
constexpr EnumerationEntry kSWClrFlt[] = {
    {0, 0, "Not Clear", "Not Clear"},
    {1, 1, "Clear", "Clear"},
    kEndOfList,
};
static_assert(IsWellFormedList(kSWClrFlt, 2));

constexpr EnumerationEntry kSWEnable[] = {
    {0, 0, "Disable", "Disable"},
    {1, 1, "Enable", "Enable"},
    kEndOfList,
};
static_assert(IsWellFormedList(kSWEnable, 2));

constexpr EnumerationEntry kAuxFBType[] = {
    {0, 0, "Incremental_A_Quad_B", "Incremental A Quad B"},
    {1, 1, "Incremental_A_Quad_B_+_Halls", "Incremental A Quad B + Halls"},
    {2, 2, "1_Vpp_Sin_Cos_Incremental", "1 Vpp Sin Cos Incremental"},
    {3, 3, "1_Vpp_Sin_Cos_Incremental_+_Halls", "1 Vpp Sin Cos Incremental + Halls"},
    {4, 4, "EnDat_2.1", "EnDat 2.1"},
    {5, 5, "EnDat_2.1_Linear", "EnDat 2.1 Linear"},
    {6, 6, "Mitutoyo", "Mitutoyo"},
    kEndOfList,
};
static_assert(IsWellFormedList(kAuxFBType, 7));

// Faults of the auxiliary Mitutoyo encoder, one bit each; a reading with several bits set
// shows all their texts.
constexpr EnumerationEntry kAuxFBMitFlt[] = {
    {0, 0, "NoFaults", "No Faults"},
    {1, 1, "MitCRC", "Detected a CRC error on last data transfer"},
    {2, 2, "MitTransIncomp", "Data transfer started but did not complete"},
    {3, 4, "MitFE", "UART frame error"},
    {4, 8, "MitOR", "UART over run error"},
    {5, 16, "MitTimeout", "Data transfer did not start"},
    {6, 32, "MitSysErr", "Mitutoyo encoder reported a system error"},
    {7, 64, "MitRegErr", "Mitutoyo reported a request error"},
    kEndOfList,
};
static_assert(IsWellFormedList(kAuxFBMitFlt, 8));

constexpr EnumerationEntry kAFBHallsDis[] = {
    {0, 0, "Enable", "Enable"},
    {1, 1, "Disable", "Disable"},
    kEndOfList,
};
static_assert(IsWellFormedList(kAFBHallsDis, 2));

constexpr EnumerationEntry kAFBDivisorSrc[] = {
    {0, 0, "AuxFBDivisor", "AuxFBDivisor"},
    {1, 1, "AuxPPR", "AuxPPR"},
    kEndOfList,
};
static_assert(IsWellFormedList(kAFBDivisorSrc, 2));

constexpr EnumerationEntry kAFBEnDatEnb[] = {
    {0, 0, "Disable", "Disable"},
    {1, 1, "Enable", "Enable"},
    kEndOfList,
};
static_assert(IsWellFormedList(kAFBEnDatEnb, 2));

constexpr EnumerationEntry kAFBMitEn[] = {
    {0, 0, "Enable", "Enable"},
    {1, 1, "Disable", "Disable"},
    kEndOfList,
};
static_assert(IsWellFormedList(kAFBMitEn, 2));

constexpr EnumerationEntry kAFBSrc[] = {
    {0, 0, "AQB", "AQB"},
    {1, 1, "SCD", "SCD"},
    kEndOfList,
};
static_assert(IsWellFormedList(kAFBSrc, 2));

constexpr EnumerationEntry kCmdInNullEnb[] = {
    {0, 0, "Enable", "Enable"},
    {1, 1, "Disable", "Disable"},
    kEndOfList,
};
static_assert(IsWellFormedList(kCmdInNullEnb, 2));

constexpr EnumerationEntry kAuxFBEnDatFlt[] = {
    {0, 0, "No_Fault", "No Fault"},
    {1, 1, "Fault", "Fault"},
    kEndOfList,
};
static_assert(IsWellFormedList(kAuxFBEnDatFlt, 2));

constexpr EnumerationEntry kAuxFBPTCFlt[] = {
    {0, 0, "No_Fault", "No Fault"},
    {1, 1, "Fault", "Fault"},
    kEndOfList,
};
static_assert(IsWellFormedList(kAuxFBPTCFlt, 2));

constexpr EnumerationEntry kAuxFBHallFlt[] = {
    {0, 0, "No_Fault", "No Fault"},
    {1, 1, "Fault", "Fault"},
    kEndOfList,
};
static_assert(IsWellFormedList(kAuxFBHallFlt, 2));

constexpr EnumerationEntry kAuxFBSCDFlt[] = {
    {0, 0, "No_Fault", "No Fault"},
    {1, 1, "Fault", "Fault"},
    kEndOfList,
};
static_assert(IsWellFormedList(kAuxFBSCDFlt, 2));

constexpr EnumerationEntry kEMUFunc[] = {
    {0, 0, "DirAInDirBIn", "DirAInDirBIn"},
    {1, 1, "DirAOutDirBIn", "DirAOutDirBIn"},
    {2, 2, "DirAInDirBOut", "DirAInDirBOut"},
    {3, 3, "DirAOutDirBOut", "DirAOutDirBOut"},
    kEndOfList,
};
static_assert(IsWellFormedList(kEMUFunc, 4));

constexpr EnumerationEntry kMTempLimitPol[] = {
    {0, 0, "Plus", "Plus"},
    {1, 1, "Minus", "Minus"},
    kEndOfList,
};
static_assert(IsWellFormedList(kMTempLimitPol, 2));

constexpr EnumerationEntry kFBSrc[] = {
    {0, 0, "Base_Unit_Feedback", "Base Unit Feedback"},
    {1, 1, "Option_Card_Feedback", "Option Card Feedback"},
    kEndOfList,
};
static_assert(IsWellFormedList(kFBSrc, 2));

constexpr EnumerationEntry kQRVDiag[] = {
    {0, 0, "Normal", "Normal"},
    {1, 1, "Diagnostic", "Diagnostic"},
    kEndOfList,
};
static_assert(IsWellFormedList(kQRVDiag, 2));

constexpr EnumerationEntry kEEFuncDone[] = {
    {0, 0, "Incompleted", "Incompleted"},
    {1, 1, "Done", "Done"},
    kEndOfList,
};
static_assert(IsWellFormedList(kEEFuncDone, 2));

constexpr EnumerationEntry kKII[] = {
    {0, 0, "Off", "Off"},
    {1, 1, "On", "On"},
    kEndOfList,
};
static_assert(IsWellFormedList(kKII, 2));

constexpr EnumerationEntry kQRVDiagEnb[] = {
    {0, 0, "Normal", "Normal"},
    {1, 1, "Diagnostic", "Diagnostic"},
    kEndOfList,
};
static_assert(IsWellFormedList(kQRVDiagEnb, 2));

constexpr EnumerationEntry kQRVRcv[] = {
    {0, 0, "No_Received", "No Received"},
    {1, 1, "Received", "Received"},
    kEndOfList,
};
static_assert(IsWellFormedList(kQRVRcv, 2));

constexpr EnumerationEntry kQRVRdy[] = {
    {0, 0, "Not_Ready", "Not Ready"},
    {1, 1, "Ready", "Ready"},
    kEndOfList,
};
static_assert(IsWellFormedList(kQRVRdy, 2));

// clang-format on

}  // namespace

constexpr PlainEnumeration kPlainEnumerations[kPlainEnumerationCount + 1] = {
    {"BatFDis", kBatFDis},
    {"CmdSrc", kCmdSrc},
    {"CommMode", kCommMode},
    {"DInp1Pol", kDInp1Pol},
    {"DInp2Pol", kDInp2Pol},
    {"DInp3Pol", kDInp3Pol},
    {"DInp4Pol", kDInp4Pol},
    {"EncOut", kEncOut},
    {"EnInhibitCW", kEnInhibitCW},
    {"EnInhibitCCW", kEnInhibitCCW},
    {"FltDiag", kFltDiag},
    {"ILmtMinus", kILmtMinus},
    {"ILmtPlus", kILmtPlus},
    {"ITMode", kITMode},
    {"DPoles", kDPoles},
    {"SelQRVParam", kSelQRVParam},
    {"QRVSpan", kQRVSpan},
    {"PosCmdSrc", kPosCmdSrc},
    {"FltRstMode", kFltRstMode},
    {"FbType", kFbType},
    {"FilterType", kFilterType},
    {"DriveOK", kDriveOK},
    {"DInp1", kDInp1},
    {"DInp1 (EnbHWInp)", kDInp1_EnbHWInp},
    {"Enabled", kEnabled},
    {"EnbHWInp", kEnbHWInp},
    {"EMUAI", kEMUAI},
    {"EMUBI", kEMUBI},
    {"ExtFaults", kExtFaults},
    {"FaultCode", kFaultCode},
    {"FoldBack", kFoldBack},
    {"HSInp1", kHSInp1},
    {"HSInp1Pol", kHSInp1Pol},
    {"DInp2", kDInp2},
    {"DInp2 (InhibitCW)", kDInp2_InhibitCW},
    {"InhibitCW", kInhibitCW},
    {"DInp3", kDInp3},
    {"DInp3 (InhibitCCW)", kDInp3_InhibitCCW},
    {"InhibitCCW", kInhibitCCW},
    {"Model", kModel},
    {"DInp4", kDInp4},
    {"DInp4 (MSInp1)", kDInp4_MSInp1},
    {"MSInp1", kMSInp1},
    {"PWMLo", kPWMLo},
    {"QRVExtFaults", kQRVExtFaults},
    {"SetupS2-1", kSetupS2_1},
    {"SetupS2-2", kSetupS2_2},
    {"SixStep", kSixStep},
    {"SWClrFlt", kSWClrFlt},
    {"SWEnable", kSWEnable},
    {"AuxFBType", kAuxFBType},
    {"AuxFBMitFlt", kAuxFBMitFlt},
    {"AFBHallsDis", kAFBHallsDis},
    {"AFBDivisorSrc", kAFBDivisorSrc},
    {"AFBEnDatEnb", kAFBEnDatEnb},
    {"AFBMitEn", kAFBMitEn},
    {"AFBSrc", kAFBSrc},
    {"CmdInNullEnb", kCmdInNullEnb},
    {"AuxFBEnDatFlt", kAuxFBEnDatFlt},
    {"AuxFBPTCFlt", kAuxFBPTCFlt},
    {"AuxFBHallFlt", kAuxFBHallFlt},
    {"AuxFBSCDFlt", kAuxFBSCDFlt},
    {"EMUFunc", kEMUFunc},
    {"MTempLimitPol", kMTempLimitPol},
    {"FBSrc", kFBSrc},
    {"QRVDiag", kQRVDiag},
    {"EEFuncDone", kEEFuncDone},
    {"KII", kKII},
    {"QRVDiagEnb", kQRVDiagEnb},
    {"QRVRcv", kQRVRcv},
    {"QRVRdy", kQRVRdy},
    {nullptr, nullptr},
};

namespace {

constexpr size_t CountPlainEnumerations() {
  size_t n = 0;
  while (kPlainEnumerations[n].list != nullptr) ++n;
  return n;
}
static_assert(CountPlainEnumerations() == kPlainEnumerationCount);
static_assert(kPlainEnumerations[kPlainEnumerationCount].key == nullptr);

constexpr bool KeysAreDistinct() {
  for (size_t i = 0; i < kPlainEnumerationCount; ++i) {
    for (size_t j = i + 1; j < kPlainEnumerationCount; ++j) {
      if (Equal(kPlainEnumerations[i].key, kPlainEnumerations[j].key)) return false;
    }
    if (Equal(kPlainEnumerations[i].key, kOperatingModeKey)) return false;
  }
  return true;
}
static_assert(KeysAreDistinct());

// Every fault text of the auxiliary Mitutoyo encoder joined by ";" is the longest combined text.
constexpr size_t CombinedFaultLength() {
  size_t n = 0, texts = 0;
  for (const EnumerationEntry* e = kAuxFBMitFlt; !IsEndOfList(*e); ++e) {
    if (e->value == 0) continue;
    n += Length(e->displayText);
    ++texts;
  }
  return n + texts - 1;
}
static_assert(CombinedFaultLength() == kMaxCombinedFaultText);

}  // namespace

// ---- Operating mode ----------------------------------------------------------------------------

constexpr EnumerationEntry kOperatingModes[kOperatingModeCount + 1] = {
    {0, 0, "Torque/Current", "Torque/Current"},
    {1, 1, "Velocity", "Velocity"},
    {2, 2, "SetupS2-1", "SetupS2-1"},  // the units follow setup switch S2-1
    {3, 3, "Position", "Position"},
    kEndOfList,
};
static_assert(IsWellFormedList(kOperatingModes, kOperatingModeCount));

// ---- Monitor outputs ---------------------------------------------------------------------------
// The two monitor outputs carry a drive signal as an analog voltage; each choice names the signal
// and its scale per volt. Some scales depend on the model's current and voltage ratings.

namespace {

// The model-dependent numbers of the scale texts.
enum Scale : int { kNoScale = -1, kIa, kIc, kIt, kVq, kVb, kVu, kScaleCount };

struct ModelScales {
  int32_t model;
  const char* code;
  std::array<const char*, kScaleCount> numbers;  // Ia, Ic, It, Vq, Vb, Vu, exactly as shown
};

// Torque/current list k and velocity list k + 8.
constexpr ModelScales kModelScales[kMonitorModelCount] = {
    {29, "M7Q-F", {"25.42", "20.33", "643.68", "134.5", "380", "812"}},
    {28, "M7Q-C", {"15.25", "15.25", "231.7", "134.5", "380", "812"}},
    {31, "M7Q-B", {"7.627", "7.627", "57.93", "134.5", "380", "812"}},
    {30, "M7Q-A", {"3.813", "3.813", "14.48", "134.5", "380", "812"}},
    {15, "M7Q-D", {"15.25", "15.25", "231.7", "33.63", "95", "203"}},
    {14, "M7Q-E", {"7.627", "7.627", "57.93", "33.63", "95", "203"}},
    {27, "M7Q-G", {"40.68", "40.656", "1647.82", "134.5", "380", "812"}},
    {26, "M7Q-H", {"81.35", "81.312", "6591.2832", "134.5", "380", "812"}},
};

// A scale text: prefix, then the model's number (with its blanks in prefix and suffix), then
// suffix; a text without a number is all prefix.
struct ScaleText {
  const char* prefix;
  Scale number = kNoScale;
  const char* suffix = "";
};

struct MonitorChoice {
  ScaleText torque;    // lists 0-7
  ScaleText velocity;  // lists 8-15
};

constexpr MonitorChoice Both(ScaleText text) { return {text, text}; }

// DM1Map, values 0-7.
constexpr MonitorChoice kDm1Choices[kMonitorChoiceCount] = {
    Both({"VelErr 286 RPM/V"}),       // 0
    Both({"PosFB 0.25 Rev/V"}),       // 1
    Both({"IdFB ", kIa, " Arms/V"}),  // 2
    Both({"VelFB 2288 RPM/V"}),       // 3
    Both({"VelFB 9155 RPM/V"}),       // 4
    Both({"PosErr 0.0625 Rev/V"}),    // 5
    Both({"VdCmd ", kVq, " V/V"}),    // 6
    Both({"PosFB 244e-6 Rev/V"}),     // 7
};

// DM2Map, values 0-7. The command input is a current in torque/current units, a speed otherwise.
constexpr MonitorChoice kDm2Choices[kMonitorChoiceCount] = {
    Both({"VBus ", kVb, " V/V"}),                        // 0
    {{"CmdIn ", kIc, " Arms/V"}, {"CmdIn 9155 RPM/V"}},  // 1
    Both({"IFB ", kIa, " Arms/V"}),                      // 2
    Both({"VelFB 1144 RPM/V"}),                          // 3
    Both({"I2TFilt ", kIt, " A^2/V"}),                   // 4
    Both({"VU ", kVu, " V/V"}),                          // 5
    Both({"VqCmd ", kVq, " Vrms/V"}),                    // 6
    Both({"ICmd ", kIa, " Arms/V"}),                     // 7
};

constexpr const MonitorChoice* kMapChoices[kMonitorOutputMapCount] = {kDm1Choices, kDm2Choices};

struct MonitorText {
  char display[kMaxDisplayText + 1];
  char file[kMaxDisplayText + 1];
};

struct MonitorTexts {
  MonitorText text[kMonitorOutputMapCount][kMonitorListCount][kMonitorChoiceCount];
};

constexpr void Append(char* out, size_t& length, const char* piece) {
  for (; *piece != '\0'; ++piece) {
    if (length == kMaxDisplayText) throw "monitor-output text too long";
    out[length++] = *piece;
  }
}

constexpr MonitorText Compose(const ScaleText& scale, const ModelScales& model) {
  MonitorText text{};
  size_t length = 0;
  Append(text.display, length, scale.prefix);
  if (scale.number != kNoScale) Append(text.display, length, model.numbers[scale.number]);
  Append(text.display, length, scale.suffix);
  for (size_t i = 0; i <= length; ++i)
    text.file[i] = text.display[i] == ' ' ? '_' : text.display[i];
  return text;
}

constexpr MonitorTexts BuildMonitorTexts() {
  MonitorTexts texts{};
  for (size_t map = 0; map < kMonitorOutputMapCount; ++map) {
    for (size_t list = 0; list < kMonitorListCount; ++list) {
      const bool velocity = list >= kMonitorModelCount;
      const ModelScales& model = kModelScales[list % kMonitorModelCount];
      for (size_t value = 0; value < kMonitorChoiceCount; ++value) {
        const MonitorChoice& choice = kMapChoices[map][value];
        texts.text[map][list][value] = Compose(velocity ? choice.velocity : choice.torque, model);
      }
    }
  }
  return texts;
}

constexpr MonitorTexts kMonitorTexts = BuildMonitorTexts();

// A few texts as the front end has always shown and filed them.
static_assert(Equal(kMonitorTexts.text[0][0][0].display, "VelErr 286 RPM/V"));
static_assert(Equal(kMonitorTexts.text[0][0][0].file, "VelErr_286_RPM/V"));
static_assert(Equal(kMonitorTexts.text[1][7][4].display, "I2TFilt 6591.2832 A^2/V"));
static_assert(Equal(kMonitorTexts.text[1][0][4].file, "I2TFilt_643.68_A^2/V"));
static_assert(Equal(kMonitorTexts.text[1][6][1].display, "CmdIn 40.656 Arms/V"));
static_assert(Equal(kMonitorTexts.text[1][14][1].display, "CmdIn 9155 RPM/V"));
static_assert(Equal(kMonitorTexts.text[1][4][0].display, "VBus 95 V/V"));

using MonitorList = std::array<EnumerationEntry, kMonitorChoiceCount + 1>;
using MonitorLists = std::array<MonitorList, kMonitorListCount>;

constexpr MonitorLists BuildMonitorLists(size_t map) {
  MonitorLists lists{};
  for (size_t list = 0; list < kMonitorListCount; ++list) {
    for (size_t value = 0; value < kMonitorChoiceCount; ++value) {
      const MonitorText& text = kMonitorTexts.text[map][list][value];
      const auto v = static_cast<int32_t>(value);
      lists[list][value] = {v, v, text.file, text.display};
    }
    lists[list][kMonitorChoiceCount] = kEndOfList;
  }
  return lists;
}

constexpr MonitorLists kDm1Lists = BuildMonitorLists(0);
constexpr MonitorLists kDm2Lists = BuildMonitorLists(1);

constexpr bool AreWellFormed(const MonitorLists& lists) {
  for (const MonitorList& list : lists) {
    if (!IsWellFormedList(list.data(), list.size(), kMonitorChoiceCount)) return false;
  }
  return true;
}
static_assert(AreWellFormed(kDm1Lists) && AreWellFormed(kDm2Lists));

constexpr std::array<const EnumerationEntry*, kMonitorListCount> ListsOf(
    const MonitorLists& lists) {
  std::array<const EnumerationEntry*, kMonitorListCount> pointers{};
  for (size_t list = 0; list < kMonitorListCount; ++list) pointers[list] = lists[list].data();
  return pointers;
}

constexpr std::array<int32_t, kMonitorModelCount> ListModels() {
  std::array<int32_t, kMonitorModelCount> models{};
  for (size_t k = 0; k < kMonitorModelCount; ++k) models[k] = kModelScales[k].model;
  return models;
}

}  // namespace

constexpr MonitorOutputMap kMonitorOutputMaps[kMonitorOutputMapCount + 1] = {
    {"DM1Map", ListsOf(kDm1Lists)},
    {"DM2Map", ListsOf(kDm2Lists)},
    {nullptr, {}},
};

constexpr std::array<int32_t, kMonitorModelCount> kMonitorListModels = ListModels();

}  // namespace tamrix
