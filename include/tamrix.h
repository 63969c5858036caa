/*
 * libtamrix: the parameter library for M7Q servo drives.
 *
 * Knows the drive's 159 variables (names, flags, units, conversions), where each lives in the
 * drive's FPGA registers and EEPROM, and the configuration of seven nodes: node 0 is the drive on
 * the open link, nodes 1-6 drives prepared offline. Talks to the drive only through
 * libcommtamrix.
 *
 * Names are NUL-terminated texts, matched without regard to letter case. Text outputs go into
 * caller-owned buffers: variable names need at least 24 bytes, error messages 120 (these and the
 * other sizes are named below: TAMRIX_NAME_SIZE, TAMRIX_MESSAGE_SIZE, ...).
 *
 * Status codes: 1 is success; any other value is context * 10000 + variable * 100 + error, and
 * ErrorMessage_Tamrix turns it into text (named below: TAMRIX_OK, TAMRIX_ERR_*, TAMRIX_CONTEXT_*,
 * TAMRIX_STATUS). Outputs are written only on success unless stated.
 * Queries of catalogue flags return "known" (true when the name is in the catalogue) and write
 * one byte holding 0 or 1. No function keeps a pointer it was given; none throws.
 *
 * Calls from several threads are serialized: each function holds the library's one lock for its
 * whole run, and a call on another thread waits until it has returned. Waiting calls take their
 * turns in the order they came. A function that reaches the drive takes the link library's lock
 * too, always after this one. The link library calls its frame hook only after it has let go of
 * its own lock, so the hook may call these functions without a deadlock. Those that reach the
 * drive fail there and send nothing: the link refuses them with 14, which the functions that pass
 * the link's status on report as their error (TAMRIX_ERR_IN_FRAME_HOOK). The sample hook runs on the caller's thread
 * with this library's lock held: it may call the library again on that thread, but must not wait
 * for another thread that calls it. The progress sink runs the same way and must not call the
 * library at all (see there).
 */
#ifndef TAMRIX_H
#define TAMRIX_H

#include <stdbool.h>
#include <stdint.h>

/*
 * TAMRIX_CALL is the calling convention of every function below: __stdcall (WINAPI) on 32-bit
 * Windows, the convention a Windows front end declares for these libraries, and the platform's
 * default elsewhere. The DLL exports the functions under their plain names, without the stdcall
 * decoration. TAMRIX_API marks the exports: dllexport while the library itself is built
 * (TAMRIX_BUILDING_DLL), nothing for its clients, which reach the functions through the import
 * library.
 */
#if defined(_WIN32)
#define TAMRIX_CALL __stdcall
#if defined(TAMRIX_BUILDING_DLL)
#define TAMRIX_API __declspec(dllexport)
#else
#define TAMRIX_API
#endif
#elif defined(__GNUC__)
#define TAMRIX_CALL
#define TAMRIX_API __attribute__((visibility("default")))
#else
#define TAMRIX_CALL
#define TAMRIX_API
#endif

#include "tamrix_version.h"

/* ---- Status codes -------------------------------------------------------------------------
 * TAMRIX_OK, or TAMRIX_STATUS(context, variable, error): the operation's context (0 when the
 * error has none), the number of the variable concerned (0 when none) and the error number.
 * Different failures may share an error number; its message text is the same. */

#define TAMRIX_OK 1

/* Errors of the link (libcommtamrix), passed through with the link's numbers. */
#define TAMRIX_ERR_NO_RESPONSE 0             /* no reply from the drive */
#define TAMRIX_ERR_NO_SUCH_PORT 2            /* the port cannot be opened */
#define TAMRIX_ERR_OUTPUT 3                  /* the bytes could not be written */
#define TAMRIX_ERR_WRONG_ADDRESS 4           /* an FPGA or EEPROM address out of range */
#define TAMRIX_ERR_WRONG_DATA 5              /* a value the drive cannot take */
#define TAMRIX_ERR_EEPROM_NOT_READY 6        /* the EEPROM did not report ready */
#define TAMRIX_ERR_IN_FRAME_HOOK 14          /* the link used from inside its frame hook */
#define TAMRIX_ERR_TRANSPORT_READ 15         /* the network transport failed a read */
#define TAMRIX_ERR_TRANSPORT_WRITE 16        /* the network transport failed a write */
#define TAMRIX_ERR_NO_TRANSPORT 29           /* no network library is available */
/* ClosePort on the network link, by the step of the disconnection that failed. */
#define TAMRIX_ERR_NODE_VALIDATE_FAILED 27
#define TAMRIX_ERR_NODE_DELETE_FAILED 10
#define TAMRIX_ERR_CONTROLLER_VALIDATE_FAILED 28
#define TAMRIX_ERR_CONTROLLER_DELETE_FAILED 11

/* Errors of the parameter library. */
#define TAMRIX_ERR_NO_SUCH_VARIANT 0         /* "ARF0"/"ARF1" on a variant neither 1 nor 2 */
#define TAMRIX_ERR_INVALID_LINK_TYPE 3       /* UsePort*: a link type other than 1 and 2 */
#define TAMRIX_ERR_BLOCK_NOT_ACCEPTED 4      /* logic update: a block not taken, or not finished */
#define TAMRIX_ERR_WINDOW_ADDRESS 5          /* beyond the drive's memory window */
#define TAMRIX_ERR_NO_FIRMWARE_TEXT 5        /* "SelQRVParam" asked before "VerLW" was read */
#define TAMRIX_ERR_ADDRESS_MISMATCH 7        /* an NV cell holds another register */
#define TAMRIX_ERR_INVALID_PARAMETER 8       /* an unknown name, a null pointer, a bad argument */
#define TAMRIX_ERR_WRONG_MODEL 9             /* a model without scaling data, or not the drive's */
#define TAMRIX_ERR_TRANSFER 10               /* readings disagree, a write does not read back */
#define TAMRIX_ERR_WRONG_LOGIC_VERSION 11    /* the drive's logic is too old */
#define TAMRIX_ERR_TOO_MANY_LINES 12         /* a parameter file of more than 150 variable lines */
#define TAMRIX_ERR_SERIAL_NUMBER_TOO_LONG 12 /* PutStringOnline_Tamrix: more than 24 characters */
#define TAMRIX_ERR_VERIFY_FAILED 13          /* the QRV device still differs after the retries */
#define TAMRIX_ERR_NO_ISP_STATUS 16          /* logic update: no status byte, or never ready */
#define TAMRIX_ERR_WRONG_DATA_TYPE 21        /* no value of this kind (offline, online, file) */
#define TAMRIX_ERR_WRONG_OPMODE 22           /* command units or a mode without a formula */
#define TAMRIX_ERR_OUT_OF_RANGE 23           /* a value or node outside its range */
#define TAMRIX_ERR_ERASE_ANSWER 25           /* EraseFlash_Tamrix: an answer other than finished */
#define TAMRIX_ERR_CANNOT_OPEN_FILE 31
#define TAMRIX_ERR_WRONG_FILE_FORMAT 32
#define TAMRIX_ERR_WRONG_FILE_VERSION 33     /* a file for another logic version */
#define TAMRIX_ERR_WRONG_QRV_DATA 40         /* an MDB value outside 0-255 */
#define TAMRIX_ERR_WRONG_QRV_CHECKSUM 41     /* a wrong MDB or QRV image checksum */
#define TAMRIX_ERR_FILE_CRC 41               /* logic update: the ISC file CRC differs */
#define TAMRIX_ERR_QRV_READ_BACK 42          /* the drive's copy of the MDB differs */
#define TAMRIX_ERR_DATA_CRC 42               /* logic update: the ISC data CRC differs */
#define TAMRIX_ERR_BEYOND_IMAGE 43           /* logic update: I00 data at 512 KB or beyond */
#define TAMRIX_ERR_QRV_NOT_READY 49          /* the QRV device did not answer, or is not writable */
#define TAMRIX_ERR_QRV_DIAGNOSTICS_ENTER 50  /* QRV diagnostics mode could not be entered */
#define TAMRIX_ERR_QRV_DIAGNOSTICS_LEAVE 51  /* QRV diagnostics mode could not be left */
#define TAMRIX_ERR_QRV_EEPROM_NOT_READY 52   /* the QRV EEPROM did not report ready */
#define TAMRIX_ERR_STOPPED 60                /* a set write to NV stopped by its hook */
#define TAMRIX_ERR_SYSTEM 99                 /* an internal failure; also no unit text */

