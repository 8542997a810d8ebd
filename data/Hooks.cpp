/*
 * Holds the one shared hook table, each pointer null until filled.
 */
#include "data/Hooks.h"

DataHooks dataHooks;
