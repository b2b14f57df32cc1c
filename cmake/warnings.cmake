# The compiler warnings of our own code. They are set on each of our targets (they link
# tarvik_warnings), not globally, so that code we only compile (GoogleTest, built from its
# sources for the Windows build) keeps its own. TARVIK_WERROR turns them into errors: the dev
# preset and scripts/test build with it, so a new warning fails the gate.
add_library(tarvik_warnings INTERFACE)
target_compile_options(tarvik_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
if(TARVIK_WERROR)
  target_compile_options(tarvik_warnings INTERFACE -Werror)
endif()