/* The operation contexts of a status code. */
#define TAMRIX_CONTEXT_LOAD_FROM_FPGA 1
#define TAMRIX_CONTEXT_SEND_TO_FPGA 2
#define TAMRIX_CONTEXT_LOAD_FROM_EEPROM 3
#define TAMRIX_CONTEXT_SEND_TO_EEPROM 4
#define TAMRIX_CONTEXT_READ_FILE 5           /* the variable part is the file's line */
#define TAMRIX_CONTEXT_WRITE_FILE 6
#define TAMRIX_CONTEXT_ERASE_EEPROM 7
#define TAMRIX_CONTEXT_MODE_OR_MODEL 8       /* getting the drive's mode or model */
#define TAMRIX_CONTEXT_LOGIC_VERSION 9       /* checking the drive's logic version */
#define TAMRIX_CONTEXT_LOAD_DEFAULTS 10

/* A status code from its parts, and its parts from a status code. */
#define TAMRIX_CONTEXT_UNIT 10000
#define TAMRIX_VARIABLE_UNIT 100
#define TAMRIX_STATUS(context, variable, error) \
  ((context) * TAMRIX_CONTEXT_UNIT + (variable) * TAMRIX_VARIABLE_UNIT + (error))
#define TAMRIX_STATUS_CONTEXT(code) ((code) / TAMRIX_CONTEXT_UNIT)
#define TAMRIX_STATUS_VARIABLE(code) \
  ((code) / TAMRIX_VARIABLE_UNIT % (TAMRIX_CONTEXT_UNIT / TAMRIX_VARIABLE_UNIT))
#define TAMRIX_STATUS_ERROR(code) ((code) % TAMRIX_VARIABLE_UNIT)

/* ---- Sizes of the caller's buffers ---------------------------------------------------------
 * Texts in bytes, terminator included; arrays in 32-bit integers. */

#define TAMRIX_NAME_SIZE 24             /* variable names */
#define TAMRIX_MESSAGE_SIZE 120         /* ErrorMessage_Tamrix */
#define TAMRIX_UNIT_SIZE 16             /* unit texts */
#define TAMRIX_STRING_SIZE 25           /* GetStringOnline_Tamrix */
#define TAMRIX_SERIAL_NUMBER_LENGTH 24  /* PutStringOnline_Tamrix: the longest, in characters */
#define TAMRIX_VERSION_TEXT_SIZE 60     /* XQLVersion_Tamrix, DLLVersion_Tamrix, ... */
#define TAMRIX_VALUE_STRING_SIZE 43     /* GetValStr_Tamrix, GetIdxStr_Tamrix */
#define TAMRIX_COMBINED_FAULTS_SIZE 226 /* GetValStr_Tamrix for "AuxFBMitFlt" */
#define TAMRIX_MOTOR_TEXT_SIZE 48       /* GetMotorData_QRVMDB */
#define TAMRIX_MDB_SIZE 384             /* a motor database (MDB) */
#define TAMRIX_QRV_IMAGE_SIZE 17152     /* the image of a generation 2 QRV device */
#define TAMRIX_QRV_INFO_SIZE 3          /* Read_QRVFPGA */
#define TAMRIX_ENABLING_SETTINGS_SIZE 96 /* GetEnablingSettings_Tamrix: enough for any variable */
/* Outputs of Check_QRVMDB and Write_Verify_QRVMDB: not set, and a word that could not be read. */
#define TAMRIX_QRV_NOT_SET 99999
#define TAMRIX_QRV_WORD_UNREAD 66000

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Variable catalogue ------------------------------------------------------------------ */

/* The number of variables, 159. Not a status code. */
TAMRIX_API int32_t TAMRIX_CALL GetVarNum_Tamrix(void);

/* The canonical name of the variable at 1-based position idx (1-159) into varname (>=
 * TAMRIX_NAME_SIZE, 24 bytes). False outside 1-159 or for a null varname. */
TAMRIX_API bool TAMRIX_CALL GetVarName_Tamrix(int32_t idx, char* varname);

/* The canonical spelling of vname (any letter case) into varname (>= TAMRIX_NAME_SIZE). False
 * when the name is unknown (no trimming: a trailing blank makes it unknown) or an argument is
 * null. */
TAMRIX_API bool TAMRIX_CALL GetStdVarName_Tamrix(const char* vname, char* varname);

/* Whether the variable cannot be written. "Command" (spelt exactly so) is writable on the serial
 * link and read-only on the network link; the flag then stays as last set. */
TAMRIX_API bool TAMRIX_CALL ReadOnly_Tamrix(const char* name, bool* readonly);

/* Whether the variable is offered to the user on the current link. *foruse is written false first,
 * so an unknown name leaves it false. */
TAMRIX_API bool TAMRIX_CALL ForUser_Tamrix(const char* name, bool* foruse);

/* Whether the variable belongs to the user parameter set and exists in the connected drive's logic
 * (its "LogicVer" register is read at each call). *nvpara is false when that read fails. */
TAMRIX_API bool TAMRIX_CALL UserNVPara_Tamrix(const char* name, bool* nvpara);

/* The same for the manufacturer parameter set. Returns false, leaving *nvpara unwritten, when the
 * name is unknown or the drive's logic version cannot be read. */
