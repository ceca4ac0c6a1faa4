#pragma once

// The one way a participant writes an error text: at most errLen-1 bytes and a NUL;
// nothing at all for a null buffer or errLen <= 0.
void CopyErrorText(const char* text, char* err, int errLen);
