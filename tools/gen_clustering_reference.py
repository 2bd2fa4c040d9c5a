#!/usr/bin/python3
# Needs R (scripts/deps.sh --generators); run with /usr/bin/python3.
"""Reference values of the distances and clusterings (multivar).

1. Distances: R's dist ("manhattan", "euclidean", and the square of the
   euclidean) of a data matrix whose included columns are divided by their
   standard deviations (sd), ranges (diff(range)), given scales or 1,
   written in the library's packed order (pair i > j, 0-based, at
   i(i-1)/2 + j).
2. Hierarchical clustering: R's hclust merge heights for single, complete,
   average, centroid and median (on squared euclidean distances) and ward.D
   (the minimum-variance rule on the distances as given), and cutree's
   partitions by number of clusters and by height.
3. k-means: R's kmeans(algorithm = "Hartigan-Wong") from given centres
   (clusters, sizes, within sums of squares, centres), and the same on the
   data with rows replicated, the reference of integer weights.

Usage: /usr/bin/python3 tools/gen_clustering_reference.py
       writes multivar/g03/tests/clustering_reference.h.
"""
import subprocess

TABLE = "multivar/g03/tests/clustering_reference.h"


def r_eval(script):
    return subprocess.run(["Rscript", "-e", script], check=True, capture_output=True, text=True).stdout


def r_vec(v):
    return "c(" + ",".join(repr(float(t)) for t in v) + ")"


def r_nums(script):
    return [float(t) for t in r_eval(script).split()]


def arr(v):
    return "{" + ", ".join(repr(float(t)) for t in v) + "}"


def iarr(v):
    return "{" + ", ".join(str(int(t)) for t in v) + "}"


def r_matrix(rows):
    flat = [t for r in rows for t in r]
    return "matrix(%s, nrow=%d, byrow=TRUE)" % (r_vec(flat), len(rows))


# Eight objects, four variables; the third is excluded (isx = 0) and has a
# constant value, which no scaling may look at.
X = [
    [1.2, 3.4, 7.0, 0.5],
    [2.9, 1.1, 7.0, 1.7],
    [0.4, 2.2, 7.0, 2.9],
    [3.7, 4.8, 7.0, 0.1],
    [5.3, 0.6, 7.0, 3.3],
    [4.1, 2.7, 7.0, 4.6],
    [6.8, 3.9, 7.0, 2.2],
    [2.0, 5.5, 7.0, 5.1],
]
ISX = [1, 1, 0, 1]
USER_S = [2.0, 0.5, 1.0, 4.0]
USED = [0, 1, 3]

SCALES = [("std", "apply(x, 2, sd)"), ("range", "apply(x, 2, function(c) diff(range(c)))"),
          ("user", r_vec([USER_S[j] for j in USED])), ("none", "rep(1, ncol(x))")]
DISTS = [("abs", "as.matrix(dist(y, 'manhattan'))"), ("euclid", "as.matrix(dist(y))"),
         ("squared", "as.matrix(dist(y))^2")]


def packed(full_expr, setup):
    script = setup + "; m <- %s; n <- nrow(m); out <- c(); for (i in 2:n) for (j in 1:(i-1)) out <- c(out, m[i, j]);" \
        " cat(sprintf('%%.17g', out), sep='\\n')" % full_expr
    return r_nums(script)


def distance_cases():
    x = r_matrix([[r[j] for j in USED] for r in X])
    cases = []
    for sname, sexpr in SCALES:
        setup = "x <- %s; s <- %s; y <- sweep(x, 2, s, '/')" % (x, sexpr)
        scales = r_nums(setup + "; cat(sprintf('%.17g', s), sep='\\n')")
        for dname, dexpr in DISTS:
            cases.append((sname, dname, scales, packed(dexpr, setup)))
    return cases


# Ten objects in two dimensions with distinct pairwise distances.
P = [[0.0, 0.0], [1.1, 0.3], [5.2, 4.9], [0.4, 1.7], [6.1, 5.3],
     [9.8, 0.6], [4.7, 6.2], [10.3, 1.9], [2.3, 0.9], [8.6, 1.2]]
METHODS = [("single", "single", False), ("complete", "complete", False), ("average", "average", False),
           ("centroid", "centroid", True), ("median", "median", True), ("ward.D", "minvar", False)]


def cluster_cases():
    x = r_matrix(P)
    out = []
    for rmethod, name, squared in METHODS:
        dexpr = "dist(x)^2" if squared else "dist(x)"
        setup = "x <- %s; d <- %s; h <- hclust(d, '%s')" % (x, dexpr, rmethod)
        heights = r_nums(setup + "; cat(sprintf('%.17g', h$height), sep='\\n')")
        by_k = r_nums(setup + "; cat(cutree(h, k = 4), sep='\\n')")
        level = (heights[5] + heights[6]) / 2
        by_h = r_nums(setup + "; cat(cutree(h, h = %r), sep='\\n')" % level)
        dist = packed("as.matrix(d)", setup)
        out.append((name, squared, dist, heights, by_k, level, by_h))
    return out


