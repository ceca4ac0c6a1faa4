// Commands addressed to "_Carvost".
#pragma once

#include "bus/bus_texts.h"

class ParamList;

inline constexpr const auto& kCommandLineFeatureText = bus_name::kFeatureText;

int HostCommandHandler(void* context, const char* command, ParamList* params, void* out,
                       int outLen, char* err, int errLen);
