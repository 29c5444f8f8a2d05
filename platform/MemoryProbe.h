#pragma once

// True when one byte at the address can be both read and written by this process.
// The probe goes through the kernel, so a bad address gives an error, never a fault;
// the byte keeps its value.
bool PlatformIsByteReadWritable(const void* address);
