// The option record of the multi-input model routines and the orders array
// record of their transfer functions: initialisation (g13bxc, g13byc) and
// release of the arrays the library owns (g13xzc, g13bzc).  An array
// belongs to the library while its pointer equals its saved copy; an array
// the caller put in its place is never freed.
#include <cstdint>

#include "foundation/report.h"
#include "foundation/workspace.h"
#include "timeseries/multi_input/internal.h"
#include "timeseries/qel_g13.h"

using namespace qel;

extern "C" void g13bxc(QelTsaOptions *o) {
  o->arrays_assigned = 0;
  o->marker1 = kTsaMarker1;
  o->marker2 = kTsaMarker2;
  o->cfixed = 0;
  o->criteria = Qel_CriteriaNotSet;
  o->max_iter = kTsaUnsetInt;
  o->alpha = kTsaUnsetReal;
  o->beta = kTsaUnsetReal;
  o->delta = kTsaUnsetReal;
  o->gamma = kTsaUnsetReal;
  o->iter = 0;
  o->par_corr = nullptr;
  o->tdpar_corr = kTsaUnsetInt;
  o->par_corr_saved = nullptr;
  o->res = nullptr;
  o->nres = 0;
  o->res_saved = nullptr;
  o->filtered_inputs = nullptr;
  o->tdfiltered_inputs = kTsaUnsetInt;
  o->filtered_inputs_saved = nullptr;
  o->noise = nullptr;
  o->noise_saved = nullptr;
  o->lenstate = kTsaUnsetInt;
  o->state = nullptr;
  o->state_saved = nullptr;
  o->nstate = 0;
  o->print_level = Qel_PrintNotSet;
  o->list = 1;
  o->print_fun = nullptr;
  o->outfile[0] = '\0';
}

extern "C" void g13xzc(QelTsaOptions *o) {
  if (o == nullptr || !qel_tsa_options_initialised(*o)) return;
  qel::qel_release_owned(&o->par_corr, &o->par_corr_saved);
  qel::qel_release_owned(&o->res, &o->res_saved);
  qel::qel_release_owned(&o->filtered_inputs, &o->filtered_inputs_saved);
  qel::qel_release_owned(&o->noise, &o->noise_saved);
  qel::qel_release_owned(&o->state, &o->state_saved);
}

extern "C" void g13byc(int nseries, QelTransfOrdersArray *t, QelErrorRecord *fail) {
  constexpr const char *kName = "g13byc";
  qel_clear_record(fail);
  if (nseries < 1) {
    qel_report<QE_INT_ARG_LT>(fail, kName, "nseries", "1", "nseries", nseries);
    return;
  }
  if (t != nullptr) {
    if (nseries > 1) t->marker = kTsaMarker2;
    t->b = t->b_saved = t->q = t->q_saved = t->p = t->p_saved = t->r = t->r_saved = nullptr;
    if (nseries > 1) {
      const std::int64_t inputs = nseries - 1;
      const std::int64_t bytes = 4 * inputs * static_cast<std::int64_t>(sizeof(int));
      int *block = bytes > INT32_MAX ? nullptr : static_cast<int *>(x04bbc(static_cast<int>(bytes)));
      if (block == nullptr) {
        qel_report<QE_ALLOC_FAIL>(fail, kName);
        return;
      }
      t->b = t->b_saved = block;
      t->q = t->q_saved = block + inputs;
      t->p = t->p_saved = block + 2 * inputs;
      t->r = t->r_saved = block + 3 * inputs;
    }
  }
  qel_report_success(kName, fail);
}

extern "C" void g13bzc(QelTransfOrdersArray *t) {
  if (t == nullptr || t->marker != kTsaMarker2) return;
  // r, p and q point into the block that b heads.
  if (t->r_saved != nullptr && t->r_saved == t->r) t->r = t->r_saved = nullptr;
  if (t->p_saved != nullptr && t->p_saved == t->p) t->p = t->p_saved = nullptr;
  if (t->q_saved != nullptr && t->q_saved == t->q) t->q = t->q_saved = nullptr;
  qel::qel_release_owned(&t->b, &t->b_saved);
}
