/*
 * libcommtamrix: the link to an M7Q servo drive.
 *
 * One link per process: either a serial port to the drive's set-up connector (8 data bits, odd
 * parity, 1 stop bit, 19200 or 115200 baud) or a node on the Ringlink motion network. Every
 * register command runs over whichever link is current.
 *
 * Calls from several threads are serialized: each function holds the library's one lock for its
 * whole run, and a call on another thread waits until it has returned. Waiting calls take their
 * turns in the order they came, so a thread that calls in a loop cannot keep the others waiting.
 * The library calls no function of the caller while it holds the lock (see the frame hook).
 *
 * Results are 32-bit status numbers (named below: COMMTAMRIX_OK, COMMTAMRIX_ERR_*): 1 is success,
 * any other value names the failure:
 *    0  no response from the drive (no reply byte within the time-out)
 *    2  no such communication port (cannot be opened, or the line settings were refused)
 *    3  output error (the bytes could not be written; output still pending)
 *    4  wrong FPGA or EEPROM address
 *    5  wrong data (a value above 255; SendISPByte with a null reply pointer)
 *    6  the EEPROM did not report ready 128 ms after a write or erase started
 *    8  invalid parameter (a null output pointer)
 *   14  called from inside the frame hook (see there): refused, nothing done
 *   15  the network transport failed a read         16  the network transport failed a write
 *   17  FlushPort: no port open                       18  FlushPort: nothing was waiting
 *   20  FlushPort: waiting for pending output failed
 *   29  there is no network transport
 *   27, 10, 28, 11  KillRinglink: node validation, node deletion, controller validation,
 *                   controller deletion failed
 * Outputs are written only on success. Text outputs go into caller-owned buffers.
 *
 * On Linux COM port n is the device named by the environment variable TAMRIX_COM<n> (for example
 * TAMRIX_COM3=/dev/ttyUSB0), otherwise /dev/ttyS<n-1>; the mapping is looked up at every open. On
 * Windows COM port n is the system's COMn.
 */
#ifndef COMMTAMRIX_H
#define COMMTAMRIX_H

#include <stdint.h>

/*
 * COMMTAMRIX_CALL is the calling convention of every function below: __stdcall (WINAPI) on 32-bit
 * Windows, the convention a Windows front end declares for these libraries, and the platform's
 * default elsewhere. The DLL exports the functions under their plain names, without the stdcall
 * decoration. COMMTAMRIX_API marks the exports: dllexport while the library itself is built
 * (COMMTAMRIX_BUILDING_DLL), nothing for its clients, which reach the functions through the import
 * library.
 */
#if defined(_WIN32)
#define COMMTAMRIX_CALL __stdcall
#if defined(COMMTAMRIX_BUILDING_DLL)
#define COMMTAMRIX_API __declspec(dllexport)
#else
#define COMMTAMRIX_API
#endif
#elif defined(__GNUC__)
#define COMMTAMRIX_CALL
#define COMMTAMRIX_API __attribute__((visibility("default")))
#else
#define COMMTAMRIX_CALL
#define COMMTAMRIX_API
#endif

#include "tamrix_version.h"

#include "commtamrix_status.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Link and information ---------------------------------------------------------------- */

/*
 * Opens, re-opens or closes the serial link. Always makes the serial link current first.
 * port: 1-32, or 0 to close. baud: 19200 or 115200; any other rate closes the link like port 0.
 * Any open port is closed before the new one is opened.
 * Returns 1 (also for port 0 or an unaccepted rate), or 2: port outside 1-32 (the recorded port
 * number becomes 0), the device cannot be opened (the number stays recorded), or the line
 * settings are refused. When the device cannot be opened, errno tells why: ENOENT no such device,
 * EACCES no permission (the user is not in the device's group, usually "dialout"), EBUSY the port
 * is held by another program, ENOTTY the path is not a terminal.
 */
COMMTAMRIX_API int32_t COMMTAMRIX_CALL InitComPort(uint32_t port, int32_t baud);

/*
 * Re-times the open port to any rate the line supports, without closing it. Returns 1, or 2 when
 * no port is open or the line refuses the rate (the port is then closed).
 */
COMMTAMRIX_API int32_t COMMTAMRIX_CALL ChangeBaudRate(int32_t baud);

