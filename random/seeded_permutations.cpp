// Random permutations of an integer array and simple random samples without
// replacement from an integer population, on the seeded generators.
#include <algorithm>

#include "foundation/public_routine.h"
#include "random/discrete_checks.h"
#include "random/internal.h"

namespace qel {

namespace {

// Uniforms are drawn in blocks of at most this many.
constexpr int kBlock = 250;

constexpr WorkerFailure kG05nafFailures[] = {
    qel_n_below_one_row(1, 99999),
};

constexpr WorkerFailure kG05nbfFailures[] = {
    qel_n_below_one_row(1, 99999),
    {.ierror = 2,
     .message = 99998,
     .lines = "(' ** On entry, M .lt. 1 or M .gt. N:',/,4X,'M = ',I16,' N',' = ',I16,'.')",
     .code = QE_INT_2,
     .text = "QE_INT_2:\n    On entry, m < 1 or m > n:\n    m = %s, n = %s."},
};

}  // namespace

void G05NAF(int index[], const int *n, int *igen, int iseed[4], char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kG05nafFailures> frame("G05NAF", errbuf, errbuf_len);
  if (*n < 1) {
    frame.fail_message<99999>(*n);
  } else {
    // Position k (1-based) exchanges with a position j drawn uniformly
    // from 1..k: the shuffle of Fisher and Yates, run upwards.
    double u[kBlock];
    double factor = 1.0;
    for (int k = 2; k <= *n;) {
      const int count = std::min(kBlock, *n - k + 1);
      qel_seeded_uniform_vector(&count, u, igen, iseed);
      for (int i = 0; i < count; ++i, ++k) {
        factor += 1.0;
        const int j = std::min(k, static_cast<int>(factor * u[i]) + 1);
        std::swap(index[j - 1], index[k - 1]);
      }
    }
  }
  frame.finish(ifail);
}

void G05NBF(const int ipop[], const int *n, int isampl[], const int *m, int *igen, int iseed[4], char *errbuf,
            int errbuf_len, int *ifail) {
  RefWorkerFrame<kG05nbfFailures> frame("G05NBF", errbuf, errbuf_len);
  if (*n < 1) {
    frame.fail_message<99999>(*n);
  } else if (*m < 1 || *m > *n) {
    frame.fail_message<99998>(*m, *n);
  } else {
    // Selection sampling: item j is chosen with probability need / left,
    // where `left` items remain to be examined and `need` to be chosen.
    double u[kBlock];
    int left = *n;
    int need = *m;
    int out = 0;
    for (int j = 0; j < *n && need > 0;) {
      const int count = std::min(kBlock, *n - j);
      qel_seeded_uniform_vector(&count, u, igen, iseed);
      for (int i = 0; i < count; ++i, ++j) {
        if (static_cast<double>(left) * u[i] <= static_cast<double>(need)) {
          isampl[out++] = ipop[j];
          --need;
        }
        --left;
      }
    }
  }
  frame.finish(ifail);
}

}  // namespace qel

using namespace qel;

extern "C" {

void g05nac(int index[], int n, int igen, int iseed[4], QelErrorRecord *fail) {
  constexpr const char *kName = "g05nac";
  qel_public_routine<kG05nafFailures>(
      kName, fail, {{index, "index"}, {iseed, "iseed"}},
      [&](char *errbuf, int *ifail) { G05NAF(index, &n, &igen, iseed, errbuf, kCodedErrorLength, ifail); });
}

void g05nbc(const int ipop[], int n, int isampl[], int m, int igen, int iseed[4], QelErrorRecord *fail) {
  constexpr const char *kName = "g05nbc";
  qel_public_routine<kG05nbfFailures>(
      kName, fail, {{ipop, "ipop"}, {isampl, "isampl"}, {iseed, "iseed"}}, [&](char *errbuf, int *ifail) {
        G05NBF(ipop, &n, isampl, &m, &igen, iseed, errbuf, kCodedErrorLength, ifail);
      });
}

}  // extern "C"
