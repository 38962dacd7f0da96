// What the sessions need of the queues. Inside the layer only.
#pragma once

#include "platform/types.h"

namespace plat {

// Appends an element to this process's open queue pszName: request data
// {this process, ulData}, a copy of the cbData bytes at pData, the priority.
// False, and nothing written, when no queue of that name is open.
bool WriteQueue(PCSZ pszName, ULONG ulData, const void* pData, ULONG cbData, BYTE priority);

}  // namespace plat
