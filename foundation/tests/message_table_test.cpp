// Tests of the message table: every slot carries its code's name line and a
// text in the table layout, names are unique, and a set of texts is compared
// character for character.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "foundation/error_codes.h"
#include "foundation/message_table.h"

namespace {

struct NamedCode {
  int code;
  const char *name;
};

#define QEL_NAMED(name) \
  { name, #name }

// Every code of foundation/error_codes.h with the name it is spelled by, in
// table order.
const NamedCode kNamedCodes[] = {
    QEL_NAMED(QE_NOERROR),
    QEL_NAMED(QE_CODE_NOT_SET),
    QEL_NAMED(QE_ERR_MSG_STRING),
    QEL_NAMED(QE_TOO_MANY),
    QEL_NAMED(QE_REAL_ARG_EQ),
    QEL_NAMED(QE_REAL_ARG_LT),
    QEL_NAMED(QE_REAL_ARG_LE),
    QEL_NAMED(QE_REAL_ARG_GT),
    QEL_NAMED(QE_REAL_ARG_GE),
    QEL_NAMED(QE_REAL_ARG_CONS),
    QEL_NAMED(QE_INT_ARG_EQ),
    QEL_NAMED(QE_INT_ARG_LT),
    QEL_NAMED(QE_INT_ARG_LE),
    QEL_NAMED(QE_INT_ARG_GT),
    QEL_NAMED(QE_INT_ARG_GE),
    QEL_NAMED(QE_INT_ARG_CONS),
    QEL_NAMED(QE_2_INT_ARG_EQ),
    QEL_NAMED(QE_2_INT_ARG_LT),
    QEL_NAMED(QE_2_INT_ARG_LE),
    QEL_NAMED(QE_2_INT_ARG_GT),
    QEL_NAMED(QE_2_INT_ARG_GE),
    QEL_NAMED(QE_2_INT_ARG_ZERO),
    QEL_NAMED(QE_2_REAL_ARG_EQ),
    QEL_NAMED(QE_2_REAL_ARG_LT),
    QEL_NAMED(QE_2_REAL_ARG_LE),
    QEL_NAMED(QE_2_REAL_ARG_GT),
    QEL_NAMED(QE_2_REAL_ARG_GE),
    QEL_NAMED(QE_2_REAL_ARG_TOO_CLOSE),
    QEL_NAMED(QE_2_INT_ARG_CONS),
    QEL_NAMED(QE_3_INT_ARG_CONS),
    QEL_NAMED(QE_4_INT_ARG_CONS),
    QEL_NAMED(QE_2_REAL_ARG_CONS),
    QEL_NAMED(QE_3_REAL_ARG_CONS),
    QEL_NAMED(QE_4_REAL_ARG_CONS),
    QEL_NAMED(QE_2_REAL_ENUM_ARG_CONS),
    QEL_NAMED(QE_3_REAL_ENUM_ARG_CONS),
    QEL_NAMED(QE_REAL_INT_ARG_CONS),
    QEL_NAMED(QE_REAL_ENUM_ARG_CONS),
    QEL_NAMED(QE_ENUM_ENUM_ARG_CONS),
    QEL_NAMED(QE_INVALID_INT_RANGE_1),
    QEL_NAMED(QE_INVALID_INT_RANGE_2),
    QEL_NAMED(QE_INVALID_REAL_RANGE_E),
    QEL_NAMED(QE_INVALID_REAL_RANGE_F),
    QEL_NAMED(QE_INVALID_REAL_RANGE_EE),
    QEL_NAMED(QE_INVALID_REAL_RANGE_EF),
    QEL_NAMED(QE_INVALID_REAL_RANGE_FF),
    QEL_NAMED(QE_INVALID_REAL_RANGE_FE),
    QEL_NAMED(QE_INVALID_REAL_RANGE_CONS),
    QEL_NAMED(QE_INT_RANGE_CONS),
    QEL_NAMED(QE_INT_RANGE_CONS_2),
    QEL_NAMED(QE_REAL_RANGE_CONS),
    QEL_NAMED(QE_2_INT_REAL_ARG_CONS),
    QEL_NAMED(QE_2_REAL_INT_ARG_CONS),
    QEL_NAMED(QE_INT_ARRAY_1),
    QEL_NAMED(QE_INT_ARRAY_2),
    QEL_NAMED(QE_REAL_ARRAY_INPUT),
    QEL_NAMED(QE_INT_ARRAY_VAL_1_OR_2),
    QEL_NAMED(QE_REAL_ARRAY_CONS),
    QEL_NAMED(QE_ARRAY_CONS),
    QEL_NAMED(QE_ARRAY_INPUT),
    QEL_NAMED(QE_2_REAL_ARRAYS_CONS),
    QEL_NAMED(QE_REAL_ARRAY_ELEM_CONS),
    QEL_NAMED(QE_NOT_INCREASING),
    QEL_NAMED(QE_NOT_STRICTLY_INCREASING),
    QEL_NAMED(QE_NOT_DECREASING),
    QEL_NAMED(QE_NOT_STRICTLY_DECREASING),
    QEL_NAMED(QE_NOT_NON_DECREASING),
    QEL_NAMED(QE_NO_NORMALISATION),
    QEL_NAMED(QE_USER_STOP),
    QEL_NAMED(QE_BOOL_NOT_SET),
    QEL_NAMED(QE_BAD_PARAM),
    QEL_NAMED(QE_F06_BAD_PARAM),
    QEL_NAMED(QE_ARG_INVALID),
    QEL_NAMED(QE_ALLOC_FAIL),
    QEL_NAMED(QE_INTERNAL_ERROR),
    QEL_NAMED(QE_MESG_NOT_INIT),
    QEL_NAMED(QE_NOT_READ_FILE),
    QEL_NAMED(QE_NOT_WRITE_FILE),
    QEL_NAMED(QE_NOT_APPEND_FILE),
    QEL_NAMED(QE_NOT_CLOSE_FILE),
    QEL_NAMED(QE_WRITE_ERROR),
    QEL_NAMED(QE_STRUCT_CORRUPT),
    QEL_NAMED(QE_NULL_ARRAY),
    QEL_NAMED(QE_NON_MONOTONIC),
    QEL_NAMED(QE_INT_OPT_ARG_LT),
    QEL_NAMED(QE_INT_OPT_ARG_GT),
    QEL_NAMED(QE_2_INT_OPT_ARG_CONS),
    QEL_NAMED(QE_2_REAL_EE_OPT_ARG_CONS),
    QEL_NAMED(QE_INCOMPAT_PARAM),
    QEL_NAMED(QE_TEST_FAILED),
    QEL_NAMED(QE_INT),
    QEL_NAMED(QE_INT_2),
    QEL_NAMED(QE_INT_3),
    QEL_NAMED(QE_INT_4),
    QEL_NAMED(QE_INT_5),
    QEL_NAMED(QE_INT_6),
    QEL_NAMED(QE_ENUM_INT),
    QEL_NAMED(QE_ENUM_INT_2),
    QEL_NAMED(QE_ENUM_INT_3),
    QEL_NAMED(QE_ENUM_INT_4),
    QEL_NAMED(QE_REAL),
    QEL_NAMED(QE_REAL_2),
    QEL_NAMED(QE_REAL_3),
    QEL_NAMED(QE_REAL_4),
    QEL_NAMED(QE_REAL_5),
    QEL_NAMED(QE_REAL_6),
    QEL_NAMED(QE_ENUM_REAL_1),
    QEL_NAMED(QE_ENUM_REAL_2),
    QEL_NAMED(QE_ENUM_REAL_3),
    QEL_NAMED(QE_ENUM_REAL_4),
    QEL_NAMED(QE_CONSTRAINT),
    QEL_NAMED(QE_COMPLEX),
    QEL_NAMED(QE_INT_ARRAY_CONS),
    QEL_NAMED(QE_2_INT_ARRAY_CONS),
    QEL_NAMED(QE_2D_INT_ARRAY_CONS),
    QEL_NAMED(QE_2D_REAL_ARRAY_CONS),
    QEL_NAMED(QE_2D_1D_INT_ARRAYS_CONS),
    QEL_NAMED(QE_INT_ARG_ENUM_CONS),
    QEL_NAMED(QE_2_INT_ARG_ENUM_CONS),
    QEL_NAMED(QE_2_INTARR_INT),
    QEL_NAMED(QE_INTARR),
    QEL_NAMED(QE_INTARR_INT),
    QEL_NAMED(QE_INTARR_2_INT),
    QEL_NAMED(QE_INTARR_3_INT),
    QEL_NAMED(QE_REALARR),
    QEL_NAMED(QE_INCOMP_ARRAYS),
    QEL_NAMED(QE_REAL_MACH_PREC),
    QEL_NAMED(QE_REAL_INT),
    QEL_NAMED(QE_REALARR_REAL),
    QEL_NAMED(QW_INT),
    QEL_NAMED(QW_2_INT),
    QEL_NAMED(QW_REAL_REALARR),
    QEL_NAMED(QE_INTARR_REALARR),
    QEL_NAMED(QE_COMPLEX_ZERO),
    QEL_NAMED(QE_POLY_NOT_CONV),
    QEL_NAMED(QE_POLY_UNFLOW),
    QEL_NAMED(QE_POLY_OVFLOW),
    QEL_NAMED(QE_C02_OVERFLOW),
    QEL_NAMED(QE_C02_NOT_CONV),
    QEL_NAMED(QE_FUNC_END_VAL),
    QEL_NAMED(QE_PROBABLE_POLE),
    QEL_NAMED(QE_XTOL_TOO_SMALL),
    QEL_NAMED(QE_TOO_MANY_FUNC_EVAL),
    QEL_NAMED(QE_NO_IMPROVEMENT),
    QEL_NAMED(QE_FACTOR_GT),
    QEL_NAMED(QE_TOO_MANY_FACTORS),
    QEL_NAMED(QE_C06_FACTOR_GT),
    QEL_NAMED(QE_C06_TOO_MANY_FACTORS),
    QEL_NAMED(QE_C06_NOT_TRIG),
    QEL_NAMED(QE_C06_FACTORS),
    QEL_NAMED(QE_QUAD_MAX_SUBDIV),
    QEL_NAMED(QE_QUAD_BAD_SUBDIV),
    QEL_NAMED(QE_QUAD_BAD_SUBDIV_INTS),
    QEL_NAMED(QE_QUAD_ROUNDOFF_TOL),
    QEL_NAMED(QE_QUAD_ROUNDOFF_ABS_TOL),
    QEL_NAMED(QE_QUAD_ROUNDOFF_EXTRAPL),
    QEL_NAMED(QE_QUAD_NO_CONV),
    QEL_NAMED(QE_QUAD_BRKPTS_INVAL),
    QEL_NAMED(QE_QUAD_BAD_SUBDIV_INT),
    QEL_NAMED(QE_QUAD_MAX_INT),
    QEL_NAMED(QE_QUAD_EXTRAPL_INT),
    QEL_NAMED(QE_QUAD_MAX_SUBDIV_SPEC_INT),
    QEL_NAMED(QE_QUAD_ROUNDOFF_TOL_SPEC_INT),
    QEL_NAMED(QE_QUAD_NO_CONV_SPEC_INT),
    QEL_NAMED(QE_QUAD_DIVERGENCE_SPEC_INT),
    QEL_NAMED(QE_QUAD_BAD_SPEC_INT),
    QEL_NAMED(QE_QUAD_GAUSS_NPTS_RULE),
    QEL_NAMED(QE_QUAD_GAUSS_CONS),
    QEL_NAMED(QE_QUAD_GAUSS_LAG_HER_WTS),
    QEL_NAMED(QE_QUAD_MAX_INTEGRAND_EVAL),
    QEL_NAMED(QE_QUAD_MAX_INTEGRAND_CONS),
    QEL_NAMED(QE_QUAD_FIRST_TWO_PTS_EQL),
    QEL_NAMED(QE_XSOL_NOT_RESET),
    QEL_NAMED(QE_XSOL_SET_WRONG),
    QEL_NAMED(QE_XSOL_INCONSIST),
    QEL_NAMED(QE_TOL_TOO_SMALL),
    QEL_NAMED(QE_TOL_PROGRESS),
    QEL_NAMED(QE_NO_SIGN_CHANGE),
    QEL_NAMED(QE_STATE),
    QEL_NAMED(QE_NEQF_CHANGED),
    QEL_NAMED(QE_NEQG_CHANGED),
    QEL_NAMED(QE_VECTOL_CHANGED),
    QEL_NAMED(QE_REAL_LT_COND),
    QEL_NAMED(QE_NO_INTEGRATE),
    QEL_NAMED(QE_NO_STEPS),
    QEL_NAMED(QW_EXTRAPOLATION),
    QEL_NAMED(QE_NWANT_GT),
    QEL_NAMED(QE_NO_SETUP),
    QEL_NAMED(QE_SETUP_ERROR),
    QEL_NAMED(QE_T_SAME_TOUT),
    QEL_NAMED(QE_T_CHANGED),
    QEL_NAMED(QE_DIRECTION_CHANGE),
    QEL_NAMED(QE_TOUT_TCRIT),
    QEL_NAMED(QE_MAX_STEP),
    QEL_NAMED(QE_ODE_TOL),
    QEL_NAMED(QE_WEIGHT_ZERO),
    QEL_NAMED(QE_STIFF_PROBLEM),
    QEL_NAMED(QE_SINGULAR_POINT),
    QEL_NAMED(QE_NO_G_FUN),
    QEL_NAMED(QE_NEQF),
    QEL_NAMED(QE_NEQ),
    QEL_NAMED(QE_LF_B_VAL),
    QEL_NAMED(QE_RT_B_VAL),
    QEL_NAMED(QE_LFRT_B_VAL),
    QEL_NAMED(QE_LF_B_MESH),
    QEL_NAMED(QE_RT_B_MESH),
    QEL_NAMED(QE_CONV_MESH),
    QEL_NAMED(QE_CONV_MESH_INIT),
    QEL_NAMED(QE_CONV_ROUNDOFF),
    QEL_NAMED(QE_CONV_CONT),
    QEL_NAMED(QE_CONV_JACOBG),
    QEL_NAMED(QE_CONV_CONT_DEP),
    QEL_NAMED(QE_CONV_CONT_DELEPS),
    QEL_NAMED(QE_BOUND_COND_ROW),
    QEL_NAMED(QE_BOUND_COND_COL),
    QEL_NAMED(QE_BOUND_COND_MAT),
    QEL_NAMED(QE_BOUND_COND_LC),
    QEL_NAMED(QE_BOUND_COND_NLC),
    QEL_NAMED(QE_INVALID_FUN_JAC),
    QEL_NAMED(QE_INVALID_FUN_JAC_CONT),
    QEL_NAMED(QE_INVALID_FUN_JAC_NO_CONT),
    QEL_NAMED(QE_INVALID_FUN_NO_JAC_CONT),
    QEL_NAMED(QE_RK_INVALID_CALL),
    QEL_NAMED(QE_PREV_CALL),
    QEL_NAMED(QE_PREV_CALL_INI),
    QEL_NAMED(QE_RK_TGOT_EQ_TEND),
    QEL_NAMED(QE_RK_TGOT_RANGE_TEND),
    QEL_NAMED(QE_RK_TGOT_RANGE_TEND_CLOSE),
    QEL_NAMED(QE_RK_TWANT_CLOSE_TGOT),
    QEL_NAMED(QE_RK_PCC_METHOD),
    QEL_NAMED(QE_RK_PDC_TEND),
    QEL_NAMED(QE_RK_PDC_STEP),
    QEL_NAMED(QE_RK_PDC_POINTS),
    QEL_NAMED(QE_RK_PDC_GLOBAL_ERROR_T),
    QEL_NAMED(QE_RK_PDC_GLOBAL_ERROR_S),
    QEL_NAMED(QE_MISSING_CALL),
    QEL_NAMED(QE_RK_DIRECTION_POS),
    QEL_NAMED(QE_RK_DIRECTION_NEG),
    QEL_NAMED(QE_RK_STEP),
    QEL_NAMED(QE_ERRASS_REQ),
    QEL_NAMED(QE_RK_STIFF),
    QEL_NAMED(QE_RK_PX_METHOD),
    QEL_NAMED(QW_RK_TOO_MANY),
    QEL_NAMED(QE_RK_NOSTEP),
    QEL_NAMED(QE_MEMORY_FREED),
    QEL_NAMED(QE_NOT_MONOTONIC),
    QEL_NAMED(QW_EXTRAPOLATE),
    QEL_NAMED(QE_ABSCI_OUTSIDE_KNOT_INTVL),
    QEL_NAMED(QE_KNOTS_OUTSIDE_DATA_INTVL),
    QEL_NAMED(QE_WEIGHTS_NOT_POSITIVE),
    QEL_NAMED(QE_SW_COND_FAIL),
    QEL_NAMED(QW_INTERVAL_EXTRAPOLATE),
    QEL_NAMED(QE_DATA_ILL_CONDITIONED),
    QEL_NAMED(QE_KNOTS_DISTINCT_ABSCI_CONS),
    QEL_NAMED(QE_ALL_DATA_COLLINEAR),
    QEL_NAMED(QE_DATA_NOT_UNIQUE),
    QEL_NAMED(QE_NUM_PARAM_INVALID),
    QEL_NAMED(QE_RAD_PARAM_INVALID),
    QEL_NAMED(QW_SPARSE_DATA_FIT),
    QEL_NAMED(QE_TRIANG_INVALID),
    QEL_NAMED(QW_VALUE_EXTRAPOLATED),
    QEL_NAMED(QE_BAD_INTERPOLANT),
    QEL_NAMED(QE_KNOTS_CONS),
    QEL_NAMED(QE_SPLINE_COEFF_CONV),
    QEL_NAMED(QE_END_KNOTS_CONS),
    QEL_NAMED(QE_KNOTS_COORD_CONS),
    QEL_NAMED(QE_POINT_OUTSIDE_RECT),
    QEL_NAMED(QE_KNOTS_COINCIDE),
    QEL_NAMED(QE_PANEL_ORDER),
    QEL_NAMED(QE_ALL_ELEMENTS_EQUAL),
    QEL_NAMED(QE_NUM_KNOTS_2D_GT_RECT),
    QEL_NAMED(QE_NUM_KNOTS_2D_GT_SCAT),
    QEL_NAMED(QE_NUM_COEFF_GT),
    QEL_NAMED(QE_NUM_KNOTS_1D_GT),
    QEL_NAMED(QE_NO_ADDITIONAL_KNOTS),
    QEL_NAMED(QE_ENUMTYPE_WARM),
    QEL_NAMED(QE_NUM_KNOTS_2D_LT),
    QEL_NAMED(QE_SF_D_K_CONS),
    QEL_NAMED(QE_SPLINE_RANGE_INVALID),
    QEL_NAMED(QE_NON_ZERO_WEIGHTS),
    QEL_NAMED(QE_INVALID_XCAP),
    QEL_NAMED(QE_OPT_NOT_INIT),
    QEL_NAMED(QE_INVALID_OPTION),
    QEL_NAMED(QE_FIELD_UNKNOWN),
    QEL_NAMED(QE_INVALID_OPTION_NAME),
    QEL_NAMED(QE_INVALID_VALUE),
    QEL_NAMED(QE_NO_VALUE),
    QEL_NAMED(QE_UNBALANCED_COMMENT),
    QEL_NAMED(QW_SMALL_DERIV),
    QEL_NAMED(QE_DERIV_ERRORS),
    QEL_NAMED(QE_GRAD_TOO_SMALL),
    QEL_NAMED(QE_SVD_FAIL),
    QEL_NAMED(QW_NO_IMPROVEMENT),
    QEL_NAMED(QW_COND_MIN),
    QEL_NAMED(QW_TOO_MANY_ITER),
    QEL_NAMED(QW_STEP_BOUND_TOO_SMALL),
    QEL_NAMED(QE_MISSING_DERIV),
    QEL_NAMED(QE_INVALID_TEXT_RANGE),
    QEL_NAMED(QE_INVALID_ENUM_RANGE),
    QEL_NAMED(QE_NOT_FUN_NAME),
    QEL_NAMED(QE_CHOLESKY_OVERFLOW),
    QEL_NAMED(QW_LOCAL_SEARCH),
    QEL_NAMED(QE_BOUND),
    QEL_NAMED(QE_BOUND_LCON),
    QEL_NAMED(QE_BOUND_NLCON),
    QEL_NAMED(QE_BOUND_EQ),
    QEL_NAMED(QE_BOUND_EQ_LCON),
    QEL_NAMED(QE_BOUND_EQ_NLCON),
    QEL_NAMED(QE_FD_INT),
    QEL_NAMED(QE_HESD),
    QEL_NAMED(QE_CANCEL_ERR),
    QEL_NAMED(QE_INIT_MEM),
    QEL_NAMED(QE_NO_MEM),
    QEL_NAMED(QE_SINGULAR_VALUES),
    QEL_NAMED(QW_LIN_DEPEND),
    QEL_NAMED(QE_SVD_ZERO),
    QEL_NAMED(QE_C_OVERFLOW),
    QEL_NAMED(QW_DEAD_POINT),
    QEL_NAMED(QW_SOLN_NOT_UNIQUE),
    QEL_NAMED(QE_UNBOUNDED),
    QEL_NAMED(QW_NOT_FEASIBLE),
    QEL_NAMED(QW_LIN_NOT_FEASIBLE),
    QEL_NAMED(QW_NONLIN_NOT_FEASIBLE),
    QEL_NAMED(QE_HESS_TOO_BIG),
    QEL_NAMED(QW_OVERFLOW_WARN),
    QEL_NAMED(QE_STATE_VAL),
    QEL_NAMED(QE_STR_UNKNOWN),
    QEL_NAMED(QE_STOP_LT_START),
    QEL_NAMED(QE_CHECK_LT_ONE),
    QEL_NAMED(QE_WARM_START),
    QEL_NAMED(QE_CVEC_NULL),
    QEL_NAMED(QE_H_NULL),
    QEL_NAMED(QE_H_NULL_QP),
    QEL_NAMED(QW_NOT_CONVERGED),
    QEL_NAMED(QW_KT_CONDITIONS),
    QEL_NAMED(QE_INVALID_BEGIN),
    QEL_NAMED(QW_LAGRANGE_MULT_ZERO),
    QEL_NAMED(QE_CYCLING),
    QEL_NAMED(QE_OBJ_BOUND),
    QEL_NAMED(QE_DUPLICATE_ELEMENT),
    QEL_NAMED(QE_HESS_INDEF),
    QEL_NAMED(QE_BASIS_ILL_COND),
    QEL_NAMED(QE_OUT_OF_WORKSPACE),
    QEL_NAMED(QE_BASIS_SINGULAR),
    QEL_NAMED(QE_NULL_QPHX),
    QEL_NAMED(QE_NAME_TOO_LONG),
    QEL_NAMED(QE_STATE_VAL_ARG),
    QEL_NAMED(QE_NAMES_NOT_QEL_MEM),
    QEL_NAMED(QE_NULL_ARGUMENT),
    QEL_NAMED(QE_B_NULL),
    QEL_NAMED(QW_MAX_FUN),
    QEL_NAMED(QE_H_FORWARD_NULL),
    QEL_NAMED(QW_DERIV_INFO),
    QEL_NAMED(QE_INFEASIBLE),
    QEL_NAMED(QE_LIN_NOT_FEASIBLE),
    QEL_NAMED(QE_NONLIN_NOT_FEASIBLE),
    QEL_NAMED(QE_MAYBE_UNBOUNDED),
    QEL_NAMED(QE_TOO_MANY_ITER),
    QEL_NAMED(QE_TOO_MANY_MAJOR_ITER),
    QEL_NAMED(QE_TOO_MANY_MINOR_ITER),
    QEL_NAMED(QE_SUPERBASICS_LIMIT),
    QEL_NAMED(QE_OBJ_DERIV_ERRORS),
    QEL_NAMED(QE_CON_DERIV_ERRORS),
    QEL_NAMED(QE_NO_IMPROVE),
    QEL_NAMED(QE_CANNOT_CALCULATE),
    QEL_NAMED(QE_NOT_REQUIRED_ACC),
    QEL_NAMED(QE_SINGULAR),
    QEL_NAMED(QE_NOT_POS_DEF),
    QEL_NAMED(QE_NOT_POS_DEF_FACT),
    QEL_NAMED(QE_ZERO_DIAG),
    QEL_NAMED(QE_NOT_UNIT_DIAG),
    QEL_NAMED(QE_TOO_MANY_ITERATIONS),
    QEL_NAMED(QE_TDQ_LT_M),
    QEL_NAMED(QE_TDQ_LT_N),
    QEL_NAMED(QE_TDP_LT_N),
    QEL_NAMED(QE_QR_NOT_CONV),
    QEL_NAMED(QE_RANK_LT_N),
    QEL_NAMED(QE_RANK_LT_NOT_UNIQ),
    QEL_NAMED(QE_ITER_FAIL_CONV),
    QEL_NAMED(QE_DIAG_IMAG_NON_ZERO),
    QEL_NAMED(QE_SINGULAR_DET_ZERO),
    QEL_NAMED(QE_DET_OVERFLOW),
    QEL_NAMED(QE_DET_UNDERFLOW),
    QEL_NAMED(QE_ITERATIONS_QZ),
    QEL_NAMED(QE_MATRIX_NOT_ZERO),
    QEL_NAMED(QE_QR_FAIL_CONV),
    QEL_NAMED(QE_MAT_SINGULAR),
    QEL_NAMED(QE_QR_FAIL),
    QEL_NAMED(QE_REQD_EIGVAL),
    QEL_NAMED(QE_EIGVEC),
    QEL_NAMED(QE_FORMAT_LEN),
    QEL_NAMED(QE_INVALID_FORMAT),
    QEL_NAMED(QE_COL_WIDTH),
    QEL_NAMED(QE_EXCHANGE),
    QEL_NAMED(QE_REORDER),
    QEL_NAMED(QE_PERTURBED),
    QEL_NAMED(QE_SYMM_MATRIX),
    QEL_NAMED(QE_ZERO_DIAGONAL_ELEM),
    QEL_NAMED(QE_PRECOND_NOT_POS_DEF),
    QEL_NAMED(QE_COEFF_NOT_POS_DEF),
    QEL_NAMED(QE_NOT_REQ_ACC),
    QEL_NAMED(QE_ACC_LIMIT),
    QEL_NAMED(QE_SYMM_MATRIX_DUP),
    QEL_NAMED(QE_INVALID_ROW_PIVOT),
    QEL_NAMED(QE_LA_TOO_SMALL),
    QEL_NAMED(QE_INVALID_SCS),
    QEL_NAMED(QE_INVALID_SCS_PRECOND),
    QEL_NAMED(QE_NON_ZERO_DUP),
    QEL_NAMED(QE_ZERO_COEFF),
    QEL_NAMED(QE_INVALID_CS),
    QEL_NAMED(QE_INVALID_CS_PRECOND),
    QEL_NAMED(QE_INVALID_ROWCOL_PIVOT),
    QEL_NAMED(QE_NONSYMM_MATRIX),
    QEL_NAMED(QE_NONSYMM_MATRIX_DUP),
    QEL_NAMED(QE_NEG_WEIGHT),
    QEL_NAMED(QE_CASES_ZERO),
    QEL_NAMED(QE_CASES_ONE),
    QEL_NAMED(QE_FUN_INF),
    QEL_NAMED(QE_GAM_NOT_CONV),
    QEL_NAMED(QE_RES_NOT_ACC),
    QEL_NAMED(QE_ALG_NOT_CONV),
    QEL_NAMED(QE_SOL_CLOSE_TO_ZERO),
    QEL_NAMED(QE_SOL_NOT_CONV),
    QEL_NAMED(QE_ACC_IN_DOUBT),
    QEL_NAMED(QE_PROBAB_CLOSE_TO_TAIL),
    QEL_NAMED(QE_ARG_TOO_LARGE),
    QEL_NAMED(QE_VARIANCE_TOO_LARGE),
    QEL_NAMED(QE_SAMPLES_NOT_IN_ORDER),
    QEL_NAMED(QE_SAMPLES_ARE_ALL_EQUAL),
    QEL_NAMED(QE_NORMAL_SCORE_EST),
    QEL_NAMED(QE_SERIES),
    QEL_NAMED(QE_PROBABILITY),
    QEL_NAMED(QE_POISSON_WEIGHT),
    QEL_NAMED(QE_TERM_LARGE),
    QEL_NAMED(QE_CHI_PROB),
    QEL_NAMED(QE_CONV),
    QEL_NAMED(QE_PROB_F),
    QEL_NAMED(QE_PROB_F_INIT),
    QEL_NAMED(QE_PROB_LIMIT),
    QEL_NAMED(QE_PROB_B_INIT),
    QEL_NAMED(QE_BAD_SX_OR_IP),
    QEL_NAMED(QE_ZERO_DOF_RESID),
    QEL_NAMED(QE_SVD_NOT_CONV),
    QEL_NAMED(QE_MAT_NOT_UPD),
    QEL_NAMED(QE_RSS_NOT_UPD),
    QEL_NAMED(QE_DOF_LE_ZERO),
    QEL_NAMED(QE_NVAR_NOT_IND),
    QEL_NAMED(QE_ZERO_DIAG_ELEM),
    QEL_NAMED(QE_RESID_LARG),
    QEL_NAMED(QE_SVD_RANK_NE_IP),
    QEL_NAMED(QE_SVD_RANK_GT_IP),
    QEL_NAMED(QE_ILLCOND),
    QEL_NAMED(QE_IP_INCOMP_WITH_SX),
    QEL_NAMED(QE_MAT_NOT_FULL_RANK),
    QEL_NAMED(QE_STDES_ZERO),
    QEL_NAMED(QE_RANK_EQ_IP),
    QEL_NAMED(QE_DIAG_ELEM_ZERO),
    QEL_NAMED(QE_SW_LT_ONE),
    QEL_NAMED(QE_VAR_EQ_ZERO),
    QEL_NAMED(QE_NEG_SX),
    QEL_NAMED(QE_POS_SX),
    QEL_NAMED(QE_WT_LOW),
    QEL_NAMED(QE_SW_LOW),
    QEL_NAMED(QW_RSS_EQ_ZERO),
    QEL_NAMED(QW_RMS_EQ_ZERO),
    QEL_NAMED(QE_SOBS_LOW),
    QEL_NAMED(QE_SVAR_LOW),
    QEL_NAMED(QE_X_OR_Y_IDEN),
    QEL_NAMED(QE_X_IDEN),
    QEL_NAMED(QE_PREC_NOT_INIT),
    QEL_NAMED(QE_STRUCT_NOT_DEFINED),
    QEL_NAMED(QE_EX_POWER_EQ_ZERO),
    QEL_NAMED(QE_IP_INCOMP_SX),
    QEL_NAMED(QE_IP_GT_OBSERV),
    QEL_NAMED(QE_VALUE_AT_BOUNDARY_A),
    QEL_NAMED(QE_VALUE_AT_BOUNDARY_B),
    QEL_NAMED(QE_VALUE_AT_BOUNDARY_C),
    QEL_NAMED(QE_VALUE_AT_BOUNDARY_D),
    QEL_NAMED(QE_LSQ_ITER_NOT_CONV),
    QEL_NAMED(QE_RANK_CHANGED),
    QEL_NAMED(QE_ZERO_DOF_ERROR),
    QEL_NAMED(QE_BAD_NY_SET),
    QEL_NAMED(QE_BAD_NX_SET),
    QEL_NAMED(QE_VARCOV_MAT_SINGULAR),
    QEL_NAMED(QE_SQRT_VARCOV_SINGULAR),
    QEL_NAMED(QE_DIAG_ELEM_INVALID),
    QEL_NAMED(QE_DIAG_EQ_ZERO),
    QEL_NAMED(QE_ELEM_GT_ONE),
    QEL_NAMED(QE_INVALID_HUBER_FUN),
    QEL_NAMED(QE_INVALID_DCHI_FUN),
    QEL_NAMED(QE_INVALID_MALLOWS_REG_C),
    QEL_NAMED(QE_INVALID_SCHWEPPE_REG_C),
    QEL_NAMED(QE_BAD_HAMPEL_PSI_FUN),
    QEL_NAMED(QE_WT_ITER_EXCEEDED),
    QEL_NAMED(QE_BETA1_ITER_EXCEEDED),
    QEL_NAMED(QE_THETA_ITER_EXCEEDED),
    QEL_NAMED(QE_LSQ_FAIL_CONV),
    QEL_NAMED(QE_WT_LSQ_NOT_FULL_RANK),
    QEL_NAMED(QE_REG_MAT_SINGULAR),
    QEL_NAMED(QE_COV_MAT_FACTOR_ZERO),
    QEL_NAMED(QE_VAR_THETA_LEQ_ZERO),
    QEL_NAMED(QE_ERR_DOF_LEQ_ZERO),
    QEL_NAMED(QE_ESTIM_SIGMA_ZERO),
    QEL_NAMED(QE_OBS_VAR_CONST),
    QEL_NAMED(QE_C_ITER_NOT_CONV),
    QEL_NAMED(QE_C_ITER_UNSTABLE),
    QEL_NAMED(QE_CPSI_NOT_SET),
    QEL_NAMED(QE_CUCV_NOT_SET),
    QEL_NAMED(QE_HPSI_NOT_SET),
    QEL_NAMED(QE_DCHI_NOT_SET),
    QEL_NAMED(QE_SUM_ZERO),
    QEL_NAMED(QE_UCV),
    QEL_NAMED(QE_CONST_COL),
    QEL_NAMED(QE_COR_MAT_RANK),
    QEL_NAMED(QE_COR_MAT_POSDEF),
    QEL_NAMED(QE_NEG_WEIGHT_ELEMENT),
    QEL_NAMED(QE_VAR_INCL_INDICATED),
    QEL_NAMED(QE_VAR_INCL_COND),
    QEL_NAMED(QE_OBSERV_LT_VAR),
    QEL_NAMED(QE_VAR_INCL_STANDARD),
    QEL_NAMED(QE_ZERO_EIGVALS),
    QEL_NAMED(QE_CANON_CORR_1),
    QEL_NAMED(QE_GROUPS),
    QEL_NAMED(QE_RANK_ZERO),
    QEL_NAMED(QE_MAT_RANK_ZERO),
    QEL_NAMED(QE_WT_ARGS),
    QEL_NAMED(QE_ACC_ITER),
    QEL_NAMED(QE_NORM_ZERO_PTS),
    QEL_NAMED(QE_LSQ_SCAL_ZERO_PTS),
    QEL_NAMED(QE_MAT_RANK),
    QEL_NAMED(QE_GROUP_OBSERV),
    QEL_NAMED(QE_GROUP_VAR),
    QEL_NAMED(QE_DIAG_0_COND),
    QEL_NAMED(QE_DIAG_0_J_COND),
    QEL_NAMED(QE_VAR_RANK),
    QEL_NAMED(QE_GROUP_VAR_RANK),
    QEL_NAMED(QE_GROUP_SUM),
    QEL_NAMED(QE_PRIOR_SUM),
    QEL_NAMED(QE_IDEN_ELEM_COND),
    QEL_NAMED(QE_DENDROGRAM),
    QEL_NAMED(QE_WT_ZERO),
    QEL_NAMED(QE_CLUSTER_EMPTY),
    QEL_NAMED(QE_DENDROGRAM_ARRAY),
    QEL_NAMED(QE_CLUSTER),
    QEL_NAMED(QE_NONZERO_EIGVALS),
    QEL_NAMED(QE_EIGVAL),
    QEL_NAMED(QE_NEG_OR_ZERO_ARRAY),
    QEL_NAMED(QE_NEG_ELEMENT),
    QEL_NAMED(QE_IT_ARRAY),
    QEL_NAMED(QE_ARRAY_CONSTANT),
    QEL_NAMED(QE_G04BB_STDERR),
    QEL_NAMED(QE_G04BB_CONV),
    QEL_NAMED(QE_G04BB_DESIGN),
    QEL_NAMED(QE_G04BB_TREAT),
    QEL_NAMED(QE_G04BB_RES_DF),
    QEL_NAMED(QE_TOO_SMALL),
    QEL_NAMED(QE_PLOT_TREAT),
    QEL_NAMED(QE_G04CA_RES_DF),
    QEL_NAMED(QE_G04BC_ST_ERR),
    QEL_NAMED(QE_G04BC_REPS),
    QEL_NAMED(QE_G04BC_RESD),
    QEL_NAMED(QE_G04BC_DISCON),
    QEL_NAMED(QE_G04EA_LEVELS),
    QEL_NAMED(QE_G04EA_ORTHO_POLY),
    QEL_NAMED(QE_STUDENTIZED_STAT),
    QEL_NAMED(QE_STATE_CORRUPT),
    QEL_NAMED(QE_REAL_ARG_NON_INTEGRAL),
    QEL_NAMED(QE_SYSTEM_TIME),
    QEL_NAMED(QE_NOT_POS_SEM_DEF),
    QEL_NAMED(QE_START_P_Q),
    QEL_NAMED(QE_REF_VEC),
    QEL_NAMED(QE_PROB_NOT_ONE),
    QEL_NAMED(QE_ALL_PROB_ZERO),
    QEL_NAMED(QE_NEG_PROB),
    QEL_NAMED(QE_STATIONARITY),
    QEL_NAMED(QE_WINS_RES_ZERO),
    QEL_NAMED(QE_ACC),
    QEL_NAMED(QE_POS_DEF),
    QEL_NAMED(QE_ROUND_OFF),
    QEL_NAMED(QE_G08AA_NON_TIED),
    QEL_NAMED(QE_G08AG_SAMP_IDEN),
    QEL_NAMED(QE_G08AH_SAMP_IDEN),
    QEL_NAMED(QE_G08CB_PARAM),
    QEL_NAMED(QE_G08CB_DATA),
    QEL_NAMED(QE_G08CB_SAMPLE),
    QEL_NAMED(QE_G08CB_VARIANCE),
    QEL_NAMED(QE_G08CB_INCOMP_GAMMA),
    QEL_NAMED(QE_G08CD_CONV),
    QEL_NAMED(QE_G08CG_FREQ),
    QEL_NAMED(QE_G08CG_CLASS_VAL),
    QEL_NAMED(QE_G08CG_CONV),
    QEL_NAMED(QE_G08EA_TIE),
    QEL_NAMED(QE_G08EA_RUNS_LENGTH),
    QEL_NAMED(QE_G08EA_COVAR),
    QEL_NAMED(QE_G08EA_RUNS),
    QEL_NAMED(QE_G08EB_PAIRS),
    QEL_NAMED(QE_G08EB_CELL),
    QEL_NAMED(QE_G08EC_CELL),
    QEL_NAMED(QE_G08EC_TRIPLETS),
    QEL_NAMED(QE_G08ED_GAPS_ZERO),
    QEL_NAMED(QE_G08ED_FREQ_ZERO),
    QEL_NAMED(QE_G08ED_GAPS),
    QEL_NAMED(QE_G08ED_FREQ_LT_ONE),
    QEL_NAMED(QE_MANN_WHITNEY_STAT),
    QEL_NAMED(QE_SEQUENCE_SHORT),
    QEL_NAMED(QE_G10AC_DF_RHO),
    QEL_NAMED(QE_G10AC_DF_TOL),
    QEL_NAMED(QE_G10AC_ACC),
    QEL_NAMED(QE_G10AC_CG_RHO),
    QEL_NAMED(QE_G10BA_INIT),
    QEL_NAMED(QE_G10BA_INTERVAL),
    QEL_NAMED(QE_2D_INT_ARR_ELEM),
    QEL_NAMED(QE_2D_INT_ARR_ELEMS),
    QEL_NAMED(QE_TABLE_DEGENERATE),
    QEL_NAMED(QE_LOW_EXPECTED_FREQ),
    QEL_NAMED(QE_MAXT),
    QEL_NAMED(QE_VAR_DIV),
    QEL_NAMED(QE_G11BA_CHANGED),
    QEL_NAMED(QE_CELL_EMPTY),
    QEL_NAMED(QE_INVALID_CENSOR_CODE),
    QEL_NAMED(QE_INVALID_FREQ),
    QEL_NAMED(QE_CHAR_ARG_INVALID),
    QEL_NAMED(QE_G12BA_SZ_IP),
    QEL_NAMED(QE_G12BA_SZ_ISI),
    QEL_NAMED(QE_G12BA_NDMAX),
    QEL_NAMED(QE_G12BA_MAT_SING),
    QEL_NAMED(QE_G12BA_OVERFLOW),
    QEL_NAMED(QE_G12BA_CONV),
    QEL_NAMED(QE_G12BA_DEV),
    QEL_NAMED(QE_TIME_SERIES_IDEN),
    QEL_NAMED(QE_INVALID_AUTOCO_COEF),
    QEL_NAMED(QE_CORR_NOT_POS_DEF),
    QEL_NAMED(QE_INVALID_NSER),
    QEL_NAMED(QE_NPARA_MR_MT_INCONSIST),
    QEL_NAMED(QE_DELTA_TEST_FAILED),
    QEL_NAMED(QE_SOLUTION_FAIL_CONV),
    QEL_NAMED(QE_MAT_NOT_POS_DEF),
    QEL_NAMED(QE_ARIMA_TEST_FAILED),
    QEL_NAMED(QE_ITER_FAIL_NIT),
    QEL_NAMED(QE_G13_OPTIONS_NOT_INIT),
    QEL_NAMED(QE_G13_ORDERS_NOT_INIT),
    QEL_NAMED(QE_NSER_INCONSIST),
    QEL_NAMED(QE_DIFORDER_LEN_INCONSIST),
    QEL_NAMED(QE_SPECTRAL_ESTIM_NEG),
    QEL_NAMED(QE_CONFID_LIMIT_FACT),
    QEL_NAMED(QE_BIVAR_SPECTRAL_ESTIM_ZERO),
    QEL_NAMED(QE_UNIVAR_SPECTRAL_ESTIM_ZERO),
    QEL_NAMED(QE_UNIVAR_SPECTRAL_ESTIM_NEG),
    QEL_NAMED(QE_SQUARED_FREQ_GT_ONE),
    QEL_NAMED(QE_ARIMA_INPUT),
    QEL_NAMED(QE_INPUT_NARMA),
    QEL_NAMED(QE_G13AS_AR),
    QEL_NAMED(QE_G13AS_ZERO_VAR),
    QEL_NAMED(QE_G13AS_ITER),
    QEL_NAMED(QE_G13AS_FACT),
    QEL_NAMED(QE_G13AS_DIAG),
    QEL_NAMED(QE_REQ_AVAIL),
    QEL_NAMED(QE_MPS_USER_MEM),
    QEL_NAMED(QE_MPS_ILLEGAL_DATA_LINE),
    QEL_NAMED(QE_MPS_SPLIT_COL),
    QEL_NAMED(QE_MPS_REPEAT_ROW),
    QEL_NAMED(QE_MPS_ILLEGAL_NAME),
    QEL_NAMED(QE_MPS_ILLEGAL_SETNAME),
    QEL_NAMED(QE_MPS_ILLEGAL_NUMBER),
    QEL_NAMED(QE_MPS_INVALID_INF_BOUND),
    QEL_NAMED(QE_MPS_INVALID_BND_TYPE),
    QEL_NAMED(QE_MPS_INVALID_ROW_TYPE),
    QEL_NAMED(QE_MPS_INVALID_INTORG_INTEND),
    QEL_NAMED(QE_MPS_INVALID_RANGE),
    QEL_NAMED(QE_MPS_INVALID_BND_VAL),
    QEL_NAMED(QE_MPS_NO_NEWLINE),
    QEL_NAMED(QE_MPS_NO_COLS),
    QEL_NAMED(QE_MPS_NO_OBJ),
    QEL_NAMED(QE_MPS_NO_ROWS),
    QEL_NAMED(QE_MPS_TOO_BIG),
    QEL_NAMED(QE_MPS_UNKNOWN_COLNAME),
    QEL_NAMED(QE_MPS_INVALID_INDICATOR),
    QEL_NAMED(QE_MPS_UNKNOWN_ROWNAME),
    QEL_NAMED(QE_MPS_PROB_NOT_FOUND),
    QEL_NAMED(QE_MPS_RHS_RANGE_BND_NOT_FOUND),
    QEL_NAMED(QE_MPS_OPT_NOT_INIT),
    QEL_NAMED(QE_MPS_ENDATA_NOT_FOUND),
    QEL_NAMED(QE_ALLOC_AFTER_MPS),
    QEL_NAMED(QE_PRIORITY_NULL),
    QEL_NAMED(QE_MIP_PROB_NULL),
    QEL_NAMED(QE_MIP_PROB_NOT_INIT),
    QEL_NAMED(QE_MIP_ROOT_UNBOUNDED),
    QEL_NAMED(QE_MIP_ROOT_INFEAS),
    QEL_NAMED(QE_MIP_ROOT_MAX_ITER),
    QEL_NAMED(QW_MIP_FIRST_INT_SOL),
    QEL_NAMED(QW_MIP_NO_INT_SOL),
    QEL_NAMED(QW_MIP_MAX_ITER_INT_SOL),
    QEL_NAMED(QW_MIP_MAX_ITER_NO_INT_SOL),
    QEL_NAMED(QW_MIP_MAX_NODES_INT_SOL),
    QEL_NAMED(QW_MIP_MAX_NODES_NO_INT_SOL),
    QEL_NAMED(QW_MIP_MAX_DEPTH_INT_SOL),
    QEL_NAMED(QW_MIP_MAX_DEPTH_NO_INT_SOL),
    QEL_NAMED(QE_MIP_ROOT_HESS_TOO_BIG),
    QEL_NAMED(QE_MIP_HESS_TOO_BIG_INT_SOL),
    QEL_NAMED(QE_MIP_HESS_TOO_BIG_NO_INT_SOL),
    QEL_NAMED(QE_CH_LOOP),
    QEL_NAMED(QE_BAD_RANK),
    QEL_NAMED(QE_REZ_OVERFLOW),
    QEL_NAMED(QE_IMZ_OVERFLOW),
    QEL_NAMED(QE_Z_OVERFLOW),
    QEL_NAMED(QE_IMZ_HALF_PREC),
    QEL_NAMED(QE_IMZ_NO_PREC),
    QEL_NAMED(QE_REAL_ARG_TOO_SMALL),
    QEL_NAMED(QE_REAL_ARG_NEG_INT),
    QEL_NAMED(QE_UNDERFLOW_LIKELY),
    QEL_NAMED(QE_OVERFLOW_LIKELY),
    QEL_NAMED(QW_SOME_PRECISION_LOSS),
    QEL_NAMED(QE_TOTAL_PRECISION_LOSS),
    QEL_NAMED(QE_TERMINATION_FAILURE),
    QEL_NAMED(QE_INFINITE),
    QEL_NAMED(QE_S21_CONV),
    QEL_NAMED(QE_UNUSED_716),
    QEL_NAMED(QE_INT_ARRAY),
    QEL_NAMED(QE_VACUUM),
    QEL_NAMED(QE_RESULT_NO_PRECISION),
    QEL_NAMED(QE_RESULT_HALF_PRECISION),
    QEL_NAMED(QE_RESULT_REAL_OVERFLOW),
    QEL_NAMED(QE_RESULT_IMAGINARY_OVERFLOW),
    QEL_NAMED(QE_RESULT_OVERFLOW),
    QEL_NAMED(QE_INTERNAL_WORKSPACE),
    QEL_NAMED(QE_TOO_CLOSE_INTEGER),
};

#undef QEL_NAMED

constexpr int kNamedCount = static_cast<int>(sizeof kNamedCodes / sizeof kNamedCodes[0]);

// The lines of a text after its name line ("NAME:\n"); a trailing newline
// does not open another line.
std::vector<std::string> body_lines(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t start = text.find(":\n");
  if (start == std::string::npos) return lines;
  start += 2;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::size_t leading_blanks(const std::string &line) {
  std::size_t n = 0;
  while (n < line.size() && line[n] == ' ') ++n;
  return n;
}

TEST(MessageTable, EveryCodeIndexesItsOwnNameLine) {
  ASSERT_EQ(kNamedCount, 726);
  for (int k = 0; k < kNamedCount; ++k) {
    SCOPED_TRACE(kNamedCodes[k].name);
    EXPECT_EQ(kNamedCodes[k].code, k);
    const std::string text = qel::kMessageTable[k];
    const std::string prefix = std::string(kNamedCodes[k].name) + ":\n";
    EXPECT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
  }
}

TEST(MessageTable, NamesAreUniqueAndMarkErrorsAndWarnings) {
  std::set<std::string> seen;
  int warnings = 0;
  for (int k = 0; k < 726; ++k) {
    const std::string text = qel::kMessageTable[k];
    const std::size_t colon = text.find(":\n");
    ASSERT_NE(colon, std::string::npos) << k;
    const std::string name = text.substr(0, colon);
    EXPECT_TRUE(seen.insert(name).second) << "duplicate name " << name;
    const bool error = name.compare(0, 3, "QE_") == 0;
    const bool warning = name.compare(0, 3, "QW_") == 0;
    EXPECT_TRUE(error || warning) << name;
    for (char c : name) {
      const unsigned char u = static_cast<unsigned char>(c);
      EXPECT_TRUE(std::isupper(u) || std::isdigit(u) || c == '_') << name;
    }
    if (warning) ++warnings;
  }
  EXPECT_EQ(seen.size(), 726u);
  EXPECT_EQ(warnings, 38);
}

// The table layout: each line after the name line is indented by two blanks.
// The few texts kept with other spacing are listed here; a text with a
// four-blank indent would be a routine's own text, which does not belong here.
TEST(MessageTable, LinesAreIndentedByTwoBlanksExceptTheKeptOddities) {
  struct Oddity {
    int code;
    std::size_t line;
    std::size_t blanks;
  };
  const Oddity oddities[] = {{72, 1, 1}, {110, 0, 3}, {435, 1, 1}, {712, 0, 3}};
  for (int k = 0; k < 726; ++k) {
    SCOPED_TRACE(k);
    const std::vector<std::string> lines = body_lines(qel::kMessageTable[k]);
    ASSERT_FALSE(lines.empty());
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::size_t expected = 2;
      for (const Oddity &o : oddities)
        if (o.code == k && o.line == i) expected = o.blanks;
      EXPECT_EQ(leading_blanks(lines[i]), expected) << "line " << i << ": \"" << lines[i] << '"';
    }
  }
}

TEST(MessageTable, OnlyTheKeptTextsEndWithANewline) {
  for (int k = 0; k < 726; ++k) {
    const std::size_t n = std::strlen(qel::kMessageTable[k]);
    ASSERT_GT(n, 0u) << k;
    const bool ends_with_newline = qel::kMessageTable[k][n - 1] == '\n';
    EXPECT_EQ(ends_with_newline, k == 324 || k == 326) << k;
  }
}

// Every '%' starts a conversion that a caller can fill with snprintf:
// flags, width, precision, an optional 'l', then one of s d g e f c.
TEST(MessageTable, PlaceholdersAreWellFormedConversions) {
  for (int k = 0; k < 727; ++k) {
    const char *p = qel::kMessageTable[k];
    while ((p = std::strchr(p, '%')) != nullptr) {
      ++p;
      while (*p == '-' || *p == '+' || *p == ' ' || *p == '0' || *p == '#') ++p;
      while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
      if (*p == '.') {
        ++p;
        while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
      }
      const bool is_long = *p == 'l';
      if (is_long) ++p;
      ASSERT_NE(*p, '\0') << "code " << k << ": '%' at the end";
      const char *allowed = is_long ? "d" : "sdgefc";
      EXPECT_NE(std::strchr(allowed, *p), nullptr) << "code " << k << ": conversion '" << *p << "'";
      ++p;
    }
  }
}

TEST(MessageTable, TextsFitTheRecordMessage) {
  std::size_t longest = 0;
  int longest_code = -1;
  for (int k = 0; k < 727; ++k) {
    const std::size_t n = std::strlen(qel::kMessageTable[k]);
    if (n > longest) {
      longest = n;
      longest_code = k;
    }
  }
  EXPECT_LE(longest, 424u) << "code " << longest_code;
}

TEST(MessageTable, LastSlotIsEmptyAndLookupIsBounded) {
  EXPECT_STREQ(qel::kMessageTable[726], "");
  for (int k = 0; k < qel::kMessageTableSize; ++k)
    EXPECT_EQ(qel::qel_message_text(k), qel::kMessageTable[k]) << k;
  EXPECT_EQ(qel::qel_message_text(-1), nullptr);
  EXPECT_EQ(qel::qel_message_text(727), nullptr);
  EXPECT_EQ(qel::qel_message_text(2001), nullptr);
}

struct ExactText {
  int code;
  const char *text;
};

// Texts compared character for character, among them the ones with odd
// spacing or spelling that must be kept as they are.
const ExactText kExactTexts[] = {
    {0,
     "QE_NOERROR:\n"
         "  No error."},
    {72,
     "QE_ARG_INVALID:\n"
         "  On entry, %s = %1ld.\n"
         " Constraint: %s must be one of %s."},
    {74,
     "QE_INTERNAL_ERROR:\n"
         "  An internal error has occurred in this function.\n"
         "  Check the function call and any array sizes. If the call is correct\n"
         "  then please consult QEL for assistance."},
    {110,
     "QE_CONSTRAINT:\n"
         "   General constraint: %s"},
    {324,
     "QW_OVERFLOW_WARN:\n"
         "  Serious ill-conditioning in the working set after adding constraint %1ld.\n"
         "  Overflow may occur in subsequent iterations.\n"},
    {326,
     "QE_STR_UNKNOWN:\n"
         "  string supplied, %s, does not match name of any\n"
         "  pointer in the options structure.\n"},
    {375,
     "QE_QR_NOT_CONV:\n"
         "  The QR algorithm has failed to converge in %1ld iterations.\n"
         "  Singular values 1, 2, ... , failinfo may not have been found \n"
         "  correctly and the remaining singular values may not be the smallest."},
    {432,
     "QE_POISSON_WEIGHT:\n"
         "  The initial value of the Poisson weight used in the summation of (1) (see the\n"
         "  function document, section 3) was too small to be calculated. The computed \n"
         "  probability is likely to be zero."},
    {434,
     "QE_CHI_PROB:\n"
         "  The calcualations for the central chi-square probability has failed to converge.\n"
         "  A larger value of tol should be used."},
    {435,
     "QE_CONV:\n"
         "  The solution has failed to converge in %ld iterations, consider increasing\n"
         " %s."},
    {478,
     "QE_LSQ_ITER_NOT_CONV:\n"
         "  The iterative weighted least-squares has failed to converge in \n"
         "  max_iter = %ld iterations. The value of max_iter could be increased \n"
         "  but it may be advantageous to examine the convergence using the print_iter\n"
         "  option. This may indicate that the convergence is slow because the\n"
         "  solution is at a boundary in which case it may be better to reformulate\n"
         "  the model."},
    {565,
     "QE_STATE_CORRUPT:\n"
         "  istate or xstate has been corrupted since the previous call to \n"
         "  qel_save_random_state (g05cfc)."},
    {632,
     "QE_INVALID_NSER:\n"
         "  On entry, nseries = 1 and there are no parameters in the\n"
         "  model (p = q = P = Q = 0 and options.cfixed = TRUE)."},
    {646,
     "QE_UNIVAR_SPECTRAL_ESTIM_ZERO:\n"
         "  A bivariate spectral estimate is zero."},
    {701,
     "QE_BAD_RANK:\n"
         "  Invalid %s vector."},
    {712,
     "QE_TOTAL_PRECISION_LOSS:\n"
         "   The evaluation has been abandoned due to total loss of precision."},
    {713,
     "QE_TERMINATION_FAILURE:\n"
         "  The evaluation has been abandoned due to failure to satisfy the termination  condition."},
};

TEST(MessageTable, TextsMatchCharacterForCharacter) {
  for (const ExactText &e : kExactTexts) {
    SCOPED_TRACE(e.code);
    const std::string actual = qel::kMessageTable[e.code];
    const std::string expected = e.text;
    EXPECT_EQ(actual.size(), expected.size());
    EXPECT_EQ(actual, expected);
  }
}

}  // namespace
