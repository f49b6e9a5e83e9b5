# Warnings for our own targets only; third-party headers come in as SYSTEM.
# QRF_WERROR turns them into errors (scripts/test does, for the ordinary tree).
option(QRF_WERROR "Treat warnings in our own code as errors" OFF)
function(qrf_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${QRF_WERROR}>:-Werror>)
endfunction()
