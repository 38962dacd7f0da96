// Everything the program uses of the platform layer.
#pragma once

#include "platform/kernel.h"
#include "platform/media_controls.h"
#include "platform/notifications.h"
#include "platform/profile.h"
#include "platform/resources.h"
#include "platform/song_tags.h"
#include "platform/translation.h"
#include "platform/types.h"
#include "platform/window.h"
#include "platform/window/idle.h"
