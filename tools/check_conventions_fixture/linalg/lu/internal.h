// The topic's internal header.
#pragma once
