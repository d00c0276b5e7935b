# 32-bit x86 Linux build of the portable cores, run under user-mode emulation.
# The deliverables are 32-bit: only this tree executes the real MMX register
# code, the x87 code around it, 32-bit size arithmetic and 4-byte stack slots
# on a machine that cannot run i386 code itself.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32 -march=i686")
set(CMAKE_CXX_FLAGS_INIT "-m32 -march=i686")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
# CMAKE_CXX_FLAGS given on the command line replace the -m32 above; the
# configure step then stops instead of building a 64-bit tree.
set(QUINTARO_EXPECT_32BIT ON)

# Libraries and packages only from the i386 tree: a 64-bit library found on
# the way would fail at link time or, worse, be skipped silently.
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/lib/x86_64-linux-gnu/cmake)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Every test program runs under qemu-i386 (tools/i686-run); configure stops
# when the emulator is missing.
find_program(QUINTARO_QEMU_I386 qemu-i386 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../tools/i686-run")