TAMRIX_API bool TAMRIX_CALL MfgNVPara_Tamrix(const char* name, bool* nvpara);

/* UserNVPara_Tamrix and MfgNVPara_Tamrix for a logic version the caller already has (the raw value
 * of the drive's "LogicVer" register), answered from the catalogue without reading the drive: a
 * front end that lists many variables reads the version once instead of twice per name. *userNv
 * and *mfgNv receive what the two exports would give against a drive holding that version; either
 * may be null and is then skipped. Returns false for an unknown or null name, writing nothing. */
TAMRIX_API bool TAMRIX_CALL NVParaForLogic_Tamrix(const char* name, int32_t logicVersion,
                                                  bool* userNv, bool* mfgNv);

/* Catalogue flags: a static variable; a motor parameter the drive can take from the QRV feedback
 * device; a variable not to be changed while the drive is enabled. */
TAMRIX_API bool TAMRIX_CALL StatVar_Tamrix(const char* name, bool* statvar);
TAMRIX_API bool TAMRIX_CALL QRVSelect_Tamrix(const char* name, bool* qrvsel);
TAMRIX_API bool TAMRIX_CALL EnabledUnchange_Tamrix(const char* name, bool* enunchange);

/* ---- Drive configuration of the current node, and of the drive on the link -------------------
 * Status 1, or: 23 a value out of range or an operating mode without units, 9 wrong model,
 * 8 a null output, or the status of the failed drive access (0 no response, 2 no port, ...). */

/* Models: 30 M7Q-A, 31 M7Q-B, 28 M7Q-C, 15 M7Q-D, 14 M7Q-E, 29 M7Q-F, 27 M7Q-G, 26 M7Q-H. Any
 * number is stored; only these have scaling data. */
TAMRIX_API int32_t TAMRIX_CALL SetModel_Tamrix(int32_t model);
TAMRIX_API int32_t TAMRIX_CALL GetModel_Tamrix(int32_t* model);
/* Reads "Model" from the drive; it becomes the online model and node 0's model. */
TAMRIX_API int32_t TAMRIX_CALL GetModelOnline_Tamrix(int32_t* model);
/* 1 when the current node's model is the drive's, 9 when not. */
TAMRIX_API int32_t TAMRIX_CALL CKModel_Tamrix(void);

/* Command units: 0 torque/current, 1 velocity (online also 2, position). Operating modes: 0 torque,
 * 1 velocity, 2 chosen by setup switch S2-1 (1 torque, 0 velocity), 3 position. */
TAMRIX_API int32_t TAMRIX_CALL GetMode_Tamrix(int32_t* mode);
TAMRIX_API int32_t TAMRIX_CALL SetOpMode_Tamrix(int32_t opmode);
TAMRIX_API int32_t TAMRIX_CALL GetModeOnline_Tamrix(int32_t* mode);
/* As GetModeOnline_Tamrix, but operating mode 3 gives 2 (position). */
TAMRIX_API int32_t TAMRIX_CALL GetModeOnline_GUI_Tamrix(int32_t* mode);
TAMRIX_API int32_t TAMRIX_CALL SetOpModeOnline_Tamrix(int32_t opmode);
TAMRIX_API int32_t TAMRIX_CALL GetSetupS21_Tamrix(int32_t* setup1);
TAMRIX_API int32_t TAMRIX_CALL SetSetupS21_Tamrix(int32_t setup1);
/* Drive types: 1 commanded by analog and step inputs, set up over the serial port; 2 commanded
 * over the network. */
TAMRIX_API int32_t TAMRIX_CALL GetDriveType_Tamrix(int32_t* drivetype);
TAMRIX_API int32_t TAMRIX_CALL SetDriveType_Tamrix(int32_t drivetype);

/* ---- Offline values and properties of the current node ---------------------------------------
 * Each node keeps an offline copy of every variable; these read and write it in the values a user
 * works with, converted with the node's model and command units. Status 1, or 8 unknown name,
 * 9 wrong model, 21 no offline value (ExtFaults, HSOT), 22 AuxFBType outside 0-6, 23 out of
 * range (nothing stored). */
TAMRIX_API int32_t TAMRIX_CALL GetVariable_Tamrix(const char* varname, double* val);
/* "OpMode" also sets the node's command units. */
TAMRIX_API int32_t TAMRIX_CALL PutVariable_Tamrix(const char* varname, double val);
/* Data type (the conversion the value follows), limits, default (from node 0's copy) and unit text
 * (unit >= TAMRIX_UNIT_SIZE, may be null). Node 0 takes model and units from the drive on the
 * link. 99 when no unit text can be had (the numbers are written all the same). */
TAMRIX_API int32_t TAMRIX_CALL GetProp_Tamrix(const char* varname, int32_t* datatype, double* min,
                                  double* max, double* def, char* unit);

/* GetProp_Tamrix for count names at once, on the current node: statuses[i] receives what
 * GetProp_Tamrix(names[i], &datatypes[i], &mins[i], &maxs[i], &defs[i], unit) returns, and the
 * outputs at i hold what that call would leave there (written, or left as the caller set them),
 * the unit text at units + i * unitSize. The names are answered in their order, each as that call
 * would answer it after the ones before. On node 0 each drive register the answers depend on (the
 * command source, the logic version, the command pair, the logic version byte of the motor-data
 * window) is read once per call rather than once per name, and a read that fails is not tried
 * again for a later name; nodes 1-6 read nothing from the drive. names, the four value arrays and
 * statuses hold count entries; units (may be null) count * unitSize bytes; none is kept. Returns
 * 1 when every name gave 1, else the first other status in the order of names. A null names,
 * datatypes, mins, maxs, defs or statuses, count < 0, or units with unitSize below
 * TAMRIX_UNIT_SIZE: 8, nothing written; count 0: 1. */
TAMRIX_API int32_t TAMRIX_CALL GetProps_Tamrix(const char* const* names, int32_t count,
                                               int32_t* datatypes, double* mins, double* maxs,
                                               double* defs, char* units, int32_t unitSize,
                                               int32_t* statuses);

/* ---- Online access: the drive on the link, in engineering units ----------------------------
 * The drive's own model and command units (GetModelOnline_Tamrix, GetModeOnline_Tamrix) select
 * the conversions. Status 1, or 8 unknown name (also "SerialNum"/"VerLW" through the numeric
 * calls, and null arguments), 9 wrong model, 11 logic version below 3 (texts), 21 no online rule,
 * 22 unit mode without a formula, 23 out of range, or the link's status. */

TAMRIX_API int32_t TAMRIX_CALL GetVariableOnline_Tamrix(const char* varname, double* val);
/* "OpMode" also updates the online command units. */
TAMRIX_API int32_t TAMRIX_CALL PutVariableOnline_Tamrix(const char* varname, double val);

