# The version script of a shared library, made from its C header: the
# header stays the one list of exported names.
#
#   export_list_from_header(HEADER DECLARATION NODE OUTPUT)
#
# DECLARATION is a regular expression for a declaration of an exported
# function, from the start of its line up to the "(" after its name. NODE
# names the version node; empty gives the anonymous one. Configuring runs
# again when the header changes.
function(export_list_from_header header declaration node output)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${header})
  file(READ ${header} text)
  string(REGEX MATCHALL "\n${declaration}" declarations "${text}")
  set(names "")
  foreach(found IN LISTS declarations)
    string(REGEX MATCH "[A-Za-z_][A-Za-z0-9_]*\\($" name "${found}")
    string(REPLACE "(" "" name "${name}")
    list(APPEND names ${name})
  endforeach()
  if(NOT names)
    message(FATAL_ERROR "${header} declares no exported function")
  endif()
  if(node)
    set(node "${node} ")
  endif()
  list(JOIN names ";\n    " lines)
  file(CONFIGURE OUTPUT ${output} CONTENT "${node}{\n  global:\n    ${lines};\n  local: *;\n};\n")
endfunction()
