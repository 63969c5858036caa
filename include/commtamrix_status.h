/*
 * The link library's status numbers and text sizes, apart from its functions, so that code that
 * composes or names statuses can do so without seeing the link's calls. Included by commtamrix.h.
 */
#ifndef COMMTAMRIX_STATUS_H
#define COMMTAMRIX_STATUS_H

/* ---- Status numbers ---------------------------------------------------------------------- */

#define COMMTAMRIX_OK 1
#define COMMTAMRIX_ERR_NO_RESPONSE 0       /* no reply byte within the time-out */
#define COMMTAMRIX_ERR_NO_SUCH_PORT 2      /* the port cannot be opened, or its settings refused */
#define COMMTAMRIX_ERR_OUTPUT 3            /* the bytes could not be written */
#define COMMTAMRIX_ERR_WRONG_ADDRESS 4     /* an FPGA or EEPROM address out of range */
#define COMMTAMRIX_ERR_WRONG_DATA 5        /* a value above 255; SendISPByte's null reply */
#define COMMTAMRIX_ERR_EEPROM_NOT_READY 6  /* not ready 128 ms after a write or erase started */
#define COMMTAMRIX_ERR_INVALID_PARAMETER 8 /* a null output pointer */
#define COMMTAMRIX_ERR_TRANSFER 10         /* a call ended by an unexpected failure inside it */
#define COMMTAMRIX_ERR_IN_FRAME_HOOK 14    /* a link function called from inside the frame hook */
#define COMMTAMRIX_ERR_TRANSPORT_READ 15   /* the network transport failed a read */
#define COMMTAMRIX_ERR_TRANSPORT_WRITE 16  /* the network transport failed a write */
#define COMMTAMRIX_ERR_NO_PORT_OPEN 17     /* FlushPort: no port open */
#define COMMTAMRIX_ERR_NOTHING_TO_FLUSH 18 /* FlushPort: nothing was waiting */
#define COMMTAMRIX_ERR_DRAIN_FAILED 20     /* FlushPort: waiting for pending output failed */
#define COMMTAMRIX_ERR_NO_TRANSPORT 29     /* there is no network transport */
/* KillRinglink, by the step of the disconnection that failed. */
#define COMMTAMRIX_ERR_NODE_VALIDATE_FAILED 27
#define COMMTAMRIX_ERR_NODE_DELETE_FAILED 10
#define COMMTAMRIX_ERR_CONTROLLER_VALIDATE_FAILED 28
#define COMMTAMRIX_ERR_CONTROLLER_DELETE_FAILED 11

/* ---- Sizes of the text buffers, terminator included ---------------------------------------- */

#define COMMTAMRIX_VERSION_SIZE 16      /* CommTamrixVersion */
#define COMMTAMRIX_COMPILE_TIME_SIZE 21 /* CommTamrixCompileTime */
#define COMMTAMRIX_XQL_VERSION_SIZE 8   /* CommXQLVersion */

#endif /* COMMTAMRIX_STATUS_H */