/* "SerialNum" or "VerLW" (the logic version, e.g. "3.2A") into stringname, which must hold
 * TAMRIX_STRING_SIZE (25) bytes; any other name gives an empty text. The text read becomes the
 * firmware version text. The second argument is not used. */
TAMRIX_API int32_t TAMRIX_CALL GetStringOnline_Tamrix(const char* varname, char* unused, char* stringname);
/* Writes the serial number (at most TAMRIX_SERIAL_NUMBER_LENGTH, 24 characters, else 12); other
 * names write nothing. */
TAMRIX_API int32_t TAMRIX_CALL PutStringOnline_Tamrix(const char* varname, const char* stringname);

/* The fault code at position index of history entry historyEntry (window address entry * 8 +
 * index). Always 1; a fault that cannot be read is 0. */
TAMRIX_API int32_t TAMRIX_CALL GetFaultHistory_Tamrix(int32_t historyEntry, int32_t index,
                                                      uint8_t* fault);

/* Reads varname ct times online; *mval the mean, *rval the standard deviation (population form),
 * both rounded to 6 decimals; unit (>= TAMRIX_UNIT_SIZE, may be null) the unit text for the drive
 * on the link, empty when none can be had. ct below 1: 8, nothing sampled. The sample hook, if
 * set, is called once after every sample. */
TAMRIX_API int32_t TAMRIX_CALL GetParmMeanRMS_Tamrix(const char* varname, int32_t ct, double* mval,
                                         double* rval, char* unit);
/* The same rounded to 3 decimals, without the unit text. */
TAMRIX_API int32_t TAMRIX_CALL GetParmMeanRMS_TamrixT(const char* varname, int32_t ct, double* mval,
                                                      double* rval);

/* Called once after each sample of GetParmMeanRMS_Tamrix(T), on the caller's thread, so that a
 * user interface can process its events while a long sampling runs. A null hook removes it. On
 * Windows each sample is also followed by one waiting window message of the calling thread,
 * removed, translated and dispatched. */
typedef void (*TamrixSampleHook)(void* context);
TAMRIX_API void TAMRIX_CALL SetSampleHook_Tamrix(TamrixSampleHook hook, void* context);

/* Raw access without the register map: an FPGA register (0-127) and an EEPROM word (0-255) with
 * its register and data halves. The link's statuses are passed through. */
TAMRIX_API int32_t TAMRIX_CALL ReadUnitFPGA_Tamrix(int32_t addr, int32_t* val);
TAMRIX_API int32_t TAMRIX_CALL WriteUnitFPGA_Tamrix(int32_t addr, int32_t val);
TAMRIX_API int32_t TAMRIX_CALL ReadUnitEEPROM_Tamrix(int32_t addr, int32_t* addrFPGA, int32_t* val);
TAMRIX_API int32_t TAMRIX_CALL WriteUnitEEPROM_Tamrix(int32_t addr, int32_t addrFPGA, int32_t val);

/* ---- Connection and library identity --------------------------------------------------------
 * type 1: the serial link, COM port `port` at `baud` (19200 or 115200); status 1 or 2 (errno then
 * tells why). type 2: the Ringlink network, drive `nodeNumber` through local controller
 * `controller` or, with useIpAddress, through the server at ipAddress:ipPort; status 1, or 29 when
 * no network library is available (whether the node answers shows at its first operation: 15 or
 * 16). *ringlinkVersion (may be null) asks for library generation 3 and receives the one used.
 * Any other type: 3. Node 0's drive type becomes `type` first, whatever the outcome. */
TAMRIX_API int32_t TAMRIX_CALL UsePort(int32_t port, int32_t baud, int32_t type, int32_t nodeNumber,
                                       int32_t controller, int32_t* ringlinkVersion);
TAMRIX_API int32_t TAMRIX_CALL UsePort2(int32_t port, int32_t baud, int32_t type,
                                        int32_t nodeNumber, int32_t controller, bool useIpAddress,
                                        const char* ipAddress, int32_t ipPort);
/* errorCode and errorMessage are handed to the network link and not written. */
TAMRIX_API int32_t TAMRIX_CALL UsePort3(int32_t port, int32_t baud, int32_t type,
                                        int32_t nodeNumber, int32_t controller, bool useIpAddress,
                                        const char* ipAddress, int32_t ipPort,
                                        int32_t* ringlinkVersion, int32_t* errorCode,
                                        char* errorMessage);
/* Closes the serial port, or disconnects the network node (1, 27, 10, 28 or 11). */
TAMRIX_API int32_t TAMRIX_CALL ClosePort(void);
/* Makes node 0-6 current (else 23) and adapts the current limits to its logic version: read from
 * the drive for node 0 (no answer counts as old logic), stored for nodes 1-6. */
TAMRIX_API int32_t TAMRIX_CALL SetNode_Tamrix(int32_t node);
/* Prepares node 0-6 for offline work (logic version 3); 23 outside 0-6. Talks to no drive. */
TAMRIX_API int32_t TAMRIX_CALL SetupOfflineNode_Tamrix(int32_t node);
/* The pause between reply polls (1 ms when tm < 1); returns tm. */
TAMRIX_API int32_t TAMRIX_CALL ChangeGetSleepTime_Tamrix(int32_t tm);
TAMRIX_API int32_t TAMRIX_CALL GetMaxNumRinglinkAxes_Tamrix(int32_t* maxnodes);
/* Version texts into out (>= TAMRIX_VERSION_TEXT_SIZE, 60 bytes; null ignored): the network
 * library generation ("V3", "V4", "None"); "<link library version> and 1.60.0000" (the
 * TAMRIX_LIBRARY_VERSION_STRING); the build stamp "Mmm dd yyyy hh:mm:ss". */
TAMRIX_API void TAMRIX_CALL XQLVersion_Tamrix(char* out);
TAMRIX_API void TAMRIX_CALL DLLVersion_Tamrix(char* out);
TAMRIX_API void TAMRIX_CALL DLLCompileTime_Tamrix(char* out);
/* Does nothing; returns 1. */
TAMRIX_API int32_t TAMRIX_CALL Reset_Drive(void);

/* ---- Logic versions and availability ------------------------------------------------------
 * Names are compared exactly, letter case included ("fbtype" is not "FbType"). */

/* Reads "LogicVer" from the drive: *yesno 1 for logic 2 or above, else 0 (also when the read
 * fails). Returns the status of the read; 8 for a null yesno. */
TAMRIX_API int32_t TAMRIX_CALL CKLogicVersion_Tamrix(bool* yesno);

/* Whether firmware verLW (the text read from "VerLW", e.g. "3.2A") on a drive with logic version
 * onlineVer has the variable: onlineVer 2 or below answers for old logic whatever the text; a text
 * shorter than 4 characters, an unknown name, or a null name or verLW is not supported; a firmware
 * version the library has no record of supports every variable. Always returns 0; the answer is
 * *isSupported (left alone when null). */
