/*
 * libtamrix: the parameter library for M7Q servo drives.
 *
 * Knows the drive's 159 variables (names, flags, units, conversions), where each lives in the
 * drive's FPGA registers and EEPROM, and the configuration of seven nodes: node 0 is the drive on
 * the open link, nodes 1-6 drives prepared offline. Talks to the drive only through
 * libcommtamrix.
 *
 * Names are NUL-terminated texts, matched without regard to letter case. Text outputs go into
 * caller-owned buffers: variable names need at least 24 bytes, error messages 120.
 *
 * Status codes: 1 is success; any other value is context * 10000 + variable * 100 + error, and
 * ErrorMessage_Tamrix turns it into text. Outputs are written only on success unless stated.
 * Queries of catalogue flags return "known" (true when the name is in the catalogue) and write
 * one byte holding 0 or 1. No function keeps a pointer it was given; none throws.
 */
#ifndef TAMRIX_H
#define TAMRIX_H

#include <stdbool.h>
#include <stdint.h>

#if defined(__GNUC__)
#define TAMRIX_API __attribute__((visibility("default")))
#else
#define TAMRIX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Variable catalogue ------------------------------------------------------------------ */

/* The number of variables, 159. Not a status code. */
TAMRIX_API int32_t GetVarNum_Tamrix(void);

/* The canonical name of the variable at 1-based position idx (1-159) into varname (>= 24 bytes).
 * False outside 1-159 or for a null varname. */
TAMRIX_API bool GetVarName_Tamrix(int32_t idx, char* varname);

/* The canonical spelling of vname (any letter case) into varname (>= 24 bytes). False when the
 * name is unknown (no trimming: a trailing blank makes it unknown) or an argument is null. */
TAMRIX_API bool GetStdVarName_Tamrix(const char* vname, char* varname);

/* Whether the variable cannot be written. "Command" (spelt exactly so) is writable on the serial
 * link and read-only on the network link; the flag then stays as last set. */
TAMRIX_API bool ReadOnly_Tamrix(const char* name, bool* readonly);

/* Whether the variable is offered to the user on the current link. *foruse is written false first,
 * so an unknown name leaves it false. */
TAMRIX_API bool ForUser_Tamrix(const char* name, bool* foruse);

/* Whether the variable belongs to the user parameter set and exists in the connected drive's logic
 * (its "LogicVer" register is read at each call). *nvpara is false when that read fails. */
TAMRIX_API bool UserNVPara_Tamrix(const char* name, bool* nvpara);

/* The same for the manufacturer parameter set. Returns false, leaving *nvpara unwritten, when the
 * name is unknown or the drive's logic version cannot be read. */
TAMRIX_API bool MfgNVPara_Tamrix(const char* name, bool* nvpara);

/* Catalogue flags: a static variable; a motor parameter the drive can take from the QRV feedback
 * device; a variable not to be changed while the drive is enabled. */
TAMRIX_API bool StatVar_Tamrix(const char* name, bool* statvar);
TAMRIX_API bool QRVSelect_Tamrix(const char* name, bool* qrvsel);
TAMRIX_API bool EnabledUnchange_Tamrix(const char* name, bool* enunchange);

/* ---- Drive configuration of the current node, and of the drive on the link -------------------
 * Status 1, or: 23 a value out of range or an operating mode without units, 9 wrong model,
 * 8 a null output, or the status of the failed drive access (0 no response, 2 no port, ...). */

/* Models: 30 M7Q-A, 31 M7Q-B, 28 M7Q-C, 15 M7Q-D, 14 M7Q-E, 29 M7Q-F, 27 M7Q-G, 26 M7Q-H. Any
 * number is stored; only these have scaling data. */
TAMRIX_API int32_t SetModel_Tamrix(int32_t model);
TAMRIX_API int32_t GetModel_Tamrix(int32_t* model);
/* Reads "Model" from the drive; it becomes the online model and node 0's model. */
TAMRIX_API int32_t GetModelOnline_Tamrix(int32_t* model);
/* 1 when the current node's model is the drive's, 9 when not. */
TAMRIX_API int32_t CKModel_Tamrix(void);

