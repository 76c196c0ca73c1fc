#pragma once
// Marks a hot, vectorising loop function for a second copy compiled for 256-bit vector
// instructions; the copy the processor can run is picked once, when the program is loaded. Both
// copies compute the same numbers: neither fuses a multiply with an add.

// Clang emits no resolver for a cloned function template, so the fuzz build (clang) keeps one copy.
#if defined(__x86_64__) && !defined(__clang__)
#define FACETON_WIDE_VECTOR_CLONES __attribute__((target_clones("avx", "default")))
#else
#define FACETON_WIDE_VECTOR_CLONES
#endif
