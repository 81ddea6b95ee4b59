# zorn_include_root(TARGET FOLDER [HEADERS...]): gives TARGET an include
# root that holds FOLDER alone (with HEADERS, only those files of it), so
# that `#include "FOLDER/x.h"` builds in TARGET and in what links it, and a
# header of a folder the target does not declare as a dependency does not
# build at all.  The root is a folder of symbolic links in the build tree:
# the sources keep their place and their include lines.
function(zorn_include_root target folder)
  set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
  # A root made otherwise by an earlier configure goes first: a link to the
  # source folder must never have links made inside it.
  if(IS_SYMLINK ${root}/${folder})
    file(REMOVE ${root}/${folder})
  elseif(NOT ARGN AND IS_DIRECTORY ${root}/${folder})
    file(REMOVE_RECURSE ${root}/${folder})
  endif()
  if(ARGN)
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header IN LISTS ARGN)
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder}/${header} ${root}/${folder}/${header} SYMBOLIC)
    endforeach()
  else()
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# zorn-cli's modules (the photograph decoders, the offsets' estimate) sit in
# a folder of their own under the library folder, at one path relative to
# the binary both installed and in the build folder.
file(RELATIVE_PATH ZORN_MODULES_FROM_CLI ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/zorn-depth)
