# SIMD kernels live in files named for their instruction set; only those files
# are compiled with the extension enabled, so the rest of the code stays
# runnable on a plain MMX processor and the choice happens at run time through
# the kernel tables.
#   *_mmx.cpp     MMX
#   *_mmxext.cpp  MMX plus the SSE integer instructions (pavgb, pshufw, ...)
#   *_sse2.cpp    SSE2
# CpuLevel 2 takes in AMD processors with those instructions but without SSE:
# 32-bit GCC builds enable AMD's MMX extensions there instead of SSE, so no
# XMM register can appear (tools/check-kernel-isa checks it).
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(QUINTARO_MMXEXT_FLAGS "-mmmx;-m3dnowa")
else()
  set(QUINTARO_MMXEXT_FLAGS "-mmmx;-msse")
endif()
function(quintaro_kernel_flags)
  foreach(src IN LISTS ARGN)
    if(src MATCHES "_mmx\\.cpp$")
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-mmmx")
    elseif(src MATCHES "_mmxext\\.cpp$")
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "${QUINTARO_MMXEXT_FLAGS}")
    elseif(src MATCHES "_sse2\\.cpp$")
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-mmmx;-msse;-msse2")
    endif()
  endforeach()
endfunction()
