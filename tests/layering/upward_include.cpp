// Must not compile: the rules are a leaf library and cannot see the client above them.
#include "core/client.h"
