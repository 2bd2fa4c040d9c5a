/*
 * Error and warning codes of the library, generated from the one list in
 * foundation/error_list.h: each code indexes the message table, whose entry
 * begins with the code's name.  Codes 0 to 725; slot 726 of the table holds
 * an empty text.  The codes from 2001, whose texts the reporting routines
 * supply, come from foundation/routine_code_list.h.  Compiles as C11 and as
 * C++.
 */
#pragma once

enum {
#define QEL_ERROR(number, name, text) name = number,
#include "foundation/error_list.h"
#undef QEL_ERROR
};

enum {
#define QEL_ROUTINE_CODE(number, name) name = number,
#include "foundation/routine_code_list.h"
#undef QEL_ROUTINE_CODE
};
