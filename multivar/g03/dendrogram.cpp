// Dendrograms drawn as lines of text from the distances in dendrogram
// order, their release, and the cutting of a clustering's tree into
// clusters by a number of clusters or at a distance.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "foundation/argument_checks.h"
#include "foundation/report.h"
#include "foundation/workspace.h"
#include "multivar/g03/internal_clustering.h"

namespace qel {

namespace {

constexpr const char *kNameEhc = "g03ehc";
constexpr const char *kNameEjc = "g03ejc";

}  // namespace

// Draws nsym bands of width dstep from dmin, either as lines of three characters per object ('N',
// 'S') or as columns of one character in a line per object ('E', 'W'). dord[n − 1] must be the
// largest distance (failure 2). All lines share one block, each ending in a NUL, and the pointer
// array goes out through out for g03xzc to release.
void qel_dendrogram_text_worker(const char *orient, int n, const double *dord, double dmin, double dstep, int nsym,
                                char ***out, PlainOutcome<kDendrogramFailures> &outcome) {
  const char o = qel_upper_letter(orient);
  if (n < 2 || nsym < 1 || !(dmin >= 0.0) || !(dstep > 0.0) || (o != 'N' && o != 'S' && o != 'E' && o != 'W'))
    return outcome.fail_number<1>();
  for (int i = 0; i < n - 1; ++i)
    if (!(dord[n - 1] >= dord[i])) return outcome.fail_number<2>(n, n - 1, dord[n - 1]);
  const bool vertical = o == 'N' || o == 'S';
  const std::int64_t lines = vertical ? nsym : n;
  const std::int64_t length = vertical ? 3 * static_cast<std::int64_t>(n) : nsym;
  // Both sizes in 64 bits: a block the allocator's int size cannot hold is
  // an allocation failure, not a wrapped size.
  const std::int64_t block_bytes = std::max<std::int64_t>(1, lines * (length + 1));
  const std::int64_t pointer_bytes = std::max<std::int64_t>(1, lines) * static_cast<std::int64_t>(sizeof(char *));
  if (block_bytes > INT_MAX || pointer_bytes > INT_MAX) return outcome.fail_number<3>();
  char *block = static_cast<char *>(x04bbc(static_cast<int>(block_bytes)));
  char **ptrs = static_cast<char **>(x04bbc(static_cast<int>(pointer_bytes)));
  if (block == nullptr || ptrs == nullptr) {
    void *p = block;
    x04bdc(&p);
    p = ptrs;
    x04bdc(&p);
    return outcome.fail_number<3>();
  }
  for (std::int64_t l = 0; l < lines; ++l) {
    char *line = block + l * (length + 1);
    std::memset(line, ' ', static_cast<std::size_t>(length));
    line[length] = '\0';
    ptrs[l] = line;
  }
  // Band b covers [dmin + (b − 1)dstep, dmin + b·dstep), with lo and hi advanced by repeated
  // addition. 'N' and 'W' draw band 1 first; 'S' and 'E' draw it last.
  double lo = dmin, hi = dmin + dstep;
  for (int band = 1; band <= nsym; ++band, lo += dstep, hi += dstep) {
    if (vertical) {
      char *line = ptrs[o == 'N' ? band - 1 : nsym - band];
      bool bar = false;
      // A distance above the band is drawn as a vertical stroke 'I'. A distance inside the band
      // opens a bar of '---' that runs through the following cells up to the next object above the
      // band, which is marked '*'. The last cell has room for '-' only, and lower distances stay
      // blank.
      for (int k = 0; k < n; ++k) {
        const double v = dord[k];
        char *cell = line + 3 * static_cast<std::ptrdiff_t>(k);
        const bool last = k == n - 1;
        const char *text = "   ";
        if (bar) {
          text = v >= hi ? "*  " : last ? "-  " : "---";
          bar = !(v >= hi);
        } else if (v >= hi) {
          text = "I  ";
        } else if (v >= lo) {
          text = last ? "-  " : "---";
          bar = true;
        }
        std::memcpy(cell, text, 3);
      }
    } else {
      const std::ptrdiff_t col = o == 'W' ? band - 1 : nsym - band;
      bool bar = false;
      // Across objects the same rule gives '.' above the band. After an in-band distance it gives
      // ')' or '(' on each following line, up to and including the next line above the band.
      for (int k = 0; k < n; ++k) {
        const double v = dord[k];
        char &c = ptrs[k][col];
        if (bar) {
          c = o == 'W' ? ')' : '(';
          if (v >= hi) bar = false;
        } else if (v >= hi) {
          c = '.';
        } else if (v >= lo) {
          bar = true;
        }
      }
    }
  }
  *out = ptrs;
}

// Cuts the tree at a count k or, when k <= 0, at distance dlevel, numbering clusters 1, 2, ...
// along the dendrogram order. cd holds the n − 1 merge distances in ascending order, and its
// largest must match dord's (failure 3). k returns the count produced, and a cut by count other
// than 1 or n sets dlevel to the merge distance used.
void qel_cluster_extraction_worker(int n, const double *cd, const int *dend_order, const double *dord, int *k,
                                   double *dlevel, int *cluster_of, PlainOutcome<kClusterCutFailures> &out) {
  if (n < 2 || *k > n || (*k <= 0 && !(*dlevel > 0.0))) return out.fail_number<1>();
  // Written so that a NaN distance fails: it is neither in order nor the
  // largest.
  for (int p = 1; p < n - 1; ++p)
    if (!(cd[p] >= cd[p - 1])) return out.fail_number<2>(p, cd[p], p - 1, cd[p - 1]);
  // For example, n = 3 and cd = {1, 4} need dord[2] = 4 and a 4 in dord[0] or dord[1].
  bool compatible = dord[n - 1] == cd[n - 2], reached = false;
  for (int i = 0; i < n - 1; ++i) {
    if (!(dord[i] <= dord[n - 1])) compatible = false;
    if (dord[i] == dord[n - 1]) reached = true;
  }
  if (!(compatible && reached)) return out.fail_number<3>();
  auto singletons = [&] {
    for (int j = 0; j < n; ++j) cluster_of[j] = j + 1;
  };
  auto one_cluster = [&] { std::fill(cluster_of, cluster_of + n, 1); };
  // A trivial clustering, told by where the level lies after the cut.
  auto trivial = [&] {
    // Every trivial cut is a failure, with the clusters already stored. Failure 4 carries the
    // bound met when the level is at or above the largest merge or below the smallest. Otherwise
    // it is failure 5 for one cluster or failure 6 for n clusters.
    if (*dlevel >= cd[n - 2]) return out.fail_number<4>(*dlevel, n - 2, cd[n - 2]);
    if (!(*dlevel >= cd[0])) return out.fail_number<4>(*dlevel, 0, cd[0]);
    if (*k == 1) return out.fail_number<5>(*k);
    out.fail_number<6>(*k, n);
  };
  bool tied = false;
  if (*k <= 0) {
    int i = 1;
    while (i <= n - 1 && !(cd[i - 1] > *dlevel)) ++i;
    if (i == 1) {
      singletons();
      *k = n;
      return trivial();
    }
    if (i == n) {
      // No merge lies above the level: every object is in one cluster, and
      // the count says so (the caller's value was not a count).
      one_cluster();
      *k = 1;
      return trivial();
    }
    *k = n - i + 1;
  } else {
    if (*k == 1) {
      one_cluster();
      return trivial();
    }
    if (*k == n) {
      singletons();
      return trivial();
    }
    *dlevel = cd[n - *k - 1];
    const int first = n - *k;
    for (int step = first; step < n - 1 && cd[step] == *dlevel; ++step) {
      --*k;
      tied = true;
    }
  }
  cluster_of[dend_order[0] - 1] = 1;
  int c = 1;
  for (int p = 1; p < n; ++p) {
    // A new cluster starts after each object whose dord distance exceeds the level.
    if (dord[p - 1] > *dlevel) ++c;
    cluster_of[dend_order[p] - 1] = c;
  }
  if (tied) out.fail_number<7>(*k);
}

}  // namespace qel

