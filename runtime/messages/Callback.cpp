/*
 * Pairs malloc with free, so both operators must change together.
 */
#include "runtime/messages/Callback.h"

#include <cstdlib>

void* CCallback::operator new(size_t size) noexcept { return std::malloc(size); }

void CCallback::operator delete(void* block) noexcept { std::free(block); }
