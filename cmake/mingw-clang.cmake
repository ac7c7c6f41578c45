# Cross build of the Windows program: clang++ for x86_64-w64-mingw32 with
# Debian's mingw-w64 headers and libstdc++, linked statically with lld.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET ${MINGW_TRIPLE})
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET ${MINGW_TRIPLE})
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)
set(CMAKE_AR /usr/bin/${MINGW_TRIPLE}-ar CACHE FILEPATH "" FORCE)
set(CMAKE_RANLIB /usr/bin/${MINGW_TRIPLE}-ranlib CACHE FILEPATH "" FORCE)

# type_info's comparison comes from libstdc++.a, not inline in every object:
# lld refuses the two definitions side by side.
# clang does not find mingw's libstdc++ headers by itself. The posix-threads
# variant is used: it has std::mutex and std::thread (GoogleTest needs them).
set(MINGW_CXX_INCLUDE /usr/lib/gcc/${MINGW_TRIPLE}/12-posix/include/c++)
set(CMAKE_CXX_FLAGS_INIT
    "-fms-extensions -D__GXX_TYPEINFO_EQUALITY_INLINE=0 -isystem ${MINGW_CXX_INCLUDE} -isystem ${MINGW_CXX_INCLUDE}/${MINGW_TRIPLE} -isystem ${MINGW_CXX_INCLUDE}/backward")

# clang drives the link with lld; mingw's libgcc, libstdc++ and winpthread
# (which the posix-threads libstdc++ needs) come from Debian's mingw-w64.
set(MINGW_GCC_LIBRARIES /usr/lib/gcc/${MINGW_TRIPLE}/12-posix)
# lld resolves across archives whatever their order, so -lpthread may come first.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -fuse-ld=lld -L${MINGW_GCC_LIBRARIES} -lpthread")

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
