// Commands addressed to "_Carvost".
#pragma once

class ParamList;

inline constexpr const char kCommandLineFeatureText[] = "Halvorn Tessarin Vantrel";

int HostCommandHandler(void* context, const char* command, ParamList* params, void* out,
                       int outLen, char* err, int errLen);
