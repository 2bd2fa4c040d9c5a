// What the numerical support offers the other subsystems besides its public
// headers: the workers and kernels of the inner products, the quadrature,
// ranking and sorting, and the zero finder.  Other subsystems include this
// header, never a component's own headers.
#pragma once

// X03AAF and the doubled-precision inner-product kernels.
#include "support/innerprod/internal.h"
// The Gauss-Kronrod rules, the adaptive loops and D01AJF, D01AMF.
#include "support/quadrature/internal.h"
// The comparison functions and the worker-style sorting and ranking routines.
#include "support/ranking/internal.h"
// C05AZF in both flavours.
#include "support/zeros/internal.h"
// The factorisation and passes of the real transforms, C06EAF and C06EBF.
#include "support/fft/internal.h"