/*
 * Waits for pending output, then reads and discards whatever is waiting in the input queue.
 * Returns 1, 17 (no port open), 18 (nothing was waiting) or 20 (waiting for output failed).
 */
COMMTAMRIX_API int32_t COMMTAMRIX_CALL FlushPort(void);

/* The COM port number recorded by the last InitComPort (0 = none). */
COMMTAMRIX_API int32_t COMMTAMRIX_CALL GetComport(void);

/* The link type: 1 serial link, 2 network link. */
COMMTAMRIX_API int32_t COMMTAMRIX_CALL GetCommType(void);

/*
 * Sets the pause between read attempts while a reply is awaited (after the first 10 ms of a wait,
 * which are polled without pause) to ms, or to 1 ms when ms < 1. Returns ms as given.
 */
COMMTAMRIX_API int32_t COMMTAMRIX_CALL ChangeGetSleepTime(int32_t ms);

/*
 * Copies the product version ("1.00.0000": three dot-separated numbers, the second two and the
 * last four digits wide; TAMRIX_VERSION_STRING) into text, which must hold at least
 * COMMTAMRIX_VERSION_SIZE (16) bytes. A null text is ignored.
 * Returns 0.
 */
COMMTAMRIX_API int32_t COMMTAMRIX_CALL CommTamrixVersion(char* text);

/*
 * Copies the build date and time ("Mar  5 2020 09:04:11", 20 characters and the terminator) into
 * text, which must hold at least COMMTAMRIX_COMPILE_TIME_SIZE (21) bytes. A null text is ignored.
 * Returns 0.
 */
COMMTAMRIX_API int32_t COMMTAMRIX_CALL CommTamrixCompileTime(char* text);

/* ---- Register commands ------------------------------------------------------------------- */

/*
 * Reads FPGA register `address` (on the serial link only its low 7 bits count). On success
 * *value = the register's contents 0-255 and *reserved = 0. Returns 1, 0, 3, 15, 29, or 8 when an
 * output pointer is null (nothing is sent).
 */
COMMTAMRIX_API int32_t COMMTAMRIX_CALL GetVarFromFPGA(uint32_t address, uint32_t* value,
                                                      uint32_t* reserved);

/* Writes FPGA register address (0-127) with value (0-255). Returns 1, 0, 3, 4, 5, 16 or 29. */
COMMTAMRIX_API int32_t COMMTAMRIX_CALL PutVarToFPGA(uint32_t address, uint32_t value);

/*
 * Reads EEPROM word eepromAddress (0-255). Each word pairs an FPGA register with a byte: on
 * success *fpgaAddress = the high byte shifted right by one, *data = the low byte. An erased word
 * reads as register 127, data 255. Returns 1, 4, 8 (a null output), or a register command's
 * failure status.
 */
COMMTAMRIX_API int32_t COMMTAMRIX_CALL GetVarFromEEPROM(uint32_t eepromAddress,
                                                        uint32_t* fpgaAddress, uint32_t* data);

/*
 * Writes EEPROM word eepromAddress (0-255) as (fpgaAddress (0-127) * 2 + 1, data (0-255)) after a
 * write enable, then waits up to 128 ms for ready. Returns 1, 4, 5, 6 or a register command's
 * failure status.
 */
COMMTAMRIX_API int32_t COMMTAMRIX_CALL PutVarToEEPROM(uint32_t eepromAddress, uint32_t fpgaAddress,
                                                      uint32_t data);

/* Erases the whole EEPROM and waits for ready. Returns 1, 6 or a register command's status. */
COMMTAMRIX_API int32_t COMMTAMRIX_CALL NVErase(void);

/* Erases one EEPROM word (0-255) and waits for ready. Returns 1, 4, 6 or a command's status. */
COMMTAMRIX_API int32_t COMMTAMRIX_CALL NVEraseUnit(uint32_t eepromAddress);

/*
 * Sends one bare byte on the logic-programming channel; no reply is awaited. reply must not be
 * null (nothing is written through it). Returns 1, 3, 5 (null reply), 16 or 29.
 */
COMMTAMRIX_API int32_t COMMTAMRIX_CALL SendISPByte(uint8_t value, uint8_t* reply);

