/*
 * Defines the one TestHooks object, which the toolkit's code shares.
 */
#include "toolkit/TestHooks.h"

TTestHooks TestHooks;
