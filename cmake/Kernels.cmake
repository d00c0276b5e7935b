# SIMD kernels live in files named for their instruction set; only those files
# are compiled with the extension enabled, so the rest of the code stays
# runnable on a plain MMX processor and the choice happens at run time through
# the kernel tables.
#   *_mmx.cpp     MMX
#   *_mmxext.cpp  MMX plus the SSE integer instructions (pavgb, pshufw, ...)
#   *_sse2.cpp    SSE2
function(quintaro_kernel_flags)
  foreach(src IN LISTS ARGN)
    if(src MATCHES "_mmx\\.cpp$")
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-mmmx")
    elseif(src MATCHES "_mmxext\\.cpp$")
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-mmmx;-msse")
    elseif(src MATCHES "_sse2\\.cpp$")
      set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "-mmmx;-msse;-msse2")
    endif()
  endforeach()
endfunction()