# Twelve observations in three variables (the second excluded) and three
# starting centres.
KX = [[1.0, 9.0, 1.2], [1.5, 9.0, 0.8], [0.7, 9.0, 1.9], [2.2, 9.0, 1.1], [5.1, 9.0, 5.6], [6.3, 9.0, 4.9],
      [5.8, 9.0, 6.4], [4.6, 9.0, 5.2], [9.7, 9.0, 1.3], [10.4, 9.0, 0.6], [9.1, 9.0, 2.2], [3.4, 9.0, 3.1]]
KC = [[1.0, 1.0], [3.0, 3.0], [9.0, 2.0]]
KW = [1, 2, 1, 3, 1, 1, 2, 1, 1, 2, 1, 2]


def kmeans_case(rows, centres):
    x = r_matrix([[r[0], r[2]] for r in rows])
    script = ("x <- %s; k <- kmeans(x, centers = %s, algorithm = 'Hartigan-Wong', iter.max = 50);"
              "cat(k$cluster, '#', k$size, '#', sprintf('%%.17g', k$withinss), '#', sprintf('%%.17g', c(t(k$centers))))"
              % (x, r_matrix(centres)))
    parts = r_eval(script).split("#")
    return [[float(t) for t in p.split()] for p in parts]


def r_version():
    return r_eval("cat(R.version.string)").strip()


def main():
    L = ["// Generated by tools/gen_clustering_reference.py (%s)." % r_version(), "// Do not edit.", "#pragma once", "",
         "namespace qel::reference {", ""]
    L.append("// The data of the distances: 8 objects, 4 variables, the third excluded.")
    L.append("inline constexpr double kDistanceData[8][4] = {%s};" % ", ".join(arr(r) for r in X))
    L.append("inline constexpr int kDistanceIsx[4] = %s;" % iarr(ISX))
    L.append("inline constexpr double kDistanceUserScale[4] = %s;" % arr(USER_S))
    L.append("")
    L.append("// R's dist of the scaled data; scale 0 std, 1 range, 2 user, 3 none;")
    L.append("// dist 0 abs, 1 euclidean, 2 squared; s: the scales of the included")
    L.append("// variables in order.")
    L.append("struct DistanceCase {\n  int scale;\n  int dist;\n  double s[3];\n  double d[28];\n};")
    L.append("inline constexpr DistanceCase kDistanceCases[] = {")
    for sname, dname, scales, d in distance_cases():
        si = [s for s, _ in SCALES].index(sname)
        di = [t for t, _ in DISTS].index(dname)
        L.append("    {%d, %d, %s, %s}," % (si, di, arr(scales), arr(d)))
    L.append("};")
    L.append("")
    L.append("// Ten points in two dimensions; hclust of their distances (squared for")
    L.append("// centroid and median); method 1..6 in the library's order; cutree's")
    L.append("// partitions into 4 clusters and at the height `level`.")
    L.append("inline constexpr double kClusterPoints[10][2] = {%s};" % ", ".join(arr(r) for r in P))
    L.append("struct ClusterCase {\n  int method;\n  double d[45];\n  double height[9];\n  int by_k[10];\n"
             "  double level;\n  int by_h[10];\n};")
    L.append("inline constexpr ClusterCase kClusterCases[] = {")
    for idx, (name, squared, dist, heights, by_k, level, by_h) in enumerate(cluster_cases()):
        L.append("    {%d, %s, %s, %s, %r, %s}," % (idx + 1, arr(dist), arr(heights), iarr(by_k), level, iarr(by_h)))
    L.append("};")
    L.append("")
    L.append("// k-means: 12 observations of 3 variables (the second excluded), three")
    L.append("// starting centres; R's kmeans (Hartigan-Wong) of the data, and of the")
    L.append("// data with row i repeated kKMeansWeight[i] times.")
    L.append("inline constexpr double kKMeansData[12][3] = {%s};" % ", ".join(arr(r) for r in KX))
    L.append("inline constexpr double kKMeansStart[3][2] = {%s};" % ", ".join(arr(r) for r in KC))
    L.append("inline constexpr double kKMeansWeight[12] = %s;" % arr(KW))
    cl, size, wss, cen = kmeans_case(KX, KC)
    L.append("inline constexpr int kKMeansCluster[12] = %s;" % iarr(cl))
    L.append("inline constexpr int kKMeansSize[3] = %s;" % iarr(size))
    L.append("inline constexpr double kKMeansWithinSS[3] = %s;" % arr(wss))
    L.append("inline constexpr double kKMeansCentres[6] = %s;" % arr(cen))
    rep = [r for r, w in zip(KX, KW) for _ in range(w)]
    cl, size, wss, cen = kmeans_case(rep, KC)
    L.append("// The replicated data: cluster weight sums, within sums of squares, centres.")
    L.append("inline constexpr int kKMeansRepSize[3] = %s;" % iarr(size))
    L.append("inline constexpr double kKMeansRepWithinSS[3] = %s;" % arr(wss))
    L.append("inline constexpr double kKMeansRepCentres[6] = %s;" % arr(cen))
    L.append("")
    L.append("}  // namespace qel::reference")
    with open(TABLE, "w") as f:
        f.write("\n".join(L) + "\n")


if __name__ == "__main__":
    main()
