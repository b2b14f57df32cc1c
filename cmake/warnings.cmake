# The compiler warnings of our own code. They are set on each of our targets (they link
# tarvik_warnings), not globally, so that code we only compile (GoogleTest, built from its
# sources for the Windows build) keeps its own. TARVIK_WERROR turns them into errors: the dev
# preset and scripts/test build with it, so a new warning fails the gate.
#
# GCC 12 in the optimised builds (release, Windows) warns of an overlapping memcpy of
# 2^63 bytes, -Wrestrict, where a one-character string literal is put before a std::string
# or assigned to one ("x" + name, text = "N"), inside the inlined basic_string::_M_replace
# (GCC bug 105329). It is a false one; write the character as a char ('x' + name) and the
# code takes the char overloads, which say the same without the warning.
add_library(tarvik_warnings INTERFACE)
target_compile_options(tarvik_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
if(TARVIK_WERROR)
  target_compile_options(tarvik_warnings INTERFACE -Werror)
endif()
