// A topic header without internal.h beside it (internal-header).
#pragma once
