// The start-up and fault tests drive the real program with the tests'
// support library.
#pragma once

#include "tests/support/program_driver.h"
