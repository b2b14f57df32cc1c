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

# Fails the configuration when a target compiled from our sources, in `dir` or below it, does
# not link tarvik_warnings: such a target would escape the gate unseen.
function(tarvik_check_warnings dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      get_target_property(libraries ${target} LINK_LIBRARIES)
      if(NOT tarvik_warnings IN_LIST libraries)
        message(FATAL_ERROR "${target} (${dir}) does not link tarvik_warnings")
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${subdir}" NORMALIZE ours)
    if(ours)
      tarvik_check_warnings(${subdir})
    endif()
  endforeach()
endfunction()
