// The public routines of the complex Bessel and Airy functions: Y, J,
// H(1)/H(2), K sequences, Ai and Bi and their derivatives, and the J
// functions of orders stepping from a fraction.  Each checks what its worker
// cannot (null pointers, enum values, the count that sizes a workspace),
// hands the worker the one-letter codes of the enum values with the silent
// failure value 1, and turns a failure that the worker wrote into its coded
// record into a message of its own.
#include <cstdint>

#include "foundation/enum_values.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "specfun/complex_bessel.h"
#include "specfun/qel_specfun.h"

namespace qel {
namespace {

// The worker's letter for a scaling, or 0 for a value that is not one.
char scale_letter(Qel_ResultScale scal) {
  if (scal == Qel_ScaleRes) return 'S';
  if (scal == Qel_UnscaleRes) return 'U';
  return 0;
}

char deriv_letter(Qel_DerivChoice deriv) {
  if (deriv == Qel_Function) return 'F';
  if (deriv == Qel_Deriv) return 'D';
  return 0;
}

// The checks shared by the sequence routines: cy, nz and scal, in that
// order.  Returns the scale letter, or 0 after reporting.
char check_sequence_arguments(const char *routine, const QelComplex *cy, const int *nz, Qel_ResultScale scal,
                              QelErrorRecord *fail) {
  if (cy == nullptr) {
    qel_report<QE_BAD_PARAM>(fail, routine, "cy");
    return 0;
  }
  if (nz == nullptr) {
    qel_report<QE_BAD_PARAM>(fail, routine, "nz");
    return 0;
  }
  const char letter = scale_letter(scal);
  if (letter == 0) qel_report<QE_BAD_PARAM>(fail, routine, "scal");
  return letter;
}

// The checks of the Airy routines after their result pointers: deriv, then
// scal.  Returns false after reporting; else the two letters.
bool check_airy_letters(const char *routine, Qel_DerivChoice deriv, Qel_ResultScale scal, char *dletter,
                        char *sletter, QelErrorRecord *fail) {
  *dletter = deriv_letter(deriv);
  if (*dletter == 0) {
    qel_report<QE_BAD_PARAM>(fail, routine, "deriv");
    return false;
  }
  *sletter = scale_letter(scal);
  if (*sletter == 0) {
    qel_report<QE_BAD_PARAM>(fail, routine, "scal");
    return false;
  }
  return true;
}

// The end of every routine: the worker's failure decoded with `Rows`, then
// success when nothing was reported.
template <const auto &Rows>
void finish(QelErrorRecord *fail, const char *routine, int ifail, const char *errbuf) {
  if (ifail != 0) qel_report_worker_failure<Rows>(fail, routine, ifail, errbuf);
  qel_report_success(routine, fail);
}

// A sequence routine without workspace: the checks, then the worker call
// call(letter, errbuf, &ifail) and the report with the worker's rows.
template <const auto &Rows, class Call>
void sequence_routine(const char *routine, const QelComplex *cy, const int *nz, Qel_ResultScale scal,
                      QelErrorRecord *fail, Call call) {
  qel_clear_record(fail);
  QelCodedError errbuf = {};
  const char letter = check_sequence_arguments(routine, cy, nz, scal, fail);
  if (letter == 0) return;
  int ifail = 1;
  call(&letter, errbuf, &ifail);
  finish<Rows>(fail, routine, ifail, errbuf);
}

}  // namespace
}  // namespace qel

extern "C" void s17dcc(double fnu, QelComplex z, int n, Qel_ResultScale scal, QelComplex cy[], int *nz,
                       QelErrorRecord *fail) {
  using namespace qel;
  constexpr const char *kName = "s17dcc";
  qel_clear_record(fail);
  QelCodedError errbuf = {};
  const char letter = check_sequence_arguments(kName, cy, nz, scal, fail);
  if (letter == 0) return;
  if (n < 1) {
    qel_report<QE_INT>(fail, kName, "n", n, "n >= 1");
    return;
  }
  int ifail = 1;
  {
    // The second Hankel sequence of the Y computation.
    Workspace<QelComplex> cwrk(static_cast<std::int64_t>(n));
    if (!cwrk) {
      qel_report<QE_ALLOC_FAIL>(fail, kName);
      return;
    }
    S17DCF(&fnu, &z, &n, &letter, 1, cy, nz, cwrk.get(), errbuf, kCodedErrorLength, &ifail);
  }
  finish<kS17dlfFailures>(fail, kName, ifail, errbuf);
}