TAMRIX_API int32_t TAMRIX_CALL ParamSupportedByVersion_Tamrix(const char* name, const char* verLW,
                                                              int32_t onlineVer, bool* isSupported);

/* Whether the variable is meaningful for node 0-6 as it is configured now: *isEnabled 1 enabled,
 * 0 disabled, -1 not applicable to the node's drive variant; a name no rule covers is enabled.
 * Node 0 is the drive on the link (link type and live registers), nodes 1-6 their offline copy
 * and stored configuration. Status 1, or: 23 node outside 0-6 and 8 a null argument (output
 * untouched); the status of a failed read (output untouched if "OpMode" cannot be read, else 1);
 * 0 for "ARF0"/"ARF1" on a drive variant that is neither 1 nor 2, and 5 for "SelQRVParam" on
 * logic older than 4 while the firmware version text is shorter than 3 characters (output 1). */
TAMRIX_API int32_t TAMRIX_CALL GetParamEnabled_Tamrix(const char* name, int32_t node,
                                                      int32_t* isEnabled);

/* GetParamEnabled_Tamrix for count names at once, on one node: flags[i] receives what
 * GetParamEnabled_Tamrix(names[i], node, &flags[i]) would leave there (written, or left as the
 * caller set it when that call would not write it). On node 0 each drive register the rules
 * depend on ("OpMode", the switches, the feedback and command sources, the logic version...) is
 * read at most once per call, whatever count is, and a read that fails is not tried again for a
 * later name; nodes 1-6 read nothing from the drive. names and flags hold count entries and are
 * not kept. Returns 1 when every name gave 1, else the first other status in the order of names
 * (the statuses of GetParamEnabled_Tamrix; 8 for a null entry of names, whose flag is left
 * alone). A null names or flags, or count < 0: 8, nothing written; count 0: 1. */
TAMRIX_API int32_t TAMRIX_CALL GetParamsEnabled_Tamrix(const char* const* names, int32_t count,
                                                       int32_t node, int32_t* flags);

/* The settings whose values decide GetParamEnabled_Tamrix's answer for name (spelt exactly): their
 * variable names joined by ";" in the order a user is best shown them ("OpMode;SelQRVParam;
 * SetupS2-1;FBSrc" for "KVP"), into settings, a buffer of size bytes (TAMRIX_ENABLING_SETTINGS_SIZE
 * holds any answer); *count (unless count is null) the number of names. The text is empty and the
 * count 0 for a variable no rule covers or whose rule looks at no setting. Besides these settings
 * the rules look at the drive variant (link type on node 0, drive type of an offline node), and
 * for "SelQRVParam" at the node's logic version and the firmware version text; "OpMode" is read for
 * every name. Nothing is read from the drive. Returns 1; 8, nothing written, for a null name or
 * settings, a name that is not a variable of the catalogue spelt exactly, or a size that cannot
 * hold the answer and its terminator. */
TAMRIX_API int32_t TAMRIX_CALL GetEnablingSettings_Tamrix(const char* name, char* settings,
                                                          int32_t size, int32_t* count);

/* *type 1 for a live reading (dynamic), 0 for a setting (static) or an unknown name; on the
 * network link "Command", "OpMode" and "SWEnable" are dynamic too. Returns 1; 8 for a null
 * argument. */
TAMRIX_API int32_t TAMRIX_CALL GetParamStaticOrDynamic_Tamrix(const char* name, int32_t* type);

/* ---- Value strings ---------------------------------------------------------------------------
 * The choices of enumerated variables, the operating mode "OpMode" and the monitor outputs
 * "DM1Map"/"DM2Map". A choice has an index (its position in the choice list, from 0), a value (the
 * number the drive holds) and a display text. Names are compared exactly, letter case included
 * ("opmode" is not enumerated). The answers are those of the current node: the monitor outputs'
 * scale texts follow its model and command units (node 0: the drive's as last read); "EncOut"
 * shows its programmable choice as "32768" on a node that cannot program the line count; on node
 * 0 only, "FaultCode" 8 reads "Motor or Regen Short or HW OT" when node 0's "LogicVer" is 4 or
 * above, and the "AuxFBType" choice "Mitutoyo" is offered by index only with firmware from 3.2J. */

/* The display text of the first choice with value val into valstr, which must hold 43 bytes
 * (TAMRIX_VALUE_STRING_SIZE), or 226 for "AuxFBMitFlt" (TAMRIX_COMBINED_FAULTS_SIZE): on node 0
 * a value of several fault bits gives the texts of all its known bits joined by ";" (empty when
 * none is known). True when a text was written; false, valstr untouched, when name is not
 * enumerated, no choice has the value, or name or valstr is null. */
TAMRIX_API bool TAMRIX_CALL GetValStr_Tamrix(const char* name, int32_t val, char* valstr);

/* The display text of the choice at index idx into valstr (TAMRIX_VALUE_STRING_SIZE). True when a
 * text was written; false, valstr untouched, as above and for an index without a choice. */
TAMRIX_API bool TAMRIX_CALL GetIdxStr_Tamrix(const char* name, int32_t idx, char* valstr);

/* The index of the first choice with value val, or -1 when name is not enumerated (or null), -2
 * when no choice has the value; returned, and stored in *idx unless idx is null. */
TAMRIX_API int32_t TAMRIX_CALL GetValIdx_Tamrix(const char* name, int32_t val, int32_t* idx);

/* The value of the choice at index idx, or -1 when name is not enumerated (or null), and 2 (not
 * -2) when no choice has the index; returned, and stored in *val unless val is null. */
TAMRIX_API int32_t TAMRIX_CALL GetIdxVal_Tamrix(const char* name, int32_t idx, int32_t* val);

/* ---- Parameter files -------------------------------------------------------------------------
 * A parameter file holds one drive's settings as text: four header lines (kind of file, logic
 * version, model with its variant, command units), then one line per variable, "name = value
 * unit", lines ending in CR LF. The user file carries the user parameters; the manufacturer file
 * the same followed by the factory-only ones. All four work on the current node. filename is a
 * path; a null or empty one is a file that cannot be opened (31).
 *
 * Writing: 1, or the node's configuration cannot be had, 80000 + its status (23: an operating mode
 * without units, or a command source outside 0-2), or 60000 + 31 (the file cannot be created or
 * written), 21 (a variable without a file form), 22 (command units other than 0 and 1) or the
 * status of an offline value that cannot be read (9: a model without scaling data). The file is
 * replaced whole: after a failure the file that was there is unchanged, and no part of the new one
 * is left; a process killed while it writes leaves the old file or the new one, and no temporary.
 * A symbolic link is followed to the file at its end, which is replaced while the link stays (a
 * dangling link gets the file it names); in a directory everyone may write that has the sticky
 * bit (such as /tmp), a link that is neither the caller's nor the directory owner's is not
 * followed (31). Only a regular file is replaced (31 for anything else). The new file keeps the
 * old one's permission bits and, where the caller may give them, its owner and group; it is a new
 * file, so a hard link to the old one elsewhere keeps the old text. Node 0 is filed under the
 * logic version its offline copy holds, with only the variables that the firmware version text
 * (as last read from "VerLW") supports on that logic. */