/* Command units: 0 torque/current, 1 velocity (online also 2, position). Operating modes: 0 torque,
 * 1 velocity, 2 chosen by setup switch S2-1 (1 torque, 0 velocity), 3 position. */
TAMRIX_API int32_t GetMode_Tamrix(int32_t* mode);
TAMRIX_API int32_t SetOpMode_Tamrix(int32_t opmode);
TAMRIX_API int32_t GetModeOnline_Tamrix(int32_t* mode);
/* As GetModeOnline_Tamrix, but operating mode 3 gives 2 (position). */
TAMRIX_API int32_t GetModeOnline_GUI_Tamrix(int32_t* mode);
TAMRIX_API int32_t SetOpModeOnline_Tamrix(int32_t opmode);
TAMRIX_API int32_t GetSetupS21_Tamrix(int32_t* setup1);
TAMRIX_API int32_t SetSetupS21_Tamrix(int32_t setup1);
/* Drive types: 1 commanded by analog and step inputs, set up over the serial port; 2 commanded
 * over the network. */
TAMRIX_API int32_t GetDriveType_Tamrix(int32_t* drivetype);
TAMRIX_API int32_t SetDriveType_Tamrix(int32_t drivetype);

/* ---- Offline values and properties of the current node ---------------------------------------
 * Each node keeps an offline copy of every variable; these read and write it in the values a user
 * works with, converted with the node's model and command units. Status 1, or 8 unknown name,
 * 9 wrong model, 21 no offline value (ExtFaults, HSOT), 22 AuxFBType outside 0-6, 23 out of
 * range (nothing stored). */
TAMRIX_API int32_t GetVariable_Tamrix(const char* varname, double* val);
/* "OpMode" also sets the node's command units. */
TAMRIX_API int32_t PutVariable_Tamrix(const char* varname, double val);
/* Data type (the conversion the value follows), limits, default (from node 0's copy) and unit text
 * (unit >= 16 bytes, may be null). Node 0 takes model and units from the drive on the link.
 * 99 when no unit text can be had (the numbers are written all the same). */
TAMRIX_API int32_t GetProp_Tamrix(const char* varname, int32_t* datatype, double* min,
                                  double* max, double* def, char* unit);

/* ---- Online access: the drive on the link, in engineering units ----------------------------
 * The drive's own model and command units (GetModelOnline_Tamrix, GetModeOnline_Tamrix) select
 * the conversions. Status 1, or 8 unknown name (also "SerialNum"/"VerLW" through the numeric
 * calls, and null arguments), 9 wrong model, 11 logic version below 3 (texts), 21 no online rule,
 * 22 unit mode without a formula, 23 out of range, or the link's status. */

TAMRIX_API int32_t GetVariableOnline_Tamrix(const char* varname, double* val);
/* "OpMode" also updates the online command units. */
TAMRIX_API int32_t PutVariableOnline_Tamrix(const char* varname, double val);

/* "SerialNum" or "VerLW" (the logic version, e.g. "3.2A") into stringname, which must hold 25
 * bytes; any other name gives an empty text. The text read becomes the firmware version text.
 * The second argument is not used. */
TAMRIX_API int32_t GetStringOnline_Tamrix(const char* varname, char* unused, char* stringname);
/* Writes the serial number (at most 24 characters, else 12); other names write nothing. */
TAMRIX_API int32_t PutStringOnline_Tamrix(const char* varname, const char* stringname);

/* The fault code at position index of history entry historyEntry (window address entry * 8 +
 * index). Always 1; a fault that cannot be read is 0. */
TAMRIX_API int32_t GetFaultHistory_Tamrix(int32_t historyEntry, int32_t index, uint8_t* fault);

/* Reads varname ct times online; *mval the mean, *rval the standard deviation (population form),
 * both rounded to 6 decimals; unit (>= 16 bytes, may be null) the unit text for the drive on the
 * link, empty when none can be had. ct below 1: 8, nothing sampled. The sample hook, if set, is
 * called once after every sample. */
TAMRIX_API int32_t GetParmMeanRMS_Tamrix(const char* varname, int32_t ct, double* mval,
                                         double* rval, char* unit);
