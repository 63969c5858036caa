// The server's type library, TamrixCOMLib 2.2, as the constant table the runtime reads from the
// module (its resource 1): the class Tamrix and its four dual interfaces with every method's
// dispatch identifier, function-table slot and parameters.
#include "tamrixcom/type_library.h"

#include "include/tamrixcom.h"

namespace tamrixcom {
namespace {

constexpr USHORT kIn = PARAMFLAG_FIN;
constexpr USHORT kOut = PARAMFLAG_FOUT;
constexpr USHORT kRetval = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
constexpr WORD kDual = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION;

constexpr TLIBPARAM kGetDLLVersionParams[] = {{"dllversion", VT_BSTR, kOut}};
constexpr TLIBPARAM kUseComPortParams[] = {
    {"port", VT_INT, kIn},       {"baud", VT_INT, kIn},       {"type", VT_INT, kIn},
    {"nodeNumber", VT_INT, kIn}, {"controller", VT_INT, kIn}, {"ringlinkVersion", VT_INT, kOut},
    {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kGetVarNumParams[] = {{"num", VT_INT, kRetval}};
constexpr TLIBPARAM kGetVarNameParams[] = {
    {"idx", VT_INT, kIn}, {"varname", VT_BSTR, kOut}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kGetStdVarNameParams[] = {
    {"vname", VT_BSTR, kIn}, {"varname", VT_BSTR, kOut}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kCKLogicVersionParams[] = {{"yesno", VT_INT, kOut}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kCKModelParams[] = {{"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kGetModelParams[] = {{"model", VT_INT, kOut}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kSetModelParams[] = {{"model", VT_INT, kIn}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kGetModelOnlineParams[] = {{"model", VT_INT, kOut}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kGetModeOnlineParams[] = {{"mode", VT_INT, kOut}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kSetOpModeOnlineParams[] = {{"opmode", VT_INT, kIn}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kGetModeParams[] = {{"mode", VT_INT, kOut}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kSetOpModeParams[] = {{"opmode", VT_INT, kIn}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kGetSetupS21Params[] = {{"setup1", VT_INT, kOut}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kSetSetupS21Params[] = {{"setup1", VT_INT, kIn}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kGetVariableOnlineParams[] = {
    {"varname", VT_BSTR, kIn}, {"val", VT_R8, kOut}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kPutVariableOnlineParams[] = {
    {"varname", VT_BSTR, kIn}, {"val", VT_R8, kIn}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kGetVariableParams[] = {
    {"varname", VT_BSTR, kIn}, {"val", VT_R8, kOut}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kPutVariableParams[] = {
    {"varname", VT_BSTR, kIn}, {"val", VT_R8, kIn}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kGetVarPropertyParams[] = {
    {"varname", VT_BSTR, kIn}, {"datatype", VT_INT, kOut}, {"min", VT_R8, kOut},
    {"max", VT_R8, kOut},      {"def", VT_R8, kOut},       {"unit", VT_BSTR, kOut},
    {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kVarReadOnlyParams[] = {
    {"varname", VT_BSTR, kIn}, {"readonly", VT_INT, kOut}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kVarForUserParams[] = {
    {"varname", VT_BSTR, kIn}, {"foruse", VT_INT, kOut}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kVarUserNVParaParams[] = {
    {"varname", VT_BSTR, kIn}, {"nvpara", VT_INT, kOut}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kVarMfgNVParaParams[] = {
    {"varname", VT_BSTR, kIn}, {"nvpara", VT_INT, kOut}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kVarStatVarParams[] = {
    {"varname", VT_BSTR, kIn}, {"statvar", VT_INT, kOut}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kVarQRVSelectParams[] = {
    {"varname", VT_BSTR, kIn}, {"qrvsel", VT_INT, kOut}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kVarEnabledUnchangeParams[] = {
    {"varname", VT_BSTR, kIn}, {"enunchange", VT_INT, kOut}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kGetValStrParams[] = {{"varname", VT_BSTR, kIn},
                                          {"val", VT_INT, kIn},
                                          {"valstr", VT_BSTR, kOut},
                                          {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kGetIdxStrParams[] = {{"varname", VT_BSTR, kIn},
                                          {"idx", VT_INT, kIn},
                                          {"valstr", VT_BSTR, kOut},
                                          {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kGetValIdxParams[] = {
    {"varname", VT_BSTR, kIn}, {"val", VT_INT, kIn}, {"idx", VT_INT, kOut}};
constexpr TLIBPARAM kGetIdxValParams[] = {
    {"varname", VT_BSTR, kIn}, {"idx", VT_INT, kIn}, {"val", VT_INT, kOut}};
constexpr TLIBPARAM kRDFromDriveUserParams[] = {{"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kRDFromDriveMfgParams[] = {{"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kWRToDriveUserParams[] = {{"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kWRToDriveMfgParams[] = {{"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kRDFromNVUserParams[] = {{"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kRDFromNVMfgParams[] = {{"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kWRToNVUserParams[] = {{"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kWRToNVMfgParams[] = {{"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kRDFromFileUserParams[] = {{"filename", VT_BSTR, kIn},
                                               {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kRDFromFileMfgParams[] = {{"filename", VT_BSTR, kIn},
                                              {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kWRToFileUserParams[] = {{"filename", VT_BSTR, kIn}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kWRToFileMfgParams[] = {{"filename", VT_BSTR, kIn}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kErrorMessageParams[] = {{"errcode", VT_INT, kIn}, {"errmsg", VT_BSTR, kOut}};
constexpr TLIBPARAM kLoadShowDataParams[] = {{"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kGetMotorDataParams[] = {
    {"varname", VT_BSTR, kIn}, {"strval", VT_BSTR, kOut}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kGetDataUnitParams[] = {
    {"varname", VT_BSTR, kIn}, {"unint", VT_BSTR, kOut}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kChangeGetSleepTimeParams[] = {{"tm", VT_INT, kIn}};
constexpr TLIBPARAM kReadUnitFPGAParams[] = {
    {"addr", VT_INT, kIn}, {"val", VT_INT, kOut}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kWriteUnitFPGAParams[] = {
    {"addr", VT_INT, kIn}, {"val", VT_INT, kIn}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kReadUnitEEPROMParams[] = {{"addr", VT_INT, kIn},
                                               {"addrFPGA", VT_INT, kOut},
                                               {"val", VT_INT, kOut},
                                               {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kWriteUnitEEPROMParams[] = {{"addr", VT_INT, kIn},
                                                {"addrFPGA", VT_INT, kIn},
                                                {"val", VT_INT, kIn},
                                                {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kGetParmMeanRMSParams[] = {
    {"varname", VT_BSTR, kIn}, {"ct", VT_INT, kIn},     {"mval", VT_R8, kOut},
    {"rval", VT_R8, kOut},     {"unit", VT_BSTR, kOut}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kReadQRVParams[] = {
    {"varname", VT_BSTR, kIn}, {"val", VT_R8, kOut}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kWriteQRVParams[] = {
    {"varname", VT_BSTR, kIn}, {"val", VT_R8, kIn}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kSetDefaultUserParams[] = {{"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kSetDefaultMfgParams[] = {{"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kSetNodeParams[] = {{"node", VT_INT, kIn}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kGetModeOnline_GUIParams[] = {{"mode", VT_INT, kOut},
                                                  {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kGetStringOnlineParams[] = {
    {"varname", VT_BSTR, kIn}, {"stringname", VT_BSTR, kOut}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kPutStringOnlineParams[] = {
    {"varname", VT_BSTR, kIn}, {"stringname", VT_BSTR, kIn}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kSetupOfflineNodeParams[] = {{"node", VT_INT, kIn}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kCloseComPortParams[] = {{"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kGetXQLVersionParams[] = {{"xqlversion", VT_BSTR, kOut}};
constexpr TLIBPARAM kSetDriveTypeParams[] = {{"drivetype", VT_INT, kIn}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kGetDriveTypeParams[] = {{"drivetype", VT_INT, kOut},
                                             {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kGetMaxRinglinkNodesParams[] = {{"maxnodes", VT_INT, kOut},
                                                    {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kGetFaultHistoryParams[] = {{"historyEntry", VT_INT, kIn},
                                                {"index", VT_INT, kIn},
                                                {"fault", VT_UI1, kOut},
                                                {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kUseComPort2Params[] = {
    {"port", VT_INT, kIn},       {"baud", VT_INT, kIn},       {"type", VT_INT, kIn},
    {"nodeNumber", VT_INT, kIn}, {"controller", VT_INT, kIn}, {"ipAddress", VT_BSTR, kIn},
    {"ipPort", VT_INT, kIn},     {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kUseComPort3Params[] = {
    {"port", VT_INT, kIn},       {"baud", VT_INT, kIn},
    {"type", VT_INT, kIn},       {"nodeNumber", VT_INT, kIn},
    {"controller", VT_INT, kIn}, {"ipAddress", VT_BSTR, kIn},
    {"ipPort", VT_INT, kIn},     {"ringlinkVersion", VT_INT, kOut},
    {"errorCode", VT_I4, kOut},  {"ErrorMessage", VT_BSTR, kOut},
    {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kHandleISCFileParams[] = {{"filename", VT_BSTR, kIn},
                                              {"operation", VT_INT, kIn},
                                              {"hWnd", VT_I8, kIn},
                                              {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kEraseFlashParams[] = {{"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kConfigFlashParams[] = {{"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kParamSupportedByVersionParams[] = {{"name", VT_BSTR, kIn},
                                                        {"verLW", VT_BSTR, kIn},
                                                        {"onlineVer", VT_INT, kIn},
                                                        {"isSupported", VT_INT, kOut},
                                                        {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kGetParamEnabledParams[] = {{"name", VT_BSTR, kIn},
                                                {"node", VT_INT, kIn},
                                                {"isEnabled", VT_INT, kOut},
                                                {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kGetParamStaticOrDynamicParams[] = {
    {"name", VT_BSTR, kIn}, {"type", VT_INT, kOut}, {"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kSetParamsArrayParams[] = {{"stat", VT_INT, kRetval}};
constexpr TLIBPARAM kHandleI00FileParams[] = {{"filename", VT_BSTR, kIn},
                                              {"operation", VT_INT, kIn},
                                              {"hWnd", VT_I8, kIn},
                                              {"stat", VT_INT, kRetval}};

constexpr TLIBMETHOD kITamrixMethods[] = {
    {1, 7, "GetDLLVersion", "method GetDLLVersion", 1, kGetDLLVersionParams},
    {2, 8, "UseComPort", "method UseComPort", 7, kUseComPortParams},
    {3, 9, "GetVarNum", "method GetVarNum", 1, kGetVarNumParams},
    {4, 10, "GetVarName", "method GetVarName", 3, kGetVarNameParams},
    {5, 11, "GetStdVarName", "method GetStdVarName", 3, kGetStdVarNameParams},
    {6, 12, "CKLogicVersion", "method CKLogicVersion", 2, kCKLogicVersionParams},
    {7, 13, "CKModel", "method CKModel", 1, kCKModelParams},
    {8, 14, "GetModel", "method GetModel", 2, kGetModelParams},
    {9, 15, "SetModel", "method SetModel", 2, kSetModelParams},
    {10, 16, "GetModelOnline", "method GetModelOnline", 2, kGetModelOnlineParams},
    {11, 17, "GetModeOnline", "method GetModeOnline", 2, kGetModeOnlineParams},
    {12, 18, "SetOpModeOnline", "method SetOpModeOnline", 2, kSetOpModeOnlineParams},
    {13, 19, "GetMode", "method GetMode", 2, kGetModeParams},
    {14, 20, "SetOpMode", "method SetOpMode", 2, kSetOpModeParams},
    {15, 21, "GetSetupS21", "method GetSetupS21", 2, kGetSetupS21Params},
    {16, 22, "SetSetupS21", "method SetSetupS21", 2, kSetSetupS21Params},
    {17, 23, "GetVariableOnline", "method GetVariableOnline", 3, kGetVariableOnlineParams},
    {18, 24, "PutVariableOnline", "method PutVariableOnline", 3, kPutVariableOnlineParams},
    {19, 25, "GetVariable", "method GetVariable", 3, kGetVariableParams},
    {20, 26, "PutVariable", "method PutVariable", 3, kPutVariableParams},
    {21, 27, "GetVarProperty", "method GetVarProperty", 7, kGetVarPropertyParams},
    {22, 28, "VarReadOnly", "method VarReadOnly", 3, kVarReadOnlyParams},
    {23, 29, "VarForUser", "method VarForUser", 3, kVarForUserParams},
    {24, 30, "VarUserNVPara", "method VarNVPara", 3, kVarUserNVParaParams},
    {25, 31, "VarMfgNVPara", "method VarNVPara", 3, kVarMfgNVParaParams},
    {26, 32, "VarStatVar", "method VarStatVar", 3, kVarStatVarParams},
    {27, 33, "VarQRVSelect", "method VarQRVSelect", 3, kVarQRVSelectParams},
    {28, 34, "VarEnabledUnchange", "method VarEnabledUnchange", 3, kVarEnabledUnchangeParams},
    {29, 35, "GetValStr", "method GetValStr", 4, kGetValStrParams},
    {30, 36, "GetIdxStr", "method GetIdxStr", 4, kGetIdxStrParams},
    {31, 37, "GetValIdx", "method GetValIdx", 3, kGetValIdxParams},
    {32, 38, "GetIdxVal", "method GetIdxVal", 3, kGetIdxValParams},
    {33, 39, "RDFromDriveUser", "method RDFromDriveUser", 1, kRDFromDriveUserParams},
    {34, 40, "RDFromDriveMfg", "method RDFromDriveMfg", 1, kRDFromDriveMfgParams},
    {35, 41, "WRToDriveUser", "method WRToDriveUser", 1, kWRToDriveUserParams},
    {36, 42, "WRToDriveMfg", "method WRToDriveMfg", 1, kWRToDriveMfgParams},
    {37, 43, "RDFromNVUser", "method RDFromNVUser", 1, kRDFromNVUserParams},
    {38, 44, "RDFromNVMfg", "method RDFromNVMfg", 1, kRDFromNVMfgParams},
    {39, 45, "WRToNVUser", "method WRToNVUser", 1, kWRToNVUserParams},
    {40, 46, "WRToNVMfg", "method WRToNVMfg", 1, kWRToNVMfgParams},
    {41, 47, "RDFromFileUser", "method RDFromFileUser", 2, kRDFromFileUserParams},
    {42, 48, "RDFromFileMfg", "method RDFromFileMfg", 2, kRDFromFileMfgParams},
    {43, 49, "WRToFileUser", "method WRToFileUser", 2, kWRToFileUserParams},
    {44, 50, "WRToFileMfg", "method WRToFileMfg", 2, kWRToFileMfgParams},
    {45, 51, "ErrorMessage", "method ErrorMessge", 2, kErrorMessageParams},
    {46, 52, "LoadShowData", "method LoadShowData", 1, kLoadShowDataParams},
    {47, 53, "GetMotorData", "method GetMotorData", 3, kGetMotorDataParams},
    {48, 54, "GetDataUnit", "method GetDataUnit", 3, kGetDataUnitParams},
    {49, 55, "ChangeGetSleepTime", "method ChangeGetSleepTime", 1, kChangeGetSleepTimeParams},
    {50, 56, "ReadUnitFPGA", "method ReadUnitFPGA", 3, kReadUnitFPGAParams},
    {51, 57, "WriteUnitFPGA", "method WriteUnitFPGA", 3, kWriteUnitFPGAParams},
    {52, 58, "ReadUnitEEPROM", "method ReadUnitEEPROM", 4, kReadUnitEEPROMParams},
    {53, 59, "WriteUnitEEPROM", "method WriteUnitEEPROM", 4, kWriteUnitEEPROMParams},
    {54, 60, "GetParmMeanRMS", "method GetParmMeanRMS", 6, kGetParmMeanRMSParams},
    {55, 61, "ReadQRV", "method ReadQRV", 3, kReadQRVParams},
    {56, 62, "WriteQRV", "method WriteQRV", 3, kWriteQRVParams},
    {57, 63, "SetDefaultUser", "method SetDefaultUser", 1, kSetDefaultUserParams},
    {58, 64, "SetDefaultMfg", "method SetDefaultMfg", 1, kSetDefaultMfgParams},
    {59, 65, "SetNode", "method SetNode", 2, kSetNodeParams},
    {60, 66, "GetModeOnline_GUI", "method GetModeOnline_GUI", 2, kGetModeOnline_GUIParams},
    {61, 67, "GetStringOnline", "method GetStringOnline", 3, kGetStringOnlineParams},
    {62, 68, "PutStringOnline", "method PutStringOnline", 3, kPutStringOnlineParams},
    {63, 69, "SetupOfflineNode", "method SetupOfflineNode", 2, kSetupOfflineNodeParams},
    {64, 70, "CloseComPort", "method CloseComPort", 1, kCloseComPortParams},
    {65, 71, "GetXQLVersion", "method GetXQLVersion", 1, kGetXQLVersionParams},
    {66, 72, "SetDriveType", "method SetDriveType", 2, kSetDriveTypeParams},
    {67, 73, "GetDriveType", "method GetDriveType", 2, kGetDriveTypeParams},
    {68, 74, "GetMaxRinglinkNodes", "method GetMaxRinglinkNodes", 2, kGetMaxRinglinkNodesParams},
    {79, 75, "GetFaultHistory", "method GetFaultHistory", 4, kGetFaultHistoryParams},
};
constexpr TLIBMETHOD kITamrix2Methods[] = {
    {69, 76, "UseComPort2", "method UseComPort2", 8, kUseComPort2Params},
};
constexpr TLIBMETHOD kITamrix3Methods[] = {
    {70, 77, "UseComPort3", "method UseComPort3", 11, kUseComPort3Params},
};
constexpr TLIBMETHOD kITamrix4Methods[] = {
    {71, 78, "HandleISCFile", "method HandleISCFile", 4, kHandleISCFileParams},
    {72, 79, "EraseFlash", "method EraseFlash", 1, kEraseFlashParams},
    {74, 80, "ConfigFlash", "method ConfigFlash", 1, kConfigFlashParams},
    {75, 81, "ParamSupportedByVersion", "method ParamSupportedByVersion", 5,
     kParamSupportedByVersionParams},
    {76, 82, "GetParamEnabled", "method GetParamEnabled", 4, kGetParamEnabledParams},
    {77, 83, "GetParamStaticOrDynamic", "method GetParamStaticOrDynamic", 3,
     kGetParamStaticOrDynamicParams},
    {78, 84, "SetParamsArray", "method SetParamsArray", 1, kSetParamsArrayParams},
    {80, 85, "HandleI00File", "method HandleI00File", 4, kHandleI00FileParams},
};

template <size_t N>
constexpr uint16_t CountOf(const TLIBMETHOD (&)[N]) {
  return static_cast<uint16_t>(N);
}

constexpr TLIBINTERFACE kInterfaces[] = {
    {&IID_ITamrix, "ITamrix", "ITamrix Interface", -1, kDual, CountOf(kITamrixMethods),
     kITamrixMethods},
    {&IID_ITamrix2, "ITamrix2", "ITamrix2 Interface", 0, kDual, CountOf(kITamrix2Methods),
     kITamrix2Methods},
    {&IID_ITamrix3, "ITamrix3", "ITamrix3 Interface", 1, kDual, CountOf(kITamrix3Methods),
     kITamrix3Methods},
    {&IID_ITamrix4, "ITamrix4", "ITamrix4 Interface", 2, kDual, CountOf(kITamrix4Methods),
     kITamrix4Methods},
};

constexpr TLIBCOCLASS kCoclasses[] = {
    {&CLSID_Tamrix, "Tamrix", "Tamrix Class", 3, TYPEFLAG_FCANCREATE},
};

constexpr TLIBRESOURCE kTypeLibrary = {
    &LIBID_TamrixCOMLib,
    "TamrixCOMLib",
    "TamrixCom 2.02 Type Library",
    2,
    2,
    0x409,
    4,
    kInterfaces,
    1,
    kCoclasses,
};

}  // namespace

const TLIBRESOURCE& TypeLibraryResource() { return kTypeLibrary; }

}  // namespace tamrixcom
