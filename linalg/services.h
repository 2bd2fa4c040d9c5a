// What the linear algebra offers the other subsystems besides its public
// headers (qel_f01.h, qel_f02.h, qel_lsq.h, qel_lu.h, qel_f06.h,
// qel_linalg.h).  Other subsystems include this header, never a component's
// own headers.
#pragma once

// The BLAS and LAPACK entry points, and the level-1 operations whose
// behaviour on special factors does not depend on the BLAS installed.
#include "linalg/interface/blas_helpers.h"
#include "linalg/interface/blas_lapack.h"
// The column-major BLAS entry points with letter options, the parameter-error
// handlers, the block-size table and the matrix norms.
#include "linalg/interface/internal_l2.h"
// The vector and matrix auxiliaries and the elementary reflections.
#include "linalg/auxiliary/internal_aux.h"
// Plane rotations and the updates of triangular factors by them.
#include "linalg/auxiliary/plane_rotations.h"
// The symmetric and general eigenvalue workers.
#include "linalg/eigen/eigen.h"
// The symmetric eigenproblem drivers over LAPACK, row-major and by value.
#include "linalg/eigen/symmetric_drivers.h"
// The LU, Cholesky, determinant and linear-equation workers.
#include "linalg/lu/internal.h"
// The condition number of a triangular factor.
#include "linalg/lu/triangular_condition.h"
// The singular value decompositions' limits and their test seams, through
// which the tests of the routines above reach a decomposition's failure.
#include "linalg/svd/svd_limits.h"
// The least-squares family's limits and workspace budget, through which
// other subsystems' tests reach a condition estimate without workspace.
#include "linalg/svd/test_seams.h"
// The by-reference Householder QR workers on column-major matrices.
#include "linalg/orthogonal/internal_qr.h"
