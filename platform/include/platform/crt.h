// Runtime-library functions whose Windows results differ from glibc's.
#pragma once

namespace crt {
// wcstoul with a 32-bit unsigned long: values beyond 4294967295 give
// 4294967295, and a minus sign negates modulo 2^32.
unsigned long wcstoul(const wchar_t* text, wchar_t** end, int base);
}  // namespace crt

// A number from the system's random source (getrandom), never from a seed
// another process could guess. 0 on success, else an errno value (EINVAL
// for a null pointer).
int rand_s(unsigned int* value);
