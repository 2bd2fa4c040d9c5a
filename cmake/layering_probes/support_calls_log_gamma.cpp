// Compiled as part of the numerical support, this file calls a special
// function, which the support may not use.  Its include path has no specfun
// header, so the function is declared by hand; the support's link check must
// then refuse the call, and the same link with the special functions' objects
// must accept it.
namespace qel {
double S14ABF(const double *x, char *errbuf, int errbuf_len, int *ifail);
}

double qel_layering_probe(double x) {
  char errbuf[200];
  int ifail = 1;
  return qel::S14ABF(&x, errbuf, static_cast<int>(sizeof errbuf), &ifail);
}