using namespace qel;

// Checks the arguments, maps the orientation to its letter and passes out the line array; the
// caller frees that array with g03xzc.
extern "C" void g03ehc(Qel_DendOrient orient, int n, const double dord[], double dmin, double dstep, int nsym,
                       char ***out, QelErrorRecord *fail) {
  qel_clear_record(fail);
  if (!qel_int_at_least(fail, kNameEhc, "n", n, 2, "2")) return;
  if (!qel_int_at_least(fail, kNameEhc, "nsym", nsym, 1, "1")) return;
  if (!qel_real_at_least(fail, kNameEhc, "dmin", dmin, 0.0, "0.0")) return;
  if (!qel_real_above(fail, kNameEhc, "dstep", dstep, 0.0, "0.0")) return;
  if (!qel_enum_in(fail, kNameEhc, "orient", orient, {Qel_DendNorth, Qel_DendSouth, Qel_DendEast, Qel_DendWest}))
    return;
  if (!qel_arrays_given(fail, kNameEhc, {{dord, "dord"}, {out, "out"}})) return;
  const char o = orient == Qel_DendNorth ? 'N' : orient == Qel_DendSouth ? 'S' : orient == Qel_DendEast ? 'E' : 'W';
  PlainOutcome<kDendrogramFailures> outcome;
  qel_dendrogram_text_worker(&o, n, dord, dmin, dstep, nsym, out, outcome);
  if (qel_plain_succeeded(fail, kNameEhc, outcome)) qel_report_success(kNameEhc, fail);
}

