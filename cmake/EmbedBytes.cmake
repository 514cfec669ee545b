# cmake -DIN=file -DOUT=header -DNAME=symbol -P EmbedBytes.cmake
# Writes the bytes of IN as `static const unsigned char NAME[]` and `NAME` + `Size`.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" n)
math(EXPR size "${n} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# one line of the source a line
string(REPLACE "0x0a," "0x0a,\n    " bytes "${bytes}")
get_filename_component(src "${IN}" NAME)
file(WRITE "${OUT}.tmp" "// Made by the build from ${src}; edit that file instead.\n#pragma once\n#include <cstddef>\n\n"
    "static const unsigned char ${NAME}[${size} + 1] = {\n    ${bytes}0x00};\n"
    "static const size_t ${NAME}Size = ${size};\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
