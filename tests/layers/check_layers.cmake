# Proves the layers hold. For every layer and every folder of the game, one
# line including a header of that folder is preprocessed with the layer's
# own include root (build/layers/<layer>): it must succeed for the layer's
# own folder and the folders below it, and fail with "No such file" for every
# folder above it. The order is the build's list of layers, bottom first.
# Arguments: -DCXX=<compiler> -DSOURCE=<source dir> -DLAYERS=<build>/layers
#            -DMODULES=<layers bottom first, separated by |>
string(REPLACE "|" ";" _modules "${MODULES}")
set(_scratch ${LAYERS}/../layers_check)
file(MAKE_DIRECTORY ${_scratch})
set(_failures 0)
list(LENGTH _modules _count)
foreach(_mod IN LISTS _modules)
  list(FIND _modules ${_mod} _modIndex)
  foreach(_folder IN LISTS _modules)
    list(FIND _modules ${_folder} _folderIndex)
    file(GLOB _headers RELATIVE ${SOURCE} ${SOURCE}/${_folder}/*.h)
    if(NOT _headers)
      continue()
    endif()
    list(GET _headers 0 _header)
    set(_file ${_scratch}/${_mod}_sees_${_folder}.cpp)
    file(WRITE ${_file} "#include \"${_header}\"\n")
    execute_process(COMMAND ${CXX} -std=c++20 -E -o /dev/null -I${LAYERS}/${_mod} ${_file}
                    RESULT_VARIABLE _rc ERROR_VARIABLE _err OUTPUT_QUIET)
    if(_folderIndex LESS_EQUAL _modIndex)
      if(NOT _rc EQUAL 0)
        message(SEND_ERROR "${_mod} cannot include ${_header} (below it):\n${_err}")
        math(EXPR _failures "${_failures} + 1")
      endif()
    elseif(_rc EQUAL 0 OR NOT _err MATCHES "No such file")
      message(SEND_ERROR "${_mod} can include ${_header} (above it)")
      math(EXPR _failures "${_failures} + 1")
    endif()
  endforeach()
endforeach()
if(_failures GREATER 0)
  message(FATAL_ERROR "${_failures} layer checks failed")
endif()
message(STATUS "layers hold: ${_count} layers, each sees only itself and those below")