// Accepts only an array from g03ehc: its first pointer is the block start, which is freed before
// the pointer array. *out is then cleared, so a second call does nothing.
extern "C" void g03xzc(char ***out) {
  if (out == nullptr || *out == nullptr) return;
  void *block = (*out)[0];
  x04bdc(&block);
  void *ptrs = *out;
  x04bdc(&ptrs);
  *out = nullptr;
}

// Checks that dend_order is a permutation of 1..n before the worker indexes cluster_of with it. k
// and dlevel are updated in place.
extern "C" void g03ejc(int n, const double cd[], const int dend_order[], const double dord[], int *k, double *dlevel,
                       int cluster_of[], QelErrorRecord *fail) {
  qel_clear_record(fail);
  if (!qel_int_at_least(fail, kNameEjc, "n", n, 2, "2")) return;
  if (!qel_arrays_given(fail, kNameEjc,
                        {{cd, "cd"}, {dend_order, "dend_order"}, {dord, "dord"}, {k, "k"}, {dlevel, "dlevel"},
                         {cluster_of, "cluster_of"}}))
    return;
  if (*k > n) {
    qel_report<QE_2_INT_ARG_GT>(fail, kNameEjc, "k", *k, "n", n, "*k", "n");
    return;
  }
  if (*k <= 0 && !(*dlevel > 0.0)) {
    qel_report<QE_REAL_INT>(fail, kNameEjc, "dlevel", *dlevel, "*k", *k, "*k <= 0 && *dlevel > 0.0");
    return;
  }
  // The order indexes cluster_of: it must hold every object once.
  Workspace<unsigned char> seen(n);
  if (!seen) return qel_report<QE_ALLOC_FAIL>(fail, kNameEjc);
  std::fill(seen.get(), seen.get() + n, static_cast<unsigned char>(0));
  for (int i = 0; i < n; ++i) {
    const int object = dend_order[i];
    if (object < 1 || object > n || seen[object - 1] != 0)
      return qel_report<QE_INTARR>(fail, kNameEjc, "dend_order", i, object,
                                   "dend_order holds each of 1,2,...,n once");
    seen[object - 1] = 1;
  }
  PlainOutcome<kClusterCutFailures> out;
  qel_cluster_extraction_worker(n, cd, dend_order, dord, k, dlevel, cluster_of, out);
  if (qel_plain_succeeded(fail, kNameEjc, out)) qel_report_success(kNameEjc, fail);
}
