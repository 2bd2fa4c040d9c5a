/*
 * Random numbers: the basic generator of each thread (seeding, saving and
 * restoring its position, uniforms), variates drawn from it, and seeded
 * generators whose state the caller keeps.
 */
#pragma once

#include "foundation/qel_public.h"

#include "foundation/enum_values.h"
#include "foundation/qel_foundation.h"

#ifdef __cplusplus
extern "C" {
#endif
QEL_PUBLIC_BEGIN

/* 63 uniforms prepared from the thread's generator; items[pos] is the next
   to be handed out, pos = 63 when the batch is used up. */
typedef struct {
  double items[63];
  int pos;
} QelRandomBatch;

/* The generator state of one thread. */
typedef struct {
  int first_use;        /* 1 until the default seed is in */
  int words[259];       /* 64 slots of four 15-bit limbs: limb k of slot j at words[64k + j] */
  double pair[2];       /* the Normal generator's carried uniform, and a saved companion */
  QelRandomBatch batch;
  double scale;
} QelRandomState;

/* The calling thread's state, made and seeded at first use. */
void g05caz(int *status, int **words, double **pair, QelRandomBatch **batch, double **scale);
double g05cac(void);                          /* next uniform in (0, 1) */
void g05cbc(int seed);                         /* repeatable seeding */
void g05ccc(void);                             /* seeding from the calendar clock */
void g05cfc(int istate[9], double xstate[4]);  /* saves the position */
void g05cgc(const int istate[9], const double xstate[4], QelErrorRecord *fail); /* restores it */
void g05fac(double a, double b, int n, double x[]); /* n uniforms between a and b */

/* Variates from the thread's generator. */
double g05dac(double a, double b);   /* uniform between a and b */
double g05dbc(double a);             /* exponential with mean |a| */
double g05ddc(double mean, double sd); /* Normal */
int g05dyc(int i, int j);            /* uniform integer between i and j */
void g05ehc(int index[], int n, QelErrorRecord *fail);                 /* random permutation */
void g05ejc(const int ia[], int n, int iz[], int m, QelErrorRecord *fail); /* random sample */

/* Reference vectors allocated by the library with x04bbc and handed to the
   caller, who releases them with x04bdc; variates drawn from them. */
typedef int Qel_DistFunction; /* Qel_PDF, Qel_CDF */
void g05eac(const double a[], int n, const double c[], int tdc, double eps, double **r,
            QelErrorRecord *fail);        /* multivariate Normal set-up */
void g05ezc(double z[], const double r[]); /* one multivariate Normal vector */
void g05ecc(double t, double **r, QelErrorRecord *fail);        /* Poisson set-up */
void g05edc(int n, double p, double **r, QelErrorRecord *fail); /* binomial set-up */
void g05exc(const double p[], int np, int ip1, Qel_DistFunction df, double **r,
            QelErrorRecord *fail);        /* caller-given distribution set-up */
int g05eyc(const double r[]);             /* one integer from a discrete vector */

/* Beta and Gamma variates from the thread's generator. */
void g05fec(double a, double b, int n, double x[], QelErrorRecord *fail);
void g05ffc(double a, double b, int n, double x[], QelErrorRecord *fail);

/* ARMA and GARCH-type realisations from the thread's generator. */
typedef int Qel_GarchFcall; /* Qel_Garch_Fcall_True, Qel_Garch_Fcall_False */
void g05hac(int start, int p, int q, const double phi[], const double theta[], double mean, double vara,
            int n, double w[], double ref[], QelErrorRecord *fail);
void g05hkc(int num, int p, int q, const double theta[], double gamma, double ht[], double et[],
            Qel_GarchFcall fcall, double rvec[], QelErrorRecord *fail);
void g05hlc(int num, int p, int q, const double theta[], double gamma, double ht[], double et[],
            Qel_GarchFcall fcall, double rvec[], QelErrorRecord *fail);
void g05hmc(int num, int p, int q, const double theta[], double gamma, double ht[], double et[],
            Qel_GarchFcall fcall, double rvec[], QelErrorRecord *fail);

/* Seeded generators: igen 0 the basic generator, 1..273 Wichmann-Hill. */
double g05kac(int igen, int iseed[4]); /* one uniform; igen unchanged */
void g05kbc(int *igen, int iseed[4]);  /* repeatable initialisation */
void g05kcc(int *igen, int iseed[4]);  /* initialisation from the clock */

/* Variates on the seeded generators: n values into x, advancing iseed. */
int g05kec(double p, int igen, int iseed[4], QelErrorRecord *fail);  /* Bernoulli: 1 with probability p */
void g05lac(double xmu, double var, int n, double x[], int igen, int iseed[4], QelErrorRecord *fail);
void g05lkc(double xmu, double var, int n, double x[], int igen, int iseed[4], QelErrorRecord *fail);
void g05lbc(int df, int n, double x[], int igen, int iseed[4], QelErrorRecord *fail);  /* Student's t */
void g05lcc(int df, int n, double x[], int igen, int iseed[4], QelErrorRecord *fail);  /* chi-square */
void g05ldc(int df1, int df2, int n, double x[], int igen, int iseed[4], QelErrorRecord *fail); /* F */
void g05lec(double a, double b, int n, double x[], int igen, int iseed[4], QelErrorRecord *fail); /* Beta */
void g05lfc(double a, double b, int n, double x[], int igen, int iseed[4], QelErrorRecord *fail); /* Gamma */
void g05lgc(double a, double b, int n, double x[], int igen, int iseed[4], QelErrorRecord *fail); /* uniform */
void g05lhc(double xmin, double xmax, double xmed, int n, double x[], int igen, int iseed[4],
            QelErrorRecord *fail);                                                           /* triangular */
void g05ljc(double a, int n, double x[], int igen, int iseed[4], QelErrorRecord *fail);  /* exponential */
void g05llc(double xmed, double semiqr, int n, double x[], int igen, int iseed[4], QelErrorRecord *fail); /* Cauchy */
void g05lmc(double a, double b, int n, double x[], int igen, int iseed[4], QelErrorRecord *fail); /* Weibull */
void g05lnc(double a, double b, int n, double x[], int igen, int iseed[4], QelErrorRecord *fail); /* logistic */
void g05lpc(double vk, int n, double x[], int igen, int iseed[4], QelErrorRecord *fail); /* von Mises */

/* Discrete variates on the seeded generators: n values into x.  mode 0 sets
   up the reference vector r only, 1 draws from it, 2 does both, 3 draws
   directly without r. */
void g05mac(int a, int b, int n, int x[], int igen, int iseed[4], QelErrorRecord *fail); /* uniform on [a, b] */
void g05mbc(int mode, double p, int n, int x[], int igen, int iseed[4], double r[], QelErrorRecord *fail);
void g05mdc(int mode, double a, int n, int x[], int igen, int iseed[4], double r[], QelErrorRecord *fail);
/* Poisson variates, x[i] with mean vlamda[i]. */
void g05mec(int m, const double vlamda[], int x[], int igen, int iseed[4], QelErrorRecord *fail);
/* Binomial (m trials, probability p), negative binomial and Poisson variates. */
void g05mjc(int mode, int m, double p, int n, int x[], int igen, int iseed[4], double r[], QelErrorRecord *fail);
void g05mcc(int mode, int m, double p, int n, int x[], int igen, int iseed[4], double r[], QelErrorRecord *fail);
void g05mkc(int mode, double lambda, int n, int x[], int igen, int iseed[4], double r[], QelErrorRecord *fail);
/* Hypergeometric variates: marked items in a sample of ns from np items of
   which m are marked.  r must hold trunc(20 sqrt(v) + 22) doubles, where
   v = ns m (np - m)(np - ns)/(np^2 (np - 1)) is the variance (v = 0 when
   np <= 1). */
void g05mlc(int mode, int ns, int np, int m, int n, int x[], int igen, int iseed[4], double r[],
            QelErrorRecord *fail);
/* Variates of a distribution given as np probabilities (Qel_Compute_1) or
   cumulative probabilities (Qel_Compute_2) of ip1, ip1 + 1, ...; mode 0 to
   2 only.  r must hold trunc(1.4 np + 8) doubles. */
typedef int Qel_ComputeKind; /* Qel_Compute_1, Qel_Compute_2, Qel_Compute_3 */
void g05mzc(int mode, const double p[], int np, int ip1, Qel_ComputeKind comp_type, int n, int x[], int igen,
            int iseed[4], double r[], QelErrorRecord *fail);
/* n multinomial variates of m trials over k categories with probabilities
   p: row i of the n x k table x (stride pdx) sums to m.  r must hold
   trunc(20 sqrt(q (1 - q) m) + 22) doubles, q the largest p. */
void g05mrc(Qel_StorageOrder order, int mode, int m, int k, const double p[], int n, int x[], int pdx, int igen,
            int iseed[4], double r[], QelErrorRecord *fail);
/* A random nrow x ncol table with row totals totr and column totals totc
   (mode 0 sets up r, 1 draws from it, 2 both); r holds at least N + 4
   doubles, N the grand total. */
void g05qdc(Qel_StorageOrder order, int mode, int nrow, int ncol, const int totr[], const int totc[], int x[],
            int pdx, int igen, int iseed[4], double r[], int nr, QelErrorRecord *fail);

/* Exponential mixture: n variates with density sum_k wgt[k] exp(-x/a[k]) / a[k]. */
void g05lqc(int nmix, const double a[], const double wgt[], int n, double x[], int igen, int iseed[4],
            QelErrorRecord *fail);
/* One multivariate Normal vector through the reference vector r of
   (n+1)(n+2)/2 elements: mode 0 sets r up and draws, 1 sets up only, 2
   draws from r. */
void g05lzc(Qel_StorageOrder order, int mode, int n, const double xmu[], const double c[], int ic, double x[],
            int igen, int iseed[4], double r[], QelErrorRecord *fail);

/* Quasi-random points in the unit cube of dimension idim (1 to 40), one
   per call: Init sets the record up (and skips iskip points of Sobol or
   Niederreiter), Cont delivers the next point, Finish releases the Faure
   tables. */
typedef int Qel_QuasiRandomAction;   /* Qel_QuasiRandom_Init, _Cont, _Finish */
typedef int Qel_QuasiRandomSequence; /* Qel_QuasiRandom_Sobol, _Faure, _Nied */
typedef struct {
  int *faure_point;        /* numerators of the last Faure point */
  int direction[30][40];   /* Sobol direction numbers or Niederreiter columns, [column][dimension] */
  int point[40];           /* the current point as integers */
  int counter;             /* sequence number (Sobol), number of the next point (Niederreiter) */
  int denominator;         /* Sobol: 2^29 */
  int reserved[756];
  int tag;                 /* 1890 Sobol, 1888 Niederreiter, 2001 Faure, 12001 Faure finished */
  int reserved2;
  int faure_dim, faure_base, faure_digits;
  /* Faure tables: addition, difference index, Gray digits, counter digits,
     output digits, successor, generator matrices, digit weights,
     numerators (and the denominator after them). */
  int *faure_add, *faure_diff, *faure_gray, *faure_count, *faure_digit, *faure_succ, *faure_matrix,
      *faure_weight, *faure_numer;
} QelQuasiRandomState;
void g05yac(Qel_QuasiRandomAction state, Qel_QuasiRandomSequence seq, int iskip, int idim, double quasi[],
            QelQuasiRandomState *gf, QelErrorRecord *fail);

/* Multivariate ARMA series on the seeded generators: k series, orders p
   and q; var and x in the storage order `order`.  mode 0 sets up r and
   draws the initial state, 1 continues from the state in r, 2 sets up and
   generates, 3 draws a new initial state from r and generates. */
void g05pcc(Qel_StorageOrder order, int mode, int k, const double xmean[], int p, const double phi[], int q,
            const double theta[], const double var[], int pdv, int n, double x[], int pdx, int igen, int iseed[4],
            double r[], QelErrorRecord *fail);


/* Permutations and samples on the seeded generators: g05nac permutes
   index[0..n-1] in place; g05nbc copies m distinct elements of ipop, in
   their population order, into isampl. */
void g05nac(int index[], int n, int igen, int iseed[4], QelErrorRecord *fail);
void g05nbc(const int ipop[], int n, int isampl[], int m, int igen, int iseed[4], QelErrorRecord *fail);

/* A univariate ARMA series on the seeded generators.  mode 0 sets up the
   reference vector r (p + q + 5 + max(p, q + 1) elements) only, 1 continues
   the series kept in r with n terms, 2 does both. */
void g05pac(int mode, double xmean, int p, const double phi[], int q, const double theta[], double avar,
            double *var, int n, double x[], int igen, int iseed[4], double r[], QelErrorRecord *fail);

/* Random orthogonal matrices: a := Q a (Qel_LeftSide, Q of order m) or
   a := a Q (Qel_RightSide, Q of order n); Qel_InitializeI starts from the
   identity, Qel_InputA from the given a. */
typedef int Qel_InitMatrix; /* Qel_InitializeI, Qel_InputA */
void g05qac(Qel_StorageOrder order, Qel_ApplySide side, Qel_InitMatrix init, int m, int n, double a[], int pda,
            int igen, int iseed[4], QelErrorRecord *fail);
/* A random n x n correlation matrix with eigenvalues d (each >= 0, summing
   to n within eps). */
void g05qbc(Qel_StorageOrder order, int n, const double d[], double c[], int pdc, double eps, int igen,
            int iseed[4], QelErrorRecord *fail);

QEL_PUBLIC_END
#ifdef __cplusplus
}
#endif
