/*
 * Foundation: the error record and its handler, the complex number record,
 * allocation, machine constants and the clock.
 */
#pragma once

#include "foundation/qel_public.h"

#include "foundation/error_codes.h"

#ifdef __cplusplus
extern "C" {
#endif
QEL_PUBLIC_BEGIN

/* Called during every report to a record that carries one, success included. */
typedef void (*QelErrorHandler)(const char *message, int code, const char *routine);

/* The error record, last argument of most public routines. */
typedef struct QelErrorRecord {
  int code;            /* code of the last report; 0 = success */
  int print;           /* non-zero: failures are printed on standard error */
  char message[512];   /* text of the last report, at most 511 characters */
  QelErrorHandler handler;
  int errnum;          /* failure number of the worker behind the routine */
  int bad_arg;         /* minus the 1-based number of a rejected argument */
  int bad_value;       /* value of that rejected argument */
} QelErrorRecord;

/* A complex number: real part first, 16 bytes. */
typedef struct QelComplex {
  double re;
  double im;
} QelComplex;

/* The nine machine constants read by the optimisers and tridiagonal solvers. */
typedef struct QelMachineConstants {
  double base;
  double digits;
  double eps;
  double sqrt_eps;
  double safe_min;
  double sqrt_safe_min;
  double safe_max;
  double sqrt_safe_max;
  double zero;
} QelMachineConstants;

/* Allocation: sizes in bytes, passed to the allocator unchanged. */
void *x04bbc(int size);
void *x04bcc(void *ptr, int size);
void x04bdc(void **ptr);

/* Machine constants used by the public routines and the by-value workers. */
double x02ajc(void);
double x02akc(void);
double x02alc(void);

/* Calendar time in whole seconds since 1970-01-01 00:00 UTC. */
int x05aac(void);

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
