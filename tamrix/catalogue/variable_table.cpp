// The drive's variables in catalogue order: id, name, flags, first logic version, conversion code,
// the four unit texts (velocity, torque, velocity with a PWM command, torque with a PWM command).
#include <iterator>
#include <string_view>

#include "tamrix.h"
#include "tamrix/catalogue/variable_definition.h"

namespace tamrix {
namespace {

using enum Flag;

constexpr VariableDefinition kVariableRows[] = {
    {1, "AFBDivisorSrc", kUserLevel | kNvParameter | kNetworkWritable | kUserOnNetwork | kUnused10 | kListed | kTransferred, 3, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {2, "AFBEnDatEnb", kUserLevel | kNvParameter | kNetworkWritable | kUserOnNetwork | kUnused10 | kListed | kTransferred, 3, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {3, "AFBHallsDis", kUserLevel | kNvParameter | kNetworkWritable | kUserOnNetwork | kUnused10 | kListed | kTransferred, 3, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {136, "AFBMitEn", kUserLevel | kNvParameter | kNetworkWritable | kUserOnNetwork | kUnused10 | kListed | kTransferred, 3, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {4, "AFBSrc", kUserLevel | kNvParameter | kNetworkWritable | kUserOnNetwork | kUnused10 | kListed | kTransferred, 3, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {5, "ARF0", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kFilterFrequency, {" Hz", " Hz", " Hz", " Hz"}, ""},
    {6, "ARF1", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kFilterFrequency, {" Hz", " Hz", " Hz", " Hz"}, ""},
    {7, "AuxFBComAng", kReadOnly | kUserLevel | kNetworkWritable | kUserOnNetwork | kStaticVariable | kListed | kPresented | kTransferred, 3, Conversion::kAuxCommutationAngle, {"  ", "\t  ", "  ", "  "}, ""},
    {8, "AuxFBDivisor", kUserLevel | kNvParameter | kNetworkWritable | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kAuxDivisor, {"  ", "  ", "  ", "  "}, ""},
    {9, "AuxFBEnDatFlt", kReadOnly | kUserLevel | kNetworkWritable | kUserOnNetwork | kStaticVariable | kListed | kPresented | kTransferred, 3, Conversion::kRaw, {"  ", "\t  ", "  ", "  "}, ""},
    {10, "AuxFBHallFlt", kReadOnly | kUserLevel | kNetworkWritable | kUserOnNetwork | kStaticVariable | kListed | kPresented | kTransferred, 3, Conversion::kRaw, {"  ", "\t  ", "  ", "  "}, ""},
    {139, "AuxFBMitAlrm", kReadOnly | kUserLevel | kNetworkWritable | kUserOnNetwork | kStaticVariable | kListed | kPresented | kTransferred, 3, Conversion::kFaultRecord, {"  ", "\t  ", "  ", "  "}, ""},
    {137, "AuxFBMitFlt", kReadOnly | kUserLevel | kNetworkWritable | kUserOnNetwork | kStaticVariable | kListed | kPresented | kTransferred, 3, Conversion::kChoice, {"  ", "\t  ", "  ", "  "}, ""},
    {11, "AuxFBPTCFlt", kReadOnly | kUserLevel | kNetworkWritable | kUserOnNetwork | kStaticVariable | kListed | kPresented | kTransferred, 3, Conversion::kRaw, {"  ", "\t  ", "  ", "  "}, ""},
    {12, "AuxFBSCDFlt", kReadOnly | kUserLevel | kNetworkWritable | kUserOnNetwork | kStaticVariable | kListed | kPresented | kTransferred, 3, Conversion::kRaw, {"  ", "\t  ", "  ", "  "}, ""},
    {13, "AuxFBType", kUserLevel | kNvParameter | kNetworkWritable | kUserOnNetwork | kUnused10 | kListed | kPresented, 3, Conversion::kAuxFBType, {"  ", "  ", "  ", "  "}, ""},
    {14, "BatFDis", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {0, "BQ0B2", kUserLevel | kNvParameter | kNetworkWritable | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kBiquadCoefficient, {"  ", "  ", "  ", "  "}, ""},
    {0, "BQ0K1", kUserLevel | kNvParameter | kNetworkWritable | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kBiquadCoefficient, {"  ", "  ", "  ", "  "}, ""},
    {0, "BQ0B1", kUserLevel | kNvParameter | kNetworkWritable | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kBiquadCoefficient, {"  ", "  ", "  ", "  "}, ""},
    {0, "BQ0K2", kUserLevel | kNvParameter | kNetworkWritable | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kBiquadCoefficient, {"  ", "  ", "  ", "  "}, ""},
    {0, "BQ1B2", kUserLevel | kNvParameter | kNetworkWritable | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kBiquadCoefficient, {"  ", "  ", "  ", "  "}, ""},
    {0, "BQ1K1", kUserLevel | kNvParameter | kNetworkWritable | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kBiquadCoefficient, {"  ", "  ", "  ", "  "}, ""},
    {0, "BQ1B1", kUserLevel | kNvParameter | kNetworkWritable | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kBiquadCoefficient, {"  ", "  ", "  ", "  "}, ""},
    {0, "BQ1K2", kUserLevel | kNvParameter | kNetworkWritable | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kBiquadCoefficient, {"  ", "  ", "  ", "  "}, ""},
    {0, "BQ2B2", kUserLevel | kNvParameter | kNetworkWritable | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kBiquadCoefficient, {"  ", "  ", "  ", "  "}, ""},
    {0, "BQ2K1", kUserLevel | kNvParameter | kNetworkWritable | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kBiquadCoefficient, {"  ", "  ", "  ", "  "}, ""},
    {0, "BQ2B1", kUserLevel | kNvParameter | kNetworkWritable | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kBiquadCoefficient, {"  ", "  ", "  ", "  "}, ""},
    {0, "BQ2K2", kUserLevel | kNvParameter | kNetworkWritable | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kBiquadCoefficient, {"  ", "  ", "  ", "  "}, ""},
    {0, "BQ3B2", kUserLevel | kNvParameter | kNetworkWritable | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kBiquadCoefficient, {"  ", "  ", "  ", "  "}, ""},
    {0, "BQ3K1", kUserLevel | kNvParameter | kNetworkWritable | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kBiquadCoefficient, {"  ", "  ", "  ", "  "}, ""},
    {0, "BQ3B1", kUserLevel | kNvParameter | kNetworkWritable | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kBiquadCoefficient, {"  ", "  ", "  ", "  "}, ""},
    {0, "BQ3K2", kUserLevel | kNvParameter | kNetworkWritable | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kBiquadCoefficient, {"  ", "  ", "  ", "  "}, ""},
    {15, "CmdF0", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kCommandFilter, {" Hz", " Hz", " Hz", " Hz"}, ""},
    {16, "CmdGain", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented, 2, Conversion::kCommandGain, {" kRPM/V", " Arms/V", " kRPM/%", " Arms/%"}, ""},
    {17, "CmdIn", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kCommand, {" RPM", " Arms", " RPM", " Arms"}, ""},
    {18, "CmdInNullEnb", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {19, "CmdOffset", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented, 2, Conversion::kCommandOffset, {" V", " V", " %", " %"}, ""},
    {20, "CmdSrc", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kChoice, {"  ", "  ", "  ", "  "}, ""},
    {21, "Command", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kCommand, {" RPM", " Arms", " RPM", " Arms"}, ""},
    {22, "CommMode", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kChoice, {"  ", "  ", "  ", "  "}, ""},
    {23, "CommOff", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kCommutationOffset, {" degree", " degree", " degree", " degree"}, ""},
    {24, "DeadBand", kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kDeadBand, {" usec", " usec", " usec", " usec"}, ""},
    {25, "DInp1", kReadOnly | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {26, "DInp1 (EnbHWInp)", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {27, "DInp1Pol", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {28, "DInp2", kReadOnly | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {29, "DInp2 (InhibitCW)", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {30, "DInp2Pol", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {31, "DInp3", kReadOnly | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {32, "DInp3 (InhibitCCW)", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {33, "DInp3Pol", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {34, "DInp4", kReadOnly | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {35, "DInp4 (MSInp1)", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {36, "DInp4Pol", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {37, "DM1Map", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kChoice, {"  ", "  ", "  ", "  "}, ""},
    {38, "DM2Map", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kChoice, {"  ", "  ", "  ", "  "}, ""},
    {39, "DPoles", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kQrvSelect | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kChoice, {" Poles", " Poles", " Poles", " Poles"}, ""},
    {40, "DriveOK", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {41, "EEData", kReadOnly | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kCount, {"  ", "  ", "  ", "  "}, ""},
    {42, "EEFuncDone", kReadOnly | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {43, "EMUAI", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {44, "EMUBI", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {45, "EMUFunc", kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kChoice, {"  ", "  ", "  ", "  "}, ""},
    {46, "Enabled", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {47, "EnbHWInp", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {48, "EncOut", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kChoice, {"  ", "  ", "  ", "  "}, ""},
    {49, "EncOutPPR", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kPulseCount, {"  ", "  ", "  ", "  "}, ""},
    {50, "EncOutZOffset", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kPulseCount, {"  ", "  ", "  ", "  "}, ""},
    {51, "EnDatDistMT", kReadOnly | kUserLevel | kNetworkWritable | kUserOnNetwork | kStaticVariable | kListed | kPresented | kTransferred, 3, Conversion::kPulseCount, {"  ", "\t  ", "  ", "  "}, ""},
    {52, "EnDatNumClks", kReadOnly | kNetworkWritable | kUserOnNetwork | kListed | kTransferred, 3, Conversion::kEnDatClocks, {"  ", "\t  ", "  ", "  "}, ""},
    {53, "EnDatPPR", kReadOnly | kUserLevel | kNetworkWritable | kUserOnNetwork | kStaticVariable | kListed | kPresented | kTransferred, 3, Conversion::kUnsignedCount, {"  ", "\t  ", "  ", "  "}, ""},
    {54, "EnInhibitCCW", kUserLevel | kNvParameter | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {55, "EnInhibitCW", kUserLevel | kNvParameter | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {56, "ExtFaults", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented, 2, Conversion::kExtFaults, {"\t", "  ", "  ", "  "}, ""},
    {57, "FaultCode", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kChoice, {"  ", "  ", "  ", "  "}, ""},
    {138, "FAULTHISPNTR", kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kFaultRecord, {"  ", "  ", "  ", "  "}, ""},
    {140, "FaultHistory", kUserLevel | kNetworkWritable | kUserOnSerial | kStaticVariable | kListed | kTransferred, 3, Conversion::kFaultRecord, {"  ", "  ", "  ", "  "}, ""},
    {141, "FBDivisor", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kUnsignedCount, {"  ", "  ", "  ", "  "}, ""},
    {58, "FBSrc", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {140, "FbType", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 4, Conversion::kChoice, {"  ", "  ", "  ", "  "}, ""},
    {141, "FilterType", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 4, Conversion::kChoice, {"  ", "  ", "  ", "  "}, ""},
    {59, "FltDiag", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {60, "FltRstMode", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {61, "FoldBack", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {62, "FTFail", kReadOnly | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed, 2, Conversion::kCount, {"  ", "  ", "  ", "  "}, ""},
    {63, "FTPass", kReadOnly | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed, 2, Conversion::kCount, {"  ", "  ", "  ", "  "}, ""},
    {64, "GearIn", kUserLevel | kNvParameter | kUserOnSerial | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kGearIn, {"  ", "  ", "  ", "  "}, ""},
    {65, "GearOut", kUserLevel | kNvParameter | kUserOnSerial | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kGearOut, {"  ", "  ", "  ", "  "}, ""},
    {66, "HallInp", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kHallInputs, {"  ", "  ", "  ", "  "}, ""},
    {67, "HSInp1", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {68, "HSInp1Pol", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {69, "HSOT", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented, 2, Conversion::kHeatSinkOverTemperature, {" degrees C", " degrees C", " degrees C", " degrees C"}, ""},
    {70, "HSTemp", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kHeatSinkTemperature, {" degrees C", " degrees C", " degrees C", " degrees C"}, ""},
    {71, "HstSet", kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kHeatSinkTrip, {" degrees C", " degrees C", " degrees C", " degrees C"}, ""},
    {72, "I2TF0", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kQrvSelect | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kI2TFilter, {" Hz", " Hz", " Hz", " Hz"}, ""},
    {73, "I2TTrip", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kQrvSelect | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kI2TTrip, {" Arms", " Arms", " Arms", " Arms"}, ""},
    {74, "IdCmd", kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kCurrentCommand, {" Arms", " Arms", " Arms", " Arms"}, ""},
    {75, "IdFB", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kCurrentFeedback, {" Arms", " Arms", " Arms", " Arms"}, ""},
    {76, "IFB", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kCurrentFeedback, {" Arms", " Arms", " Arms", " Arms"}, ""},
    {77, "ILmtMinus", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kQrvSelect | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kCurrentLimitMinus, {" %", " %", " %", " %"}, ""},
    {78, "ILmtPlus", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kQrvSelect | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kCurrentLimitPlus, {" %", " %", " %", " %"}, ""},
    {79, "InhibitCCW", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {80, "InhibitCW", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {81, "ISPConfig", kReadOnly | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {82, "ISPEnable", kReadOnly | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {83, "ISPErase", kReadOnly | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {84, "ISPProgram", kReadOnly | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {85, "ISPVerify", kReadOnly | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {86, "ITF0", kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kCurrentFilter, {" Hz", " Hz", " Hz", " Hz"}, ""},
    {87, "ITMode", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {88, "IUOffset", kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kCurrentOffset, {" milliamp", " milliamp", " milliamp", " milliamp"}, ""},
    {89, "IVOffset", kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kCurrentOffset, {" milliamp", " milliamp", " milliamp", " milliamp"}, ""},
    {90, "KII", kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {91, "KIP", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kQrvSelect | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kCurrentLoopGain, {" V/A(Nom)", " V/A(Nom)", " V/A(Nom)", " V/A(Nom)"}, ""},
    {92, "KPP", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kPositionGain, {" Hz", " Hz", " Hz", " Hz"}, ""},
    {93, "KVFF", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kFeedForward, {" %", " %", " %", " %"}, ""},
    {94, "KVI", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kVelocityIntegral, {" Hz", " Hz", " Hz", " Hz"}, ""},
    {95, "KVP", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kQrvSelect | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kVelocityGain, {" Arms/rad/sec", " Arms/rad/sec", " Arms/rad/sec", " Arms/rad/sec"}, ""},
    {96, "LogicVer", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kLogicVersion, {" Version", " Version", " Version", " Version"}, ""},
    {97, "Model", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kModel, {"  ", "  ", "  ", "  "}, "Drive model number"},
    {98, "MSInp1", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {99, "MTemp", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kMotorThermistor, {" Ohm", " Ohm", " Ohm", " Ohm"}, ""},
    {100, "MTempLimit", kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kQrvSelect | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kMotorThermistor, {" Ohm", " Ohm", " Ohm", " Ohm"}, ""},
    {101, "MTempLimitPol", kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kQrvSelect | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {102, "MTRAddress", kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kCount, {"  ", "  ", "  ", "  "}, ""},
    {103, "MTRData", kReadOnly | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kCount, {"  ", "  ", "  ", "  "}, ""},
    {104, "OpMode", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kChoice, {"  ", "  ", "  ", "  "}, ""},
    {105, "PosCmdSrc", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kChoice, {"  ", "  ", "  ", "  "}, ""},
    {106, "PosErrorMax", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kPositionErrorLimit, {" Revs", " Revs", " Revs", " Revs"}, ""},
    {107, "PosFB", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kPosition, {"  ", "  ", "  ", "  "}, ""},
    {108, "PosFBMTrn", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kCount, {" Turns", " Turns", " Turns", " Turns"}, ""},
    {109, "PWMFreq", kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kEnabledUnchange | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kPwmFrequency, {" KHz", " KHz", " KHz", " KHz"}, ""},
    {110, "PWMLo", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {111, "PWMMinus", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kTransferred, 2, Conversion::kPwmMinus, {" RPM", "\tArms", " RPM", " Arms"}, ""},
    {112, "PWMPlus", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kTransferred, 2, Conversion::kPwmPlus, {" RPM", " Arms", " RPM", " Arms"}, ""},
    {113, "SelQRVParam", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kQrvSelector | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {114, "SerialNum", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kText, {"  ", "  ", "  ", "  "}, ""},
    {115, "SetupS1", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kCount, {"  ", "  ", "  ", "  "}, ""},
    {116, "SetupS2", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kCount, {"  ", "  ", "  ", "  "}, ""},
    {117, "SetupS2-1", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {118, "SetupS2-2", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {119, "QRVDiag", kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {120, "QRVDiagEnb", kReadOnly | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {121, "QRVExtFaults", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented, 2, Conversion::kChoice, {"\t", "  ", "  ", "  "}, ""},
    {122, "QRVPosMT", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kCount, {" Turns", " Turns", " Turns", " Turns"}, ""},
    {123, "QRVRcv", kReadOnly | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {124, "QRVRdy", kReadOnly | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {125, "QRVSpan", kUserLevel | kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {126, "SixStep", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {127, "SWClrFlt", kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {128, "SWEnable", kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw, {"  ", "  ", "  ", "  "}, ""},
    {129, "VBus", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kBusVoltage, {" Volts", " Volts", " Volts", " Volts"}, ""},
    {130, "VBusOV", kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kBusVoltageLimit, {" Volts", " Volts", " Volts", " Volts"}, ""},
    {131, "VBusRG", kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kBusVoltageLimit, {" Volts", " Volts", " Volts", " Volts"}, ""},
    {132, "VBusUV", kNvParameter | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kBusVoltageLimit, {" Volts", " Volts", " Volts", " Volts"}, ""},
    {133, "VelFB", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kVelocity, {" RPM", " RPM", " RPM", " RPM"}, ""},
    {134, "Velocity", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kStaticVariable | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kVelocity, {" RPM", " RPM", " RPM", " RPM"}, ""},
    {135, "VerLW", kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUserOnNetwork | kUnused10 | kListed | kPresented | kTransferred, 3, Conversion::kText, {" Version", " Version", " Version", " Version"}, ""},
    {0xFFFFFFFFu, nullptr, kReadOnly | kUserLevel | kNetworkWritable | kUserOnSerial | kUnused10 | kListed | kPresented | kTransferred, 2, Conversion::kRaw,
     {nullptr, nullptr, nullptr, nullptr}, "Table terminator"},
};
static_assert(std::size(kVariableRows) == kCatalogueEntryCount);

// Every name and unit text, with its terminator, fits the buffer the header asks callers for.
constexpr bool TextsFitTheirBuffers() {
  for (const VariableDefinition& row : kVariableRows) {
    if (row.name != nullptr && std::string_view(row.name).size() >= TAMRIX_NAME_SIZE) return false;
    for (const char* unit : row.unitTexts) {
      if (unit != nullptr && std::string_view(unit).size() >= TAMRIX_UNIT_SIZE) return false;
    }
  }
  return true;
}
static_assert(TextsFitTheirBuffers());

constexpr std::array<VariableDefinition, kCatalogueEntryCount> MakeTable() {
  std::array<VariableDefinition, kCatalogueEntryCount> table{};
  for (size_t i = 0; i < kCatalogueEntryCount; ++i) table[i] = kVariableRows[i];
  return table;
}

constexpr std::array<VariableDefinition, kCatalogueEntryCount> kVariableTable = MakeTable();

}  // namespace

const std::array<VariableDefinition, kCatalogueEntryCount>& VariableTable() {
  return kVariableTable;
}

}  // namespace tamrix
