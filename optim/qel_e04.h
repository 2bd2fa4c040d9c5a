/*
 * Optimisation: the option record shared by the library's optimisers, the
 * record that travels to every user function, the record handed to a print
 * function, the user function types, the record of a derivative check and
 * the releaser of the arrays an optimiser allocated into an option record.
 *
 * The optimisers are internal to the library; nothing here is exported
 * from libqel.dl.
 *
 * Unset values: an int member holding -11111 (deriv_check: -111), a double
 * member holding exactly -11111.0, an enum member holding the NotSet value
 * of its type, an empty outfile and a null print_fun take the optimiser's
 * default.  A record is initialised when marker1 is -11111 and marker2 is
 * -23456; qel_optimiser_options_init sets both and every unset value.
 *
 * Each array member is followed by a saved copy of its pointer: the array
 * belongs to the library while the pointer equals its copy.
 */
#pragma once

#include "foundation/qel_public.h"

#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"

#ifdef __cplusplus
extern "C" {
#endif
QEL_PUBLIC_BEGIN

/* Derivative levels: whether all gradient (G) and all Jacobian (J)
   elements are supplied (Qel_DerivNotSet .. Qel_AllG_AllJ). */
typedef int Qel_DerivLevel;
/* Detail of the derivative-check report (Qel_D_NotSet .. Qel_D_Dbg). */
typedef int Qel_DerivPrint;

/* The record passed as the last argument of every user function. */
typedef struct QelCallContext {
  int flag;        /* 2: value and gradient, 0: value only, 1: see e04lbc;
                      a negative value left by the user stops the optimiser */
  int first;       /* 1 until the first objective call has returned */
  int reserved0;
  int nf;          /* objective evaluations so far, counted before each call */
  int it_prt;      /* 1 while the print function gets an iteration line */
  int maj_prt;     /* 1 while the print function gets a major iteration */
  int sqp_sol_prt; /* 1 while the print function gets the SQP result */
  int sol_prt;     /* 1 while the print function gets the final result */
  int reserved1[3];
  int deriv_prt;   /* 1 while the print function gets the derivative check */
  int reserved2;
  int reserved3;
  void *user[3];   /* the caller's; never touched by the optimisers */
  void *opt_work;  /* workspace of the modified-Newton iteration while it runs */
  void *reserved4[2];
  double *print_work; /* n doubles reserved by the SQP solver for its print function */
} QelCallContext;

/* Derivative-check record of one element. */
typedef struct QelDerivComp {
  int checked;
  int reserved0;
  double interval;   /* difference interval used */
  double estimate;   /* difference estimate of the element */
  int itns;          /* iterations of the interval estimate */
  int ok;
  const char *comment; /* "", "Constant?", "Linear or odd?", "Too nonlinear?", "Small derivative?" */
  int zero_const;    /* a tiny element confirmed constant */
  double rel_err;
} QelDerivComp;

/* Result of the derivative checks of an optimiser. */
typedef struct QelDerivInfo {
  Qel_GradientCheck verify_grad;
  int obj_check_start;
  int obj_check_stop;
  int con_check_start;
  int con_check_stop;
  int result;        /* 289 when large errors were found, else 0 */
  int missing_g;
  int missing_j;
  int const_g;
  int const_j;
  Qel_DerivLevel level;
  Qel_DerivLevel level_start;
  int reserved0;
  double g_dir;      /* simple check: directional derivative of the gradient */
  double g_dir_diff; /* its difference approximation */
  int g_ok;
  int reserved1[5];
  int j_cols;        /* columns used by the Jacobian simple check */
  int reserved2[5];
  int j_ok;
  int reserved3;
  double j_err;
  int reserved4;
  int j_row;         /* 1-based constraint with the largest error */
  QelDerivComp *f_comp;  /* n records */
  QelDerivComp *c_comp;  /* ncnlin by n records, constraint-major; null without constraints */
  double *fd_table;      /* per variable: forward interval, central interval, error estimate */
  Qel_DerivPrint print_deriv;
} QelDerivInfo;

/* The record handed to a print function; cleared before each call. */
typedef struct QelIterationStatus {
  int n;
  double *x;
  double f;
  double objf;
  double *g;
  double *t_diag;
  double *conjac;
  int conjac_stride;
  double step;
  double xk_norm;
  double gnorm;
  double cond;
  double cond_h;
  double cond_hz;
  double cond_t;
  int conv_step;
  int conv_grad;
  int conv_feas;
  int update_skipped;
  int central_diff;
  int qp_infeasible;
  int step_limited;
  int hessian_reset;
  double violn_norm;
  int *state;
  int iter;
  int minor_iter;
  double merit;
  double violtn;
  double penalty;
  int nf;
  int nclin;
  int ncnlin;
  int nactiv;
  int bnd;
  int lin;
  int nln;
  double *r_diag;
  int nz;
  double gz_norm;
  double gf_norm;
  double *ax;
  double *c;
  double *lambda;
  int feasible;
  int first_line;
  double *bl;
  double *bu;
  int end_state;        /* Qel_EndStateNotSet when cleared */
  QelDerivInfo *deriv_info;
  char *prob_name;
  int posdef;
  int reserved_ns_state; /* Qel_NS_NotSet when cleared */
} QelIterationStatus;

/* Objective: *objf := f(x); when comm->flag is 2 also the gradient in g. */
typedef void (*QelObjectiveFunction)(int n, const double x[], double *objf, double g[],
                                     QelCallContext *comm);
/* Nonlinear constraints: conf[i] and row i of conjac (stride n) for every
   i with needc[i] non-zero. */
typedef void (*QelConstraintFunction)(int n, int ncnlin, const int needc[], const double x[],
                                      double conf[], double conjac[], QelCallContext *comm);
/* Replaces the optimiser's own iteration, result and check reports. */
typedef void (*QelPrintFunction)(const QelIterationStatus *st, QelCallContext *comm);

/* The option record of the optimisers; members in their fixed order. */
typedef struct QelOptimiserOptions {
  const char *name;       /* optimiser that last used the record */
  int reserved0;
  int marker1;            /* -11111 */
  int marker2;            /* -23456 */
  int reserved1;
  int reserved2;
  int nf;                 /* on return: objective evaluations */
  int iter;               /* on return: iterations */
  int reserved3;
  int max_iter;
  int minor_max_iter;
  int reserved4;
  double f_est;
  double step_max;
  double step_limit;
  double max_line_step;
  double f_prec;
  double linesearch_tol;
  double optim_tol;
  double *conf, *conf_copy;
  double *conjac, *conjac_copy;
  double *h, *h_copy;
  int reserved5;
  int reserved6;
  double *s, *s_copy;
  double *v, *v_copy;
  int reserved7;
  double *delta, *delta_copy;
  double *hesl, *hesl_copy;
  double *hesd, *hesd_copy;
  int *state, *state_copy;
  int init_state;
  int obj_deriv;
  int con_deriv;
  double f_diff_int;
  double c_diff_int;
  int obj_check_start;
  int obj_check_stop;
  int con_check_start;
  int con_check_stop;
  Qel_GradientCheck verify_grad;
  int hessian;
  int reserved8;
  int deriv_check;
  int list;
  int print_gcheck;
  Qel_DerivPrint print_deriv;
  Qel_PrintLevel print_level;
  Qel_PrintLevel minor_print_level;
  int reserved9;
  char outfile[512];      /* empty: standard output */
  QelPrintFunction print_fun;
  double *ax, *ax_copy;
  double *lambda, *lambda_copy;
  int reserved10;
  double crash_tol;
  int reserved11;
  int minor_iter_limit;
  double reserved12;
  double lin_feas_tol;
  double nonlin_feas_tol;
  int reserved13;
  double inf_bound;
  double inf_step;
  int reserved14;
  int reserved15;
  double rank_tol;
  int reserved16;
  int start;
  int debug_iter;
  int minor_debug_iter;
  int debug;
  int alloc_flag;
  int reserved17[12];
  int reserved18;
  int reserved19[3];
  double reserved20[5];
  int reserved21;
  int reserved22;
  char reserved23[5][9];
  char **names, **names_copy;
  int reserved24[5];
  double reserved25[3];
  int reserved26[2];
  double reserved27;
  int reserved28;
  int reserved29;
  int reserved30;
  double reserved31;
  int reserved32;
  int reserved33;
  int reserved34;
  double reserved35[2];
  int reserved36[5];
  double reserved37[4];
  int reserved38;
  double reserved39;
  int reserved40;
  double reserved41[3];
  int reserved42;
  int reserved43;
  int reserved44;
} QelOptimiserOptions;

/* Initialises an option record: both markers, and the unset value in every
   member that has one (arrays and print_fun null, nf and iter 0, outfile
   empty), so that each optimiser takes its own default for every member
   the caller does not set afterwards.  The reserved members without an
   unset value and the tails of the texts are left as they were.  Returns
   options; null for null. */
QelOptimiserOptions *qel_optimiser_options_init(QelOptimiserOptions *options);

/* Releases the library's arrays of the record: all of them for "" or
   "all", else the one named ("s", "v", "hesl", "hesd", "state", "delta",
   "ax", "lambda", "conf", "conjac", "h", "names"; a null name counts as
   "all").  An unknown name reports QE_STR_UNKNOWN and releases nothing.  A
   record whose marker1 is wrong is left alone. */
void e04xzc(QelOptimiserOptions *options, const char *name, QelErrorRecord *fail);

/* Minimises a smooth function of n variables without constraints by a
   preconditioned conjugate-gradient method with a limited-memory
   quasi-Newton update.  objfun returns F(x) and its gradient; on return x
   holds the final point, *objf and g the value and gradient there.
   options and comm may be null. */
void e04dgc(int n, QelObjectiveFunction objfun, double x[], double *objf, double g[],
            QelOptimiserOptions *options, QelCallContext *comm, QelErrorRecord *fail);

/* ---- Bound-constrained modified-Newton minimiser ---------------------- */

/* Second derivatives at x: on entry comm->flag is 1 and hesd holds the
   gradient at x; stores the strictly lower triangle of the Hessian, packed
   by rows (element (i, j), i > j, 0-based at i(i-1)/2 + j), in hesl and its
   diagonal in hesd.  A negative comm->flag stops the minimiser. */
typedef void (*QelHessianFunction)(int n, const double x[], double hesl[], double hesd[],
                                   QelCallContext *comm);

/* Minimises f subject to bl <= x <= bu (bound: Qel_Bounds, Qel_BoundsZero,
   Qel_BoundsEqual or Qel_NoBounds) by a modified Newton method.  On return
   the option record (when given) holds the factorisation of the projected
   Hessian at the solution in hesl/hesd and the variable states in state. */
void e04lbc(int n, QelObjectiveFunction objfun, QelHessianFunction hessfun, Qel_BoundKind bound,
            double bl[], double bu[], double x[], double *objf, double g[],
            QelOptimiserOptions *options, QelCallContext *comm, QelErrorRecord *fail);

/* Checks the gradient of objfun at x along two fixed directions. */
void e04hcc(int n, QelObjectiveFunction objfun, const double x[], double *objf, double g[],
            QelCallContext *comm, QelErrorRecord *fail);

/* Checks the second derivatives of hessfun at x against differences of
   gradients along two fixed directions; hesl holds n(n-1)/2 doubles. */
void e04hdc(int n, QelObjectiveFunction objfun, QelHessianFunction hessfun, const double x[],
            double g[], double hesl[], double hesd[], QelCallContext *comm, QelErrorRecord *fail);

/* ---- Sequential quadratic programming solver --------------------------- */

/* Minimises objfun over n variables subject to bl <= (x, A x, c(x)) <= bu:
   simple bounds, nclin linear constraints (rows of a, stride tda) and
   ncnlin smooth nonlinear constraints given by confun (may be null when
   ncnlin is 0).  On return x holds the final point, *objf and g the value
   and gradient there; the option record (when given) holds the working-set
   states, the multipliers, the Hessian factor and the constraint values
   and Jacobian in state, lambda, h, conf and conjac.  options and comm may
   be null. */
void e04ucc(int n, int nclin, int ncnlin, const double a[], int tda, const double bl[], const double bu[],
            QelObjectiveFunction objfun, QelConstraintFunction confun, double x[], double *objf, double g[],
            QelOptimiserOptions *options, QelCallContext *comm, QelErrorRecord *fail);

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
