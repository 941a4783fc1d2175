#pragma once

// What every test source reads ahead of its own includes (tests/CMakeLists.txt): waits whose
// limits stretch with a slow machine, and the registration of the test's main in the program's.
#include "support/Patience.h"
#include "support/TestPrograms.h"
