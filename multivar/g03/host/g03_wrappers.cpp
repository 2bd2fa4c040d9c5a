// Exports of the multivariate methods.  Each puts the file's trampoline in
// place of a script's error handler while its routine runs; the file keeps
// its interpreter handle and the saved handler per thread.
#include "foundation/host/zu_frame.h"
#include "multivar/g03/qel_g03.h"

using qel::host::intercepting;
using qel::host::plain;

using Slots = qel::host::ThreadSlots<struct G03File>;

// Non-metric multidimensional scaling.
QEL_EXPORT void g03fcc_zudl(void *a) { intercepting<&g03fcc, Slots>(a); }

// Orthomax rotation of loadings, Procrustes rotation and factor score
// coefficients.
QEL_EXPORT void g03bac_zudl(void *a) { intercepting<&g03bac, Slots>(a); }
QEL_EXPORT void g03bcc_zudl(void *a) { intercepting<&g03bcc, Slots>(a); }
QEL_EXPORT void g03ccc_zudl(void *a) { intercepting<&g03ccc, Slots>(a); }
// Maximum-likelihood factor analysis.
QEL_EXPORT void g03cac_zudl(void *a) { intercepting<&g03cac, Slots>(a); }
// g03zaf_f is not part of the library: the export reads its eleven
// arguments, touches nothing and returns.
QEL_EXPORT void g03zaf_f_zudl(void *a) { qel::host::absent<11>(a); }
// Principal components, standardisation, canonical variates and canonical
// correlation, discriminant analysis.
QEL_EXPORT void g03aac_zudl(void *a) { intercepting<&g03aac, Slots>(a); }
QEL_EXPORT void g03zac_zudl(void *a) { intercepting<&g03zac, Slots>(a); }
QEL_EXPORT void g03acc_zudl(void *a) { intercepting<&g03acc, Slots>(a); }
QEL_EXPORT void g03adc_zudl(void *a) { intercepting<&g03adc, Slots>(a); }
QEL_EXPORT void g03dac_zudl(void *a) { intercepting<&g03dac, Slots>(a); }
QEL_EXPORT void g03dbc_zudl(void *a) { intercepting<&g03dbc, Slots>(a); }
QEL_EXPORT void g03dcc_zudl(void *a) { intercepting<&g03dcc, Slots>(a); }

// Distances, hierarchical clustering, k-means, dendrograms and the cutting
// of a clustering's tree.
QEL_EXPORT void g03eac_zudl(void *a) { intercepting<&g03eac, Slots>(a); }
QEL_EXPORT void g03ecc_zudl(void *a) { intercepting<&g03ecc, Slots>(a); }
QEL_EXPORT void g03efc_zudl(void *a) { intercepting<&g03efc, Slots>(a); }
QEL_EXPORT void g03ehc_zudl(void *a) { intercepting<&g03ehc, Slots>(a); }
QEL_EXPORT void g03ejc_zudl(void *a) { intercepting<&g03ejc, Slots>(a); }
// Releases a dendrogram's text; takes no error record.
QEL_EXPORT void g03xzc_zudl(void *a) { plain<&g03xzc, Slots>(a); }
// Metric scaling.
QEL_EXPORT void g03fac_zudl(void *a) { intercepting<&g03fac, Slots>(a); }
