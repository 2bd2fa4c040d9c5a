/*
 * A source tree for checking the check of the library's conventions (never
 * compiled): each line below that breaks a rule says so, and expected.txt
 * lists them.  The public routines are those declared between the two
 * markers (x04aac, x04bbc and g01aac, g01bbc below); a declaration in a
 * comment, such as x99zzc(void), is none.
 */
#pragma once

#define QEL_PUBLIC_BEGIN
#define QEL_PUBLIC_END

typedef struct {
  int code;
} QelErrorRecord;

#ifdef __cplusplus
extern "C" {
#endif
QEL_PUBLIC_BEGIN
/* x98yyc(int n); in a comment */
typedef void (*QelHandler)(const char *name, int (*inner)(int), QelErrorRecord *fail);
void x04aac(int n, QelErrorRecord *fail);
void *x04bbc(int size);
QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif

void x97xxc(int n);  // outside the markers: no public routine