/* The same rounded to 3 decimals, without the unit text. */
TAMRIX_API int32_t GetParmMeanRMS_TamrixT(const char* varname, int32_t ct, double* mval,
                                          double* rval);

/* Called once after each sample of GetParmMeanRMS_Tamrix(T), on the caller's thread, so that a
 * user interface can process its events while a long sampling runs. A null hook removes it. */
typedef void (*TamrixSampleHook)(void* context);
TAMRIX_API void SetSampleHook_Tamrix(TamrixSampleHook hook, void* context);

/* Raw access without the register map: an FPGA register (0-127) and an EEPROM word (0-255) with
 * its register and data halves. The link's statuses are passed through. */
TAMRIX_API int32_t ReadUnitFPGA_Tamrix(int32_t addr, int32_t* val);
TAMRIX_API int32_t WriteUnitFPGA_Tamrix(int32_t addr, int32_t val);
TAMRIX_API int32_t ReadUnitEEPROM_Tamrix(int32_t addr, int32_t* addrFPGA, int32_t* val);
TAMRIX_API int32_t WriteUnitEEPROM_Tamrix(int32_t addr, int32_t addrFPGA, int32_t val);

/* ---- Connection and library identity --------------------------------------------------------
 * type 1: the serial link, COM port `port` at `baud` (19200 or 115200); status 1 or 2 (errno then
 * tells why). type 2: the Ringlink network, drive `nodeNumber` through local controller
 * `controller` or, with useIpAddress, through the server at ipAddress:ipPort; status 1, or 29 when
 * no network library is available (whether the node answers shows at its first operation: 15 or
 * 16). *ringlinkVersion (may be null) asks for library generation 3 and receives the one used.
 * Any other type: 3. Node 0's drive type becomes `type` first, whatever the outcome. */
TAMRIX_API int32_t UsePort(int32_t port, int32_t baud, int32_t type, int32_t nodeNumber,
                           int32_t controller, int32_t* ringlinkVersion);
TAMRIX_API int32_t UsePort2(int32_t port, int32_t baud, int32_t type, int32_t nodeNumber,
                            int32_t controller, bool useIpAddress, const char* ipAddress,
                            int32_t ipPort);
/* errorCode and errorMessage are handed to the network link and not written. */
TAMRIX_API int32_t UsePort3(int32_t port, int32_t baud, int32_t type, int32_t nodeNumber,
                            int32_t controller, bool useIpAddress, const char* ipAddress,
                            int32_t ipPort, int32_t* ringlinkVersion, int32_t* errorCode,
                            char* errorMessage);
/* Closes the serial port, or disconnects the network node (1, 27, 10, 28 or 11). */
TAMRIX_API int32_t ClosePort(void);
/* Makes node 0-6 current (else 23) and adapts the current limits to its logic version: read from
 * the drive for node 0 (no answer counts as old logic), stored for nodes 1-6. */
TAMRIX_API int32_t SetNode_Tamrix(int32_t node);
/* Prepares node 0-6 for offline work (logic version 3); 23 outside 0-6. Talks to no drive. */
TAMRIX_API int32_t SetupOfflineNode_Tamrix(int32_t node);
/* The pause between reply polls (1 ms when tm < 1); returns tm. */
TAMRIX_API int32_t ChangeGetSleepTime_Tamrix(int32_t tm);
TAMRIX_API int32_t GetMaxNumRinglinkAxes_Tamrix(int32_t* maxnodes);
/* Version texts into out (>= 60 bytes; null ignored): the network library generation ("V3",
 * "V4", "None"); "<link library version> and 1.60.0000"; the build stamp "Mmm dd yyyy hh:mm:ss". */
TAMRIX_API void XQLVersion_Tamrix(char* out);
TAMRIX_API void DLLVersion_Tamrix(char* out);
TAMRIX_API void DLLCompileTime_Tamrix(char* out);
/* Does nothing; returns 1. */
TAMRIX_API int32_t Reset_Drive(void);

/* ---- Logic versions and availability ------------------------------------------------------
 * Names are compared exactly, letter case included ("fbtype" is not "FbType"). */

/* Reads "LogicVer" from the drive: *yesno 1 for logic 2 or above, else 0 (also when the read
 * fails). Returns the status of the read; 8 for a null yesno. */
