// The public routines of the complex Bessel and Airy functions: Y, J,
// H(1)/H(2), K sequences, Ai and Bi and their derivatives, and the J
// functions of orders stepping from a fraction.  Each checks what its worker
// cannot (null pointers, enum values, the count that sizes a workspace),
// hands the worker the one-letter codes of the enum values with the silent
// failure value 1, and turns a failure that the worker wrote into its coded
// record into a message of its own through the worker's rows.
#include <cstdint>

#include "foundation/argument_checks.h"
#include "foundation/enum_values.h"
#include "foundation/public_routine.h"
#include "foundation/workspace.h"
#include "specfun/internal_complex_bessel.h"
#include "specfun/qel_specfun.h"

namespace qel {
namespace {

// The check of scal and the worker's letter for it.
bool scale_letter(QelErrorRecord *fail, const char *routine, Qel_ResultScale scal, char *letter) {
  if (!qel_enum_in(fail, routine, "scal", scal, {Qel_ScaleRes, Qel_UnscaleRes})) return false;
  *letter = scal == Qel_ScaleRes ? 'S' : 'U';
  return true;
}

// The check of deriv and the worker's letter for it.
bool deriv_letter(QelErrorRecord *fail, const char *routine, Qel_DerivChoice deriv, char *letter) {
  if (!qel_enum_in(fail, routine, "deriv", deriv, {Qel_Function, Qel_Deriv})) return false;
  *letter = deriv == Qel_Function ? 'F' : 'D';
  return true;
}

// A sequence routine: cy, nz and scal checked in that order, then
// call(letter, errbuf, ifail), which may make checks of its own (false:
// it reported one), and the decode with the worker's rows.
template <const auto &Rows, class Call>
void sequence_routine(const char *routine, const QelComplex *cy, const int *nz, Qel_ResultScale scal,
                      QelErrorRecord *fail, Call call) {
  qel_public_routine<Rows>(routine, fail, {{cy, "cy"}, {nz, "nz"}}, [&](char *errbuf, int *ifail) {
    char letter = 0;
    if (!scale_letter(fail, routine, scal, &letter)) return false;
    return call(&letter, errbuf, ifail);
  });
}

}  // namespace
}  // namespace qel

using namespace qel;

extern "C" void s17dcc(double fnu, QelComplex z, int n, Qel_ResultScale scal, QelComplex cy[], int *nz,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "s17dcc";
  // The worker's own checks have the Hankel worker's message numbers.
  sequence_routine<kS17dlfFailures>(kName, cy, nz, scal, fail, [&](const char *letter, char *errbuf, int *ifail) {
    if (!qel_check<QE_INT>(n >= 1, fail, kName, "n", n, "n >= 1")) return false;
    // The second Hankel sequence of the Y computation.
    Workspace<QelComplex> cwrk(static_cast<std::int64_t>(n));
    if (!cwrk) {
      qel_report<QE_ALLOC_FAIL>(fail, kName);
      return false;
    }
    S17DCF(&fnu, &z, &n, letter, 1, cy, nz, cwrk.get(), errbuf, kCodedErrorLength, ifail);
    return true;
  });
}

extern "C" void s17dec(double fnu, QelComplex z, int n, Qel_ResultScale scal, QelComplex cy[], int *nz,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "s17dec";
  qel::sequence_routine<qel::kS17defFailures>(kName, cy, nz, scal, fail,
                                                [&](const char *letter, char *errbuf, int *ifail) {
    qel::S17DEF(&fnu, &z, &n, letter, 1, cy, nz, errbuf, qel::kCodedErrorLength, ifail);
    return true;
  });
}

extern "C" void s17dlc(int m, double fnu, QelComplex z, int n, Qel_ResultScale scal, QelComplex cy[], int *nz,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "s17dlc";
  qel::sequence_routine<qel::kS17dlfFailures>(kName, cy, nz, scal, fail,
                                                [&](const char *letter, char *errbuf, int *ifail) {
    qel::S17DLF(&m, &fnu, &z, &n, letter, 1, cy, nz, errbuf, qel::kCodedErrorLength, ifail);
    return true;
  });
}

extern "C" void s18dcc(double fnu, QelComplex z, int n, Qel_ResultScale scal, QelComplex cy[], int *nz,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "s18dcc";
  qel::sequence_routine<qel::kS18dcfFailures>(kName, cy, nz, scal, fail,
                                                [&](const char *letter, char *errbuf, int *ifail) {
    qel::S18DCF(&fnu, &z, &n, letter, 1, cy, nz, errbuf, qel::kCodedErrorLength, ifail);
    return true;
  });
}

extern "C" void s17dgc(Qel_DerivChoice deriv, QelComplex z, Qel_ResultScale scal, QelComplex *ai, int *nz,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "s17dgc";
  qel_public_routine<kS17dgfFailures>(kName, fail, {{ai, "ai"}, {nz, "nz"}}, [&](char *errbuf, int *ifail) {
    char dletter = 0;
    char sletter = 0;
    if (!deriv_letter(fail, kName, deriv, &dletter) || !scale_letter(fail, kName, scal, &sletter)) return false;
    S17DGF(&dletter, 1, &z, &sletter, 1, ai, nz, errbuf, kCodedErrorLength, ifail);
    return true;
  });
}

extern "C" void s17dhc(Qel_DerivChoice deriv, QelComplex z, Qel_ResultScale scal, QelComplex *bi,
                       QelErrorRecord *fail) {
  constexpr const char *kName = "s17dhc";
  qel_public_routine<kS17dhfFailures>(kName, fail, {{bi, "bi"}}, [&](char *errbuf, int *ifail) {
    char dletter = 0;
    char sletter = 0;
    if (!deriv_letter(fail, kName, deriv, &dletter) || !scale_letter(fail, kName, scal, &sletter)) return false;
    S17DHF(&dletter, 1, &z, &sletter, 1, bi, errbuf, kCodedErrorLength, ifail);
    return true;
  });
}

extern "C" void s18gkc(QelComplex z, double a, int nl, QelComplex b[], QelErrorRecord *fail) {
  constexpr const char *kName = "s18gkc";
  qel_public_routine<kS18gkfFailures>(kName, fail, {{b, "b"}}, [&](char *errbuf, int *ifail) {
    S18GKF(&z, &a, &nl, b, errbuf, kCodedErrorLength, ifail);
  });
}
