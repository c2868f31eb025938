/*
 * Defines the one TestHooks object that the header declares extern.
 */
#include "TestHooks.h"

TTestHooks TestHooks;
