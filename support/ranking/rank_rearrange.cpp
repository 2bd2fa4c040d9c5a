// Worker-style ranking, rearranging and permutation inversion on a section
// M1..M2 of a 1-based array: M01DAF (doubles) and M01DBF (ints) rank
// stably in either direction, M01EAF (doubles) and M01ECF (strings) put a
// section into rank order, M01ZAF inverts a permutation in place.
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "support/ranking/internal.h"
#include "support/ranking/section_checks.h"

namespace qel {

namespace {

// ---------------------------------------------------------------------------
// Ranking.  irank is the link array of the lists being merged: link(p) is the
// successor of p; a list ends at an element whose link is <= 0, and minus
// that link is the head of the next list (0: none).

template <class T>
class SectionRanker {
 public:
  SectionRanker(const T *values, int *irank) : v_(values), l_(irank) {}

  void rank(int m1, int m2, bool descending) {
    if (m1 == m2) {
      link(m2) = m2;
      return;
    }
    int head = build_runs(m1, m2);
    while (runs_ > 1) head = merge_pass(head);
    if (descending) {
      assign_descending(head, m1, m2);
    } else {
      assign_ascending(head, m1);
    }
  }

 private:
  const T &val(int p) const { return v_[p - 1]; }
  int &link(int p) { return l_[p - 1]; }

  // Lists chained one after another: the tail of each links to minus the
  // head of the next; the last tail links to 0.
  class Chain {
   public:
    explicit Chain(SectionRanker &r) : r_(r) {}
    void add(int head, int tail) {
      if (prev_tail_ != 0) {
        r_.link(prev_tail_) = -head;
      } else {
        first_ = head;
      }
      prev_tail_ = tail;
      ++count_;
    }
    // Closes the chain; stores the number of lists and returns the first head.
    int end(int &count) {
      r_.link(prev_tail_) = 0;
      count = count_;
      return first_;
    }

   private:
    SectionRanker &r_;
    int first_ = 0, prev_tail_ = 0, count_ = 0;
  };

  // One scan: ascending runs of consecutive positions.  An element below
  // the tail and not below the head is inserted into the run only among the
  // run's first ten positions; elsewhere it starts a new run.  Equal values
  // go after those already in the run.  Returns the head of the first run.
  int build_runs(int m1, int m2) {
    Chain runs(*this);
    int head = m1, tail = m1;
    long long limit = static_cast<long long>(m1) + 10;
    for (int i = m1; i < m2;) {
      ++i;
      const T x = val(i);
      if (x >= val(tail)) {
        link(tail) = i;
        tail = i;
      } else if (x < val(head)) {
        link(i) = head;
        head = i;
      } else if (i < limit) {
        int p = head;
        while (p != tail && val(link(p)) <= x) p = link(p);
        if (p == tail) {  // only for unordered values: the walk met the tail
          link(tail) = i;
          tail = i;
        } else {
          link(i) = link(p);
          link(p) = i;
        }
      } else {
        runs.add(head, tail);
        head = tail = i;
        limit = static_cast<long long>(i) + 10;
      }
    }
    runs.add(head, tail);
    return runs.end(runs_);
  }

  int tail_of(int p) {
    while (link(p) > 0) p = link(p);
    return p;
  }

  // Merges the lists two by two in their order (an odd last one is carried
  // over); returns the head of the first list of the next pass.
  int merge_pass(int head) {
    Chain merged(*this);
    int h = head;
    while (h != 0) {
      int te = tail_of(h);
      int f = -link(te);
      if (f == 0) {
        merged.add(h, te);
        break;
      }
      int tf = tail_of(f);
      int next = -link(tf);
      link(te) = 0;
      link(tf) = 0;
      int mh, mt;
      merge(h, te, f, tf, mh, mt);
      merged.add(mh, mt);
      h = next;
    }
    return merged.end(runs_);
  }

  // Merges the earlier list e..te with the later list f..tf (both ending in
  // link 0): an element of the later list goes first only when it is
  // strictly smaller, which keeps the ranking stable.
  void merge(int e, int te, int f, int tf, int &head, int &tail) {
    int a = e, b = f;
    int last;
    if (val(b) < val(a)) {
      last = b;
      b = link(b);
    } else {
      last = a;
      a = link(a);
    }
    head = last;
    while (a > 0 && b > 0) {
      if (val(b) < val(a)) {
        link(last) = b;
        last = b;
        b = link(b);
      } else {
        link(last) = a;
        last = a;
        a = link(a);
      }
    }
    if (a > 0) {
      link(last) = a;
      tail = te;
    } else {
      link(last) = b;
      tail = b > 0 ? tf : last;
    }
  }

