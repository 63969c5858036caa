/*
 * The Ringlink motion-network library as libcommtamrix binds it at run time: the functions it
 * looks up by name in xqlvc60 (generation 3) or xqlvc100 / xqlvc80 (generation 4), .so files on
 * Linux and DLLs on Windows, with the arguments it passes and the results it relies on. Every
 * status is 0 on success.
 *
 * A node command is six words: 1 command, 2 channel (0 FPGA registers, 2 logic-programming byte
 * channel), 3 sub-command, 4 direction (0 read, 1 write), 5 address, 6 data. A read answers in
 * the low byte of the response word.
 *
 * On Windows the library's functions use the stdcall convention (XQL_CALL) and are looked up by
 * their decorated names, "_xqlControlCreate@8" and so on, except xqlControlCreateVerify, which
 * is a plain C function found by its plain name.
 */
#ifndef XQL_H
#define XQL_H

#include <stdint.h>

#ifdef _WIN32
#define XQL_CALL __stdcall
#else
#define XQL_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* How a controller is reached: `number` for a local controller (type 3); through a server
 * (type 4) also the server's address text and port. */
typedef struct XqlControlAddress {
  int32_t number;
  const char* text;
  int32_t port;
} XqlControlAddress;

enum { XQL_CONTROL_LOCAL = 3, XQL_CONTROL_SERVER = 4 };
/* xqlControlInitMethod and xqlControlCreateVerify may also answer this on success. */
enum { XQL_ALREADY_INITIALISED = 0x601 };
enum { XQL_NODE_COMMAND_WORDS = 6 };

/* Generation 3 */
typedef void* (XQL_CALL *XqlControlCreateFn)(int32_t type, XqlControlAddress* address);
typedef int32_t (XQL_CALL *XqlControlValidateFn)(void* control);
typedef int32_t (XQL_CALL *XqlControlInitMethodFn)(void* control, const char* method);
typedef void* (XQL_CALL *VrnRlNodeCreateFn)(void* control, int32_t node);
typedef int32_t (XQL_CALL *VrnRlNodeValidateFn)(void* node);
typedef int32_t (XQL_CALL *VrnRlNodeCommandFn)(void* node, int32_t* command, uint32_t* response);
typedef int32_t (XQL_CALL *VrnRlNodeDeleteFn)(void* node);
typedef int32_t (XQL_CALL *XqlControlDeleteFn)(void* control);
typedef int32_t (XQL_CALL *XqlMessageFn)(int32_t code, char* text);

/* Generation 4 */
typedef int32_t (*XqlControlCreateVerifyFn)(void** control, int32_t type,
                                            XqlControlAddress* address, int32_t a, int32_t b,
                                            const char* version, int32_t c);
typedef int32_t (XQL_CALL *XqlRinglinkCreateFn)(void** network, void* control, int32_t flags);
typedef int32_t (XQL_CALL *XqlRlNodeCreateFn)(void** node, void* network, int32_t number);
typedef int32_t (XQL_CALL *XqlRlNodeCommandFn)(void* node, int32_t* command, uint32_t* response);
typedef int32_t (XQL_CALL *XqlRlNodeValidateFn)(void* node);
typedef int32_t (XQL_CALL *XqlRlNodeDeleteFn)(void* node);
typedef int32_t (XQL_CALL *XqlRinglinkDeleteFn)(void* network);

#ifdef __cplusplus
}
#endif

#endif /* XQL_H */
