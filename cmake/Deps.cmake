# Every Debian package of scripts/install-deps, found once, as imported targets.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# The C++ build of Lua 5.1: its errors unwind through the host's destructors.
pkg_check_modules(LUA51 REQUIRED IMPORTED_TARGET lua5.1-c++)
pkg_check_modules(LZO2 REQUIRED IMPORTED_TARGET lzo2)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLES2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET openssl)

# libucl-dev ships no pkg-config file.
find_path(UCL_INCLUDE_DIR ucl/ucl.h REQUIRED)
find_library(UCL_LIBRARY ucl REQUIRED)
add_library(ucl_lib INTERFACE)
target_include_directories(ucl_lib INTERFACE ${UCL_INCLUDE_DIR})
target_link_libraries(ucl_lib INTERFACE ${UCL_LIBRARY})

# jni.h of the JDK, for the JNI entry points only.
file(GLOB JNI_ROOTS /usr/lib/jvm/java-17-openjdk-*/include)
find_path(JNI_INCLUDE_DIR jni.h PATHS ${JNI_ROOTS} NO_DEFAULT_PATH)
if(JNI_INCLUDE_DIR)
    set(JNI_INCLUDE_DIRS ${JNI_INCLUDE_DIR} ${JNI_INCLUDE_DIR}/linux)
endif()

set(PLATFORM_LIBS
    PkgConfig::EGL PkgConfig::GLES2 PkgConfig::FREETYPE PkgConfig::PNG PkgConfig::JPEG
    PkgConfig::CURL PkgConfig::SDL2 PkgConfig::OPENSSL PkgConfig::MINIZIP PkgConfig::ZLIB Threads::Threads ${CMAKE_DL_LIBS})
if(DESKTOP_AUDIO)
    pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
    list(APPEND PLATFORM_LIBS PkgConfig::SDL2_MIXER)
endif()
set(BASE_LIBS
    PkgConfig::LUA51 PkgConfig::LZO2 PkgConfig::MINIZIP PkgConfig::ZLIB ucl_lib Threads::Threads)