  void assign_ascending(int p, int m1) {
    for (int r = m1;; ++r) {
      int next = link(p);
      link(p) = r;
      if (next <= 0) break;
      p = next;
    }
  }

  // Groups of equal values (==) keep their inner order; the groups are
  // taken in reverse: a group at ascending places k..k+c-1 of n receives
  // the ranks m1 + n - k - c onwards.
  void assign_descending(int p, int m1, int m2) {
    const long long n = static_cast<long long>(m2) - m1 + 1;
    long long k = 0;
    while (p > 0) {
      int q = p;
      long long c = 1;
      for (int next = link(q); next > 0 && val(next) == val(q); next = link(q)) {
        q = next;
        ++c;
      }
      int after = link(q);
      // The ranks run up to m2, which may be INT_MAX: counted in 64 bits.
      long long r = m1 + (n - k - c);
      for (long long t = 0; t < c; ++t) {
        int next = link(p);
        link(p) = static_cast<int>(r++);
        p = next;
      }
      k += c;
      p = after;
    }
  }

  const T *v_;
  int *l_;
  int runs_ = 0;
};

// Ranks v(m1..m2) of a section that passed the checks.
template <class T>
auto section_ranker(const T *v, int *irank, int m1, int m2) {
  return [v, irank, m1, m2](bool descending) { SectionRanker<T>(v, irank).rank(m1, m2, descending); };
}

// ---------------------------------------------------------------------------
// Rearranging and inverting.  The sign of an entry marks "not yet moved";
// valid entries are >= M1 >= 1.

enum class PermFault { kNone, kOutOfRange, kRepeated };

struct PermOutcome {
  PermFault fault = PermFault::kNone;
  int position = 0;  // out of range: the position
  int value = 0;     // out of range: the entry; repeated: the value met twice
};

// First pass: every entry must lie in m1..m2; entries that differ from their
// position are negated.  On an out-of-range entry the marks made so far are
// taken back.
PermOutcome mark_permutation(int *perm, int m1, int m2) {
  for (int i = m1;; ++i) {
    int e = perm[i - 1];
    if (e < m1 || e > m2) {
      for (int j = m1; j < i; ++j) perm[j - 1] = std::abs(perm[j - 1]);
      return PermOutcome{PermFault::kOutOfRange, i, e};
    }
    if (e != i) perm[i - 1] = -e;
    if (i == m2) break;
  }
  return PermOutcome{};
}

// Moves the section into rank order: element irank(i) receives element i.
// `Items` provides load(i) (carry := element i) and exchange(k) (carry and
// element k change places).
template <class Items>
PermOutcome rearrange(Items &items, int *irank, int m1, int m2) {
  PermOutcome out = mark_permutation(irank, m1, m2);
  if (out.fault != PermFault::kNone) return out;
  auto entry = [irank](int p) -> int & { return irank[p - 1]; };
  for (int i = m1;; ++i) {
    if (entry(i) < 0) {
      int k = -entry(i);
      entry(i) = k;
      items.load(i);
      for (;;) {
        items.exchange(k);
        if (entry(k) >= 0) break;
        int next = -entry(k);
        entry(k) = next;
        k = next;
      }
      if (k != i) {
        for (int j = m1;; ++j) {
          if (entry(j) < 0) entry(j) = -entry(j);
          if (j == m2) break;
        }
        return PermOutcome{PermFault::kRepeated, 0, k};
      }
    }
    if (i == m2) break;
  }
  return out;
}

// Inverts the permutation in place: iperm(j) := i wherever iperm(i) = j.
// After a repeated value the vector is left partly inverted, partly marked.
PermOutcome invert(int *iperm, int m1, int m2) {
  PermOutcome out = mark_permutation(iperm, m1, m2);
  if (out.fault != PermFault::kNone) return out;
  auto entry = [iperm](int p) -> int & { return iperm[p - 1]; };
  for (int i = m1;; ++i) {
    if (entry(i) < 0) {
      int k = -entry(i);
      int prev = i;
      while (entry(k) < 0) {
        int next = -entry(k);
        entry(k) = prev;
        prev = k;
        k = next;
      }
      if (entry(i) < 0) return PermOutcome{PermFault::kRepeated, 0, k};
    }
    if (i == m2) break;
  }
  return out;
}

struct DoubleItems {
  double *v;
  double carry = 0.0;
  void load(int i) { carry = v[i - 1]; }
  void exchange(int k) { std::swap(carry, v[k - 1]); }
};

// Strings of len (<= 255) characters, moved through two work strings.
struct StringItems {
  char *ch;
  int len;
  char carry[255];
  char work[255];
  char *at(int p) { return ch + static_cast<std::ptrdiff_t>(p - 1) * len; }
  void load(int i) { std::memcpy(carry, at(i), static_cast<std::size_t>(len)); }
  void exchange(int k) {
    std::memcpy(work, at(k), static_cast<std::size_t>(len));
    std::memcpy(at(k), carry, static_cast<std::size_t>(len));
    std::memcpy(carry, work, static_cast<std::size_t>(len));
  }
};

// The failures of the routines that take a permutation: its entries out
// of range or repeated, named after the routine's vector.
#define QEL_PERMUTATION_LINES(vec)                                                             \
  "(' ** " vec "(M1:M2) does not contain a permutation of the integers M1 to M2.',/,"          \
  "'    " vec "(I) contains an out-of-range value:',/,'    I =',I16,', " vec "(I) =',I16,'.')"
#define QEL_REPEATED_LINES(vec)                                                                \
  "(' ** " vec "(M1:M2) does not contain a permutation of the integers M1 to M2.',/,"          \
  "'    " vec " contains a repeated value:',I16,'.')"

constexpr WorkerFailure kM01eafFailures[] = {
    m01::kM2BelowOne, m01::kM1BelowOne, m01::kM1AboveM2,
    {.ierror = 2, .message = 99996, .lines = QEL_PERMUTATION_LINES("IRANK")},
    {.ierror = 3, .message = 99995, .lines = QEL_REPEATED_LINES("IRANK")},
};

constexpr WorkerFailure kM01ecfFailures[] = {
    m01::kM2BelowOne, m01::kM1BelowOne, m01::kM1AboveM2,
    {.ierror = 2, .message = 99996, .lines = "(' ** LEN(CH(1)) is greater than 255: LEN(CH(1)) =',I16,'.')"},
    {.ierror = 3, .message = 99995, .lines = QEL_PERMUTATION_LINES("IRANK")},
    {.ierror = 4, .message = 99994, .lines = QEL_REPEATED_LINES("IRANK")},
};

constexpr WorkerFailure kM01zafFailures[] = {
    m01::kM2BelowOne, m01::kM1BelowOne, m01::kM1AboveM2,
    {.ierror = 2, .message = 99996, .lines = QEL_PERMUTATION_LINES("IPERM")},
    {.ierror = 3, .message = 99995, .lines = QEL_REPEATED_LINES("IPERM")},
};

#undef QEL_PERMUTATION_LINES
#undef QEL_REPEATED_LINES

// Reports a permutation fault under the routine's two message numbers.
template <int OutOfRange, int Repeated, class Frame>
void report_permutation(Frame &frame, const PermOutcome &o) {
  if (o.fault == PermFault::kOutOfRange) frame.template fail_message<OutOfRange>(o.position, o.value);
  if (o.fault == PermFault::kRepeated) frame.template fail_message<Repeated>(o.value);
}

// By-value texts: the section, the out-of-range entry and the repeated
// value, with or without a final newline; `vec` names the vector.
constexpr ValueWorkerFailure kPermutationValueFailures[] = {
    m01::kOrderedValueFailures[0],
    {2,
     " ** %s(M1:M2) does not contain a permutation of the integers M1 to M2\n"
     "    %s(%6ld) contains an out-of-range value%16ld"},
    {3,
     " ** %s(M1:M2) does not contain a permutation of the integers M1 to M2\n"
     "    %s contains a repeated value%16ld"},
};
constexpr ValueWorkerFailure kPermutationValueFailuresNewline[] = {
    m01::kOrderedValueFailuresNewline[0],
    {2,
     " ** %s(M1:M2) does not contain a permutation of the integers M1 to M2\n"
     "    %s(%6ld) contains an out-of-range value%16ld\n"},
    {3,
     " ** %s(M1:M2) does not contain a permutation of the integers M1 to M2\n"
     "    %s contains a repeated value%16ld\n"},
};

// The shared by-value ending of M01EAF and M01ZAF.
template <const auto &Rows>
void finish_permutation_val(const char *name, const char *vec, int m1, int m2, const PermOutcome &o,
                            int *ifail) {
  ValueWorkerFrame<Rows> frame(name);
  if (!m01::section_valid(m1, m2)) {
    frame.template fail_row<0>(m1, m2);
  } else if (o.fault == PermFault::kOutOfRange) {
    frame.template fail_row<1>(vec, vec, o.position, o.value);
  } else if (o.fault == PermFault::kRepeated) {
    frame.template fail_row<2>(vec, vec, o.value);
  }
  *ifail = frame.finish(*ifail);
}

}  // namespace

// ---------------------------------------------------------------------------

void M01DAF(const double *rv, const int *m1, const int *m2, const char *order, int order_len, int *irank,
            char *errbuf, int errbuf_len, int *ifail) {
  m01::ordered_ref("M01DAF", m1, m2, order, order_len, errbuf, errbuf_len, ifail,
                   section_ranker(rv, irank, *m1, *m2));
}

void M01DBF(const int *iv, const int *m1, const int *m2, const char *order, int order_len, int *irank,
            char *errbuf, int errbuf_len, int *ifail) {
  m01::ordered_ref("M01DBF", m1, m2, order, order_len, errbuf, errbuf_len, ifail,
                   section_ranker(iv, irank, *m1, *m2));
}

void M01EAF(double *rv, const int *m1, const int *m2, int *irank, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kM01eafFailures> frame("M01EAF", errbuf, errbuf_len);
  if (m01::check_section(frame, *m1, *m2) && *m1 < *m2) {
    DoubleItems items{rv};
    report_permutation<99996, 99995>(frame, rearrange(items, irank, *m1, *m2));
  }
  frame.finish(ifail);
}

void M01ECF(char *ch, int ch_len, const int *m1, const int *m2, int *irank, char *errbuf, int errbuf_len,
            int *ifail) {
  RefWorkerFrame<kM01ecfFailures> frame("M01ECF", errbuf, errbuf_len);
  if (m01::check_section(frame, *m1, *m2)) {
    if (ch_len > 255) {
      frame.fail_message<99996>(ch_len);
    } else if (*m1 < *m2) {
      StringItems items{ch, ch_len < 0 ? 0 : ch_len, {}, {}};
      report_permutation<99995, 99994>(frame, rearrange(items, irank, *m1, *m2));
    }
  }
  frame.finish(ifail);
}

void M01ZAF(int *iperm, const int *m1, const int *m2, char *errbuf, int errbuf_len, int *ifail) {
  RefWorkerFrame<kM01zafFailures> frame("M01ZAF", errbuf, errbuf_len);
  if (m01::check_section(frame, *m1, *m2) && *m1 < *m2) {
    report_permutation<99996, 99995>(frame, invert(iperm, *m1, *m2));
  }
  frame.finish(ifail);
}

namespace byval {

void M01DAF(const double *rv, int m1, int m2, const char *order, int *irank, int *ifail, int /*order_len*/) {
  m01::ordered_val<m01::kOrderedValueFailures>("M01DAF", m1, m2, order, ifail, section_ranker(rv, irank, m1, m2));
}

// With M1 = M2 the single entry is still checked: it must equal M1.
void M01EAF(double *rv, int m1, int m2, int *irank, int *ifail) {
  PermOutcome o;
  if (m01::section_valid(m1, m2)) {
    DoubleItems items{rv};
    o = rearrange(items, irank, m1, m2);
  }
  finish_permutation_val<kPermutationValueFailuresNewline>("M01EAF", "IRANK", m1, m2, o, ifail);
}

void M01ZAF(int *iperm, int m1, int m2, int *ifail) {
  PermOutcome o;
  if (m01::section_valid(m1, m2)) o = invert(iperm, m1, m2);
  finish_permutation_val<kPermutationValueFailures>("M01ZAF", "IPERM", m1, m2, o, ifail);
}

}  // namespace byval

}  // namespace qel
