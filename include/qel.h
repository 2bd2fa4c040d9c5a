/* QEL: every public header of the library.  Compiles as C11 and C++. */
#ifndef QEL_H
#define QEL_H

#include "foundation/qel_foundation.h"

#endif
