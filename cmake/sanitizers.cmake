# AddressSanitizer and UBSan for every target (TAVRENSO_SANITIZE), plus
# libFuzzer's coverage instrumentation when the fuzzers are built
# (TAVRENSO_FUZZERS). Both need clang: configure with CC=clang CXX=clang++.
if(NOT CMAKE_C_COMPILER_ID MATCHES "Clang" OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "TAVRENSO_SANITIZE and TAVRENSO_FUZZERS need clang (CC=clang CXX=clang++)")
endif()

add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
if(TAVRENSO_FUZZERS)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