TAMRIX_API int32_t CKLogicVersion_Tamrix(bool* yesno);

/* Whether firmware verLW (the text read from "VerLW", e.g. "3.2A") on a drive with logic version
 * onlineVer has the variable: onlineVer 2 or below answers for old logic whatever the text; a text
 * shorter than 4 characters, an unknown name, or a null name or verLW is not supported; a firmware
 * version the library has no record of supports every variable. Always returns 0; the answer is
 * *isSupported (left alone when null). */
TAMRIX_API int32_t ParamSupportedByVersion_Tamrix(const char* name, const char* verLW,
                                                  int32_t onlineVer, bool* isSupported);

/* Whether the variable is meaningful for node 0-6 as it is configured now: *isEnabled 1 enabled,
 * 0 disabled, -1 not applicable to the node's drive variant; a name no rule covers is enabled.
 * Node 0 is the drive on the link (link type and live registers), nodes 1-6 their offline copy
 * and stored configuration. Status 1, or: 23 node outside 0-6 and 8 a null argument (output
 * untouched); the status of a failed read (output untouched if "OpMode" cannot be read, else 1);
 * 0 for "ARF0"/"ARF1" on a drive variant that is neither 1 nor 2, and 5 for "SelQRVParam" on
 * logic older than 4 while the firmware version text is shorter than 3 characters (output 1). */
TAMRIX_API int32_t GetParamEnabled_Tamrix(const char* name, int32_t node, int32_t* isEnabled);

/* *type 1 for a live reading (dynamic), 0 for a setting (static) or an unknown name; on the
 * network link "Command", "OpMode" and "SWEnable" are dynamic too. Returns 1; 8 for a null
 * argument. */
TAMRIX_API int32_t GetParamStaticOrDynamic_Tamrix(const char* name, int32_t* type);

/* ---- Value strings ---------------------------------------------------------------------------
 * The choices of enumerated variables, the operating mode "OpMode" and the monitor outputs
 * "DM1Map"/"DM2Map". A choice has an index (its position in the choice list, from 0), a value (the
 * number the drive holds) and a display text. Names are compared exactly, letter case included
 * ("opmode" is not enumerated). The answers are those of the current node: the monitor outputs'
 * scale texts follow its model and command units (node 0: the drive's as last read); "EncOut"
 * shows its programmable choice as "32768" on a node that cannot program the line count; on node
 * 0 only, "FaultCode" 8 reads "Motor or Regen Short or HW OT" when node 0's "LogicVer" is 4 or
 * above, and the "AuxFBType" choice "Mitutoyo" is offered by index only with firmware from 3.2J. */

/* The display text of the first choice with value val into valstr, which must hold 43 bytes, or
 * 226 for "AuxFBMitFlt": on node 0 a value of several fault bits gives the texts of all its known
 * bits joined by ";" (empty when none is known). True when a text was written; false, valstr
 * untouched, when name is not enumerated, no choice has the value, or name or valstr is null. */
TAMRIX_API bool GetValStr_Tamrix(const char* name, int32_t val, char* valstr);

/* The display text of the choice at index idx into valstr (43 bytes). True when a text was
 * written; false, valstr untouched, as above and for an index without a choice. */
TAMRIX_API bool GetIdxStr_Tamrix(const char* name, int32_t idx, char* valstr);

/* The index of the first choice with value val, or -1 when name is not enumerated (or null), -2
 * when no choice has the value; returned, and stored in *idx unless idx is null. */
TAMRIX_API int32_t GetValIdx_Tamrix(const char* name, int32_t val, int32_t* idx);

/* The value of the choice at index idx, or -1 when name is not enumerated (or null), and 2 (not
 * -2) when no choice has the index; returned, and stored in *val unless val is null. */
TAMRIX_API int32_t GetIdxVal_Tamrix(const char* name, int32_t idx, int32_t* val);

/* ---- Error messages ---------------------------------------------------------------------- */

/* The message for a status code into errmsg, which must hold 120 bytes. A null errmsg is
 * ignored. */
TAMRIX_API void ErrorMessage_Tamrix(int32_t errcode, char* errmsg);

#ifdef __cplusplus
}
#endif

#endif /* TAMRIX_H */