extern "C" void s17dec(double fnu, QelComplex z, int n, Qel_ResultScale scal, QelComplex cy[], int *nz,
                       QelErrorRecord *fail) {
  qel::sequence_routine<qel::kS17defFailures>("s17dec", cy, nz, scal, fail,
                                                [&](const char *letter, char *errbuf, int *ifail) {
    qel::S17DEF(&fnu, &z, &n, letter, 1, cy, nz, errbuf, qel::kCodedErrorLength, ifail);
  });
}

extern "C" void s17dlc(int m, double fnu, QelComplex z, int n, Qel_ResultScale scal, QelComplex cy[], int *nz,
                       QelErrorRecord *fail) {
  qel::sequence_routine<qel::kS17dlfFailures>("s17dlc", cy, nz, scal, fail,
                                                [&](const char *letter, char *errbuf, int *ifail) {
    qel::S17DLF(&m, &fnu, &z, &n, letter, 1, cy, nz, errbuf, qel::kCodedErrorLength, ifail);
  });
}

extern "C" void s18dcc(double fnu, QelComplex z, int n, Qel_ResultScale scal, QelComplex cy[], int *nz,
                       QelErrorRecord *fail) {
  qel::sequence_routine<qel::kS18dcfFailures>("s18dcc", cy, nz, scal, fail,
                                                [&](const char *letter, char *errbuf, int *ifail) {
    qel::S18DCF(&fnu, &z, &n, letter, 1, cy, nz, errbuf, qel::kCodedErrorLength, ifail);
  });
}

extern "C" void s17dgc(Qel_DerivChoice deriv, QelComplex z, Qel_ResultScale scal, QelComplex *ai, int *nz,
                       QelErrorRecord *fail) {
  using namespace qel;
  constexpr const char *kName = "s17dgc";
  qel_clear_record(fail);
  QelCodedError errbuf = {};
  if (ai == nullptr) {
    qel_report<QE_BAD_PARAM>(fail, kName, "ai");
    return;
  }
  if (nz == nullptr) {
    qel_report<QE_BAD_PARAM>(fail, kName, "nz");
    return;
  }
  char dletter = 0;
  char sletter = 0;
  if (!check_airy_letters(kName, deriv, scal, &dletter, &sletter, fail)) return;
  int ifail = 1;
  S17DGF(&dletter, 1, &z, &sletter, 1, ai, nz, errbuf, kCodedErrorLength, &ifail);
  finish<kS17dgfFailures>(fail, kName, ifail, errbuf);
}

extern "C" void s17dhc(Qel_DerivChoice deriv, QelComplex z, Qel_ResultScale scal, QelComplex *bi,
                       QelErrorRecord *fail) {
  using namespace qel;
  constexpr const char *kName = "s17dhc";
  qel_clear_record(fail);
  QelCodedError errbuf = {};
  if (bi == nullptr) {
    qel_report<QE_BAD_PARAM>(fail, kName, "bi");
    return;
  }
  char dletter = 0;
  char sletter = 0;
  if (!check_airy_letters(kName, deriv, scal, &dletter, &sletter, fail)) return;
  int ifail = 1;
  S17DHF(&dletter, 1, &z, &sletter, 1, bi, errbuf, kCodedErrorLength, &ifail);
  finish<kS17dhfFailures>(fail, kName, ifail, errbuf);
}

extern "C" void s18gkc(QelComplex z, double a, int nl, QelComplex b[], QelErrorRecord *fail) {
  using namespace qel;
  constexpr const char *kName = "s18gkc";
  qel_clear_record(fail);
  QelCodedError errbuf = {};
  if (b == nullptr) {
    qel_report<QE_BAD_PARAM>(fail, kName, "b");
    return;
  }
  int ifail = 1;
  S18GKF(&z, &a, &nl, b, errbuf, kCodedErrorLength, &ifail);
  finish<kS18gkfFailures>(fail, kName, ifail, errbuf);
}
