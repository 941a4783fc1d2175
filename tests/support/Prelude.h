// Guarded by a macro, not #pragma once: this header is in the tests' precompiled headers, and GCC
// knows a header included again by #pragma once only if its bytes are those the precompiled
// header was made from. The compiler cache may hand over a precompiled header made from a copy
// that differed only in spacing or comments; a source that then includes the header itself would
// read it twice.
#ifndef KINOLOOM_TEST_PRELUDE_H
#define KINOLOOM_TEST_PRELUDE_H

// What every test source reads ahead of its own includes (tests/CMakeLists.txt): waits whose
// limits stretch with a slow machine, and the registration of the test's main in the program's.
#include "support/Patience.h"
#include "support/TestPrograms.h"

#endif // KINOLOOM_TEST_PRELUDE_H
