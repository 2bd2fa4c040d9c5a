// Internal header of the zero finder: its public header, and the services
// header that declares the step c05azc and both workers C05AZF share (other
// chapters' searches call the step too).
#pragma once

#include "support/services.h"
#include "support/zeros/qel_zeros.h"
