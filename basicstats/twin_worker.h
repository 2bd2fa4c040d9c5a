// The entries of a worker whose two flavours share one body (frames
// declared through TwinFrames): each entry declares its flavour's frame,
// runs the body on it and leaves through the flavour's exit.
//
//   double G01FFF(const double *p, ..., char *errbuf, int errbuf_len, int *ifail) {
//     return twin_ref_entry<G01fff>("G01FFF", errbuf, errbuf_len, ifail,
//                                   [&](auto &frame) { return body<GammaRefFlavour>(frame, *p, ...); });
//   }
#pragma once

#include <type_traits>

#include "foundation/worker_frame.h"

namespace qel {

// By reference: the frame's record in errbuf, the exit's IFAIL in *ifail.
template <class Twin, class Body>
auto twin_ref_entry(const char *name, char *errbuf, int errbuf_len, int *ifail, Body body) {
  typename Twin::Ref frame(name, errbuf, errbuf_len);
  if constexpr (std::is_void_v<decltype(body(frame))>) {
    body(frame);
    frame.finish(ifail);
  } else {
    const auto result = body(frame);
    frame.finish(ifail);
    return result;
  }
}

// By value: the exit's IFAIL in *ifail.
template <class Twin, class Body>
auto twin_value_entry(const char *name, int *ifail, Body body) {
  typename Twin::Value frame(name);
  if constexpr (std::is_void_v<decltype(body(frame))>) {
    body(frame);
    *ifail = frame.finish(*ifail);
  } else {
    const auto result = body(frame);
    *ifail = frame.finish(*ifail);
    return result;
  }
}

}  // namespace qel
