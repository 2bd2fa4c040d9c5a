/* QEL: every public header of the library.  Compiles as C11 and C++. */
#ifndef QEL_H
#define QEL_H

#include "foundation/qel_foundation.h"
#include "foundation/enum_values.h"
#include "foundation/qel_units.h"
#include "foundation/qel_output.h"
#include "specfun/qel_specfun.h"
#include "support/ranking/qel_sorting.h"
#include "random/qel_random.h"
#include "support/fft/qel_fft.h"
#include "support/quadrature/qel_quadrature.h"
#include "support/zeros/qel_zeros.h"
#include "linalg/interface/qel_linalg.h"
#include "linalg/interface/qel_f06.h"
#include "linalg/qel_f01.h"
#include "linalg/qel_f02.h"
#include "support/innerprod/qel_innerprod.h"
#include "linalg/lu/qel_lu.h"
#include "linalg/qel_lsq.h"
#include "basicstats/qel_basicstats.h"
#include "nonparam/g07/qel_g07.h"
#include "nonparam/g08/qel_g08.h"
#include "nonparam/g11/qel_g11.h"
#include "nonparam/g12/qel_g12.h"

#endif