TAMRIX_API int32_t TAMRIX_CALL WRToFileUser_Tamrix(const char* filename);
TAMRIX_API int32_t TAMRIX_CALL WRToFileMfg_Tamrix(const char* filename);

/* Reading applies the file to the current node line by line: the logic version (user files only),
 * variant, model, command units (with S2-1), then each variable. 1, or 50000 + one of: 31 cannot
 * open (also a FIFO or a device: only regular files are read); 32 wrong format (a header line
 * without its keyword or value, the other kind of file, a variable line that is not "name =
 * value", a line of more than 255 characters not counting its line end, a file that ends before
 * its FileVersion line, which then applies no version); 9 an unknown model, or a file that ends
 * right after its FileVersion line; 22 units other than "Torque/Current" and "Velocity"; 12 more
 * than 150 variable lines; line x 100 + error for a variable that is refused (the line counts
 * variable lines from 1; any line from the 99th on is reported as line 99); 9900 + error when the
 * command gain, offset and source cannot become the PWM pair. A failure keeps everything applied
 * before it.
 * RDFromFileUser_Tamrix returns 33 after applying a file whose version is not 2, 3 or 4. */
TAMRIX_API int32_t TAMRIX_CALL RDFromFileUser_Tamrix(const char* filename);
TAMRIX_API int32_t TAMRIX_CALL RDFromFileMfg_Tamrix(const char* filename);

/* ---- Parameter sets --------------------------------------------------------------------------
 * A drive's settings form two sets: the user set and the manufacturer set (factory calibration
 * and limits). These move a whole set between the current node's offline copy and the drive on
 * the link: its working registers ("Drive") or its non-volatile memory ("NV"). Only the variables
 * the drive's logic version has are moved; values of a node prepared for another logic version
 * are put into the drive's formats for the write, and the node keeps its own values. A failure
 * ends a transfer at the variable concerned: the variables before it are transferred, the ones
 * after it untouched; the failing variable is not named in the status.
 *
 * Status 1, or 10000 + error reading the registers, 20000 + error writing them, 30000 + error
 * reading NV, 40000 + error writing NV, 80000 + error reading the drive's model (0 no response,
 * 7 an NV cell that holds another register, 10 readings that disagree or a write that does not
 * read back, 23 a value out of range, 9 a model without scaling data, or the link's status). */

/* Drive registers -> offline copy: the user set (TransferSet: every variable of both sets) or the
 * manufacturer set. The drive's model, command units and S2-1 become the node's, and the node
 * takes the drive's logic version. */
TAMRIX_API int32_t TAMRIX_CALL RDFromDriveUser_Tamrix(void);
TAMRIX_API int32_t TAMRIX_CALL RDFromDriveMfg_Tamrix(void);
/* Offline copy -> drive registers: the user parameters (on the network link without GearIn,
 * GearOut, EnInhibitCCW, EnInhibitCW) or the manufacturer set, only those the drive's firmware
 * has. On logic 3 and above the firmware version text is read from "VerLW" first when none has
 * been read (its failure: 20000 + status). A read-back failure of a motor parameter the drive may
 * take from its QRV device does not stop the transfer. */
TAMRIX_API int32_t TAMRIX_CALL WRToDriveUser_Tamrix(void);
TAMRIX_API int32_t TAMRIX_CALL WRToDriveMfg_Tamrix(void);
/* Drive NV -> offline copy, as RDFromDrive*_Tamrix (without S2-1). */
TAMRIX_API int32_t TAMRIX_CALL RDFromNVUser_Tamrix(void);
TAMRIX_API int32_t TAMRIX_CALL RDFromNVMfg_Tamrix(void);
/* Offline copy -> drive NV: the user parameters (as WRToDriveUser_Tamrix) or the manufacturer
 * set. */
TAMRIX_API int32_t TAMRIX_CALL WRToNVUser_Tamrix(void);
TAMRIX_API int32_t TAMRIX_CALL WRToNVMfg_Tamrix(void);

/* Called before each variable that a set write into NV (WRToNVUser_Tamrix, WRToNVMfg_Tamrix, the
 * NV part of SetDefaultUser_Tamrix, SetDefaultMfg_Tamrix, SetUserParamsNV_TamrixT and
 * SetMfgParamsNV_TamrixT) is about to write: names holds the count names of the variables the
 * write takes, in the order it writes them (valid during the call only), and index (from 0) is
 * the one about to be written. The variables before index are written and read back; none from
 * index on is touched yet. A non-zero return stops the write there: the export then returns
 * TAMRIX_STATUS(TAMRIX_CONTEXT_SEND_TO_EEPROM, 0, TAMRIX_ERR_STOPPED) (40060) and does nothing
 * after the write (no erasing, no change of the current node). When the export fails otherwise,
 * the variable of the last call is the one that failed and may be written in part; when it
 * returns 1 all count variables are written. The hook runs on the caller's thread with the
 * library's lock held, between two variables (never inside a value's bytes); it must not call
 * into the library. A null hook removes it; while none is set the writes are as without it. */
typedef int32_t (*TamrixNVWriteHook)(const char* const* names, int32_t index, int32_t count,
                                     void* context);
TAMRIX_API void TAMRIX_CALL SetNVWriteHook_Tamrix(TamrixNVWriteHook hook, void* context);

/* The factory defaults of the set for the node's model, link or drive type and logic version into
 * the current node's offline copy (converted for torque units); for node 0 then written to the
 * drive's NV, and the NV cells that no variable uses (137-230) erased. Status 1, or 100000 + the
 * link type when it is neither 1 nor 2, 100000 + entry x 100 + error (user set) or 100000 + error
 * (manufacturer set) for a default that cannot be set (9: a model without defaults), 40000 +
 * error writing NV, 70000 + error erasing. SetDefaultMfg_Tamrix keeps the drive's own current-
 * sensor offsets (IUOffset, IVOffset) and leaves the node's command gain and offset alone; for
 * node 0 it writes nothing when the offsets cannot be read (10000 + error). */
TAMRIX_API int32_t TAMRIX_CALL SetDefaultUser_Tamrix(void);
TAMRIX_API int32_t TAMRIX_CALL SetDefaultMfg_Tamrix(void);
/* Both sets' defaults into the current node's offline copy; nothing is written to the drive.
 * Status 1, or 100000 + the first failure as above. */
TAMRIX_API int32_t TAMRIX_CALL SetParamsArray_Tamrix(void);

