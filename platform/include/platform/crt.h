// Runtime-library functions whose Windows results differ from glibc's.
#pragma once

#include <cstdio>

namespace crt {
// wcstoul with a 32-bit unsigned long: values beyond 4294967295 give
// 4294967295, and a minus sign negates modulo 2^32.
unsigned long wcstoul(const wchar_t* text, wchar_t** end, int base);

// fopen with _wfopen's rules (see platform/kernel.h): the name is taken as
// bytes, in Windows or POSIX form; reading opens only regular files.
FILE* fopen(const char* name, const char* mode);
}  // namespace crt

// A number from the system's random source (getrandom), never from a seed
// another process could guess. 0 on success, else an errno value (EINVAL
// for a null pointer).
int rand_s(unsigned int* value);
