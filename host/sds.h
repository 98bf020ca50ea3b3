// The host's Lisp interface as the CAD host exports it: the result buffer,
// its type and result codes, and the sds_ functions (C linkage, wide text).
//
// Ownership: every list returned by sds_buildlist, sds_getargs, sds_getsym
// and sds_invoke belongs to the caller and is released with sds_relrb.
// Lists handed to sds_putsym, sds_retlist, sds_invoke, sds_setvar stay the
// caller's; the host copies what it keeps.
#pragma once

#include <cstdint>

#include "platform/api.h"

extern "C" {

typedef double sds_real;
typedef sds_real sds_point[3];
typedef std::intptr_t sds_name[2];

struct sds_resbuf {
    struct sds_resbuf* rbnext;
    short restype;  // 16-bit signed type code
    union {
        sds_real rreal;
        sds_real rpoint[3];
        short rint;          // RTSHORT
        wchar_t* rstring;    // RTSTR: zero-terminated, owned by the buffer
        std::int32_t rlong;  // RTLONG: 32 bits on every platform
        std::intptr_t rlname[2];
    } resval;
};
// The same widths on every platform (wchar_t alone differs: 16 bits on
// Windows, 32 on Linux).
static_assert(sizeof(short) == 2 && sizeof(std::int32_t) == 4);

// Result codes.
enum : int {
    RTNORM = 5100,
    RTERROR = -5001,
    RTCAN = -5002,
    RTREJ = -5003,
    RTFAIL = -5004,
    RTKWORD = -5005,
};

// Requests the host sends to the library's acrxEntryPoint.
enum : int {
    RQLOAD = 3,  // the library has been loaded
    RQSUBR = 5,  // one of the library's Lisp functions is called
};

// Type codes.
enum : int {
    RTNONE = 5000,
    RTREAL = 5001,
    RTPOINT = 5002,
    RTSHORT = 5003,
    RTANG = 5004,
    RTSTR = 5005,
    RTENAME = 5006,
    RTPICKS = 5007,
    RTORINT = 5008,
    RT3DPOINT = 5009,
    RTLONG = 5010,
    RTVOID = 5014,
    RTLB = 5016,
    RTLE = 5017,
    RTDOTE = 5018,
    RTNIL = 5019,
    RTT = 5021,
};

// Defines a Lisp function with the given code; 0 when it was not defined.
VT_HOST_API int sds_defun(const wchar_t* name, short funcno);
// The code of the Lisp function being called, or RTERROR outside a call.
VT_HOST_API int sds_getfuncode(void);
// The arguments of the call in progress as a new list; null when none.
VT_HOST_API struct sds_resbuf* sds_getargs(void);
// A new list from (type code, value) pairs; RTLB, RTLE, RTDOTE, RTNIL and RTT
// take no value; RTSHORT takes an int, RTLONG an int32, RTREAL a double,
// RTSTR a const wchar_t*, RTPOINT and RT3DPOINT a const sds_real*.
// Ended by RTNONE or 0. Null when the list cannot be built.
VT_HOST_API struct sds_resbuf* sds_buildlist(int rtype, ...);
// Frees every buffer of the list (null is allowed); RTNORM.
VT_HOST_API int sds_relrb(struct sds_resbuf* rb);
// Gives the symbol the value: one item, or a list bracketed by RTLB/RTLE.
VT_HOST_API int sds_putsym(const wchar_t* name, struct sds_resbuf* value);
// RTNORM when read; *value is a new list (null when the symbol has no value).
VT_HOST_API int sds_getsym(const wchar_t* name, struct sds_resbuf** value);
// Calls the Lisp function named by the first (RTSTR) item with the rest as
// arguments; RTNORM when it ran, *result then holds its value as a new list.
VT_HOST_API int sds_invoke(const struct sds_resbuf* args, struct sds_resbuf** result);
// Submits (type code, value) pairs as sds_buildlist takes them; an RTSTR item
// is a Lisp expression that the host evaluates. RTNORM, RTREJ or RTERROR.
VT_HOST_API int sds_command(int rtype, ...);
// Fills the caller's buffer with the system variable's value.
VT_HOST_API int sds_getvar(const wchar_t* name, struct sds_resbuf* result);
// Sets the system variable from the buffer.
VT_HOST_API int sds_setvar(const wchar_t* name, const struct sds_resbuf* value);
// Makes the list the value of the Lisp function in progress (copied).
VT_HOST_API int sds_retlist(const struct sds_resbuf* rb);
// The Lisp function in progress returns no value.
VT_HOST_API int sds_retvoid(void);
// Shows the text to the user (lines split by line feeds) and returns.
VT_HOST_API int sds_alert(const wchar_t* text);
// Writes finished text to the command line. The library never passes format
// arguments; the text is written as it stands.
VT_HOST_API int sds_printf(const wchar_t* format, ...);
// Reports a failure of the library.
VT_HOST_API int sds_fail(const wchar_t* text);

}  // extern "C"
