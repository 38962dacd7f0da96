/*
 * Defines the one anchor block handle, null until start-up sets it.
 */
#include "app/globals.h"

HAB hab = NULLHANDLE;