/*
 * Waits up to timeoutMs for one byte on the logic-programming channel (the network link ignores
 * the time-out); nothing is sent. On success *status = the byte. Returns 1, 0, 8 (null status),
 * 15 or 29.
 */
COMMTAMRIX_API int32_t COMMTAMRIX_CALL GetISPStatus(uint8_t* status, uint32_t timeoutMs);

/* ---- Frame trace ------------------------------------------------------------------------- */

/*
 * Called with the bytes of the serial link as they pass: sent = 1 for bytes written to the drive
 * (a two-byte register frame, or the one byte of SendISPByte), sent = 0 for bytes read from it
 * (a reply byte, a logic-programming status byte, or input discarded before a frame or by
 * FlushPort because no command waits for it). bytes points to `length` (1 or more) bytes that are
 * valid only during the call. milliseconds is the link clock's tick count when the bytes passed;
 * it wraps after 49.7 days. The hook runs on the caller's thread inside the export that moved the
 * bytes, once for each batch in order, after the export has let go of the library's lock and
 * just before it returns (its exchanges are over by then; milliseconds tells when each batch
 * passed). So the hook may call the parameter library (libtamrix), which takes its own lock
 * before this one, without a deadlock against another thread. From inside the hook every
 * function that uses the link (InitComPort, ChangeBaudRate, FlushPort, the register commands and
 * the logic-programming channel, InitRinglink, KillRinglink) returns 14 at once and sends
 * nothing, since its bytes would call the hook again; the parameter library's functions that
 * reach the drive fail with 14 as their error in turn. GetComport, GetCommType, the version texts,
 * ChangeGetSleepTime, GetMaxNumRinglinkAxes and SetFrameHook_CommTamrix work there. An exception
 * the hook throws is ignored. Bytes of the network link are not traced.
 */
typedef void (COMMTAMRIX_CALL *CommTamrixFrameHook)(void* context, int32_t sent,
                                                    const uint8_t* bytes, int32_t length,
                                                    uint32_t milliseconds);

/*
 * Installs hook, called with context for every batch of bytes on the serial link; a null hook
 * removes it. Off when the library is loaded. While no hook is set, the link only tests the
 * pointer. The hook stays across InitComPort and ChangeBaudRate.
 */
COMMTAMRIX_API void COMMTAMRIX_CALL SetFrameHook_CommTamrix(CommTamrixFrameHook hook,
                                                            void* context);

/* ---- Network transport ------------------------------------------------------------------- */

/*
 * Makes the drive at nodeNumber on the Ringlink network the current link, through local
 * controller `controller` or, when useIp is non-zero, through the server at ipAddress:ipPort.
 * The network library generation follows the environment variables VRN_INSTALL_DIR and
 * VRN_ZPK_DIR; *ringlinkVersion (may be null) asks for generation 3 when both are set and
 * receives the generation used. errorCode and errorMessage are not written. The library is loaded
 * at the first call that needs it, never from a relative directory (that counts as none).
 * Returns 1, or 29 when no usable network library is found.
 */
COMMTAMRIX_API int32_t COMMTAMRIX_CALL InitRinglink(int32_t nodeNumber, int32_t controller,
                                                    uint8_t useIp, const char* ipAddress,
                                                    int32_t ipPort, int32_t* ringlinkVersion,
                                                    int32_t* errorCode, char* errorMessage);

/* Disconnects the current network node. Returns 1, 27, 10, 28 or 11 (see above). */
COMMTAMRIX_API int32_t COMMTAMRIX_CALL KillRinglink(void);

/*
 * *maxnodes = the highest node number of the network library generation the environment selects
 * (32 or 64), or 0 when neither VRN_INSTALL_DIR nor VRN_ZPK_DIR is set. Returns 1 (8 when
 * maxnodes is null).
 */
COMMTAMRIX_API int32_t COMMTAMRIX_CALL GetMaxNumRinglinkAxes(int32_t* maxnodes);

/* Copies the current network transport's generation ("V3", "V4") or "None" into text (>=
 * COMMTAMRIX_XQL_VERSION_SIZE, 8 bytes). A null text is ignored. Returns 0. */
COMMTAMRIX_API int32_t COMMTAMRIX_CALL CommXQLVersion(char* text);

#ifdef __cplusplus
}
#endif

#endif /* COMMTAMRIX_H */
