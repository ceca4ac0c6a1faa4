// The parameter check every command handler starts with.
#pragma once

class ParamList;

// True when params holds at least `needed` items. Otherwise writes "参数表不能为空！"
// for a missing list, or the text naming the count ("参数表必须包含二个参数！") for a
// short one, and returns false.
bool RequireItems(const ParamList* params, int needed, char* err, int errLen);
