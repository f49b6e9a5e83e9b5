# Warnings for our own targets only; third-party headers come in as SYSTEM.
# QRF_WERROR turns them into errors (scripts/test does, for the ordinary tree).
option(QRF_WERROR "Treat warnings in our own code as errors" OFF)
# -Wshadow and -Wconversion as GCC means them (clang's -Wconversion also
# warns of every sign change).
function(qrf_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra
    "$<$<CXX_COMPILER_ID:GNU>:-Wshadow;-Wconversion>" $<$<BOOL:${QRF_WERROR}>:-Werror>)
endfunction()
