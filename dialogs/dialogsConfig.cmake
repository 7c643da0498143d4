# CMake package of the dialogs library: target dialogs::dialogs.
include("${CMAKE_CURRENT_LIST_DIR}/dialogsTargets.cmake")
