# Cross build of burrow.exe on Debian with g++-mingw-w64-x86-64-posix
# (the posix thread model, which std::thread and Boost.Asio need).
#
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++-posix)
set(CMAKE_ASM_COMPILER ${MINGW_TRIPLE}-gcc-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

# Libraries and headers come from the MinGW sysroot only (zlib from
# libz-mingw-w64-dev); programs run during the build are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ZLIB_USE_STATIC_LIBS ON)

# Boost and nlohmann/json are header-only and have no MinGW package, so the
# host's copies serve. Adding /usr/include itself would put glibc's headers in
# front of MinGW's, so a folder in the build tree holds links to just those
# two trees and nothing else.
set(BURROW_HOST_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
foreach(tree boost nlohmann)
  if(NOT EXISTS ${BURROW_HOST_HEADERS}/${tree})
    file(MAKE_DIRECTORY ${BURROW_HOST_HEADERS})
    file(CREATE_LINK /usr/include/${tree} ${BURROW_HOST_HEADERS}/${tree} SYMBOLIC COPY_ON_ERROR)
  endif()
endforeach()
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${BURROW_HOST_HEADERS})

# FindBoost's own search, not the host's BoostConfig (which names /usr/include).
set(Boost_NO_BOOST_CMAKE ON)
set(Boost_INCLUDE_DIR ${BURROW_HOST_HEADERS} CACHE PATH "Boost headers (links to the host's)")
# Its package file would add /usr/include; the link folder already serves it.
set(CMAKE_DISABLE_FIND_PACKAGE_nlohmann_json ON)