/* Parameter file -> offline copy -> drive NV. SetUserParamsNV_TamrixT reads a user file into node
 * 1 (node 1's offline copy is overwritten) and writes node 1's user parameters to NV, then makes
 * node 0 current; after a failure node 1 stays current. SetMfgParamsNV_TamrixT reads a
 * manufacturer file into the current node, writes its manufacturer set to NV and erases the
 * unused cells. Status 1, or 50000 + the reader's error (see RDFromFileUser_Tamrix), 33 a user
 * file whose version is not 2, 3 or 4, 80000 + 9 a file made for another model than the drive's,
 * 40000 + error writing NV, 70000 + error erasing, 8 a null filename. */
TAMRIX_API int32_t TAMRIX_CALL SetUserParamsNV_TamrixT(const char* filename);
TAMRIX_API int32_t TAMRIX_CALL SetMfgParamsNV_TamrixT(const char* filename);
/* Drive NV -> current node's offline copy -> parameter file: the set as RDFromNVUser_Tamrix reads
 * it, followed by the user parameters the drive's firmware has (user file) or the manufacturer
 * set (manufacturer file); the PWM pair is filed as CmdGain and CmdOffset. Status 1, or 30000 +
 * error reading NV, 80000 + error taking the node's configuration, 60000 + the writer's error,
 * 8 a null filename. The file is replaced as WRToFileUser_Tamrix replaces it. */
TAMRIX_API int32_t TAMRIX_CALL GetUserParamsNV_TamrixT(const char* filename);
TAMRIX_API int32_t TAMRIX_CALL GetMfgParamsNV_TamrixT(const char* filename);

/* ---- Logic update ----------------------------------------------------------------------------
 * Loads new programmable logic into the drive on the link, or checks the drive's logic against a
 * file, through the drive's in-system programming (ISP) mode. Two kinds of file: ISC (hexadecimal
 * data lines with a data CRC and a file CRC; a 256 KB image) and I00 (three header lines and Intel
 * HEX records; a 512 KB image whose logic version, from "#LogicVer:" in line 3 or from the file
 * name, must be the drive's "LogicVer"). The whole file is read and checked before anything is
 * sent to the drive: a file that fails a check sends nothing. Each call blocks until it is done;
 * on the serial link the image goes at 115200 baud and the port is back at 19200 afterwards.
 *
 * filename: a path (null, or anything but a regular file, such as a directory, a FIFO or a
 * device: 31). operation: 0 programs, any other value verifies.
 * hWnd: its low 32 bits are the window handle handed to the progress sink.
 * Status 1, or:
 *   31 the file cannot be opened;
 *   32 wrong file format. ISC: a line of more than 2047 characters, other than exactly 512 data
 *      lines, a data line without 1024 hexadecimal digits, a missing or unreadable data CRC or
 *      file CRC line, "Initialize" after the file CRC line. I00: a line of more than 99
 *      characters, a missing header line, line 1 not beginning with "#IT:", "#LogicVer:" without
 *      a number, a malformed record, a data record whose address is not where its data would go,
 *      no data record, no end record;
 *   33 I00: the file's logic version is not the drive's;
 *   41 ISC: the file CRC differs;  42 ISC: the data CRC differs (checked first); I00: no status
 *      byte in the final wait;  43 I00: data at 512 KB or beyond;
 *   16 no status byte in time, or the drive never reported ready;
 *    4 a block was not accepted (or not acknowledged), or the drive never reported finished;
 *   the link's status when the "LogicVer" read (I00), a register write entering ISP mode, the
 *   switch to 115200 baud or the sending of a byte fails.
 * Once the drive is in ISP mode every path ends it with the closing zero byte. */
TAMRIX_API int32_t TAMRIX_CALL HandleISCFile_Tamrix(const char* filename, int32_t operation,
                                                    int64_t hWnd);
TAMRIX_API int32_t TAMRIX_CALL HandleI00File_Tamrix(const char* filename, int32_t operation,
                                                    int64_t hWnd);

/* Erases the drive's logic memory (on logic version 4 its SPI flash, with SPI_EN switched on
 * first and, after a successful erase, off again) and waits up to 20 s for the drive's answer.
 * Status: the closing byte's (1), or on logic 4 that of switching SPI_EN off; 16 no answer; 25 an
 * answer other than "finished"; or the link's status when the "LogicVer" read, a register write
 * or the switch to 115200 baud fails. */
TAMRIX_API int32_t TAMRIX_CALL EraseFlash_Tamrix(void);

/* Makes the drive's logic reload itself from its memory, and waits 500 ms for it. On the serial
 * link the port is left at 115200 baud, the rate the reloaded drive answers at. Status 1 (on logic
 * 4 that of switching SPI_EN off), or the link's status when the "LogicVer" read, a register
 * write or the switch to 115200 baud fails. */
TAMRIX_API int32_t TAMRIX_CALL ConfigFlash_Tamrix(void);

/* The progress of an update as the window messages it stands for: message TAMRIX_PROGRESS_MESSAGE
 * with the step (from 0, one per message) and the total number of steps, 542 for an ISC file and
 * 2058 for an I00 file (an update that ends early stops short of the total). The sink is called on
 * the caller's thread, synchronously, while the update runs; window is the low 32 bits of the
 * hWnd given, context the pointer registered with the sink. It must return promptly and must not
 * call into the library; an exception it throws is ignored. */
#define TAMRIX_PROGRESS_MESSAGE 0x040E
typedef void (*TamrixProgressSink)(uint32_t window, uint32_t message, int32_t step, int32_t total,
                                   void* context);
/* Registers the sink for the progress messages of every later update; a null sink removes it and
 * nothing is posted. */
TAMRIX_API void TAMRIX_CALL SetProgressSink_Tamrix(TamrixProgressSink sink, void* context);

/* ---- Feedback device (QRV) -------------------------------------------------------------------
 * The QRV feedback device on the motor keeps the motor database (MDB: 384 bytes of motor data)
 * and two calibration parameters. The drive keeps a copy of the MDB that it reads from the device
 * at power-up and after diagnostics mode; the "drive's copy" below. Generation 1 devices hold a
 * Microwire EEPROM reached bit by bit, generation 2 devices a serial flash whose last 17152 bytes
 * are the device's image. The operations that reach the device itself put the drive into QRV
 * diagnostics mode for their duration (a second to enter, a second to leave) and, on the serial
 * link, may run at 115200 baud meanwhile; none may run alongside another operation on the link.
 *
 * Arrays are of 32-bit integers, sized as stated: an MDB has 384 values of 0-255 whose sum has the
 * low byte 0xFF (its last value makes it so). Status 1, or: 8 an unknown name or a null pointer;
 * 10 a word that does not read back; 13 the device still differs after the retries (see below);
 * 23 a value out of range; 40 an MDB value outside 0-255; 41 a wrong MDB or image checksum; 42
 * the drive's copy differs from the values; 49 the device did not answer in time, or cannot be
 * written on this drive; 50 / 51 diagnostics mode could not be entered / left; or a link status
 * (0 no response, ...). An MDB argument is checked (40, 41) before anything is sent. Once a
 * failure has ended an operation in diagnostics mode, the drive stays in it and the link at the
 * rate it had; the next feedback operation starts from there. Outputs are written only on
 * success unless stated. */

