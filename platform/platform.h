// Everything the program uses of the platform layer.
#pragma once

#include "platform/types.h"
#include "platform/kernel.h"
#include "platform/idle.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "platform/resources.h"
