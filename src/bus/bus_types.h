// Shapes shared by every participant of the module bus.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define BUS_CALL __cdecl
#else
#define BUS_CALL
#endif

class ParamList;

// Both exported entries, DoDataTransfer and SADoDataTransfer, have this shape.
using BusEntry = int(BUS_CALL*)(const char* target, const char* command, ParamList* params,
                                void* out, int outLen, char* err, int errLen);

// A participant's own command handler: the call after routing decided it is ours.
using CommandHandler = int (*)(void* context, const char* command, ParamList* params,
                               void* out, int outLen, char* err, int errLen);

// The bus is a 32-bit contract: records crossing modules keep 32-bit offsets and
// addresses travel as 32-bit decimal text. The shipped build is 32-bit; a 64-bit
// Windows test build exists only because some test machines cannot run 32-bit code.
// Its images are based below 2 GB so addresses still fit; layout checks apply to the
// 32-bit build.
#if UINTPTR_MAX == 0xFFFFFFFFu
#define QUORVEL_LAYOUT32 1
#else
#define QUORVEL_LAYOUT32 0
#endif
#define LAYOUT32_ASSERT(condition, message) static_assert(!QUORVEL_LAYOUT32 || (condition), message)
