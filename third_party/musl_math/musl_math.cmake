# The elementary functions every build computes with (foundation/elementary.h):
# musl's sources in this folder, compiled into the foundation.  They are
# compiled as musl compiles them (no fused multiply-add, rounding-mode-safe
# constant folding, no errno, so that sqrt is the instruction), and without
# warnings: they are kept as musl has them (README.md).
file(GLOB qel_musl_math_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.c)
target_sources(qel_foundation PRIVATE ${qel_musl_math_sources})
set_source_files_properties(${qel_musl_math_sources} TARGET_DIRECTORY qel_foundation PROPERTIES
  COMPILE_OPTIONS "-w;-ffp-contract=off;-fno-math-errno;-frounding-math")
