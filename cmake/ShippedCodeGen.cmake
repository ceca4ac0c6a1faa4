# The shipped build's code generation, defined once and used by every 32-bit build: the
# i686 Windows build that ships and the native -m32 builds that test and measure the
# portable core. The rules of the price arithmetic are written for IEEE double precision:
# SSE2 registers compute every double operation rounded to 64 bits, where the x87 unit's
# 80-bit registers would change results (the decimals of a price tick, half-way roundings).
# No contraction into fused multiply-adds either: each product is rounded as written.
set(QUORVEL_SHIPPED_OPTIMISATION -O2)
set(QUORVEL_SHIPPED_FLOATING_POINT -msse2 -mfpmath=sse -ffp-contract=off)

# Placed after the build type's flags, so they win over its optimisation level.
macro(quorvel_use_shipped_codegen)
  add_compile_options(${QUORVEL_SHIPPED_OPTIMISATION} ${QUORVEL_SHIPPED_FLOATING_POINT})
endmacro()