/* Generation 1: the calibration parameter "RDSINOffset" (0-255) or "SINGain" (0-1023), any
 * letter case. A word that cannot be read is reported by its status, not as a value. */
TAMRIX_API int32_t TAMRIX_CALL Read_QRV(const char* name, double* value);
/* Writes and verifies the parameter; value is truncated toward zero (outside the range: 23). */
TAMRIX_API int32_t TAMRIX_CALL Write_QRV(const char* name, double value);

/* values (384) = the drive's copy of the MDB, read a second time after 4 s when its checksum is
 * wrong (41 if still wrong). */
TAMRIX_API int32_t TAMRIX_CALL Read_QRVMDB(int32_t* values);
/* Compares values (384) with the drive's copy; a differing byte is read again after 4 s. 42 with
 * *index, *readValue, *expected naming the byte that still differs. All four outputs are written
 * whatever the status: *retries the second reads made, the others 99999 when not set. */
TAMRIX_API int32_t TAMRIX_CALL Check_QRVMDB(const int32_t* values, int32_t* retries, int32_t* index,
                                            int32_t* readValue, int32_t* expected);
/* Generation 1: writes all of values (384) into the device, then 42 when the drive's copy does not
 * show them. */
TAMRIX_API int32_t TAMRIX_CALL Write_QRVMDB(const int32_t* values);
/* Generation 1: writes the word pairs of values (384) that differ from the drive's copy, each read
 * back and, if it differs, written again after a pause. 10 (*readBack non-zero) or 13 (*readBack
 * still 0 after another pause) for a word that does not read back; a word that cannot be written
 * gives (s * 1000 + low byte) * 1000 + pair, s being the link's status (plus 1 for the write after
 * the pause). All four outputs are written whatever the status: *retries the pauses taken,
 * *failedIndex the pair (0-191), *readBack the word last read (66000 when it could not be read),
 * *expected the word wanted; 99999 when not set. */
TAMRIX_API int32_t TAMRIX_CALL Write_Verify_QRVMDB(const int32_t* values, int32_t* retries,
                                                   int32_t* failedIndex, int32_t* readBack,
                                                   int32_t* expected);
/* info (3) = bytes 509, 510, 511 of the drive's memory window (the device information). */
TAMRIX_API int32_t TAMRIX_CALL Read_QRVFPGA(int32_t* info);

/* Generation 2: reads the whole image into the library's image buffer and copies it to image
 * (17152 values of 0-255), also when its checksum is wrong (41) or the read broke off (the rest is
 * 0). */
TAMRIX_API int32_t TAMRIX_CALL Read_QRV_2_Memory(int32_t* image);
/* Generation 2: reads the image, recomputes its checksum byte, erases and reprograms the device and
 * reads it back: 41 when the read-back checksum is wrong, 13 when it differs from what was
 * written. An image that cannot be read whole is not written. The argument is not used. */
TAMRIX_API int32_t TAMRIX_CALL Correct_chs(int32_t unused);
/* Generation 2: reads the image; only when its checksum is right, puts values[0]-values[382] (384
 * values; its checksum byte is recomputed), the low byte of *rdsinByte and that of *auxByte into
 * it, rewrites and verifies it (41, 13 as Correct_chs). */
TAMRIX_API int32_t TAMRIX_CALL Write_Verify_QRV_2_MDB(const int32_t* values, const int32_t* auxByte,
                                                      const int32_t* rdsinByte);
/* Identifies the device: *generation 1, 2 or 255 (neither); *rateCode 115 when the drive's logic
 * version ("VerLW" 3.2N or later) and setup switch bit 3 of register 25 allow the fast rate, else
 * 19; *capable 1 when the device can be written on this drive. A logic version text that cannot
 * be read counts as too old. */
TAMRIX_API int32_t TAMRIX_CALL Check_gen_of_QRV(int32_t* generation, int32_t* rateCode,
                                                int32_t* capable);
/* Writes values (384) by the path Check_gen_of_QRV finds: generation 1 writes "RDSINOffset" =
 * *rdsinOffset and then as Write_Verify_QRVMDB; generation 2 as Write_Verify_QRV_2_MDB with
 * *rdsinOffset - 10 (23 outside 0-255). *auxByte and *rdsinOffset must lie in 0-255 (else 23).
 * Nothing written: 11 for logic too old, 49 for a device that is neither generation or a
 * generation 2 device while switch bit 3 of register 25 forbids the fast rate. */
TAMRIX_API int32_t TAMRIX_CALL Write_Verify_QRVMDB_v2(const int32_t* values, const int32_t* auxByte,
                                                      const int32_t* rdsinOffset);
/* 1 when the image buffer's checksum is right, else 0. Works on whatever the buffer holds. */
TAMRIX_API int32_t TAMRIX_CALL check_check_sum_all(void);
/* Recomputes the image buffer's checksum byte. Returns 1. */
TAMRIX_API int32_t TAMRIX_CALL compute_check_sum_all(void);

/* Motor database fields: "DCWeek", "DCYear", "DPoles", "JMtot", "Kdv", "Ke", "Kt", "KVPAuto",
 * "Ldll", "Lqll", "MemSum", "MemVer", "MICont", "MIPeak", "MNum", "MotTLim", "MPoles", "MTF0",
 * "RLim", "Rll" (any letter case). LoadShowData_QRVMDB reads their bytes from the drive's copy
 * into the library's cache (1, or the status of the first read that failed; what was read before
 * it is kept); the other two answer from the cache (zeros until loaded) without link traffic. */
TAMRIX_API int32_t TAMRIX_CALL LoadShowData_QRVMDB(void);
/* The field's display text into text, which must hold 48 bytes (TAMRIX_MOTOR_TEXT_SIZE): an
 * integer, a number with five decimals, or the motor number (up to 16 characters). "RLim" reads
 * "N/A" where its formula has no value (a byte of 0 or 65-128). */
TAMRIX_API int32_t TAMRIX_CALL GetMotorData_QRVMDB(const char* name, char* text);
/* The field's unit text into unit, which must hold TAMRIX_UNIT_SIZE (16) bytes. */
TAMRIX_API int32_t TAMRIX_CALL GetDataUnit_QRVMDB(const char* name, char* unit);

/* ---- Error messages ---------------------------------------------------------------------- */

/* The message for a status code into errmsg, which must hold TAMRIX_MESSAGE_SIZE (120) bytes. A
 * null errmsg is ignored. */
TAMRIX_API void TAMRIX_CALL ErrorMessage_Tamrix(int32_t errcode, char* errmsg);

#ifdef __cplusplus
}
#endif

#endif /* TAMRIX_H */
