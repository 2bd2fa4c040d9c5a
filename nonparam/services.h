// What the estimation and nonparametric methods offer the other subsystems
// besides their public headers: the robust psi and chi functions, the
// by-reference median and MAD, the adaptor of caller-supplied one-value
// functions and the M-estimation worker; the conversion between a cell's
// subscripts and its position in a multiway table.  Other subsystems
// include this header, never nonparam's own headers.
#pragma once

#include "nonparam/g07/internal.h"
#include "nonparam/g11/internal.h"
